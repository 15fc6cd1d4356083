#pragma once

// GUIAnnotation: the on-page wrapper of one engine annotation in one view. It paints the
// annotation on the view's canvas, tells whether a page point hits it and carries the view-side
// flags: visible (its page is laid out), selected, dirty (to be placed again by the next
// UpdatePlacements) and transforming (a move/resize frame of the view works on it).
//
// Ownership: the wrapper shares its annotation with the page's store (so that the store never
// lets go of an annotation a wrapper shows) and borrows the page and the view; its manager's
// list is its only long-lived owner, everything else holds it by raw pointer.
#include <cstdint>
#include <memory>

#include "app/view/core/PagePlacement.h"
#include "engine/objects/geometry/Matrix.h"
#include "engine/objects/geometry/Point.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {
class Annotation;
class BasePage;
class Canvas;
} // namespace Zelk

namespace Zelk::App {
class PDFDocument;
} // namespace Zelk::App

namespace Zelk::Gui {

class WrapperHost;

class GUIAnnotation
{
public:
    // The page and the view may be null (an annotation of no page, or shown by no view).
    GUIAnnotation(std::shared_ptr<Annotation> annotation, BasePage* page, const PagePlacement& placement,
                  WrapperHost* view);
    // A wrapper under the view's move/resize frame takes the frame with it.
    virtual ~GUIAnnotation();
    GUIAnnotation(const GUIAnnotation&) = delete;
    GUIAnnotation& operator=(const GUIAnnotation&) = delete;

    // Takes the laid-out page's placement (after a scroll, zoom or relayout).
    virtual void SetPlacement(const PagePlacement& placement) = 0;
    virtual void Paint(Canvas& canvas) = 0;
    // Marks the annotation deleted in its page's store; false when it could not.
    virtual bool Remove() = 0;
    virtual void TogglePopup() = 0;
    // Whether the page point lies within the annotation's Rect, bounds included.
    virtual bool HitTest(const Point& point) const;
    // The current appearance fitted onto Rect under PageToViewMatrix; false without one.
    virtual bool Draw(Canvas& canvas);
    // The annotation's colour C as 0x00BBGGRR (DeviceRGB); GetColor gives 0 without C.
    virtual void SetColor(uint32_t colorRef);
    virtual uint32_t GetColor() const;

    Annotation* GetAnnotation() const { return m_annotation.get(); }
    const std::shared_ptr<Annotation>& GetSharedAnnotation() const { return m_annotation; }
    BasePage* GetPage() const { return m_page; }
    WrapperHost* GetView() const { return m_view; }
    // The view's document while it is loaded; null otherwise.
    App::PDFDocument* GetLoadedDocument() const;
    PagePlacement GetPlacement() const { return m_placement; }
    int32_t GetPageIndex() const { return m_placement.pageIndex; }

    Matrix GetMatrix() const;
    Rectangle GetRect() const;
    bool IsAnnotationDeleted() const;
    // Painted and hit: not deleted, and neither Hidden nor NoView (as the page rendering shows).
    bool IsShown() const;

    void SetVisible(bool visible) { m_visible = visible; }
    bool IsVisible() const { return m_visible; }
    void SetSelected(bool selected) { m_selected = selected; }
    bool IsSelected() const { return m_selected; }
    void SetDirty(bool dirty) { m_dirty = dirty; }
    bool IsDirty() const { return m_dirty; }
    void SetTransforming(bool transforming) { m_transforming = transforming; }
    bool IsTransforming() const { return m_transforming; }

    // Page space to client pixels: the page's device matrix at the view's zoom and rotation, then
    // the placement's top-left corner. The identity without a view or a page it can map.
    Matrix GetPageToViewMatrix() const;
    // Rect mapped by it, in whole pixels (the mapped corners rounded, left ≤ right, top ≤ bottom).
    WindowRect GetViewRect() const;
    WindowRect GetClientRect() const { return GetViewRect(); }

protected:
    void StorePlacement(BasePage* page, const PagePlacement& placement)
    {
        m_page = page;
        m_placement = placement;
    }

private:
    std::shared_ptr<Annotation> m_annotation;
    BasePage* m_page;
    PagePlacement m_placement;
    WrapperHost* m_view;
    bool m_visible = true;
    bool m_selected = false;
    bool m_dirty = true;
    bool m_transforming = false;
};

// The page of the placement when the view's document is loaded and has it; null otherwise.
BasePage* PageOfPlacement(const WrapperHost* view, const PagePlacement& placement);

} // namespace Zelk::Gui
