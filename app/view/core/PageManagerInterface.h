#pragma once

// The calls a pages view makes of its page manager: relayout, the zoom of the zoom mode, keeping
// the position across zoom, rotation and layout changes, page navigation and the walk over the
// pages laid out. The page manager implements it; tests put a recording fake in its place.
#include <cstdint>

#include "app/commands/core/services/PagesView.h"
#include "app/view/core/PagePlacement.h"
#include "engine/objects/geometry/Point.h"

namespace Zelk::Gui {

class PageManagerInterface : public App::PageManager
{
public:
    // Lays the pages out again for the view's zoom mode, zoom and rotation.
    virtual void Update() = 0;
    // The zoom (percent) and rotation (degrees) of the view's zoom mode; returns the current page.
    virtual int32_t ComputeZoom(float& zoom, uint16_t& rotation) = 0;
    // Keeps the position in view from the old zoom to the new one; returns the current page.
    virtual int32_t OnZoomChanged(const float& newZoom, const float& oldZoom) = 0;
    virtual void OnRotationChanged(uint16_t oldRotation, uint16_t newRotation) = 0;
    // Switches to the layout of the mode (0 to 3, others change nothing), keeping the 0-based
    // page and the point on it in view, or the scroll position when the page is -1.
    virtual void SetLayoutMode(int32_t mode, int32_t pageIndex, const Point& point) = 0;
    virtual void GoToNextPage() = 0;
    virtual void GoToPreviousPage() = 0;
    // Shows a 1-based page; false without a document, for a page outside it, or when nothing moved.
    virtual bool GoToPage(int32_t pageNumber) = 0;
    // Scrolls the device point of the 1-based page into place (to the centre when asked).
    virtual void GoToPagePoint(int32_t pageNumber, const Point& point, bool centre) = 0;
    // The walk over the laid-out pages, in layout order: GetFirstPlacement restarts it,
    // GetNextPlacement goes on (null at the end), GetLastPlacement gives the last one and ends
    // it. Null when nothing is laid out.
    virtual const PagePlacement* GetFirstPlacement() = 0;
    virtual const PagePlacement* GetNextPlacement() = 0;
    virtual const PagePlacement* GetLastPlacement() = 0;
};

} // namespace Zelk::Gui
