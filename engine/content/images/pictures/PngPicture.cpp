// PNG pictures through libpng's simplified reader: every colour type and depth (palettes and
// transparency chunks included) comes out as 8-bit straight BGRA, which is the byte order of the
// image's 0xAARRGGBB words.
#include <png.h>

#include "engine/content/images/pictures/PicturePixels.h"

namespace Zelk {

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
