#pragma once

// What the commands use of the page view of a document window: pages, current page, zoom, layout
// and rotation. Pages are 1-based here; the page manager tells where the layout stands.
#include <cstdint>
#include <string>
#include <string_view>

namespace Zelk::App {

// Whether the view's current layout state stands at the start or at the end of the document.
class PageManager
{
public:
    virtual ~PageManager() = default;
    virtual bool IsAtFirstPage() const = 0;
    virtual bool IsAtLastPage() const = 0;
};

// Zoom modes and layout modes of the page view.
enum ZoomMode : int32_t
{
    kZoomFree = 0,
    kZoomActualSize = 1,
    kZoomFitWidth = 2,
    kZoomFitPage = 3,
};

enum LayoutMode : int32_t
{
    kLayoutSingle = 0,
    kLayoutContinuous = 1,
    kLayoutFacing = 2,
    kLayoutFacingContinuous = 3,
};

class PagesView
{
public:
    virtual ~PagesView() = default;

    // The engine document's page count; 0 without one.
    virtual int32_t GetPageCount() const = 0;
    // The stored current page.
    virtual int32_t GetCurrentPage() const = 0;
    // The page under the centre of the client area, else the laid-out page nearest to it, else the
    // stored current page.
    virtual int32_t FindCurrentPage() const = 0;
    // The page label of FindCurrentPage; empty without a document or page labels.
    virtual std::u16string GetCurrentPageLabel() const = 0;
    // Moves to the page when it lies in 1 to the page count; whether it moved.
    virtual bool GoToPage(int32_t pageNumber) = 0;
    // GoToPage with the page the label names.
    virtual bool GoToPageLabel(std::u16string_view label) = 0;
    virtual void GoToPreviousPage() = 0;
    virtual void GoToNextPage() = 0;
    virtual PageManager& GetPageManager() = 0;

    // Zoom in percent, clamped to 1 to 1600 when set.
    virtual float GetZoom() const = 0;
    virtual void SetZoom(float percent) = 0;
    virtual void ZoomIn() = 0;
    virtual void ZoomOut() = 0;
    virtual int32_t GetZoomMode() const = 0;
    virtual void SetZoomMode(int32_t mode, bool layOut) = 0;
    virtual int32_t GetLayoutMode() const = 0;
    virtual void SetLayoutMode(int32_t mode) = 0;
    // Whether the view can draw its pages in the layout: the command of one it cannot is disabled.
    virtual bool CanShowLayout(int32_t) const { return true; }
    // View rotation in degrees: 0, 90, 180 or 270.
    virtual int32_t GetRotation() const = 0;
    virtual void SetRotation(int32_t degrees) = 0;

    // Recomputes the layout (and, in a document view, refreshes the zoom box and the annotation
    // objects of the laid-out pages).
    virtual void Update() = 0;
    virtual void Invalidate() = 0;
};

} // namespace Zelk::App
