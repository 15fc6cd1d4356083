// BMP pictures and the bitmaps of icons, read by our own code: the core (OS/2) header and the
// Windows info headers up to version 5; 1, 4 and 8 bits through a palette (4 and 8 bits also
// run-length coded), 16 bits as 5-5-5 or by bit fields, 24 bits, and 32 bits as B, G, R and an
// unused byte or by bit fields. Alpha counts only where a bit field names it (and in icons, whose
// 32-bit pixels carry it). Rows run from the bottom up unless the height is negative. Every size
// and offset is checked against the bytes there are.
#include <algorithm>
#include <bit>
#include <vector>

#include "engine/content/images/pictures/PicturePixels.h"

namespace Zelk {

namespace {

constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

uint32_t U16(std::span<const uint8_t> b, size_t at)
{
    return at + 2 <= b.size() ? uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 : 0;
}
uint32_t U32(std::span<const uint8_t> b, size_t at)
{
    return at + 4 <= b.size() ? U16(b, at) | U16(b, at + 2) << 16 : 0;
}

// A bit field of a pixel value scaled to 8 bits; a field of no bits reads as 0.
struct Field
{
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    explicit Field(uint32_t m = 0) : mask(m)
    {
        if (m) {
            shift = std::countr_zero(m);
            bits = std::popcount(m >> shift);
        }
    }
    uint32_t Read(uint32_t value) const
    {
        if (!bits)
            return 0;
        const uint32_t v = (value & mask) >> shift;
        const uint32_t max = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
        return static_cast<uint32_t>((uint64_t{v} * 255 + max / 2) / max);
    }
};

struct Header
{
    int64_t width = 0;
    int64_t height = 0; // of the picture (half the header's for an icon)
    bool topDown = false;
    uint32_t bits = 0;
    uint32_t compression = kRgb;
    std::vector<uint32_t> palette; // opaque 0xFFRRGGBB
    Field red, green, blue, alpha;
};

std::string ReadHeader(std::span<const uint8_t> dib, bool icon, Header& header, size_t& paletteEnd)
{
    const uint32_t size = U32(dib, 0);
    if (size < 12 || size > dib.size())
        return "the bitmap header is damaged";
    size_t paletteEntry = 4;
    int64_t rawHeight = 0;
    if (size == 12) {
        header.width = U16(dib, 4);
        rawHeight = static_cast<int16_t>(U16(dib, 6));
        header.bits = U16(dib, 10);
        paletteEntry = 3;
    } else {
        if (size < 40)
            return "the bitmap header is damaged";
        header.width = static_cast<int32_t>(U32(dib, 4));
        rawHeight = static_cast<int32_t>(U32(dib, 8));
        header.bits = U16(dib, 14);
        header.compression = U32(dib, 16);
    }
    header.topDown = rawHeight < 0;
    header.height = rawHeight < 0 ? -rawHeight : rawHeight;
    if (icon)
        header.height /= 2;

    size_t at = size;
    if (header.compression == kBitFields || header.compression == kAlphaBitFields) {
        if (header.bits != 16 && header.bits != 32)
            return "bit fields for " + std::to_string(header.bits) + " bits a pixel";
        const bool withAlpha = header.compression == kAlphaBitFields;
        if (size >= 52) {
            header.red = Field(U32(dib, 40));
            header.green = Field(U32(dib, 44));
            header.blue = Field(U32(dib, 48));
            if (size >= 56)
                header.alpha = Field(U32(dib, 52));
        } else {
            // Version 1 headers keep the fields after the header.
            const size_t count = withAlpha ? 4 : 3;
            if (at + 4 * count > dib.size())
                return "the bitmap's bit fields are missing";
            header.red = Field(U32(dib, at));
            header.green = Field(U32(dib, at + 4));
            header.blue = Field(U32(dib, at + 8));
            if (withAlpha)
                header.alpha = Field(U32(dib, at + 12));
            at += 4 * count;
        }
    } else if (header.compression == kRgb) {
        if (header.bits == 16) {
            header.red = Field(0x7C00), header.green = Field(0x03E0), header.blue = Field(0x001F);
        } else if (header.bits == 32) {
            header.red = Field(0xFF0000), header.green = Field(0xFF00), header.blue = Field(0xFF);
            // An icon's 32-bit pixels carry alpha; a BMP file's fourth byte is unused.
            if (icon)
                header.alpha = Field(0xFF000000u);
        }
    } else if (!(header.compression == kRle8 && header.bits == 8) &&
               !(header.compression == kRle4 && header.bits == 4)) {
        return "compression " + std::to_string(header.compression) + " with " + std::to_string(header.bits) +
               " bits a pixel is not read";
    }
    if (header.bits != 1 && header.bits != 4 && header.bits != 8 && header.bits != 16 && header.bits != 24 &&
        header.bits != 32)
        return std::to_string(header.bits) + " bits a pixel is not read";

    if (header.bits <= 8) {
        const uint32_t used = size >= 40 ? U32(dib, 32) : 0;
        const size_t count = std::min<size_t>(used ? used : 1u << header.bits, size_t{1} << header.bits);
        if (at + count * paletteEntry > dib.size())
            return "the palette is cut short";
        for (size_t i = 0; i < count; ++i, at += paletteEntry)
            header.palette.push_back(0xFF000000u | uint32_t{dib[at + 2]} << 16 | uint32_t{dib[at + 1]} << 8 |
                                     dib[at]);
    }
    paletteEnd = at;
    return {};
}

uint32_t PaletteColour(const Header& header, uint32_t index)
{
    return index < header.palette.size() ? header.palette[index] : 0xFF000000u;
}

// The uncompressed rows: row r of the stored order (0 the first stored) into picture row y.
std::string ReadRows(std::span<const uint8_t> pixelsData, const Header& header, PicturePixels& pixels)
{
    const uint64_t rowBytes = (static_cast<uint64_t>(header.width) * header.bits + 31) / 32 * 4;
    if (rowBytes * static_cast<uint64_t>(header.height) > pixelsData.size())
        return "the pixels are cut short";
    const bool hasAlpha = header.alpha.bits != 0;
    for (int32_t r = 0; r < pixels.Height(); ++r) {
        const uint8_t* in = pixelsData.data() + rowBytes * static_cast<uint64_t>(r);
        uint32_t* out = pixels.Row(header.topDown ? r : pixels.Height() - 1 - r);
        for (int32_t x = 0; x < pixels.Width(); ++x) {
            switch (header.bits) {
            case 1:
                out[x] = PaletteColour(header, (in[x / 8] >> (7 - x % 8)) & 1);
                break;
            case 4:
                out[x] = PaletteColour(header, (in[x / 2] >> (x % 2 ? 0 : 4)) & 0xF);
                break;
            case 8:
                out[x] = PaletteColour(header, in[x]);
                break;
            case 24:
                out[x] =
                    0xFF000000u | uint32_t{in[3 * x + 2]} << 16 | uint32_t{in[3 * x + 1]} << 8 | in[3 * x];
                break;
            default: {
                const uint32_t value = header.bits == 16 ? U16({in, 2 * static_cast<size_t>(x) + 2}, 2 * x)
                                                         : U32({in, 4 * static_cast<size_t>(x) + 4}, 4 * x);
                const uint32_t a = hasAlpha ? header.alpha.Read(value) : 255;
                out[x] = a << 24 | header.red.Read(value) << 16 | header.green.Read(value) << 8 |
                         header.blue.Read(value);
            }
            }
        }
    }
    return {};
}

// Run-length coded rows (RLE8 and RLE4): pixels the moves pass over stay black.
std::string ReadRunLength(std::span<const uint8_t> data, const Header& header, PicturePixels& pixels)
{
    const bool four = header.bits == 4;
    int64_t x = 0, r = 0;
    size_t at = 0;
    auto put = [&](uint32_t index) {
        if (x < pixels.Width() && r < pixels.Height())
            pixels.Row(static_cast<int32_t>(header.topDown ? r : pixels.Height() - 1 - r))[x] =
                PaletteColour(header, index);
        ++x;
    };
    while (r < pixels.Height()) {
        if (at + 2 > data.size())
            return "the run-length data are cut short";
        const uint32_t count = data[at], value = data[at + 1];
        at += 2;
        if (count > 0) {
            for (uint32_t i = 0; i < count; ++i)
                put(four ? (i % 2 ? value & 0xF : value >> 4) : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++r;
        } else if (value == 1) { // end of picture
            break;
        } else if (value == 2) { // move
            if (at + 2 > data.size())
                return "the run-length data are cut short";
            x += data[at];
            r += data[at + 1];
            at += 2;
        } else { // value pixels as they are, padded to a whole word
            const size_t bytes = four ? (value + 1) / 2 : value;
            if (at + bytes > data.size())
                return "the run-length data are cut short";
            for (uint32_t i = 0; i < value; ++i)
                put(four ? (i % 2 ? data[at + i / 2] & 0xF : data[at + i / 2] >> 4) : data[at + i]);
            at += (bytes + 1) / 2 * 2;
        }
    }
    return {};
}

// An icon's AND mask, one bit a pixel after the colour rows: a set bit is transparent. Pixels
// whose colour carries alpha of their own keep it unless the picture's alpha is all zero (old
// icons leave that byte empty).
std::string ApplyIconMask(std::span<const uint8_t> mask, const Header& header, PicturePixels& pixels)
{
    const uint64_t rowBytes = (static_cast<uint64_t>(header.width) + 31) / 32 * 4;
    bool anyAlpha = false;
    if (header.alpha.bits)
        for (int32_t y = 0; y < pixels.Height() && !anyAlpha; ++y)
            for (int32_t x = 0; x < pixels.Width(); ++x)
                if (pixels.Row(y)[x] >> 24) {
                    anyAlpha = true;
                    break;
                }
    if (anyAlpha)
        return {};
    const bool haveMask = rowBytes * static_cast<uint64_t>(header.height) <= mask.size();
    for (int32_t r = 0; r < pixels.Height(); ++r) {
        uint32_t* out = pixels.Row(header.topDown ? r : pixels.Height() - 1 - r);
        const uint8_t* in = haveMask ? mask.data() + rowBytes * static_cast<uint64_t>(r) : nullptr;
        for (int32_t x = 0; x < pixels.Width(); ++x) {
            const bool clear = in && ((in[x / 8] >> (7 - x % 8)) & 1);
            out[x] = clear ? 0u : out[x] | 0xFF000000u;
        }
    }
    return {};
}

} // namespace

PictureLoad DecodeDib(std::span<const uint8_t> bytes, size_t pixelOffset, bool icon)
{
    const char* format = icon ? "ICO" : "BMP";
    Header header;
    size_t paletteEnd = 0;
    if (std::string error = ReadHeader(bytes, icon, header, paletteEnd); !error.empty())
        return PictureFailure(format, error);
    if (pixelOffset == 0)
        pixelOffset = paletteEnd;
    if (pixelOffset > bytes.size())
        return PictureFailure(format, "the pixels are missing");
    PicturePixels pixels;
    std::string error;
    const bool alpha = icon || header.alpha.bits != 0;
    if (!pixels.Begin(header.width, header.height, alpha, error))
        return PictureFailure(format, error);
    const std::span<const uint8_t> data = bytes.subspan(pixelOffset);
    if (header.compression == kRle8 || header.compression == kRle4)
        error = ReadRunLength(data, header, pixels);
    else
        error = ReadRows(data, header, pixels);
    if (error.empty() && icon) {
        const uint64_t rowBytes = (static_cast<uint64_t>(header.width) * header.bits + 31) / 32 * 4;
        error = ApplyIconMask(data.subspan(std::min<uint64_t>(data.size(), rowBytes * header.height)), header,
                              pixels);
    }
    if (!error.empty())
        return PictureFailure(format, error);
    return pixels.Finish();
}

PictureLoad DecodeBmp(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 14 + 12)
        return PictureFailure("BMP", "the file is cut short");
    const uint32_t offset = U32(bytes, 10);
    const std::span<const uint8_t> dib = bytes.subspan(14);
    // The pixels' offset counts from the start of the file; 0 or one inside the headers means
    // right after the palette.
    return DecodeDib(dib, offset > 14 ? offset - 14 : 0, false);
}

} // namespace Zelk
