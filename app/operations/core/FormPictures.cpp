/*
 * Renders a placed form XObject to a bitmap: the element's bounding box is put in order, a scale
 * is chosen from the dpi and the side limit, and the element then draws itself through a matrix
 * from page space to pixels.
 */
#include "app/operations/core/FormPictures.h"

#include <algorithm>
#include <cmath>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/DrawContext.h"
#include "engine/content/elements/PageElement.h"
#include "engine/content/images/Image.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/content/xobjects/XObjectForm.h"

namespace Zelk::App {

bool IsFormElement(const PageElement& element)
{
    // The kind test comes first because it is what makes the static_cast valid.
    return element.GetKind() == kElementRasterImage &&
           dynamic_cast<const XObjectForm*>(static_cast<const RasterImage&>(element).GetXObject().get());
}

std::shared_ptr<Image> DrawFormPicture(PageElement& element, float dpi, Rectangle& box)
{
    // The negated comparison refuses a NaN dpi too.
    if (!IsFormElement(element) || !(dpi > 0.0f))
        return nullptr;
    // The caller's box is written before the checks below, so it changes even when they return
    // null.
    box = element.GetBoundingRect();
    const float left = std::min(box.x1, box.x2), right = std::max(box.x1, box.x2);
    const float bottom = std::min(box.y1, box.y2), top = std::max(box.y1, box.y2);
    if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(bottom) || !std::isfinite(top) ||
        right - left <= 0.0f || top - bottom <= 0.0f)
        return nullptr;
    float scale = dpi / 72.0f;
    // A 7200 point side at 150 dpi would need 15000 pixels; the scale drops from 2.083 to 0.833,
    // giving about 6000.
    scale = std::min(scale, static_cast<float>(kMaxFormPictureSide) / std::max(right - left, top - bottom));
    const auto width = std::max(1, static_cast<int32_t>(std::ceil((right - left) * scale)));
    const auto height = std::max(1, static_cast<int32_t>(std::ceil((top - bottom) * scale)));
    std::shared_ptr<Image> picture = Image::Create(width, height, PixelFormat::Argb32);
    if (!picture || !picture->HasBitmap())
        return nullptr;
    CairoCanvas canvas(picture);
    canvas.Clear(0xFFFFFFFFu);
    canvas.SetAntialias(true);
    canvas.SetHighQualityInterpolation(true);
    // Page space onto the picture: the box's top-left corner at the origin, y turned down.
    canvas.MatrixRef() = Matrix(scale, 0.0f, 0.0f, -scale, -left * scale, top * scale);
    DrawContext context;
    context.canvas = &canvas;
    element.Draw(context);
    return picture;
}

} // namespace Zelk::App
