#include "engine/content/images/JpegDecoder.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/images/ImageDecoder.h"
#include "engine/content/images/JpegDecompression.h"
#include "engine/content/images/ReducedDecode.h"
#include "engine/objects/filters/DecodeLimit.h"
#include "engine/objects/filters/ImageSamples.h"

namespace Zelk {

namespace {

// Reads the headers and settles the output: grey stays grey, YCbCr and RGB become RGB, CMYK and
// YCCK become CMYK; anything else keeps its components as they are.
bool ReadHeader(JpegDecompression& jpeg, std::span<const uint8_t> data)
{
    if (setjmp(jpeg.errors.jump))
        return false;
    jpeg_create_decompress(&jpeg.info);
    jpeg.created = true;
    // The library's own working memory (coefficient buffers of progressive data) keeps to the
    // same bound as the picture; it has no backing store, so more fails cleanly.
    jpeg.info.mem->max_memory_to_use = static_cast<long>(GetMaxDecodedSize());
    jpeg.info.progress = &jpeg.progress.library;
    jpeg_mem_src(&jpeg.info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&jpeg.info, TRUE);
    switch (jpeg.info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        jpeg.info.out_color_space = JCS_GRAYSCALE;
        break;
    case JCS_YCbCr:
    case JCS_RGB:
        jpeg.info.out_color_space = JCS_RGB;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        jpeg.info.out_color_space = JCS_CMYK;
        break;
    default:
        jpeg.info.out_color_space = jpeg.info.jpeg_color_space;
        break;
    }
    jpeg_calc_output_dimensions(&jpeg.info);
    return true;
}

// Decodes every row into out (rows of stride bytes). Data that ends early is not an error: the
// library warns and makes the remaining rows from what it has.
bool ReadRows(JpegDecompression& jpeg, uint8_t* out, size_t stride)
{
    if (setjmp(jpeg.errors.jump))
        return false;
    jpeg_start_decompress(&jpeg.info);
    while (jpeg.info.output_scanline < jpeg.info.output_height) {
        JSAMPROW row = out + size_t{jpeg.info.output_scanline} * stride;
        if (jpeg_read_scanlines(&jpeg.info, &row, 1) != 1)
            return false;
    }
    // No jpeg_finish_decompress: what follows the last row (trailing markers, garbage) cannot
    // change the picture, and an error there must not lose it.
    return true;
}

SampleColorSpace ColorSpaceOf(J_COLOR_SPACE space)
{
    switch (space) {
    case JCS_GRAYSCALE:
        return SampleColorSpace::Gray;
    case JCS_RGB:
        return SampleColorSpace::RGB;
    case JCS_CMYK:
        return SampleColorSpace::CMYK;
    default:
        return SampleColorSpace::None;
    }
}

// The rows of JPEG data decoded one at a time as they are asked for. The reader owns the data
// and the decompression, which point into each other and into the reader: it never moves.
class JpegRowReader final : public SampleRowReader
{
public:
    explicit JpegRowReader(std::string data) : m_data(std::move(data)) {}
    JpegRowReader(const JpegRowReader&) = delete;
    JpegRowReader& operator=(const JpegRowReader&) = delete;

    // Reads the headers; false when they cannot be read.
    bool Open()
    {
        return ReadHeader(m_jpeg, std::span(reinterpret_cast<const uint8_t*>(m_data.data()), m_data.size()));
    }
    JpegDecompression& Jpeg() { return m_jpeg; }
    // Decodes the picture at 1 / denominator of its size in each direction (1, 2, 4 or 8), by the
    // library's scaled inverse transform: a fraction of the work and of the rows' memory.
    bool Scale(unsigned denominator)
    {
        if (setjmp(m_jpeg.errors.jump))
            return false;
        m_jpeg.info.scale_num = 1;
        m_jpeg.info.scale_denom = denominator;
        jpeg_calc_output_dimensions(&m_jpeg.info);
        return true;
    }

    std::span<const uint8_t> NextRow() override
    {
        if (m_failed || !ReadRow()) {
            if (!m_failed)
                LogImageDecodeFailure("JPEG", m_jpeg.errors.message);
            m_failed = true;
            return {};
        }
        return m_row;
    }

private:
    // Starts the decompression before the first row. Nothing on this frame needs destroying.
    bool ReadRow()
    {
        if (setjmp(m_jpeg.errors.jump))
            return false;
        if (!m_started) {
            jpeg_start_decompress(&m_jpeg.info);
            m_started = true;
            m_row.resize(size_t{m_jpeg.info.output_width} *
                         static_cast<size_t>(m_jpeg.info.output_components));
        }
        if (m_jpeg.info.output_scanline >= m_jpeg.info.output_height)
            return false;
        JSAMPROW row = m_row.data();
        return jpeg_read_scanlines(&m_jpeg.info, &row, 1) == 1;
    }

    std::string m_data;
    JpegDecompression m_jpeg;
    std::vector<uint8_t> m_row;
    bool m_started = false;
    bool m_failed = false;
};

} // namespace

std::unique_ptr<ImageSamples> OpenJpegRows(std::string data)
{
    if (data.empty())
        return nullptr;
    auto reader = std::make_unique<JpegRowReader>(std::move(data));
    if (!reader->Open()) {
        LogImageDecodeFailure("JPEG", reader->Jpeg().errors.message);
        return nullptr;
    }
    const jpeg_decompress_struct& info = reader->Jpeg().info;
    // A picture over the budget of held pixels is decoded reduced: by the library down to an
    // eighth, and the rest by averaging the rows it gives.
    const int32_t factor = DecodeReductionFor(info.image_width, info.image_height);
    const int32_t libraryFactor = std::min(factor, 8);
    if (libraryFactor > 1 && !reader->Scale(static_cast<unsigned>(libraryFactor))) {
        LogImageDecodeFailure("JPEG", reader->Jpeg().errors.message);
        return nullptr;
    }
    const uint64_t width = info.output_width;
    const uint64_t height = info.output_height;
    const uint64_t components = static_cast<uint64_t>(info.output_components);
    if (width == 0 || height == 0 || components == 0 || !FitsDecodeLimit(width, height, components)) {
        LogImageDecodeFailure("JPEG", "picture larger than the decode bound");
        return nullptr;
    }
    const SampleColorSpace space = ColorSpaceOf(info.out_color_space);
    std::unique_ptr<SampleRowReader> rows = std::move(reader);
    int32_t outWidth = static_cast<int32_t>(width);
    int32_t outHeight = static_cast<int32_t>(height);
    if (factor > libraryFactor) {
        auto reduced = std::make_unique<ReducingRowReader>(std::move(rows), outWidth, outHeight,
                                                           static_cast<int32_t>(components),
                                                           factor / libraryFactor, true);
        outWidth = reduced->GetWidth();
        outHeight = reduced->GetHeight();
        rows = std::move(reduced);
    }
    auto result =
        ImageSamples::FromRowReader(outWidth, outHeight, static_cast<int32_t>(components), std::move(rows));
    if (result)
        result->SetDataColorSpace(space);
    return result;
}

std::optional<JpegHeader> ReadJpegHeader(std::span<const uint8_t> data)
{
    if (data.empty())
        return std::nullopt;
    JpegDecompression jpeg;
    if (!ReadHeader(jpeg, data))
        return std::nullopt;
    return JpegHeader{jpeg.info.image_width, jpeg.info.image_height, jpeg.info.num_components};
}

// CMYK and YCCK data are delivered as the library decodes them, never inverted here. Writers
// that store CMYK with an APP14 (Adobe) marker hold the values inverted, and the PDF files that
// carry such data undo that with a Decode array of [1 0 1 0 1 0 1 0]; other viewers apply the
// image's Decode array to the data as stored, so that both kinds of file show their intended
// colours. Inverting here as well would turn the colours of those files into their complements.
std::unique_ptr<ImageSamples> DecodeJpeg(std::span<const uint8_t> data)
{
    if (data.empty())
        return nullptr;
    JpegDecompression jpeg;
    if (!ReadHeader(jpeg, data)) {
        LogImageDecodeFailure("JPEG", jpeg.errors.message);
        return nullptr;
    }
    const uint64_t width = jpeg.info.output_width;
    const uint64_t height = jpeg.info.output_height;
    const uint64_t components = static_cast<uint64_t>(jpeg.info.output_components);
    if (width == 0 || height == 0 || components == 0 || !FitsDecodeLimit(width, height, components)) {
        LogImageDecodeFailure("JPEG", "picture larger than the decode bound");
        return nullptr;
    }
    std::vector<uint8_t> samples(width * height * components);
    if (!ReadRows(jpeg, samples.data(), width * components)) {
        LogImageDecodeFailure("JPEG", jpeg.errors.message);
        return nullptr;
    }
    auto result = ImageSamples::FromInterleaved(static_cast<int32_t>(width), static_cast<int32_t>(height),
                                                static_cast<int32_t>(components), std::move(samples));
    if (result)
        result->SetDataColorSpace(ColorSpaceOf(jpeg.info.out_color_space));
    return result;
}

} // namespace Zelk
