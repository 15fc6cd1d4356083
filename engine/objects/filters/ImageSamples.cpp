/*
 * Holds the samples of a picture and hands them out as bytes, and keeps the process-wide decoder
 * for encoded image data. The bytes sit in one of two stores, a vector or a string, so that a
 * decoder's result can be moved in without a copy whichever it made; a filled string takes
 * precedence over the vector. Pictures made from a row reader have neither store filled. The
 * factories that take dimensions return null when these do not fit the data.
 */
#include "engine/objects/filters/ImageSamples.h"

#include <limits>
#include <mutex>

#include "engine/objects/filters/DecodeLimit.h"

namespace Zelk {

namespace {

// Guards g_decoder, which may be replaced while other threads decode.
std::mutex g_decoderLock;
ImageDataDecoder g_decoder;

} // namespace

ImageSamples::ImageSamples(std::shared_ptr<Image> bitmap) : m_bitmap(std::move(bitmap)) {}

ImageSamples::~ImageSamples() = default;

void ImageSamples::SetBitmap(std::shared_ptr<Image> bitmap)
{
    m_bitmap = std::move(bitmap);
}

void ImageSamples::SetColorSpace(std::shared_ptr<ColorSpace> colorSpace)
{
    m_colorSpace = std::move(colorSpace);
}

ImageSamples::SampleData ImageSamples::TakeSampleData()
{
    // The swaps leave both stores empty here, while the dimensions, bitmap and color space stay.
    SampleData data;
    data.bytes.swap(m_samples);
    data.decoded.swap(m_decoded);
    data.reader = std::move(m_rowReader);
    return data;
}

void ImageSamples::SetSampleBytes(std::vector<uint8_t> bytes)
{
    m_samples = std::move(bytes);
    // The string has to go, or GetSampleBytes would still give the old bytes. Swapping with a
    // temporary also frees its memory, which clear() need not do.
    std::string().swap(m_decoded);
}

// Samples are packed from the high bits down, and one beyond the row reads as 0, so a short row
// needs no check by the caller. At 2 bits, index 5 lies in byte 1 with a shift of (3 - 1) * 2 = 4;
// for 0x1B that gives 1.
uint32_t ImageSamples::ReadSample(size_t index, int32_t bitsPerComponent, std::span<const uint8_t> row)
{
    switch (bitsPerComponent) {
    case 1:
        return index / 8 < row.size() ? (row[index / 8] >> (7 - index % 8)) & 1 : 0;
    case 2:
        return index / 4 < row.size() ? (row[index / 4] >> ((3 - index % 4) * 2)) & 3 : 0;
    case 4:
        return index / 2 < row.size() ? (index % 2 ? row[index / 2] & 0x0F : row[index / 2] >> 4) : 0;
    case 8:
        return index < row.size() ? row[index] : 0;
    case 16:
        // The high byte comes first; halving the size leaves out an odd last byte that is only
        // half a sample.
        return index < row.size() / 2 ? uint32_t{row[2 * index]} << 8 | row[2 * index + 1] : 0;
    default:
        return 0;
    }
}

std::optional<size_t> ImageSamples::RowBytes(int32_t width, int32_t components, int32_t bitsPerComponent)
{
    if (width <= 0 || components <= 0 || bitsPerComponent <= 0 || bitsPerComponent > 16)
        return std::nullopt;
    // At most 2^31 x 2^31 x 16 bits: no overflow in 64 bits.
    const uint64_t bits = uint64_t{static_cast<uint32_t>(width)} * static_cast<uint32_t>(components) *
                          static_cast<uint32_t>(bitsPerComponent);
    // Rows end on a whole byte: 10 pixels of 3 components at 1 bit are 30 bits, so (30 + 7) / 8 =
    // 4 bytes.
    const uint64_t bytes = (bits + 7) / 8;
    if (bytes > GetMaxDecodedSize())
        return std::nullopt;
    return static_cast<size_t>(bytes);
}

std::optional<size_t> ImageSamples::PictureBytes(int32_t width, int32_t height, int32_t components,
                                                 int32_t bitsPerComponent)
{
    const std::optional<size_t> row = RowBytes(width, components, bitsPerComponent);
    // Dividing the limit tests the height without first forming the product. At the default limit
    // of 2^30, rows of 4096 bytes allow a height of up to 262144.
    if (!row || height <= 0 || static_cast<uint64_t>(height) > GetMaxDecodedSize() / *row)
        return std::nullopt;
    return *row * static_cast<size_t>(height);
}

std::unique_ptr<ImageSamples> ImageSamples::FromBytes(std::span<const uint8_t> bytes)
{
    std::unique_ptr<ImageSamples> samples(new ImageSamples);
    samples->m_samples.assign(bytes.begin(), bytes.end());
    return samples;
}

std::unique_ptr<ImageSamples> ImageSamples::FromDecodedData(std::string bytes)
{
    std::unique_ptr<ImageSamples> samples(new ImageSamples);
    samples->m_decoded = std::move(bytes);
    return samples;
}

std::string ImageSamples::TakeSampleBytes()
{
    std::string bytes = std::move(m_decoded);
    // A moved-from string has an unspecified value, so it is emptied explicitly.
    m_decoded.clear();
    if (bytes.empty())
        bytes.assign(m_samples.begin(), m_samples.end());
    std::vector<uint8_t>().swap(m_samples);
    return bytes;
}

// The span is a view into whichever store is in use, so it ends with the next call that sets or
// takes the samples.
std::span<const uint8_t> ImageSamples::GetSampleBytes() const
{
    if (!m_decoded.empty())
        return {reinterpret_cast<const uint8_t*>(m_decoded.data()), m_decoded.size()};
    return m_samples;
}

std::unique_ptr<ImageSamples> ImageSamples::FromComponents(int32_t width, int32_t height,
                                                           std::span<const std::span<const uint8_t>> planes)
{
    if (width <= 0 || height <= 0 || planes.empty())
        return nullptr;
    const uint64_t pixels = uint64_t{static_cast<uint32_t>(width)} * static_cast<uint32_t>(height);
    if (pixels * planes.size() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        return nullptr;
    for (const auto& plane : planes) {
        // A longer plane is accepted and its surplus ignored; a shorter one would be read past its
        // end below.
        if (plane.size() < pixels)
            return nullptr;
    }
    std::unique_ptr<ImageSamples> samples(new ImageSamples);
    samples->m_width = width;
    samples->m_height = height;
    samples->m_components = static_cast<int32_t>(planes.size());
    samples->m_samples.resize(pixels * planes.size());
    uint8_t* out = samples->m_samples.data();
    // Takes one byte from each plane per pixel: planes {1, 2} and {3, 4} become 1, 3, 2, 4.
    for (uint64_t i = 0; i < pixels; ++i) {
        for (const auto& plane : planes)
            *out++ = plane[i];
    }
    return samples;
}

namespace {

// Asks for an exact match at one byte per sample: 2 by 2 pixels of 3 components need 12 bytes, and
// neither 11 nor 13 will do.
bool HoldsInterleaved(int32_t width, int32_t height, int32_t components, size_t bytes)
{
    if (width <= 0 || height <= 0 || components <= 0)
        return false;
    return uint64_t{static_cast<uint32_t>(width)} * static_cast<uint32_t>(height) *
               static_cast<uint32_t>(components) ==
           bytes;
}

} // namespace

// Checks nothing and leaves the samples empty; the callers validate the dimensions first and then
// fill in their own source.
std::unique_ptr<ImageSamples> ImageSamples::OfSize(int32_t width, int32_t height, int32_t components)
{
    std::unique_ptr<ImageSamples> samples(new ImageSamples);
    samples->m_width = width;
    samples->m_height = height;
    samples->m_components = components;
    return samples;
}

std::unique_ptr<ImageSamples> ImageSamples::FromInterleaved(int32_t width, int32_t height, int32_t components,
                                                            std::vector<uint8_t> bytes)
{
    if (!HoldsInterleaved(width, height, components, bytes.size()))
        return nullptr;
    std::unique_ptr<ImageSamples> samples = OfSize(width, height, components);
    samples->m_samples = std::move(bytes);
    return samples;
}

std::unique_ptr<ImageSamples> ImageSamples::FromInterleavedData(int32_t width, int32_t height,
                                                                int32_t components, std::string bytes)
{
    if (!HoldsInterleaved(width, height, components, bytes.size()))
        return nullptr;
    std::unique_ptr<ImageSamples> samples = OfSize(width, height, components);
    samples->m_decoded = std::move(bytes);
    return samples;
}

std::unique_ptr<ImageSamples> ImageSamples::FromRowReader(int32_t width, int32_t height, int32_t components,
                                                          std::unique_ptr<SampleRowReader> reader)
{
    if (width <= 0 || height <= 0 || components <= 0 || !reader)
        return nullptr;
    // The picture's size at one byte per sample. No row is read here; the reader is only stored.
    const uint64_t size = uint64_t{static_cast<uint32_t>(width)} * static_cast<uint32_t>(height) *
                          static_cast<uint32_t>(components);
    if (size > UINT32_MAX)
        return nullptr;
    std::unique_ptr<ImageSamples> samples = OfSize(width, height, components);
    samples->m_rowReader = std::move(reader);
    return samples;
}

std::unique_ptr<ImageSamples> DecodeImageData(std::span<const uint8_t> data)
{
    // The decoder is copied under the lock and run outside it, so a long decode does not block
    // other threads, and a decoder that itself calls SetImageDataDecoder does not deadlock on the
    // non-recursive mutex.
    ImageDataDecoder decoder;
    {
        std::lock_guard<std::mutex> hold(g_decoderLock);
        decoder = g_decoder;
    }
    return decoder ? decoder(data) : nullptr;
}

// Decodes already under way finish with the copy they took. An empty decoder makes DecodeImageData
// give null again.
void SetImageDataDecoder(ImageDataDecoder decoder)
{
    std::lock_guard<std::mutex> hold(g_decoderLock);
    g_decoder = std::move(decoder);
}

// The answer can be outdated once the lock is released, so DecodeImageData tests its own copy.
bool HasImageDataDecoder()
{
    std::lock_guard<std::mutex> hold(g_decoderLock);
    return static_cast<bool>(g_decoder);
}

} // namespace Zelk
