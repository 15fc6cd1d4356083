#pragma once

// For the drawing tests of page elements: a tree drawn on a white image at a resolution, y turned
// down as a page is shown, read back as a Picture to set beside a peer's drawing of the same page.
#include <atomic>
#include <memory>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/DrawContext.h"
#include "engine/content/elements/PageElement.h"
#include "engine/content/images/Image.h"
#include "tests/engine/content/canvas/FakeDevice.h"
#include "tests/engine/content/images/CodecFixtures.h"

namespace ZelkTest {

inline Picture DrawElementsPicture(Zelk::PageElement& root, int pageWidth, int pageHeight, int dpi,
                                   const std::atomic<bool>* stop = nullptr,
                                   Zelk::Rectangle cull = Zelk::Rectangle::ConstructFromValues(0, 0, 0, 0))
{
    using namespace Zelk;
    const int width = pageWidth * dpi / 72, height = pageHeight * dpi / 72;
    std::shared_ptr<Image> image = Image::Create(width, height, PixelFormat::Argb32);
    {
        CairoCanvas canvas(image);
        canvas.Clear(0xFFFFFFFFu);
        const float scale = static_cast<float>(dpi) / 72.0f;
        canvas.MatrixRef().SetValues(scale, 0, 0, -scale, 0, static_cast<float>(height));
        DrawContext context{&canvas, cull, stop};
        root.Draw(context);
    }
    CairoSurface surface = image->GetSurface();
    Picture picture{width, height, 3, 255, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t p = Test::PixelAt(surface.get(), x, y);
            picture.bytes.insert(
                picture.bytes.end(),
                {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)});
        }
    return picture;
}

} // namespace ZelkTest
