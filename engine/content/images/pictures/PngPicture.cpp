// PNG pictures through libpng's simplified reader: every colour type and depth (palettes and
// transparency chunks included) comes out as 8-bit straight BGRA, which is the byte order of the
// image's 0xAARRGGBB words. The resolution comes from the pHYs chunk, which that reader skips.
#include <png.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "engine/content/images/pictures/PicturePixels.h"

namespace Zelk {

namespace {

uint32_t BigEndian32(std::span<const uint8_t> bytes, size_t at)
{
    return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 |
           uint32_t{bytes[at + 3]};
}

// The dots per inch of a pHYs chunk in metres before the first IDAT; none without one. Every
// chunk length is checked against what is left of the bytes.
std::optional<std::pair<double, double>> PngResolution(std::span<const uint8_t> bytes)
{
    constexpr size_t kSignature = 8;
    constexpr double kInchesPerMetre = 0.0254;
    size_t at = kSignature;
    while (at + 8 <= bytes.size()) {
        const uint32_t length = BigEndian32(bytes, at);
        const auto type = bytes.subspan(at + 4, 4);
        if (length > bytes.size() - at - 8)
            return std::nullopt;
        const auto is = [&type](const char* name) { return std::equal(type.begin(), type.end(), name); };
        if (is("IDAT"))
            return std::nullopt;
        if (is("pHYs") && length == 9 && bytes[at + 16] == 1)
            return std::pair{BigEndian32(bytes, at + 8) * kInchesPerMetre,
                             BigEndian32(bytes, at + 12) * kInchesPerMetre};
        // The chunk, its type and length, and its CRC.
        if (size_t{length} + 12 > bytes.size() - at)
            return std::nullopt;
        at += size_t{length} + 12;
    }
    return std::nullopt;
}

} // namespace

PictureLoad DecodePng(std::span<const uint8_t> bytes)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    // The reader's own state is freed by png_image_free, also after a failure.
    struct Free
    {
        png_image& png;
        ~Free() { png_image_free(&png); }
    } free{png};
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()))
        return PictureFailure("PNG", png.message);
    const bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.format = PNG_FORMAT_BGRA;
    PicturePixels pixels;
    std::string error;
    if (!pixels.Begin(png.width, png.height, alpha, error))
        return PictureFailure("PNG", error);
    if (const auto resolution = PngResolution(bytes))
        pixels.SetResolution(resolution->first, resolution->second);
    // Rows may lie apart by more than four bytes a pixel in the lock: the stride is the distance
    // between the first two rows (in components, which are bytes here).
    const ptrdiff_t stride = pixels.Height() > 1 ? reinterpret_cast<uint8_t*>(pixels.Row(1)) -
                                                       reinterpret_cast<uint8_t*>(pixels.Row(0))
                                                 : ptrdiff_t{4} * pixels.Width();
    if (!png_image_finish_read(&png, nullptr, pixels.Row(0), static_cast<png_int_32>(stride), nullptr))
        return PictureFailure("PNG", png.message);
    return pixels.Finish();
}

} // namespace Zelk
