/*
 * Ties markup annotations to the popup windows that display them and paints the kinds with drawing
 * of their own. A window is borrowed from the view's store: BindPopup acquires and attaches it,
 * ReleasePopup detaches it and marks it free, and m_popupItem is set only in between. The popup's
 * open flag lives in the annotation, so a popup can be open without a window; SetPlacement brings
 * the two back in line whenever the page is placed. Toggling also records an undo step and marks
 * what it changed as modified.
 */
#include "app/interactive/annotations/core/GUIMarkupAnnotation.h"

#include <array>
#include <cmath>
#include <mutex>

#include "app/commands/core/services/PDFDocument.h"
#include "app/interactive/annotations/core/MarkupDialogStore.h"
#include "app/interactive/annotations/core/WrapperHost.h"
#include "engine/content/canvas/Brush.h"
#include "engine/content/canvas/Canvas.h"
#include "engine/content/canvas/Pen.h"
#include "engine/content/colour/Color.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/annotations/AnnotationActions.h"
#include "engine/editing/undo/UndoHistory.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/annotations/InkAnnotation.h"
#include "engine/interactive/annotations/MarkupAnnotation.h"
#include "engine/interactive/annotations/PopupAnnotation.h"

namespace Zelk::Gui {

namespace {

// A page rectangle in client pixels, each mapped corner rounded half away from zero.
WindowRect MappedRect(const Matrix& matrix, const Rectangle& rect)
{
    const auto round = [](float value) {
        // A non-finite coordinate becomes 0, since lround has no defined result for it.
        return std::isfinite(value) ? static_cast<int32_t>(std::lround(value)) : 0;
    };
    // The corners may come in either order. They are sorted again after mapping because the matrix
    // may flip an axis: if y maps to 800 - y, a rectangle from 650 to 700 gets top 100 and bottom
    // 150. Two opposite corners are enough for scaling, flips and quarter turns.
    Point a{std::min(rect.x1, rect.x2), std::max(rect.y1, rect.y2)};
    Point b{std::max(rect.x1, rect.x2), std::min(rect.y1, rect.y2)};
    matrix.TransformPoint(a);
    matrix.TransformPoint(b);
    return {round(std::min(a.x, b.x)), round(std::min(a.y, b.y)), round(std::max(a.x, b.x)),
            round(std::max(a.y, b.y))};
}

// The client rectangle as a rectangle for the canvas's identity matrix (drawn from x1, y2 down).
Rectangle CanvasRect(const WindowRect& r)
{
    return Rectangle::ConstructFromValues(static_cast<float>(r.left), static_cast<float>(r.top),
                                          static_cast<float>(r.right), static_cast<float>(r.bottom));
}

} // namespace

// ---- GUIMarkupAnnotation ----

GUIMarkupAnnotation::GUIMarkupAnnotation(std::shared_ptr<MarkupAnnotation> annotation, BasePage* page,
                                         const PagePlacement& placement, WrapperHost* view)
    : GUIAnnotation(std::move(annotation), page, placement, view)
{
}

MarkupAnnotation* GUIMarkupAnnotation::GetMarkupAnnotation() const
{
    return static_cast<MarkupAnnotation*>(GetAnnotation());
}

PopupAnnotation* GUIMarkupAnnotation::GetPopup() const
{
    MarkupAnnotation* markup = GetMarkupAnnotation();
    // The pointer is borrowed from the annotation; callers fetch it afresh instead of keeping it.
    return markup ? markup->GetPopup().get() : nullptr;
}

GUIMarkupAnnotation::~GUIMarkupAnnotation()
{
    // The window was attached to this wrapper by reference, so it must be detached and freed
    // before the wrapper goes.
    ReleasePopup();
}

void GUIMarkupAnnotation::SetPlacement(const PagePlacement& placement)
{
    // When the page is not found the old placement stays, but the popup is still brought in line
    // below.
    if (BasePage* page = PageOfPlacement(GetView(), placement))
        StorePlacement(page, placement);
    const PopupAnnotation* popup = GetPopup();
    // A deleted annotation counts as closed even if its popup is flagged open, so deletion gives
    // the window back and undoing it binds one again.
    const bool open = popup && popup->IsOpen() && !IsAnnotationDeleted();
    if (m_popupItem) {
        m_popupItem->popup->UpdateLayout();
        // Closed meanwhile (an undo or a redo): the window hid with the layout; it goes back.
        if (!open)
            ReleasePopup();
    } else if (open) {
        UpdateFillBrush();
        BindPopup(false);
    }
}

bool GUIMarkupAnnotation::BindPopup(bool keepInsideView)
{
    MarkupDialogStore* store = GetView() ? GetView()->GetPopupStore() : nullptr;
    // Must be called with no window bound: overwriting m_popupItem would leave the earlier item
    // never marked free. When the store has none to give, the popup stays open without a window.
    if (!store || !(m_popupItem = store->Acquire()))
        return false;
    m_popupItem->popup->AttachAnnotation(*this);
    m_popupItem->popup->SetKeepInsideView(keepInsideView);
    // Laid out last, once the annotation and the keep-inside setting are in place.
    m_popupItem->popup->UpdateLayout();
    return true;
}

void GUIMarkupAnnotation::ReleasePopup()
{
    // Makes a second call harmless, so the destructor can call this whatever happened before.
    if (!m_popupItem)
        return;
    MarkupPopup& popup = *m_popupItem->popup;
    // Laid out again the window hides (the popup is closed or its annotation gone); unbound, it
    // hides in any case.
    popup.DetachAnnotation();
    popup.UpdateLayout();
    // Marked free while the item can still be reached; the reset below drops this wrapper's hold
    // on it.
    m_popupItem->free = true;
    m_popupItem.reset();
    // Shown again, the wrapper is placed again and so binds a window anew.
    SetDirty(true);
}

bool GUIMarkupAnnotation::Remove()
{
    BasePage* page = GetPage();
    // The window is released only after the store has agreed, so a refused deletion leaves the
    // popup as it was.
    if (!page || !GetAnnotation() || !page->GetAnnotationsManager().DeleteMarkupAnnotation(GetAnnotation()))
        return false;
    ReleasePopup();
    return true;
}

// wasOpen is the state before the change: false when TogglePopup has just opened the popup, true
// when it has closed it. Without a popup, a view or an edit record, no step is made.
void GUIMarkupAnnotation::RecordPopup(bool wasOpen)
{
    PopupAnnotation* popup = GetPopup();
    WrapperHost* view = GetView();
    if (!popup || !view)
        return;
    if (UndoHistory* record = view->GetEditRecord())
        record->Push(std::make_unique<COpen_Popup_Annotation_Action>(false, GetPageIndex(), *popup, wasOpen));
}

void GUIMarkupAnnotation::TogglePopup()
{
    PopupAnnotation* popup = GetPopup();
    if (!popup)
        return;
    bool recorded = true;
    if (!popup->IsOpen()) {
        UpdateFillBrush();
        // The flag is set before binding, so the layout done by BindPopup already finds the popup
        // open.
        popup->SetOpen(true);
        if (!m_popupItem && !IsAnnotationDeleted())
            BindPopup(true);
        // The step is recorded even if no window could be bound, because the open flag has changed
        // all the same.
        RecordPopup(false);
    } else {
        popup->SetOpen(false);
        // Open without a window (the file saved it open, the page not shown yet): no step.
        recorded = m_popupItem != nullptr;
        if (recorded) {
            // The popup is already flagged closed here, so the layout run during the release does
            // not show it again.
            ReleasePopup();
            RecordPopup(true);
        }
    }
    if (BasePage* page = GetPage()) {
        // The store and the page are marked even when no step was recorded; the document's flag
        // below is set only along with a step.
        page->GetAnnotationsManager().SetModified(true);
        page->SetModified(true);
    }
    if (WrapperHost* view = GetView()) {
        if (App::PDFDocument* document = view->GetDocument(); document && recorded)
            document->SetModifiedFlag(true);
        view->Invalidate();
    }
}

void GUIMarkupAnnotation::OpenPopup()
{
    const PopupAnnotation* popup = GetPopup();
    if (!popup)
        return;
    // Opening a closed popup goes through TogglePopup and so becomes an undo step. For one already
    // open, the code below only binds a missing window and raises it, which records nothing.
    if (!popup->IsOpen()) {
        TogglePopup();
        return;
    }
    if (!m_popupItem && !IsAnnotationDeleted())
        BindPopup(false);
    if (m_popupItem && m_popupItem->popup->GetWindow().IsShown())
        m_popupItem->popup->GetWindow().Raise();
}

void GUIMarkupAnnotation::SetPopupOpen(bool open)
{
    const PopupAnnotation* popup = GetPopup();
    if (!popup)
        return;
    // Asking for the state the popup already has never toggles it: open again raises the window,
    // closed again does nothing.
    if (open)
        OpenPopup();
    else if (popup->IsOpen())
        TogglePopup();
}

void GUIMarkupAnnotation::SetColor(uint32_t colorRef)
{
    GUIAnnotation::SetColor(colorRef);
    // 0x00BBGGRR in, ARGB out.
    m_fillBrush =
        0x68000000u | ((colorRef & 0xFFu) << 16) | (colorRef & 0xFF00u) | ((colorRef >> 16) & 0xFFu);
    if (m_popupItem)
        m_popupItem->popup->SetColor(colorRef);
}

void GUIMarkupAnnotation::UpdateFillBrush()
{
    const Annotation* annotation = GetAnnotation();
    const std::shared_ptr<Color> colour = annotation ? annotation->GetColor() : nullptr;
    // Uses the annotation's own colour at half opacity, and the default fill when it has none.
    m_fillBrush = colour ? colour->ToARGB(0.5f) : kDefaultFill;
}

ClientPoint GUIMarkupAnnotation::GetPopupAnchor(const WindowRect& annotation, const WindowRect& popup) const
{
    // The base rule; kinds that need another anchor override this, and ComputeConnector picks up
    // the override.
    return PopupAnchor(PopupAnchorRule::Centre, annotation, popup);
}

std::optional<Connector> GUIMarkupAnnotation::ComputeConnector() const
{
    const PopupAnnotation* popup = GetPopup();
    if (!popup || !GetAnnotation())
        return std::nullopt;
    const Matrix toView = GetPageToViewMatrix();
    // Both rectangles are mapped to client pixels first, so anchor and corners share one space.
    const WindowRect annotation = MappedRect(toView, GetRect());
    const WindowRect shown = MappedRect(toView, popup->GetRect());
    return ConnectorTo(GetPopupAnchor(annotation, shown), shown);
}

void GUIMarkupAnnotation::DrawConnector(Canvas& canvas) const
{
    const PopupAnnotation* popup = GetPopup();
    // The connector needs a bound window, an open popup, a selected annotation, a window not
    // outside the view and popups switched on.
    if (!m_popupItem || !popup || !popup->IsOpen() || !IsSelected() || m_popupItem->popup->IsOutsideView() ||
        !m_popupsShown)
        return;
    const std::optional<Connector> connector = ComputeConnector();
    if (!connector)
        return;
    const auto at = [](const ClientPoint& p) {
        return Point{static_cast<float>(p.x), static_cast<float>(p.y)};
    };
    const std::array<Point, 3> triangle{at(connector->anchor), at(connector->corner1),
                                        at(connector->corner2)};
    // The points are already client pixels, hence the identity matrix.
    canvas.FillPolygon(triangle, Brush(m_fillBrush), Matrix());
}

// ---- The kinds ----

void GUITextAnnotation::Paint(Canvas& canvas)
{
    Annotation* note = GetAnnotation();
    if (!note || !GetPage())
        return;
    const int32_t mode = IsSelected() ? Annotation::kModeDown : Annotation::kModeNormal;
    // The mode is written only when it differs, so ordinary repaints do not wait for the drawing
    // lock.
    if (note->GetAppearanceMode() != mode) {
        // The render thread may draw the same annotation for a print or an export meanwhile.
        std::lock_guard lock(AnnotationsManager::DrawingLock());
        note->SetAppearanceMode(mode);
    }
    Draw(canvas);
}

void GUITextMarkupAnnotation::Paint(Canvas& canvas)
{
    const Annotation* markup = GetAnnotation();
    if (!markup)
        return;
    const Rectangle r = CanvasRect(GetViewRect());
    const std::shared_ptr<Color> colour = markup->GetColor();
    const Matrix identity;
    if (Draw(canvas)) {
        // The appearance already shows the markup, so selection only adds a one-pixel outline.
        if (colour && IsSelected())
            canvas.StrokeRectangle(r, Pen(colour->ToARGB(0.75f), 1.0f), identity);
        return;
    }
    const float width = markup->GetBorderWidth();
    // Without an appearance, a missing colour or a zero width means nothing is drawn, not even for
    // a selected annotation.
    if (!colour || width == 0.0f || !std::isfinite(width))
        return;
    // Stroked before the fill, which then covers part of it; the pen is one unit wider than the
    // border, so width 1 gives 2.
    if (IsSelected())
        canvas.StrokeRectangle(r, Pen(colour->ToARGB(1.0f), width + 1.0f), identity);
    canvas.FillRectangle(r, Brush(colour->ToARGB(0.75f)), identity);
}

ClientPoint GUITextMarkupAnnotation::GetPopupAnchor(const WindowRect& annotation,
                                                    const WindowRect& popup) const
{
    // Anchors by the nearest-point rule instead of the centre, as stamps do.
    return PopupAnchor(PopupAnchorRule::NearestPoint, annotation, popup);
}

ClientPoint GUIStampAnnotation::GetPopupAnchor(const WindowRect& annotation, const WindowRect& popup) const
{
    return PopupAnchor(PopupAnchorRule::NearestPoint, annotation, popup);
}

InkAnnotation* GUIInkAnnotation::GetInk() const
{
    // Checked at run time, because wrappers are built from the general markup type; null when the
    // annotation is not ink.
    return dynamic_cast<InkAnnotation*>(GetAnnotation());
}

void GUIInkAnnotation::SetLineWidth(float width)
{
    // Sets the width only; RebuildAppearance is a separate call.
    if (InkAnnotation* ink = GetInk())
        ink->SetBorderStyleWidth(width);
}

bool GUIInkAnnotation::RebuildAppearance()
{
    InkAnnotation* ink = GetInk();
    if (!ink)
        return false;
    // The same lock the note's painting takes, so the appearance is not replaced while the render
    // thread draws it.
    std::lock_guard lock(AnnotationsManager::DrawingLock());
    return ink->BuildAppearance();
}

std::unique_ptr<GUIMarkupAnnotation> MakeMarkupWrapper(std::shared_ptr<MarkupAnnotation> annotation,
                                                       BasePage* page, const PagePlacement& placement,
                                                       WrapperHost* view)
{
    if (!annotation)
        return nullptr;
    // The type is read before any case moves the pointer away.
    switch (annotation->GetType()) {
    case Annotation::kText:
        return std::make_unique<GUITextAnnotation>(std::move(annotation), page, placement, view);
    case Annotation::kTextMarkup:
        return std::make_unique<GUITextMarkupAnnotation>(std::move(annotation), page, placement, view);
    case Annotation::kInk:
        return std::make_unique<GUIInkAnnotation>(std::move(annotation), page, placement, view);
    // Every type without a case above gets the stamp wrapper, so a new kind needs its own case
    // here.
    default:
        return std::make_unique<GUIStampAnnotation>(std::move(annotation), page, placement, view);
    }
}

} // namespace Zelk::Gui
