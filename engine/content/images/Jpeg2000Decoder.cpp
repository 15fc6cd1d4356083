#include "engine/content/images/Jpeg2000Decoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include <openjpeg.h>

#include "engine/content/images/OpenJpegHandles.h"

#include "engine/content/images/ImageDecoder.h"
#include "engine/objects/filters/ImageSamples.h"

namespace Zelk {

namespace {

// OpenJPEG keeps every component as 32-bit samples on the image grid while it decodes.
constexpr uint64_t kLibrarySampleBytes = 4;
constexpr uint32_t kMaxPrecision = 31;

// The data as a stream OpenJPEG reads.
struct MemoryReader
{
    std::span<const uint8_t> data;
    size_t at = 0;
};

OPJ_SIZE_T ReadBytes(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* reader = static_cast<MemoryReader*>(user);
    if (reader->at >= reader->data.size())
        return static_cast<OPJ_SIZE_T>(-1);
    const size_t taken = std::min(count, reader->data.size() - reader->at);
    std::memcpy(buffer, reader->data.data() + reader->at, taken);
    reader->at += taken;
    return taken;
}

OPJ_OFF_T SkipBytes(OPJ_OFF_T count, void* user)
{
    auto* reader = static_cast<MemoryReader*>(user);
    if (count < 0)
        return -1;
    const size_t left = reader->data.size() - reader->at;
    reader->at += std::min(static_cast<size_t>(count), left);
    // The whole count, even past the end: OpenJPEG takes less as a broken box and stops reading
    // boxes it could have skipped; the next read then finds the end.
    return count;
}

OPJ_BOOL SeekTo(OPJ_OFF_T position, void* user)
{
    auto* reader = static_cast<MemoryReader*>(user);
    if (position < 0 || static_cast<uint64_t>(position) > reader->data.size())
        return OPJ_FALSE;
    reader->at = static_cast<size_t>(position);
    return OPJ_TRUE;
}

// OpenJPEG's messages come here instead of standard error: the first error is kept for the log,
// warnings and information are dropped. Nothing here may throw, as the caller is C code.
struct Messages
{
    char firstError[256] = {};
};

void KeepError(const char* message, void* user)
{
    auto* messages = static_cast<Messages*>(user);
    if (messages->firstError[0] || !message)
        return;
    std::strncpy(messages->firstError, message, sizeof messages->firstError - 1);
    if (char* end = std::strchr(messages->firstError, '\n'))
        *end = '\0';
}

uint32_t CeilDivide(uint32_t value, uint32_t by)
{
    return static_cast<uint32_t>((uint64_t{value} + by - 1) / by);
}

uint32_t BigEndian(std::span<const uint8_t> bytes)
{
    uint32_t value = 0;
    for (uint8_t byte : bytes)
        value = (value << 8) | byte;
    return value;
}

// The number of colour columns of a JP2 file's palette (its pclr box in the header box), 0
// without one. OpenJPEG expands the palette into that many new components of the full grid
// after decoding, so the bound must know them beforehand.
uint32_t PaletteColumns(std::span<const uint8_t> data)
{
    // Boxes: a 32-bit length (1: a 64-bit length follows; 0: to the end) and a 4-character type.
    const auto find = [](std::span<const uint8_t> boxes, const char* wanted) -> std::span<const uint8_t> {
        size_t at = 0;
        while (boxes.size() - at >= 8) {
            uint64_t length = BigEndian(boxes.subspan(at, 4));
            size_t header = 8;
            if (length == 1) {
                if (boxes.size() - at < 16)
                    break;
                length = uint64_t{BigEndian(boxes.subspan(at + 8, 4))} << 32 |
                         BigEndian(boxes.subspan(at + 12, 4));
                header = 16;
            } else if (length == 0) {
                length = boxes.size() - at;
            }
            if (length < header || length > boxes.size() - at)
                break;
            if (std::memcmp(boxes.data() + at + 4, wanted, 4) == 0)
                return boxes.subspan(at + header, static_cast<size_t>(length) - header);
            at += static_cast<size_t>(length);
        }
        return {};
    };
    const std::span<const uint8_t> palette = find(find(data, "jp2h"), "pclr");
    return palette.size() >= 3 ? palette[2] : 0;
}

// Whether the picture described by the headers, and OpenJPEG's own samples of it, stay within
// the decode bound.
bool HeaderFitsDecodeLimit(const opj_image_t& image, uint32_t paletteColumns)
{
    const uint64_t width = image.x1 - image.x0;
    const uint64_t height = image.y1 - image.y0;
    if (!FitsDecodeLimit(width, height, std::max(image.numcomps, paletteColumns)))
        return false;
    // The palette's components come on top of the decoded ones.
    uint64_t librarySamples = 0;
    if (paletteColumns) {
        if (!FitsDecodeLimit(width, height, uint64_t{paletteColumns} * kLibrarySampleBytes))
            return false;
        librarySamples = width * height * paletteColumns;
    }
    for (uint32_t i = 0; i < image.numcomps; ++i) {
        const opj_image_comp_t& component = image.comps[i];
        if (component.dx == 0 || component.dy == 0)
            return false;
        const uint64_t w = CeilDivide(image.x1, component.dx) - CeilDivide(image.x0, component.dx);
        const uint64_t h = CeilDivide(image.y1, component.dy) - CeilDivide(image.y0, component.dy);
        // w x h is below 2^64 - 2^33 and the sum so far within the bound: no overflow.
        librarySamples += w * h;
        if (!FitsDecodeLimit(librarySamples, 1, kLibrarySampleBytes))
            return false;
    }
    return true;
}

// One colour component as the grid reads it: for each column and row of the image, the
// component's own sample (subsampled components repeat theirs, as OpenJPEG's decompressor does
// when it upsamples).
struct Plane
{
    const OPJ_INT32* data = nullptr;
    uint32_t width = 0;
    uint32_t precision = 8;
    bool isSigned = false;
    std::vector<uint32_t> columns; // image column -> component column
    std::vector<uint32_t> rows;    // image row -> component row

    int64_t At(uint32_t x, uint32_t y) const { return data[size_t{rows[y]} * width + columns[x]]; }
    int64_t Unsigned(uint32_t x, uint32_t y) const
    {
        const int64_t value = At(x, y) + (isSigned ? int64_t{1} << (precision - 1) : 0);
        return std::clamp<int64_t>(value, 0, (int64_t{1} << precision) - 1);
    }
};

std::vector<uint32_t> GridMap(uint32_t imageStart, uint32_t count, uint32_t separation,
                              uint32_t componentStart, uint32_t componentSize)
{
    std::vector<uint32_t> map(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t at = (uint64_t{imageStart} + i) / separation;
        map[i] = at <= componentStart
                     ? 0
                     : static_cast<uint32_t>(std::min<uint64_t>(at - componentStart, componentSize - 1));
    }
    return map;
}

// A component value of the given precision as a byte.
uint8_t ToByte(int64_t value, uint32_t precision)
{
    if (precision > 8)
        return static_cast<uint8_t>(value >> (precision - 8));
    if (precision == 8)
        return static_cast<uint8_t>(value);
    const int64_t largest = (int64_t{1} << precision) - 1;
    return static_cast<uint8_t>((value * 255 + largest / 2) / largest);
}

enum class Transform
{
    None,
    SYcc, // ITU-R BT.601 YCbCr as JP2 files name sYCC
    EYcc, // e-sYCC
};

// The RGB of one pixel from its Y, Cb and Cr, in the precision of Y, with OpenJPEG's formulas.
void YccToRgb(Transform transform, int64_t y, int64_t cb, int64_t cr, int64_t largest, int64_t rgb[3])
{
    int64_t r, g, b;
    if (transform == Transform::SYcc) {
        r = y + static_cast<int>(1.402 * static_cast<float>(cr));
        g = y - static_cast<int>(0.344 * static_cast<float>(cb) + 0.714 * static_cast<float>(cr));
        b = y + static_cast<int>(1.772 * static_cast<float>(cb));
    } else {
        const float fy = static_cast<float>(y), fcb = static_cast<float>(cb), fcr = static_cast<float>(cr);
        r = static_cast<int>(fy - 0.0000368f * fcb + 1.40199f * fcr + 0.5f);
        g = static_cast<int>(1.0003f * fy - 0.344125f * fcb - 0.7141128f * fcr + 0.5f);
        b = static_cast<int>(0.999823f * fy + 1.77204f * fcb - 0.000008f * fcr + 0.5f);
    }
    rgb[0] = std::clamp<int64_t>(r, 0, largest);
    rgb[1] = std::clamp<int64_t>(g, 0, largest);
    rgb[2] = std::clamp<int64_t>(b, 0, largest);
}

// Which colour the decoded components are in, and what turns them into samples. A code stream,
// or a JP2 file whose colour is given only by an ICC profile, names no space: three components
// with subsampled chroma are then taken as sYCC (as OpenJPEG's decompressor takes them), and
// otherwise the count tells grey, RGB or CMYK.
Transform ChooseTransform(const opj_image_t& image, const std::vector<const opj_image_comp_t*>& colour,
                          SampleColorSpace& space)
{
    const size_t count = colour.size();
    const bool three = count == 3;
    switch (image.color_space) {
    case OPJ_CLRSPC_GRAY:
        space = SampleColorSpace::Gray;
        return Transform::None;
    case OPJ_CLRSPC_SRGB:
        space = SampleColorSpace::RGB;
        return Transform::None;
    case OPJ_CLRSPC_SYCC:
        space = three ? SampleColorSpace::RGB : SampleColorSpace::None;
        return three ? Transform::SYcc : Transform::None;
    case OPJ_CLRSPC_EYCC:
        space = three ? SampleColorSpace::RGB : SampleColorSpace::None;
        return three ? Transform::EYcc : Transform::None;
    case OPJ_CLRSPC_CMYK:
        space = SampleColorSpace::CMYK;
        return Transform::None;
    default:
        break;
    }
    if (three) {
        const auto subsampled = [&](const opj_image_comp_t* chroma) {
            return chroma->dx > colour[0]->dx || chroma->dy > colour[0]->dy;
        };
        space = SampleColorSpace::RGB;
        return subsampled(colour[1]) || subsampled(colour[2]) ? Transform::SYcc : Transform::None;
    }
    space = count == 1   ? SampleColorSpace::Gray
            : count == 4 ? SampleColorSpace::CMYK
                         : SampleColorSpace::None;
    return Transform::None;
}

constexpr std::array<uint8_t, 2> kStartOfData{0xFF, 0x93};
constexpr std::array<uint8_t, 2> kEndOfCodestream{0xFF, 0xD9};

// Whether the data ends with a start-of-data marker. Coded data never holds 0xFF followed by a
// byte above 0x8F, so these two bytes at the end are the marker.
bool EndsAtStartOfData(std::span<const uint8_t> data)
{
    return data.size() >= kStartOfData.size() &&
           std::equal(kStartOfData.begin(), kStartOfData.end(), data.end() - kStartOfData.size());
}

// Opens and decodes the data; null (with the reason in messages) when OpenJPEG cannot, or when
// the headers describe more than the decode bound allows.
OpjImage DecodeImage(std::span<const uint8_t> data, bool codestream, Messages& messages)
{
    OpjCodec codec(opj_create_decompress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2));
    if (!codec)
        return nullptr;
    opj_set_error_handler(codec.get(), KeepError, &messages);
    opj_set_warning_handler(codec.get(), DropOpjMessage, nullptr);
    opj_set_info_handler(codec.get(), DropOpjMessage, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters))
        return nullptr;
    // A truncated code stream keeps what it has, as other readers show it.
    opj_decoder_set_strict_mode(codec.get(), OPJ_FALSE);

    // OpenJPEG's partial decoding takes a tile-part whose data is missing, the stream ending
    // right at its start-of-data marker, as one of about 4 GB and reads far past its buffer. Such
    // a stream is read with the end-of-codestream marker a whole one ends with: the tile-part is
    // then empty, and the picture keeps what came before it.
    std::vector<uint8_t> ended;
    if (EndsAtStartOfData(data)) {
        ended.reserve(data.size() + kEndOfCodestream.size());
        ended.assign(data.begin(), data.end());
        ended.insert(ended.end(), kEndOfCodestream.begin(), kEndOfCodestream.end());
    }
    MemoryReader reader{ended.empty() ? data : std::span<const uint8_t>(ended)};
    OpjStream stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    if (!stream)
        return nullptr;
    opj_stream_set_user_data(stream.get(), &reader, nullptr);
    opj_stream_set_user_data_length(stream.get(), reader.data.size());
    opj_stream_set_read_function(stream.get(), ReadBytes);
    opj_stream_set_skip_function(stream.get(), SkipBytes);
    opj_stream_set_seek_function(stream.get(), SeekTo);

    opj_image_t* read = nullptr;
    const bool headerRead = opj_read_header(stream.get(), codec.get(), &read);
    OpjImage image(read);
    if (!headerRead || !image)
        return nullptr;
    if (image->x1 <= image->x0 || image->y1 <= image->y0 || image->numcomps == 0 ||
        !HeaderFitsDecodeLimit(*image, codestream ? 0 : PaletteColumns(data))) {
        std::strncpy(messages.firstError, "picture larger than the decode bound",
                     sizeof messages.firstError - 1);
        return nullptr;
    }
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        return nullptr;
    return image;
}

// A component brought to the image's grid of width × height.
Plane PlaneOf(const opj_image_t& image, const opj_image_comp_t& component)
{
    Plane plane;
    plane.data = component.data;
    plane.width = component.w;
    plane.precision = component.prec;
    plane.isSigned = component.sgnd != 0;
    plane.columns = GridMap(image.x0, image.x1 - image.x0, component.dx, component.x0, component.w);
    plane.rows = GridMap(image.y0, image.y1 - image.y0, component.dy, component.y0, component.h);
    return plane;
}

} // namespace

std::unique_ptr<ImageSamples> DecodeJpeg2000Alpha(std::span<const uint8_t> data, bool codestream)
{
    Messages messages;
    const OpjImage image = DecodeImage(data, codestream, messages);
    if (!image)
        return nullptr;
    const uint32_t width = image->x1 - image->x0;
    const uint32_t height = image->y1 - image->y0;
    for (uint32_t i = 0; i < image->numcomps; ++i) {
        const opj_image_comp_t& component = image->comps[i];
        if (!component.alpha)
            continue;
        if (!component.data || component.w == 0 || component.h == 0 || component.dx == 0 ||
            component.dy == 0 || component.prec == 0 || component.prec > kMaxPrecision ||
            !FitsDecodeLimit(width, height, 1))
            return nullptr;
        const Plane plane = PlaneOf(*image, component);
        std::vector<uint8_t> samples(size_t{width} * height);
        uint8_t* out = samples.data();
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                *out++ = ToByte(plane.Unsigned(x, y), plane.precision);
        auto result = ImageSamples::FromInterleaved(static_cast<int32_t>(width), static_cast<int32_t>(height),
                                                    1, std::move(samples));
        if (result)
            result->SetDataColorSpace(SampleColorSpace::Gray);
        return result;
    }
    return nullptr;
}

std::unique_ptr<ImageSamples> DecodeJpeg2000(std::span<const uint8_t> data, bool codestream)
{
    Messages messages;
    OpjImage image = DecodeImage(data, codestream, messages);
    const auto fail = [&](const char* why) {
        LogImageDecodeFailure("JPEG 2000", messages.firstError[0] ? messages.firstError : why);
        return nullptr;
    };
    if (!image)
        return fail("not decoded");

    // The grid and the colour components, checked again: a palette has made new ones.
    const uint32_t width = image->x1 - image->x0;
    const uint32_t height = image->y1 - image->y0;
    std::vector<const opj_image_comp_t*> colour;
    for (uint32_t i = 0; i < image->numcomps; ++i) {
        const opj_image_comp_t& component = image->comps[i];
        if (component.alpha)
            continue;
        if (!component.data || component.w == 0 || component.h == 0 || component.dx == 0 ||
            component.dy == 0 || component.prec == 0 || component.prec > kMaxPrecision)
            return fail("component without samples");
        colour.push_back(&component);
    }
    if (colour.empty() || width == 0 || height == 0 || !FitsDecodeLimit(width, height, colour.size()))
        return fail("picture larger than the decode bound");

    std::vector<Plane> planes;
    for (const opj_image_comp_t* component : colour)
        planes.push_back(PlaneOf(*image, *component));
    SampleColorSpace space = SampleColorSpace::None;
    const Transform transform = ChooseTransform(*image, colour, space);

    const size_t count = planes.size();
    std::vector<uint8_t> samples(size_t{width} * height * count);
    uint8_t* out = samples.data();
    if (transform == Transform::None) {
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                for (const Plane& plane : planes)
                    *out++ = ToByte(plane.Unsigned(x, y), plane.precision);
    } else {
        // Y's precision rules, and chroma is centred on zero: a signed component already is.
        const uint32_t precision = planes[0].precision;
        const int64_t centre = int64_t{1} << (precision - 1);
        const int64_t largest = (int64_t{1} << precision) - 1;
        const auto centred = [&](const Plane& plane, uint32_t x, uint32_t y) {
            return plane.At(x, y) - (plane.isSigned ? 0 : centre);
        };
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                int64_t rgb[3];
                YccToRgb(transform, planes[0].Unsigned(x, y), centred(planes[1], x, y),
                         centred(planes[2], x, y), largest, rgb);
                for (int64_t value : rgb)
                    *out++ = ToByte(value, precision);
            }
        }
    }
    auto result = ImageSamples::FromInterleaved(static_cast<int32_t>(width), static_cast<int32_t>(height),
                                                static_cast<int32_t>(count), std::move(samples));
    if (result)
        result->SetDataColorSpace(space);
    return result;
}

} // namespace Zelk
