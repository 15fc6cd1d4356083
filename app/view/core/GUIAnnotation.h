#pragma once

// The view's wrappers of engine annotations. The wrapper itself and its markup and link kinds
// live with their managers; the widget wrapper stays here with the view's form fields: it sets a
// form widget's rectangle and builds its appearance again when the size changed. Widgets are still
// drawn into the page images, so their wrapper paints nothing of its own.
#include <memory>

#include "app/interactive/annotations/core/GUIAnnotation.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {
class WidgetAnnotation;
} // namespace Zelk

namespace Zelk::Gui {

class GUIWidgetAnnotation : public GUIAnnotation
{
public:
    // A change of width or height this large or larger builds the appearance again; smaller ones
    // only stretch the appearance there is.
    static constexpr float kRebuildStep = 0.05f;

    GUIWidgetAnnotation(std::shared_ptr<WidgetAnnotation> widget, BasePage* page, WrapperHost* view);

    // Stores the page and the placement when the document is loaded and has the page.
    void SetPlacement(const PagePlacement& placement) override;
    // The page image draws the widget.
    void Paint(Canvas&) override {}
    // Marks the widget deleted in its page's store.
    bool Remove() override;
    // Widgets have no popup.
    void TogglePopup() override {}

    WidgetAnnotation& GetWidget() const { return *m_widget; }
    // Sets the widget's Rect; builds its appearance again when the width or the height differs by
    // kRebuildStep or more from the size the appearance was last built for (the Rect's size when
    // the wrapper was made), so that a drag in many small steps still ends with a fitting one.
    virtual void SetRect(const Rectangle& rect);

private:
    std::shared_ptr<WidgetAnnotation> m_widget;
    Extent m_builtSize;
};

// The wrapper of the annotation's kind: a link, a form widget or a markup annotation; null for
// any other kind. The page and the view may be null; a link or a markup wrapper starts at the
// placement (none: page index -1 until placed).
std::unique_ptr<GUIAnnotation> WrapAnnotation(const std::shared_ptr<Annotation>& annotation, BasePage* page,
                                              WrapperHost* view, const PagePlacement& placement = {});

} // namespace Zelk::Gui
