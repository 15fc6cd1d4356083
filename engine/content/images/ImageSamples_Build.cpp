// ImageSamples: the bitmap built from sample bytes through the image's colour space, and sample
// bytes made again from the bitmap. Pixels are converted a row at a time by the colour space's
// row converter, which gives what a colour value per pixel would, without making one.
#include "engine/content/images/ImageSamples_Bitmap.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorConversion.h"
#include "engine/content/colour/ColorRowConverter.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/images/Image.h"
#include "engine/content/images/PictureDrawing.h"
#include "engine/content/operators/Color_Operators.h"

namespace Zelk {

namespace {

// The decode range of each component: from the Decode array where it has both numbers, else
// 0 to 1, 0 to 2^b - 1 in an Indexed space, and L 0 to 100 with a and b over the space's Range
// in a Lab space.
struct DecodeRange
{
    float low = 0.0f;
    float high = 1.0f;
};

std::vector<DecodeRange> DecodeRanges(std::span<const float> decode, int32_t components, int32_t bits,
                                      const ColorSpace* space)
{
    const bool indexed = space && space->GetFamily() == ColorSpace::kFamilyIndexed;
    const bool lab = space && space->GetFamily() == ColorSpace::kFamilyLab;
    const ColorConversion::LabParameters parameters =
        lab ? ColorSpaceLab::ParametersOf(space) : ColorConversion::LabParameters();
    std::vector<DecodeRange> ranges(static_cast<size_t>(components));
    for (size_t k = 0; k < ranges.size(); ++k) {
        if (decode.size() >= 2 * k + 2)
            ranges[k] = {decode[2 * k], decode[2 * k + 1]};
        else if (indexed)
            ranges[k] = {0.0f, static_cast<float>((1u << bits) - 1)};
        else if (lab && k == 0)
            ranges[k] = {0.0f, 100.0f};
        else if (lab && k < 3)
            ranges[k] = {static_cast<float>(parameters.range[2 * k - 2]),
                         static_cast<float>(parameters.range[2 * k - 1])};
    }
    return ranges;
}

// A sample code mapped into its decode range: low + (high - low) x code / maxCode, computed as
// (low x (maxCode - code) + high x code) / maxCode, which gives the same value as the plain code
// / maxCode for a reversed range (Decode [1 0]) instead of one a hair below it, which would lose
// a level when the value becomes an 8-bit channel.
inline float Decoded(uint32_t code, uint32_t maxCode, const DecodeRange& range)
{
    if (code == 0)
        return range.low;
    if (code >= maxCode)
        return range.high;
    const auto t = static_cast<float>(code);
    const auto m = static_cast<float>(maxCode);
    return (range.low * (m - t) + range.high * t) / m;
}

bool IsIndexed(const ColorSpace* space)
{
    return space && space->GetFamily() == ColorSpace::kFamilyIndexed;
}

// The rows of the sample bytes: row y where the bytes hold all of it, else what they hold of
// it followed by zeros (truncated pictures are common). Rows from a reader are asked for in
// order from the top, each once; one the reader cannot give reads as zeros and marks the rows
// failed.
class SampleRows
{
public:
    SampleRows(std::span<const uint8_t> bytes, size_t rowBytes) : m_bytes(bytes), m_rowBytes(rowBytes) {}
    SampleRows(SampleRowReader& reader, size_t rowBytes) : m_reader(&reader), m_rowBytes(rowBytes) {}

    bool Failed() const { return m_failed; }

    std::span<const uint8_t> Row(int32_t y)
    {
        if (m_reader) {
            const std::span<const uint8_t> row = m_failed ? std::span<const uint8_t>() : m_reader->NextRow();
            if (row.size() >= m_rowBytes)
                return row.first(m_rowBytes);
            m_failed = true;
            m_padded.assign(m_rowBytes, 0);
            return m_padded;
        }
        const size_t start = static_cast<size_t>(y) * m_rowBytes;
        if (start + m_rowBytes <= m_bytes.size())
            return m_bytes.subspan(start, m_rowBytes);
        m_padded.assign(m_rowBytes, 0);
        if (start < m_bytes.size())
            std::memcpy(m_padded.data(), m_bytes.data() + start, m_bytes.size() - start);
        return m_padded;
    }

private:
    std::span<const uint8_t> m_bytes;
    SampleRowReader* m_reader = nullptr;
    size_t m_rowBytes;
    std::vector<uint8_t> m_padded;
    bool m_failed = false;
};

// Unpacks a row of b-bit samples into codes.
void UnpackCodes(std::span<const uint8_t> row, int32_t bits, size_t count, uint16_t* codes)
{
    switch (bits) {
    case 8:
        for (size_t i = 0; i < count; ++i)
            codes[i] = row[i];
        break;
    case 16:
        for (size_t i = 0; i < count; ++i)
            codes[i] = static_cast<uint16_t>(row[2 * i] << 8 | row[2 * i + 1]);
        break;
    case 1:
    case 2:
    case 4: {
        const int perByte = 8 / bits;
        const uint32_t mask = (1u << bits) - 1;
        for (size_t i = 0; i < count; ++i) {
            const int shift = (perByte - 1 - static_cast<int>(i % perByte)) * bits;
            codes[i] = static_cast<uint16_t>((row[i / perByte] >> shift) & mask);
        }
        break;
    }
    default:
        std::fill(codes, codes + count, uint16_t{0});
        break;
    }
}

// The two-colour Indexed space over DeviceRGB of a one-bit picture's colours.
std::shared_ptr<ColorSpace> MakeTwoColourSpace(uint32_t zero, uint32_t one)
{
    std::vector<uint8_t> lookup;
    for (uint32_t colour : {zero, one})
        lookup.insert(lookup.end(), {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                                     static_cast<uint8_t>(colour)});
    return ColorSpaceIndexed::FromPalette(std::make_shared<ColorSpaceDeviceRGB>(), 1, std::move(lookup));
}

// The palette colours of each level of a one-component space, by the row converter.
std::vector<uint32_t> LevelColours(ColorSpace& space, std::span<const float> levels)
{
    std::vector<uint32_t> colours(levels.size(), 0xFF000000u);
    space.CreateRowConverter(1.0f)->Convert(levels, colours);
    return colours;
}

// One-bit pictures keep one bit per pixel: a 1-bit bitmap of the two colours of the decode
// range's ends, which also make the two-colour Indexed space the picture records.
std::shared_ptr<Image> BuildBilevelBitmap(int32_t width, int32_t height, const DecodeRange& range,
                                          ColorSpace& space, SampleRows& rows,
                                          std::shared_ptr<ColorSpace>& recorded, std::string* taken)
{
    const float ends[2] = {range.low, range.low + 1.0f * (range.high - range.low)};
    std::vector<uint32_t> colours = LevelColours(space, ends);
    recorded = MakeTwoColourSpace(colours[0], colours[1]);
    if (taken)
        return Image::CreateIndexed1(width, height, std::move(*taken), std::move(colours));
    auto image = Image::Create(width, height, PixelFormat::Indexed1, colours);
    ImageBitsLock lock(*image, true);
    if (!lock)
        return image;
    const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(lock.Row(y), rows.Row(y).data(), rowBytes);
    return image;
}

// 8-bit Indexed pictures: an 8-bit bitmap whose palette is the whole colour table, converted
// once; an index above hival shows entry hival.
std::shared_ptr<Image> BuildIndexedBitmap(int32_t width, int32_t height, ColorSpaceIndexed& space,
                                          SampleRows& rows)
{
    const int32_t hival = std::clamp(space.GetHival(), 0, 255);
    std::vector<float> indices(static_cast<size_t>(hival) + 1);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<float>(i);
    auto image = Image::Create(width, height, PixelFormat::Indexed8, LevelColours(space, indices));
    ImageBitsLock lock(*image, true);
    if (!lock)
        return image;
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(lock.Row(y), rows.Row(y).data(), static_cast<size_t>(width));
    return image;
}

// 8-bit DeviceRGB pictures: the bytes shuffled into opaque pixels, a row at a time (a lock of
// the premultiplied surface would hold a copy of the whole picture).
std::shared_ptr<Image> BuildRgbBitmap(int32_t width, int32_t height, SampleRows& rows)
{
    auto image = Image::Create(width, height, PixelFormat::Argb32);
    if (!image->HasBitmap())
        return image;
    std::vector<uint32_t> out(static_cast<size_t>(width));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = rows.Row(y).data();
        for (int32_t x = 0; x < width; ++x, in += 3)
            out[x] = 0xFF000000u | uint32_t{in[0]} << 16 | uint32_t{in[1]} << 8 | in[2];
        image->SetRow(y, out);
    }
    image->EndRowWrites();
    return image;
}

// Everything else: each row's samples mapped through their decode ranges and converted by the
// colour space's row converter. Samples of up to 8 bits map through a table per component.
// A mask's picture of one component of up to 8 bits: its sample codes as the indices of an 8-bit
// bitmap whose palette is the colour of each code; null when the space does not convert by level.
std::shared_ptr<Image> BuildLevelBitmap(int32_t width, int32_t height, int32_t bits,
                                        std::span<const float> decode, ColorSpace& space, SampleRows& rows,
                                        std::string* taken)
{
    std::unique_ptr<ColorRowConverter> converter = space.CreateRowConverter(1.0f);
    if (converter->GetComponentCount() != 1)
        return nullptr;
    const DecodeRange range = DecodeRanges(decode, 1, bits, &space)[0];
    const uint32_t maxCode = (1u << bits) - 1;
    std::vector<float> levels(maxCode + 1);
    for (uint32_t code = 0; code <= maxCode; ++code)
        levels[code] = Decoded(code, maxCode, range);
    if (!converter->PrepareLevels(levels))
        return nullptr;
    // Opaque, as the 32-bit RGB pixels the same codes would become.
    std::vector<uint32_t> palette = converter->GetLevelTable();
    for (uint32_t& colour : palette)
        colour |= 0xFF000000u;
    // Held bytes of 8 bits already are the bitmap's indices: it takes them over.
    if (taken && bits == 8)
        return Image::CreateIndexed8(width, height, std::move(*taken), std::move(palette));
    auto image = Image::Create(width, height, PixelFormat::Indexed8, std::move(palette));
    ImageBitsLock lock(*image, true);
    if (!lock)
        return image;
    std::vector<uint16_t> codes(static_cast<size_t>(width));
    for (int32_t y = 0; y < height; ++y) {
        UnpackCodes(rows.Row(y), bits, codes.size(), codes.data());
        std::transform(codes.begin(), codes.end(), lock.Row(y),
                       [](uint16_t code) { return static_cast<uint8_t>(code); });
    }
    return image;
}

std::shared_ptr<Image> BuildGeneralBitmap(int32_t width, int32_t height, int32_t bits, int32_t perPixel,
                                          std::span<const float> decode, ColorSpace* space, SampleRows& rows)
{
    auto image = Image::Create(width, height, PixelFormat::Rgb32);
    if (!space || !image->HasBitmap())
        return image;
    std::unique_ptr<ColorRowConverter> converter = space->CreateRowConverter(1.0f);
    const int32_t n = converter->GetComponentCount();
    const std::vector<DecodeRange> ranges = DecodeRanges(decode, std::max(n, 1), bits, space);
    const uint32_t maxCode = bits >= 1 && bits <= 16 ? (1u << bits) - 1 : 0;
    const size_t samplesPerRow = static_cast<size_t>(width) * static_cast<size_t>(perPixel);
    std::vector<uint16_t> codes(samplesPerRow);
    // One component of at most 8 bits: each code's colour is computed once.
    const bool byLevel = n == 1 && perPixel == 1 && bits >= 1 && bits <= 8 && converter->PrepareLevels([&] {
        std::vector<float> levels(maxCode + 1);
        for (uint32_t code = 0; code <= maxCode; ++code)
            levels[code] = Decoded(code, maxCode, ranges[0]);
        return levels;
    }());
    std::vector<uint8_t> levelCodes(byLevel ? static_cast<size_t>(width) : 0);
    // Otherwise a table of decoded values per component for samples of up to 8 bits.
    std::vector<std::vector<float>> tables;
    if (!byLevel && bits <= 8 && maxCode > 0) {
        tables.resize(static_cast<size_t>(n));
        for (int32_t k = 0; k < n; ++k) {
            tables[k].resize(maxCode + 1);
            for (uint32_t code = 0; code <= maxCode; ++code)
                tables[k][code] = Decoded(code, maxCode, ranges[k]);
        }
    }
    std::vector<float> components(byLevel ? 0
                                          : static_cast<size_t>(width) * static_cast<size_t>(std::max(n, 0)));

    ImageBitsLock lock(*image, true);
    if (!lock)
        return image;
    for (int32_t y = 0; y < height; ++y) {
        UnpackCodes(rows.Row(y), bits, samplesPerRow, codes.data());
        std::span<uint32_t> out(lock.Pixels(y), static_cast<size_t>(width));
        if (byLevel) {
            std::transform(codes.begin(), codes.end(), levelCodes.begin(),
                           [](uint16_t code) { return static_cast<uint8_t>(code); });
            converter->ConvertLevels(levelCodes, out);
        } else {
            float* c = components.data();
            for (int32_t x = 0; x < width; ++x) {
                const uint16_t* pixel = codes.data() + static_cast<size_t>(x) * perPixel;
                for (int32_t k = 0; k < n; ++k) {
                    // Components the samples lack read as code 0.
                    const uint16_t code = k < perPixel ? pixel[k] : 0;
                    *c++ = tables.empty() ? Decoded(code, maxCode, ranges[k]) : tables[k][code];
                }
            }
            converter->Convert(components, out);
        }
    }
    return image;
}

} // namespace

void BuildBitmap(ImageSamples& samples, int32_t width, int32_t height, int32_t bitsPerComponent,
                 std::span<const float> decode, const std::shared_ptr<ColorSpace>& colorSpace, bool asMask)
{
    if (!samples.HasSampleBytes() && !samples.HasRowReader())
        return;
    // Freed when the bitmap is built, whatever happens.
    ImageSamples::SampleData data = samples.TakeSampleData();
    const std::vector<uint8_t>& bytes = data.bytes;
    std::string& decoded = data.decoded;
    const std::unique_ptr<SampleRowReader>& reader = data.reader;
    const std::span<const uint8_t> given =
        decoded.empty()
            ? std::span<const uint8_t>(bytes)
            : std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(decoded.data()), decoded.size());

    // Bytes from the JPEG and JPEG 2000 decoder: one byte per component, as many components as
    // the data held, at the size they hold.
    int32_t bits = bitsPerComponent;
    const int32_t n =
        colorSpace ? std::clamp(colorSpace->GetComponentCount(), 0, ColorSpace::kMaxComponents) : 0;
    int32_t perPixel = std::max(n, 1);
    if (samples.GetComponents() > 0) {
        bits = 8;
        perPixel = samples.GetComponents();
        width = samples.GetDataWidth();
        height = samples.GetDataHeight();
    }
    const std::optional<size_t> rowBytes = ImageSamples::RowBytes(width, perPixel, bits);
    if (!rowBytes || height <= 0)
        return;
    SampleRows rows = reader ? SampleRows(*reader, *rowBytes) : SampleRows(given, *rowBytes);
    const bool noDecode = decode.empty();

    std::shared_ptr<Image> bitmap;
    if (bits == 1 && n == 1 && perPixel == 1) {
        const DecodeRange range = DecodeRanges(decode, 1, 1, colorSpace.get())[0];
        // Decoded stream bytes already are the bitmap's rows: it takes them over.
        std::shared_ptr<ColorSpace> recorded = samples.GetColorSpace();
        bitmap = BuildBilevelBitmap(width, height, range, *colorSpace, rows, recorded,
                                    decoded.empty() ? nullptr : &decoded);
        samples.SetColorSpace(std::move(recorded));
    } else if (bits == 8 && noDecode && perPixel == 1 && IsIndexed(colorSpace.get())) {
        bitmap = BuildIndexedBitmap(width, height, static_cast<ColorSpaceIndexed&>(*colorSpace), rows);
    } else if (bits == 8 && noDecode && perPixel == 3 && colorSpace &&
               colorSpace->GetFamily() == ColorSpace::kFamilyDeviceRGB) {
        bitmap = BuildRgbBitmap(width, height, rows);
    } else if (asMask && n == 1 && perPixel == 1 && bits >= 1 && bits <= 8 && !IsIndexed(colorSpace.get())) {
        bitmap = BuildLevelBitmap(width, height, bits, decode, *colorSpace, rows,
                                  decoded.empty() ? nullptr : &decoded);
    }
    if (!bitmap)
        bitmap = BuildGeneralBitmap(width, height, bits, perPixel, decode, colorSpace.get(), rows);
    // Data that failed part-way make no picture, as when they are decoded whole first.
    if (rows.Failed())
        bitmap.reset();
    samples.SetBitmap(std::move(bitmap));
}

namespace {

// Packs the value at the index of a row of b-bit samples.
inline void WriteSample(uint8_t* row, size_t index, int32_t bits, uint32_t value)
{
    switch (bits) {
    case 8:
        row[index] = static_cast<uint8_t>(value);
        break;
    case 16:
        row[2 * index] = static_cast<uint8_t>(value >> 8);
        row[2 * index + 1] = static_cast<uint8_t>(value);
        break;
    case 1:
    case 2:
    case 4: {
        const size_t perByte = static_cast<size_t>(8 / bits);
        const int shift = static_cast<int>((perByte - 1 - index % perByte) * static_cast<size_t>(bits));
        row[index / perByte] |= static_cast<uint8_t>(value << shift);
        break;
    }
    default:
        break;
    }
}

// The sample code of a value in its decode range.
inline uint32_t Encoded(float value, uint32_t maxCode, const DecodeRange& range)
{
    if (range.high == range.low)
        return 0;
    // Truncated; a value a hair below a step (the error of the float arithmetic that made it)
    // counts as that step. A reversed range (Decode [1 0]) maps the same way.
    const float steps = (value - range.low) * static_cast<float>(maxCode) / (range.high - range.low);
    if (!(steps > 0.0f))
        return 0;
    return std::min(maxCode, static_cast<uint32_t>(steps + 1.0f / 1024.0f));
}

} // namespace

bool EncodeSamples(ImageSamples& samples, int32_t bitsPerComponent, std::span<const float> decode,
                   const std::shared_ptr<ColorSpace>& colorSpace)
{
    samples.SetSampleBytes({});
    const std::shared_ptr<Image> bitmap = samples.GetImage();
    if (!bitmap || !bitmap->HasBitmap() || !colorSpace)
        return false;
    const auto width = static_cast<int32_t>(bitmap->GetWidth());
    const auto height = static_cast<int32_t>(bitmap->GetHeight());
    const int32_t n = colorSpace->GetComponentCount();
    const int32_t bits = bitsPerComponent;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16)
        return false;
    const std::optional<size_t> rowBytes = ImageSamples::RowBytes(width, n, bits);
    const std::optional<size_t> size = ImageSamples::PictureBytes(width, height, n, bits);
    if (!rowBytes || !size)
        return false;
    const std::vector<DecodeRange> ranges = DecodeRanges(decode, n, bits, colorSpace.get());
    const uint32_t maxCode = (1u << bits) - 1;
    std::vector<uint8_t> bytes(*size, 0);
    {
        ImageBitsLock lock(*bitmap, false, PixelFormat::Rgb32);
        if (!lock)
            return false;
        // Neighbouring pixels often share a colour: the last one's codes are kept.
        std::vector<uint32_t> codes(static_cast<size_t>(n));
        uint32_t lastColour = 0;
        bool haveLast = false;
        for (int32_t y = 0; y < height; ++y) {
            const uint32_t* pixels = lock.Pixels(y);
            uint8_t* row = bytes.data() + static_cast<size_t>(y) * *rowBytes;
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t colour = pixels[x] & 0x00FFFFFFu;
                if (!haveLast || colour != lastColour) {
                    const std::shared_ptr<CPOP_sc> op = colorSpace->MakeColorOperator(colour);
                    if (!op)
                        return false; // the space cannot express the colour
                    const std::span<const float> values = op->GetComponents();
                    for (int32_t k = 0; k < n; ++k)
                        codes[k] = Encoded(k < static_cast<int32_t>(values.size()) ? values[k] : 0.0f,
                                           maxCode, ranges[k]);
                    lastColour = colour;
                    haveLast = true;
                }
                for (int32_t k = 0; k < n; ++k)
                    WriteSample(row, static_cast<size_t>(x) * n + k, bits, codes[k]);
            }
        }
    }
    samples.SetSampleBytes(std::move(bytes));
    return true;
}

std::span<const uint8_t> GetSamples(ImageSamples& samples)
{
    samples.SetSampleBytes({});
    const std::shared_ptr<Image> bitmap = samples.GetImage();
    if (!bitmap || !bitmap->HasBitmap())
        return samples.GetSampleBytes();
    if (samples.GetColorKind() == ImageColorKind::Color) {
        // The bitmap's colours are DeviceRGB bytes as they are.
        samples.SetSampleBytes(BitmapToRgb24(*bitmap));
        return samples.GetSampleBytes();
    }
    if (samples.GetColorKind() == ImageColorKind::Gray) {
        EncodeSamples(samples, 8, {}, std::make_shared<ColorSpaceDeviceGray>());
        return samples.GetSampleBytes();
    }
    const auto width = static_cast<size_t>(bitmap->GetWidth());
    const auto height = static_cast<size_t>(bitmap->GetHeight());
    const LockedBits bits = bitmap->LockBits(false, PixelFormat::Indexed1);
    if (!bits)
        return samples.GetSampleBytes();
    const size_t rowBytes = (width + 7) / 8;
    std::vector<uint8_t> bytes(rowBytes * height);
    for (size_t y = 0; y < height; ++y)
        std::memcpy(bytes.data() + y * rowBytes, bits.scan0 + y * static_cast<size_t>(bits.stride), rowBytes);
    bitmap->UnlockBits();
    samples.SetSampleBytes(std::move(bytes));
    return samples.GetSampleBytes();
}

} // namespace Zelk
