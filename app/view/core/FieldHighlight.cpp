/*
 * Holds the switch and paints from the current state of the pages each time, caching nothing, so a
 * changed field flag or hidden widget shows at the next paint.
 */
#include "app/view/core/FieldHighlight.h"

#include "app/view/core/DocumentViewCore.h"
#include "engine/content/canvas/Brush.h"
#include "engine/content/canvas/Canvas.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/interactive/forms/FormField.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"
#include "engine/objects/base/Exceptions.h"

namespace Zelk::Gui {

void FieldHighlight::ToggleFieldHighlight()
{
    m_on = !m_on;
    // The switch turns even without a callback; calling an empty std::function would throw.
    if (m_repaint)
        m_repaint();
}

bool FieldHighlight::IsTinted(const WidgetAnnotation& widget)
{
    const std::shared_ptr<FormField> field = widget.GetField();
    return field && (field->GetFlags() & FieldFlags::kReadOnly) == 0 && widget.IsVisible();
}

void FieldHighlight::Paint(Canvas& canvas, const DocumentViewCore& core) const
{
    Document* document = m_on ? core.GetDocument() : nullptr;
    if (!document)
        return;
    const Brush tint(kTint);
    for (const PagePlacement& placement : core.GetManager().GetPlacements()) {
        // Widget rectangles are in page coordinates, and this matrix carries them to the canvas. A
        // page without one is skipped.
        Matrix device;
        if (!core.GetPageDeviceMatrix(placement.pageIndex, device))
            continue;
        // The try block sits inside the loop so that a page that throws does not keep the pages
        // after it from being tinted.
        try {
            Page* page = document->GetPageList().PageAt(placement.pageIndex);
            // A page still being read is tinted at the paint that follows its reading.
            if (!page || !page->GetAnnotationsManager().IsLoaded())
                continue;
            for (const std::shared_ptr<WidgetAnnotation>& widget : page->GetAnnotationsManager().GetWidgetAnnotations()) {
                if (widget && IsTinted(*widget))
                    canvas.FillRectangle(widget->GetRect(), tint, device);
            }
        } catch (const CZelk_Exception&) {
            // A page that cannot be had shows no tint.
        }
    }
}

} // namespace Zelk::Gui
