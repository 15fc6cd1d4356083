#pragma once

// PageManager: the layout engine behind a pages view. It holds the layout state of the view's
// layout mode and, on every relayout, computes the zoom of the zoom mode, the content size, the
// clamped scroll position and the placements of the pages in the window, which painting and hit
// tests walk. It keeps a budget of rendered page images (dropping those of pages no longer laid
// out), scrolls automatically while a selection is dragged outside the window, and forwards the
// view's scrolling, navigation, zoom, rotation and layout requests to the state. The view owns
// it; it owns its state, its placements, its page source and its timer. Window thread only.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "app/view/core/LayoutState.h"
#include "app/view/core/PageManagerInterface.h"
#include "app/view/core/PageSource.h"
#include "app/view/core/PagesWindow.h"
#include "app/view/core/ViewTimer.h"

namespace Zelk::Gui {

class PagesView;

class PageManager final : public PageManagerInterface
{
public:
    // The budget of rendered pixels, and the period of automatic scrolling.
    static constexpr uint32_t kRenderBudget = 1u << 25;
    static constexpr uint32_t kAutoScrollPeriod = 10;

    // Lays out the pages of the source (the document the view's window shows when none is
    // given), scrolling by the timer given (one ticked by hand when none is).
    PageManager(PagesView& view, std::unique_ptr<PageSource> pages = nullptr,
                std::unique_ptr<ViewTimer> timer = nullptr);
    ~PageManager() override;

    // ---- Layout ----
    void Update() override;
    int32_t ComputeZoom(float& zoom, uint16_t& rotation) override;
    void SetLayoutMode(int32_t mode, int32_t pageIndex, const Point& point) override;
    bool IsUpdating() const { return m_updating; }
    // Whether there is a document to lay out.
    bool HasDocument() const { return m_pages->HasDocument(); }
    LayoutState& GetState() const { return *m_state; }

    // ---- The walk over the placements ----
    const PagePlacement* GetFirstPlacement() override;
    const PagePlacement* GetNextPlacement() override;
    const PagePlacement* GetLastPlacement() override;
    // The first placement whose visible part holds the point (left and top edges inside); a
    // default placement (page -1) when none does. Restarts the walk.
    PagePlacement HitTest(const ClientPoint& p);
    // These leave the walk alone.
    const PagePlacement* FindPlacement(int32_t pageIndex) const;
    bool IsPagePlaced(int32_t pageIndex) const { return FindPlacement(pageIndex) != nullptr; }
    bool IsPointOnPlacedPage(const int32_t& pageIndex, const Point& p) const;
    std::vector<int32_t> GetPlacedPages() const;
    bool HasNoPlacements() const { return m_placements.empty(); }
    const std::vector<PagePlacement>& GetPlacements() const { return m_placements; }
    // Whether the top edge of the first laid-out page is in the window (true with none).
    bool IsFirstPageTopVisible() const;

    // ---- Rendering: the next page to ask the engine for, and the budget of images ----
    const PagePlacement* PeekRenderPlacement() const;
    void MarkRenderRequested() { m_renderRequested = true; }
    // After a request: records the page's image and moves on to the next placement.
    void AdvanceRenderCursor();
    void RegisterRenderedPage(const PagePlacement& placement);
    // Drops the images of the recorded pages that are not laid out now.
    void EvictRenderedPages();
    uint64_t GetRenderedArea() const { return m_renderedArea; }
    const std::map<int32_t, uint32_t>& GetRenderedPages() const { return m_renderedPages; }

    // ---- Scrolling, navigation, view changes ----
    bool ClampVerticalRequest(float& y) const { return m_state->ClampVerticalRequest(y); }
    void ScrollToY(int32_t& y, bool scrollCommand, bool down);
    bool ScrollToX(int32_t& x) { return m_state->ScrollToX(x); }
    void ScrollBy(const ClientPoint& delta) { m_state->ScrollBy(delta); }
    void GoToPagePoint(int32_t pageNumber, const Point& point, bool centre) override;
    int32_t OnZoomChanged(const float& newZoom, const float& oldZoom) override;
    void OnRotationChanged(uint16_t oldRotation, uint16_t newRotation) override;
    void OnRulersToggled() { m_state->OnRulersToggled(); }
    bool IsAtFirstPage() const override { return m_state->IsAtFirstPage(); }
    bool IsAtLastPage() const override { return m_state->IsAtLastPage(); }
    void GoToNextPage() override;
    void GoToPreviousPage() override;
    bool GoToPage(int32_t pageNumber) override;
    void ScrollToCurrentPageTop();

    // ---- The hand tool and automatic scrolling ----
    void BeginDrag(const ClientPoint& p);
    void DragMove(const ClientPoint& p);
    void EndDrag() { m_dragging = false; }
    // Scrolls towards a point outside the client area at each tick; false (and stopped) inside.
    bool UpdateAutoScroll(const ClientPoint& p);
    void StopAutoScroll();
    // One step of automatic scrolling (the timer's tick).
    void OnTimer();
    bool IsAutoScrolling() const { return m_autoScrollRunning; }
    const ScrollDirection& GetAutoScrollDirection() const { return m_autoScrollDirection; }
    ViewTimer& GetTimer() const { return *m_timer; }

private:
    std::unique_ptr<LayoutState> CreateInitialState();

    PagesView& m_view;
    std::unique_ptr<PageSource> m_pages;
    std::vector<PagePlacement> m_placements;
    std::unique_ptr<LayoutState> m_state;
    bool m_dragging = false;
    size_t m_walk = 0;
    size_t m_render = 0;
    bool m_renderRequested = false;
    bool m_updating = true;
    std::map<int32_t, uint32_t> m_renderedPages;
    uint64_t m_renderedArea = 0;
    std::unique_ptr<ViewTimer> m_timer;
    bool m_autoScrollRunning = false;
    ScrollDirection m_autoScrollDirection{0, 0};
};

} // namespace Zelk::Gui
