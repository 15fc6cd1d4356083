#pragma once

// WrapperHost: what the on-page annotation wrappers and their managers need of the view that
// shows them. The document view implements it; tests give a fake. Everything runs on the UI
// thread.
#include <cstdint>
#include <string>
#include <vector>

#include "app/view/core/PagePlacement.h"
#include "app/view/core/PagesWindow.h"
#include "engine/objects/geometry/Matrix.h"
#include "engine/objects/geometry/Point.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {
class CPDF_Destination;
class LinkAnnotation;
class PDFActionTree;
class UndoHistory;
} // namespace Zelk

namespace Zelk::App {
class PDFDocument;
} // namespace Zelk::App

namespace Zelk::Gui {

class MarkupDialogStore;

class WrapperHost
{
public:
    virtual ~WrapperHost() = default;

    // The view's document, loaded or not; null when the view has none.
    virtual App::PDFDocument* GetDocument() const = 0;
    // The laid-out pages, in layout order.
    virtual std::vector<PagePlacement> GetPlacements() const = 0;
    // Page space of the page to pixels at the view's zoom and rotation, the page's top-left corner
    // at the origin; false when the page cannot be had.
    virtual bool GetPageDeviceMatrix(int32_t pageIndex, Matrix& matrix) const = 0;
    // The interaction mode and the hide-comments flag.
    virtual int32_t GetMode() const = 0;
    virtual bool AreCommentsHidden() const = 0;
    // The client area in client pixels.
    virtual WindowRect GetClientRect() const = 0;

    // Repaint all or part of the client area; relayout (which rebuilds the wrappers) and repaint.
    virtual void Invalidate() = 0;
    virtual void InvalidateRect(const WindowRect& rect) = 0;
    virtual void Update() = 0;

    // The view's tip window: shown for the rectangle while the point lies inside it.
    virtual bool IsToolTipVisible() const = 0;
    virtual void ShowToolTip(const WindowRect& rect, const ClientPoint& point, const std::u16string& title,
                             const std::u16string& text) = 0;
    virtual ClientPoint PagePointToClient(const Point& point, const PagePlacement& placement) const = 0;

    // Runs an action chain for the view (userInitiated: a person's click asked for it); shows a
    // destination.
    virtual void ExecuteAction(const PDFActionTree& actions, bool userInitiated) = 0;
    virtual void GoToDestination(const CPDF_Destination& destination) = 0;
    // Drops the view's current move/resize frame.
    virtual void DeleteTransformer() = 0;
    // The link dialog on a link of the page; -1 without a loaded document, else 0.
    virtual int32_t EditLink(const PagePlacement& placement, LinkAnnotation& link) = 0;
    // The record additions and deletions of annotations go to; null when none is at hand.
    virtual UndoHistory* GetEditRecord() = 0;

    // ---- The popups of markup annotations ----
    // The screen position of the client area's top-left corner.
    virtual ClientPoint GetScreenOrigin() const = 0;
    // Whether annotations may be added or changed; with tellRefusal a refusal is told the user.
    virtual bool MayChangeAnnotations(bool tellRefusal) = 0;
    // The view's pool of popup windows; null when the view shows none.
    virtual MarkupDialogStore* GetPopupStore() = 0;
};

} // namespace Zelk::Gui
