/*
 * Converts an engine picture row by row into a toolkit image, splitting each 32-bit pixel into
 * separate colour and alpha values.
 */
#include "app/shell/images/EnginePicture.h"

#include <vector>

#include "engine/content/images/Image.h"

namespace Zelk::App {

wxImage ToWxImage(const Zelk::Image& picture)
{
    const int width = static_cast<int>(picture.GetWidth());
    const int height = static_cast<int>(picture.GetHeight());
    if (width <= 0 || height <= 0)
        return wxImage();
    wxImage image(width, height);
    // The alpha plane must exist before SetAlpha can write to it.
    image.InitAlpha();
    std::vector<uint32_t> row(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        picture.CopyRow(y, row);
        for (int x = 0; x < width; ++x) {
            // 0x80FF4000 splits into alpha 128, red 255, green 64 and blue 0.
            const uint32_t argb = row[static_cast<size_t>(x)];
            image.SetRGB(x, y, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
            image.SetAlpha(x, y, static_cast<unsigned char>(argb >> 24));
        }
    }
    return image;
}

} // namespace Zelk::App
