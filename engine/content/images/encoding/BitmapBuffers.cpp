/*
 * Turns a picture's bitmap into plain bytes, either as a whole 24-bit BMP file or as one grey byte
 * per pixel. Both conversions lock the bitmap as 32-bit RGB words, whatever its own format, and
 * walk it row by row from the top. The BMP path first computes the sizes, then writes the headers
 * through a moving pointer, and finally places the rows by offset. The palette test stands apart
 * and needs no bitmap.
 */
#include "engine/content/images/encoding/BitmapBuffers.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/content/images/Image.h"
#include "engine/objects/filters/ImageSamples.h"

namespace Zelk {

namespace {

constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;

// Writes the low byte first, as BMP headers require, and moves the caller's pointer on, so the
// order of the calls is the layout of the header.
void Put16(uint8_t*& at, uint16_t value)
{
    *at++ = static_cast<uint8_t>(value);
    *at++ = static_cast<uint8_t>(value >> 8);
}

// Low byte first again: 54 becomes 36 00 00 00 in hexadecimal.
void Put32(uint8_t*& at, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        *at++ = static_cast<uint8_t>(value >> shift);
}

} // namespace

bool GdiplusBitmapToBmpBuffer(ImageSamples& samples, std::vector<uint8_t>& out)
{
    out.clear();
    const std::shared_ptr<Image> bitmap = samples.GetImage();
    if (!bitmap || !bitmap->HasBitmap())
        return false;
    const uint32_t width = bitmap->GetWidth();
    const uint32_t height = bitmap->GetHeight();
    ImageBitsLock lock(*bitmap, false, PixelFormat::Rgb32);
    if (!lock)
        return false;
    // Rounds the row up to a multiple of four: 5 pixels take 15 bytes and a stride of 16, 4 pixels
    // take exactly 12. The 64-bit type keeps the product with the height from overflowing.
    const uint64_t stride = (uint64_t{width} * 3 + 3) / 4 * 4;
    const uint64_t imageBytes = stride * height;
    const uint64_t offset = kFileHeaderBytes + kInfoHeaderBytes;
    // The header's 32-bit sizes hold every bitmap the engine makes (a side is at most 32767).
    out.assign(offset + imageBytes, 0);
    uint8_t* at = out.data();
    *at++ = 'B';
    *at++ = 'M';
    Put32(at, static_cast<uint32_t>(offset + imageBytes));
    Put16(at, 0);
    Put16(at, 0);
    Put32(at, static_cast<uint32_t>(offset));
    Put32(at, kInfoHeaderBytes);
    Put32(at, width);
    // A negative height marks rows stored from the top down; a height of 2 is written as
    // 0xFFFFFFFE.
    Put32(at, static_cast<uint32_t>(-static_cast<int32_t>(height)));
    Put16(at, 1);  // planes
    Put16(at, 24); // bits per pixel
    Put32(at, 0);  // no compression
    Put32(at, static_cast<uint32_t>(imageBytes));
    // Resolutions and colour counts stay 0.
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t* pixels = lock.Pixels(static_cast<int32_t>(y));
        // Starting from the stride skips the padding, which keeps the zeros of the assign above.
        // Equal pixels thus give equal bytes, as a byte-wise comparison needs.
        uint8_t* row = out.data() + offset + y * stride;
        for (uint32_t x = 0; x < width; ++x) {
            *row++ = static_cast<uint8_t>(pixels[x]);
            *row++ = static_cast<uint8_t>(pixels[x] >> 8);
            *row++ = static_cast<uint8_t>(pixels[x] >> 16);
        }
    }
    return true;
}

std::vector<uint8_t> BitmapToGray8(ImageSamples& samples)
{
    std::vector<uint8_t> grey;
    const std::shared_ptr<Image> bitmap = samples.GetImage();
    if (!bitmap || !bitmap->HasBitmap())
        return grey;
    const size_t width = bitmap->GetWidth();
    const size_t height = bitmap->GetHeight();
    ImageBitsLock lock(*bitmap, false, PixelFormat::Rgb32);
    if (!lock)
        return grey;
    grey.resize(width * height);
    uint8_t* out = grey.data();
    for (size_t y = 0; y < height; ++y) {
        const uint32_t* pixels = lock.Pixels(static_cast<int32_t>(y));
        for (size_t x = 0; x < width; ++x) {
            // Pure red gives 255 / 3 = 85, while a pixel with equal channels keeps its value
            // exactly, so a grey palette loses nothing here.
            const uint32_t p = pixels[x];
            *out++ = static_cast<uint8_t>((((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3);
        }
    }
    return grey;
}

bool IsGreyPalette(const std::vector<uint32_t>& palette)
{
    // The top byte, alpha, is ignored, so a transparent grey still counts as grey.
    return std::all_of(palette.begin(), palette.end(), [](uint32_t argb) {
        const uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
        return r == g && g == b;
    });
}

} // namespace Zelk
