#include "engine/interactive/widgets/SignatureWidgetAnnotation.h"

#include <algorithm>
#include <cmath>

#include "engine/content/canvas/Canvas.h"
#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/content/xobjects/XObjectForm.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/interactive/appearance/PredefinedAppStreamsMan.h"
#include "engine/interactive/signatures/SignatureFormField.h"
#include "engine/objects/resources/Repository.h"

namespace Zelk {

namespace {

// Other readers stretch an appearance's box onto the rectangle. Widened to the rectangle's
// proportions around the emblem, the box shows the emblem undistorted and centred everywhere, as
// this widget draws it.
void WidenToProportions(XObjectForm& form, const Rectangle& rect)
{
    Rectangle box = form.GetBox();
    box.Normalize();
    Rectangle target = rect;
    target.Normalize();
    if (!(box.Width() > 0.0f && box.Height() > 0.0f && target.Width() > 0.0f && target.Height() > 0.0f))
        return;
    const float width = box.Height() * target.Width() / target.Height();
    if (width > box.Width()) {
        const float extra = (width - box.Width()) / 2.0f;
        box.x1 -= extra;
        box.x2 += extra;
    } else {
        const float extra = (box.Width() * target.Height() / target.Width() - box.Height()) / 2.0f;
        box.y1 -= extra;
        box.y2 += extra;
    }
    form.SetBox(box);
}

} // namespace

SignatureWidgetAnnotation::SignatureWidgetAnnotation(Document& document, CPDF_Root& catalog)
    : WidgetAnnotation(document, catalog)
{
}

SignatureWidgetAnnotation::SignatureWidgetAnnotation(Document& document, CPDF_Root& catalog,
                                                     const Rectangle& rect, PredefinedAppStreamsMan& manager)
    : WidgetAnnotation(document, catalog), m_manager(&manager)
{
    SetRect(rect);
    if (Repository* repository = document.GetRepository())
        SetBorderColor(std::make_shared<ColorDeviceGray>(repository->GetColorSpaces().GetDeviceGray(), 0.0f));
}

SignatureWidgetAnnotation::SignatureWidgetAnnotation(Document& document, CPDF_Root& catalog, float x, float y,
                                                     PredefinedAppStreamsMan& manager)
    : SignatureWidgetAnnotation(
          document, catalog, Rectangle::ConstructFromValues(x, y - kPlacedSize, x + kPlacedSize, y), manager)
{
}

SignatureValidator* SignatureWidgetAnnotation::GetSignatureValidator() const
{
    const auto field = std::dynamic_pointer_cast<SignatureFormField>(GetField());
    return field ? field->GetSignatureValidator() : nullptr;
}

void SignatureWidgetAnnotation::BuildAppearance()
{
    std::shared_ptr<RasterImage> appearance =
        m_manager ? m_manager->GetSignatureForm() : GetAppearances().GetDefaultNormal();
    if (!appearance)
        return;
    if (m_manager)
        if (const auto form = std::dynamic_pointer_cast<XObjectForm>(appearance->GetXObject()))
            WidenToProportions(*form, GetRect());
    SelectAppearance(appearance);
    GetAppearances().SetDefaultNormal(std::move(appearance));
}

void SignatureWidgetAnnotation::Draw(Canvas& canvas, bool showHidden)
{
    const std::shared_ptr<RasterImage> appearance = GetAppearanceStream();
    if (!appearance || !appearance->GetXObject())
        return;
    const Rectangle box = appearance->GetXObject()->GetBBox();
    Rectangle rect = GetRect();
    rect.Normalize();
    const float boxWidth = std::fabs(box.Width());
    const float boxHeight = std::fabs(box.Height());
    if (boxWidth <= 0.0f || boxHeight <= 0.0f)
        return;
    const float scale = std::min(rect.Width() / boxWidth, rect.Height() / boxHeight);
    if (!std::isfinite(scale) || scale <= 0.0f)
        return;
    // One scale for both directions, the scaled box centred in the rectangle.
    Matrix& placement = appearance->GetState().ctm;
    placement.SetIdentity();
    placement.Translate(rect.x1 + (rect.Width() - boxWidth * scale) / 2.0f,
                        rect.y1 + (rect.Height() - boxHeight * scale) / 2.0f, true);
    placement.ScalePercent(scale * 100.0f, true);
    placement.Translate(-std::min(box.x1, box.x2), -std::min(box.y1, box.y2), true);
    DrawPlacedAppearance(canvas, showHidden);

    if (GetAppearanceMode() == kModeDown && GetHighlight() == kHighlightInvert) {
        Rectangle pressed = rect;
        canvas.GetMatrix().TransformRect(pressed);
        canvas.InvertRectangle(pressed, Matrix());
    }
}

} // namespace Zelk
