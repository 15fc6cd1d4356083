// ICO pictures: the largest image of the icon (the most pixels, then the most bits a pixel), held
// as a PNG file or as a device-independent bitmap with its AND mask (such icons always have alpha).
#include <algorithm>

#include "engine/content/images/Image.h"
#include "engine/content/images/pictures/PicturePixels.h"

namespace Zelk {

namespace {

// Reads the low byte first: the bytes 0x10 0x01 give 0x0110, which is 272. Nothing is checked
// here, so the caller must know that both bytes exist.
uint32_t U16(std::span<const uint8_t> b, size_t at)
{
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8;
}
uint32_t U32(std::span<const uint8_t> b, size_t at)
{
    return U16(b, at) | U16(b, at + 2) << 16;
}

} // namespace

PictureLoad DecodeIco(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 6)
        return PictureFailure("ICO", "the file is cut short");
    const size_t count = U16(bytes, 4);
    if (count == 0)
        return PictureFailure("ICO", "the icon holds no image");
    // Once this holds, every directory entry can be read without further checks. The largest
    // count, 65535, asks for 1,048,566 bytes, so the sum cannot overflow.
    if (6 + 16 * count > bytes.size())
        return PictureFailure("ICO", "the directory is cut short");
    // An index equal to count means that no usable entry has been found yet.
    size_t best = count;
    uint64_t bestPixels = 0;
    uint32_t bestBits = 0;
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = 6 + 16 * i;
        // 0 stands for 256.
        const uint64_t width = bytes[entry] ? bytes[entry] : 256;
        const uint64_t height = bytes[entry + 1] ? bytes[entry + 1] : 256;
        const uint32_t bits = U16(bytes, entry + 6);
        const uint64_t size = U32(bytes, entry + 8), offset = U32(bytes, entry + 12);
        // Skips an entry whose data is empty or leaves the file. Subtracting avoids an overflowing
        // sum: in 100 bytes, offset 90 with size 20 fails because 20 > 10.
        if (size == 0 || offset > bytes.size() || size > bytes.size() - offset)
            continue;
        // Both comparisons are strict, so of two equal entries the earlier one stays.
        if (best == count || width * height > bestPixels ||
            (width * height == bestPixels && bits > bestBits)) {
            best = i;
            bestPixels = width * height;
            bestBits = bits;
        }
    }
    if (best == count)
        return PictureFailure("ICO", "no image of the icon lies within the file");
    const size_t entry = 6 + 16 * best;
    const std::span<const uint8_t> image = bytes.subspan(U32(bytes, entry + 12), U32(bytes, entry + 8));
    constexpr uint8_t kPng[] = {0x89, 'P', 'N', 'G'};
    if (image.size() >= 4 && std::equal(std::begin(kPng), std::end(kPng), image.begin())) {
        PictureLoad png = DecodePng(image);
        // Replaces the PNG reader's message, so that the user reads about the ICO file that was
        // opened.
        if (!png)
            png.error = "The ICO picture cannot be decoded: its PNG image is damaged";
        return png;
    }
    return DecodeDib(image, 0, true);
}

} // namespace Zelk
