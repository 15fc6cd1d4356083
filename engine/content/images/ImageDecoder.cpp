/*
 * Picks a decoder by the data's leading bytes and returns its samples, with null for unrecognised
 * and undecodable data alike. Picture and alpha come from separate calls, each detecting the
 * format anew and turning memory exhaustion into a log entry and null.
 */
#include "engine/content/images/ImageDecoder.h"

#include <algorithm>

#include "engine/content/images/Jpeg2000Decoder.h"
#include "engine/content/images/JpegDecoder.h"
#include "engine/content/resources/Resource_Classes.h"
#include "engine/objects/base/Execution_Log.h"
#include "engine/objects/filters/DecodeLimit.h"

namespace Zelk {

namespace {

constexpr uint8_t kJpegStart[] = {0xFF, 0xD8};
constexpr uint8_t kJp2Signature[] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20};
constexpr uint8_t kCodestreamStart[] = {0xFF, 0x4F, 0xFF, 0x51};

template <size_t N> bool StartsWith(std::span<const uint8_t> data, const uint8_t (&prefix)[N])
{
    // The length test comes first, so data shorter than the prefix, even empty data, gives false
    // without a read past its end.
    return data.size() >= N && std::equal(prefix, prefix + N, data.begin());
}

} // namespace

CodedImageFormat DetectCodedImageFormat(std::span<const uint8_t> data)
{
    if (StartsWith(data, kJpegStart))
        return CodedImageFormat::Jpeg;
    if (StartsWith(data, kJp2Signature))
        return CodedImageFormat::Jp2;
    if (StartsWith(data, kCodestreamStart))
        return CodedImageFormat::Codestream;
    return CodedImageFormat::Unknown;
}

std::unique_ptr<ImageSamples> DecodeCodedImage(std::span<const uint8_t> data)
{
    try {
        switch (DetectCodedImageFormat(data)) {
        case CodedImageFormat::Jpeg:
            return DecodeJpeg(data);
        case CodedImageFormat::Jp2:
            // The flag tells a bare code stream (true) from JP2 data (false).
            return DecodeJpeg2000(data, false);
        case CodedImageFormat::Codestream:
            return DecodeJpeg2000(data, true);
        case CodedImageFormat::Unknown:
            break;
        }
    } catch (const std::bad_alloc&) {
        LogImageDecodeFailure("Image", "out of memory");
    }
    return nullptr;
}

std::unique_ptr<ImageSamples> DecodeCodedImageAlpha(std::span<const uint8_t> data)
{
    try {
        switch (DetectCodedImageFormat(data)) {
        case CodedImageFormat::Jp2:
            return DecodeJpeg2000Alpha(data, false);
        case CodedImageFormat::Codestream:
            return DecodeJpeg2000Alpha(data, true);
        case CodedImageFormat::Jpeg:
        // Neither format yields alpha here, so both end in null with nothing logged.
        case CodedImageFormat::Unknown:
            break;
        }
    } catch (const std::bad_alloc&) {
        LogImageDecodeFailure("JPEG 2000", "out of memory");
    }
    return nullptr;
}

// The first comparison also keeps width * height within the limit, so the product in the second
// cannot overflow. With a limit of 1000, 20 x 10 passes as 20 <= 100; then 4 bytes per pixel fit,
// since 1000 / 200 is 5, and 6 do not.
bool FitsDecodeLimit(uint64_t width, uint64_t height, uint64_t bytesPerPixel)
{
    const uint64_t limit = GetMaxDecodedSize();
    // An empty picture fits, and returning here keeps zero out of both divisors below.
    if (width == 0 || height == 0 || bytesPerPixel == 0)
        return true;
    // Divisions instead of products, which could overflow.
    return width <= limit / height && bytesPerPixel <= limit / (width * height);
}

void LogImageDecodeFailure(const char* codec, const char* message)
{
    WriteExecutionLog(CAString(codec) + " data not decoded: " + CAString(message));
}

ImageDataDecoder EngineImageDataDecoder()
{
    return DecodeCodedImage;
}

} // namespace Zelk
