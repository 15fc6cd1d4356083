// The page manager and the continuous layouts over a fake window and page sizes: the strip's
// geometry, the band of the current page and the scroll clamp, the placements in the window,
// the fit zooms, the budget of rendered images, automatic scrolling and the hand tool, and the
// invariants of a relayout over a real long document.
#include "app/view/core/PageManager.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/view/core/ContinuousLayouts.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "tests/app/view/core/LayoutFixture.h"
#include "tests/app/view/core/MeasuredPages.h"
#include "tests/app/view/core/PictureCanvas.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace Zelk;
using namespace Zelk::Gui;
using namespace ZelkTest;

namespace {

Matrix AtZoom(float zoom)
{
    Matrix m;
    m.ScalePercent(zoom, false);
    return m;
}

std::string Tops(const std::vector<PagePlacement>& placements)
{
    std::string text;
    for (const PagePlacement& placement : placements)
        text += (text.empty() ? "" : " ") + std::to_string(placement.pageIndex) + "@" +
                std::to_string(placement.pageRect.top);
    return text;
}

} // namespace

// Pages 800, 600 and 800 high in one column at 100 %: their slots start at 23, 829 and 1435.
TEST(LayoutGeometry, OneColumn)
{
    LaidOutView laid(Heights({800, 600, 800}), {700, 600});
    laid.view->Update();
    LayoutState& state = laid.State();
    EXPECT_FLOAT_EQ(state.GetColumnPageTop(0), 23.0f);
    EXPECT_FLOAT_EQ(state.GetColumnPageTop(1), 829.0f);
    EXPECT_FLOAT_EQ(state.GetColumnPageTop(2), 1435.0f);
    struct Case
    {
        int32_t y;
        int32_t index;
        int32_t offset;
    };
    for (const Case& c :
         std::vector<Case>{{900, 1, 71}, {10, 0, 10}, {828, 0, 828}, {829, 1, 0}, {2240, 2, 805}}) {
        int32_t offset = -1;
        int32_t index = -1;
        state.GetPageAtPosition(c.y, offset, index);
        EXPECT_EQ(index, c.index) << c.y;
        EXPECT_EQ(offset, c.offset) << c.y;
    }
    int32_t offset = -7;
    int32_t index = -7;
    state.GetPageAtPosition(2241, offset, index);
    EXPECT_EQ(index, -7) << "past the last page nothing is given";
    Extent last;
    EXPECT_EQ(state.GetPagesHeight(0, -1, AtZoom(100), last), 0.0f);
    EXPECT_EQ(state.GetPagesHeight(0, 2, AtZoom(100), last), 23.0f + 806 + 606 + 806 + 23);
    EXPECT_EQ(last.height, 800.0f);
    EXPECT_EQ(state.GetPagesHeight(1, 1, AtZoom(50), last), 306.0f);

    LaidOutView single(Heights({800}), {700, 600});
    EXPECT_EQ(single.State().GetPagesHeight(0, 0, AtZoom(100), last), 800.0f + 6 + 23 + 23);
}

// Pairs (800, 600) and (700, -): the second row starts at 829; a right page stands 8 pixels
// right of its 612-wide left page.
TEST(LayoutGeometry, FacingPairs)
{
    LaidOutView laid(Heights({800, 600, 700}), {1400, 600}, 3);
    laid.view->Update();
    LayoutState& state = laid.State();
    EXPECT_FLOAT_EQ(state.GetRowTop(0), 23.0f);
    EXPECT_FLOAT_EQ(state.GetRowTop(1), 23.0f);
    EXPECT_FLOAT_EQ(state.GetRowTop(2), 829.0f);
    EXPECT_FLOAT_EQ(state.GetPairPageLeft(0), 0.0f);
    EXPECT_FLOAT_EQ(state.GetPairPageLeft(1), 620.0f);
    Extent last;
    EXPECT_EQ(state.GetPagesHeight(0, -1, AtZoom(100), last), 0.0f);
    EXPECT_EQ(state.GetPagesHeight(0, 2, AtZoom(100), last), 23.0f + 806 + 706 + 23);
    EXPECT_EQ(last.height, 700.0f) << "a row without a right page measures its left one";
    int32_t offset = 0;
    int32_t index = -1;
    state.GetPageAtPosition(900, offset, index);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(offset, 71);

    LaidOutView withRulers(Heights({800, 600}), {1400, 600}, 3, true);
    EXPECT_FLOAT_EQ(withRulers.State().GetPairPageLeft(1), 643.0f);
}

// One 800-pixel page in a 600-pixel window: the strip is 852 high, the band 0 to 1446, scrolling
// runs from 0 to 252 and the page's top is drawn at 24 less the scroll position.
TEST(ContinuousLayout, OnePageInALowerWindow)
{
    LaidOutView laid(Heights({800}), {700, 600});
    laid.view->Update();
    LayoutState& state = laid.State();
    EXPECT_FLOAT_EQ(state.GetContentHeight(), 852.0f);
    EXPECT_EQ(state.GetBandStart(), 0);
    EXPECT_EQ(state.GetBandEnd(), 1446);
    struct Case
    {
        int32_t requested;
        int32_t scrollY;
    };
    for (const Case& c : std::vector<Case>{{-40, 0}, {100, 100}, {252, 252}, {1000, 252}}) {
        state.SetScroll(0, c.requested);
        laid.view->windowCalls.clear();
        laid.view->Update();
        EXPECT_EQ(state.GetScrollY(), c.scrollY) << c.requested;
        EXPECT_EQ(Tops(laid.Manager().GetPlacements()), "0@" + std::to_string(24 - c.scrollY));
        EXPECT_EQ(laid.view->windowCalls,
                  (std::vector<std::string>{"SetScrollRanges 618 852",
                                            "SetScrollPos 1 " + std::to_string(c.scrollY), "SetScrollPos 0 0",
                                            "SetScrollSizes 618 852"}));
    }
    const PagePlacement& page = laid.Manager().GetPlacements().front();
    EXPECT_EQ(page.pageRect.left, (700 - 612 - 6) / 2);
    EXPECT_EQ(page.pageRect.right - page.pageRect.left, 612);
    // At the end of the strip: the page ends 28 pixels above the window's bottom.
    EXPECT_EQ(page.pageRect.bottom, 572);
    EXPECT_EQ(page.visibleRect.top, 0);
    EXPECT_EQ(page.visibleRect.bottom, 572);
    EXPECT_EQ(laid.pages->shown, (std::set<int32_t>{0}));
}

// Three 800-pixel pages with page 2 current: its band runs from its top (829) to its bottom
// (1629) as the window's top; crossing it makes another page current.
TEST(ContinuousLayout, BandOfTheCurrentPage)
{
    LaidOutView laid(Heights({800, 800, 800}), {700, 600});
    laid.view->SetCurrentPage(2);
    laid.State().SetScroll(0, 900);
    laid.view->Update();
    LayoutState& state = laid.State();
    EXPECT_EQ(state.GetBandStart(), 829);
    EXPECT_EQ(state.GetBandEnd() - 600, 1629);
    EXPECT_FLOAT_EQ(state.GetContentHeight(), 1635.0f + 806 + 23);
    EXPECT_EQ(state.PageForPosition(826, false, true), 2);
    EXPECT_EQ(state.PageForPosition(826, false, false), 1);
    EXPECT_EQ(state.PageForPosition(100000, false, true), 3);
    EXPECT_EQ(Tops(laid.Manager().GetPlacements()), "1@-70") << "the next page starts below the window";

    struct Case
    {
        int32_t y;
        int32_t scrollY;
        int32_t current;
    };
    // Inside the band the page stays; beyond it the next one is current.
    for (const Case& c :
         std::vector<Case>{{1000, 1000, 2}, {1629, 1629, 2}, {1700, 1694, 3}, {500, 494, 1}}) {
        int32_t y = c.y;
        laid.Manager().ScrollToY(y, true, true);
        laid.view->Update();
        EXPECT_EQ(state.GetScrollY(), c.scrollY) << c.y;
        EXPECT_EQ(laid.view->GetCurrentPage(), c.current) << c.y;
        EXPECT_EQ(laid.Manager().GetPlacements().front().pageIndex + 1, c.current) << c.y;
    }
}

TEST(ContinuousLayout, Navigation)
{
    LaidOutView laid(Heights({800, 800, 800}), {700, 600});
    laid.view->Update();
    const int32_t updates = laid.view->invalidations;
    // Page 1 with its top in sight: there is nowhere to go back to.
    laid.Manager().GoToPreviousPage();
    EXPECT_EQ(laid.view->invalidations, updates);
    EXPECT_EQ(laid.State().GetScrollY(), 0);
    EXPECT_TRUE(laid.Manager().IsAtFirstPage());

    EXPECT_TRUE(laid.Manager().GoToPage(3));
    EXPECT_EQ(laid.view->GetCurrentPage(), 3);
    EXPECT_TRUE(laid.Manager().IsAtLastPage());
    EXPECT_FALSE(laid.Manager().GoToPage(3)) << "already there with its top in sight";
    EXPECT_FALSE(laid.Manager().GoToPage(4));
    laid.Manager().GoToPreviousPage();
    EXPECT_EQ(laid.view->GetCurrentPage(), 2);
    EXPECT_EQ(laid.State().GetScrollY(), 829);
    laid.Manager().GoToNextPage();
    EXPECT_EQ(laid.view->GetCurrentPage(), 3);
    laid.Manager().GoToNextPage();
    EXPECT_EQ(laid.view->GetCurrentPage(), 3) << "no page after the last";
    EXPECT_FALSE(laid.Manager().IsAtFirstPage());

    // Part of page 2's top cut off: back to its own top first.
    int32_t y = 900;
    laid.Manager().ScrollToY(y, true, false);
    laid.view->Update();
    ASSERT_EQ(laid.view->GetCurrentPage(), 2);
    laid.Manager().GoToPreviousPage();
    EXPECT_EQ(laid.view->GetCurrentPage(), 2);
    EXPECT_EQ(laid.State().GetScrollY(), 829);
}

// Three pages in pairs: the last row holds page 3 alone, and the view stands at the last page
// once it is current.
TEST(FacingContinuousLayout, OddPageCount)
{
    LaidOutView laid(Heights({800, 800, 800}), {1400, 3000}, 3);
    laid.view->Update();
    // The whole strip (23 + 806 + 806 + 23) stands in the middle of the window.
    const int32_t shift = (3000 - 1658) / 2;
    EXPECT_EQ(Tops(laid.Manager().GetPlacements()), "0@" + std::to_string(23 + shift) + " 1@" +
                                                        std::to_string(23 + shift) + " 2@" +
                                                        std::to_string(829 + shift));
    const auto& placements = laid.Manager().GetPlacements();
    EXPECT_EQ(placements[1].pageRect.left - placements[0].pageRect.right, 8);
    EXPECT_EQ(placements[2].pageRect.left, placements[0].pageRect.left + (612 + 8) / 2)
        << "a lone page stands in the middle of the row";

    LaidOutView low(Heights({800, 800, 800}), {1400, 600}, 3);
    low.view->Update();
    EXPECT_FALSE(low.Manager().IsAtLastPage());
    EXPECT_TRUE(low.Manager().GoToPage(3));
    EXPECT_EQ(low.view->GetCurrentPage(), 3);
    EXPECT_TRUE(low.Manager().IsAtLastPage());
    EXPECT_EQ(Tops(low.Manager().GetPlacements()), "2@1");
    EXPECT_TRUE(low.Manager().GoToPage(2));
    EXPECT_EQ(low.view->GetCurrentPage(), 1) << "a right page's row starts at its left page";
}

// Near a page: in the gap below it, that page with an offset past its height; in the top margin,
// the first page with offset 0; outside the window nothing.
TEST(LayoutGeometry, FindPlacementNear)
{
    LaidOutView laid(Heights({300, 300, 300}), {700, 600});
    laid.view->Update();
    ASSERT_EQ(Tops(laid.Manager().GetPlacements()), "0@24 1@330");
    struct Case
    {
        ClientPoint p;
        int32_t page;
        int32_t offset;
    };
    for (const Case& c : std::vector<Case>{{{100, 100}, 0, 76},
                                           {{100, 326}, 0, 302},
                                           {{100, 10}, 0, 0},
                                           {{100, 400}, 1, 70},
                                           {{0, 100}, -1, 0},
                                           {{100, 600}, -1, 0}}) {
        int32_t offset = -1;
        const PagePlacement* found = laid.State().FindPlacementNear(c.p, offset);
        EXPECT_EQ(found ? found->pageIndex : -1, c.page) << c.p.x << ", " << c.p.y;
        if (found) {
            EXPECT_EQ(offset, c.offset) << c.p.x << ", " << c.p.y;
        }
    }
}

// The fits leave room for the vertical bar when none shows, and keep to 1 to 1600.
TEST(PageManager, FitZooms)
{
    struct Case
    {
        std::string name;
        ClientSize client;
        bool verticalBar;
        std::vector<Extent> sizes;
        int32_t mode;
        float zoom;
    };
    const std::vector<Case> cases = {
        {"fit width, no bar", {1000, 600}, false, Heights({792}), 2, 100.0f * (1000 - 17 - 7) / 613},
        {"fit width, a bar", {1000, 600}, true, Heights({792}), 2, 100.0f * (1000 - 7) / 613},
        {"fit width, the widest page", {1000, 600}, true, {{300, 100}, {1200, 100}}, 2, 100.0f * 993 / 1201},
        // On page 1 the page stands below the document's top margin of 23.
        {"fit page by height", {1000, 600}, true, Heights({792}), 3, 100.0f * (600 - 6 - 23) / 792},
        {"fit page by width", {400, 2000}, true, Heights({792}), 3, 100.0f * (400 - 7) / 613},
        {"below 1", {1000, 600}, true, Heights({792}, 200000), 2, 1.0f},
        {"above 1600", {1000, 600}, true, Heights({792}, 10), 2, 1600.0f},
        {"actual size", {1000, 600}, true, Heights({792}), 1, 100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaidOutView laid(c.sizes, c.client, 1, false, c.mode);
        laid.view->verticalBar = c.verticalBar;
        laid.view->StoreZoom(250.0f);
        laid.view->Update();
        EXPECT_NEAR(laid.view->GetZoom(), c.zoom, 0.01f);
    }
    // 100 x (1000 - 17 - 7) / 613.
    LaidOutView laid(Heights({792}), {1000, 600}, 1, false, 2);
    laid.view->verticalBar = false;
    laid.view->Update();
    EXPECT_NEAR(laid.view->GetZoom(), 159.2f, 0.05f);

    // Without a document: 100 and no rotation.
    laid.pages->hasDocument = false;
    float zoom = 0;
    uint16_t rotation = 7;
    laid.Manager().ComputeZoom(zoom, rotation);
    EXPECT_EQ(zoom, 100.0f);
    EXPECT_EQ(rotation, 0);
}

// The preview's turning fit turns the view when the page fits the paper better turned; the
// preview's layout leaves 5 pixels around the paper.
TEST(PageManager, PreviewFitTurnsThePage)
{
    struct Case
    {
        Extent paper;
        Extent page;
        int32_t rotation;
    };
    for (const Case& c : std::vector<Case>{{{595, 842}, {842, 595}, 0}, {{842, 595}, {595, 842}, 90}}) {
        LaidOutView laid({c.page}, {800, 800}, 0, false, 4);
        laid.view->SetPageRanges({{0, 0}});
        laid.view->SetPreviewZoomMode(5, c.paper);
        EXPECT_EQ(laid.view->GetRotation(), c.rotation) << c.paper.width;
        const float fit = std::min(100.0f * (800 - 5) / c.paper.width, 100.0f * (800 - 5) / c.paper.height);
        EXPECT_NEAR(laid.view->GetZoom(), fit, 0.01f);
    }
}

// Past the budget, the images of pages no longer laid out go before another is recorded; a
// page larger than the whole budget is still recorded.
TEST(PageManager, RenderBudget)
{
    std::vector<Extent> sizes(40, Extent{612, 792});
    LaidOutView laid(sizes, {700, 600});
    laid.view->Update();
    PageManager& manager = laid.Manager();
    ASSERT_EQ(manager.GetPlacedPages(), (std::vector<int32_t>{0}));
    // 33 pages of 1,000,000 pixels were rendered: page 0 (laid out) and 10 to 41.
    for (int32_t i : {0,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
                      26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 1,  2}) {
        laid.pages->renderedAreas[i] = 1000000;
        PagePlacement placement;
        placement.pageIndex = i;
        placement.pageRect = {1, 1, 2, 2};
        manager.RegisterRenderedPage(placement);
    }
    ASSERT_EQ(manager.GetRenderedArea(), 33000000u);
    EXPECT_TRUE(laid.pages->released.empty());

    // Page 1 scrolled into the window and rendered: past the budget.
    int32_t y = 900;
    manager.ScrollToY(y, true, true);
    laid.view->Update();
    ASSERT_EQ(manager.GetPlacedPages(), (std::vector<int32_t>{1}));
    laid.pages->renderedAreas[1] = 2000000;
    manager.MarkRenderRequested();
    manager.AdvanceRenderCursor();
    EXPECT_EQ(laid.pages->released.size(), 32u) << "every page but the one laid out";
    EXPECT_EQ(std::count(laid.pages->released.begin(), laid.pages->released.end(), 1), 0);
    EXPECT_EQ(manager.GetRenderedPages(), (std::map<int32_t, uint32_t>{{1, 2000000}}));
    EXPECT_EQ(manager.GetRenderedArea(), 2000000u);

    // A page above the budget by itself is kept on record.
    laid.pages->renderedAreas[1] = 40000000;
    manager.RegisterRenderedPage(manager.GetPlacements().front());
    EXPECT_EQ(manager.GetRenderedArea(), 40000000u);
    EXPECT_EQ(laid.pages->released.size(), 32u);
}

// The render cursor moves only after a request; the walk and the hit test.
TEST(PageManager, CursorsAndTheWalk)
{
    LaidOutView laid(Heights({300, 300, 300}), {700, 600});
    PageManager& manager = laid.Manager();
    EXPECT_TRUE(manager.IsUpdating()) << "until the first relayout";
    EXPECT_EQ(manager.GetFirstPlacement(), nullptr);
    EXPECT_EQ(manager.GetLastPlacement(), nullptr);
    EXPECT_EQ(manager.PeekRenderPlacement(), nullptr);
    EXPECT_EQ(manager.HitTest({100, 100}).pageIndex, -1);
    EXPECT_TRUE(manager.IsFirstPageTopVisible());
    EXPECT_TRUE(manager.HasNoPlacements());

    laid.view->Update();
    EXPECT_FALSE(manager.IsUpdating());
    laid.pages->renderedAreas = {{0, 5}, {1, 7}};
    manager.AdvanceRenderCursor();
    EXPECT_EQ(manager.PeekRenderPlacement()->pageIndex, 0) << "nothing asked, nothing moves";
    EXPECT_TRUE(manager.GetRenderedPages().empty());
    manager.MarkRenderRequested();
    manager.AdvanceRenderCursor();
    EXPECT_EQ(manager.PeekRenderPlacement()->pageIndex, 1);
    manager.AdvanceRenderCursor();
    EXPECT_EQ(manager.PeekRenderPlacement()->pageIndex, 1);
    EXPECT_EQ(manager.GetRenderedArea(), 5u);

    std::vector<int32_t> walked;
    for (const PagePlacement* p = manager.GetFirstPlacement(); p; p = manager.GetNextPlacement())
        walked.push_back(p->pageIndex);
    EXPECT_EQ(walked, manager.GetPlacedPages());
    EXPECT_EQ(manager.GetNextPlacement(), nullptr);
    struct Case
    {
        ClientPoint p;
        int32_t page;
    };
    const WindowRect first = manager.GetPlacements()[0].visibleRect;
    for (const Case& c : std::vector<Case>{{{first.left, first.top}, 0},
                                           {{first.right - 1, first.bottom - 1}, 0},
                                           {{first.right, first.top}, -1},
                                           {{first.left, first.bottom}, -1},
                                           {{first.left, first.bottom + 6}, 1}}) {
        EXPECT_EQ(manager.HitTest(c.p).pageIndex, c.page) << c.p.x << ", " << c.p.y;
    }
    EXPECT_TRUE(manager.IsPointOnPlacedPage(1, {static_cast<float>(first.left) + 0.9f, 400.5f}));
    EXPECT_FALSE(manager.IsPointOnPlacedPage(2, {100, 100}));

    // Modes other than the four change nothing.
    LayoutState* before = &laid.State();
    manager.SetLayoutMode(7, 0, {0, 0});
    EXPECT_EQ(&laid.State(), before);
    manager.SetLayoutMode(3, -1, {0, 0});
    EXPECT_NE(dynamic_cast<StateFacingContinuous*>(&laid.State()), nullptr);
}

// Dragging a selection outside the 400 x 300 window scrolls towards the pointer every 10 ms.
TEST(PageManager, AutoScroll)
{
    LaidOutView laid(Heights({800, 800, 800}, 900), {400, 300});
    laid.view->Update();
    PageManager& manager = laid.Manager();
    const auto& timer = static_cast<const ManualTimer&>(manager.GetTimer());
    struct Case
    {
        ClientPoint p;
        bool scrolls;
        ScrollDirection direction;
    };
    for (const Case& c : std::vector<Case>{{{-1, 5}, true, {-1, 0}},
                                           {{200, 150}, false, {0, 0}},
                                           {{401, 301}, true, {1, 1}},
                                           {{400, 300}, false, {0, 0}},
                                           {{0, -3}, true, {0, -1}}}) {
        SCOPED_TRACE(std::to_string(c.p.x) + ", " + std::to_string(c.p.y));
        EXPECT_EQ(manager.UpdateAutoScroll(c.p), c.scrolls);
        EXPECT_EQ(manager.GetAutoScrollDirection(), c.direction);
        EXPECT_EQ(timer.IsRunning(), c.scrolls);
        EXPECT_EQ(manager.IsAutoScrolling(), c.scrolls);
        if (c.scrolls) {
            EXPECT_EQ(timer.GetPeriod(), 10u);
        }
    }
    manager.UpdateAutoScroll({401, 301});
    const int32_t updates = laid.view->invalidations;
    manager.OnTimer();
    EXPECT_EQ(laid.State().GetScrollX(), 10);
    EXPECT_EQ(laid.State().GetScrollY(), 10);
    EXPECT_EQ(laid.view->invalidations, updates + 1) << "laid out again";
    manager.StopAutoScroll();
    EXPECT_FALSE(timer.IsRunning());

    // Content narrower than the window never moves across.
    LaidOutView narrow(Heights({800, 800}), {900, 300});
    narrow.view->Update();
    narrow.Manager().UpdateAutoScroll({901, 301});
    narrow.Manager().OnTimer();
    EXPECT_EQ(narrow.State().GetScrollX(), 0);
    EXPECT_EQ(narrow.State().GetScrollY(), 10);
}

// The hand tool: the pages follow the pointer from where the drag began.
TEST(PageManager, HandDrag)
{
    LaidOutView laid(Heights({800, 800, 800}, 900), {400, 300});
    laid.view->Update();
    PageManager& manager = laid.Manager();
    manager.DragMove({10, 10});
    EXPECT_EQ(laid.State().GetScrollY(), 0) << "no drag begun";
    manager.BeginDrag({200, 200});
    manager.DragMove({150, 120});
    EXPECT_EQ(laid.State().GetScrollX(), 50);
    EXPECT_EQ(laid.State().GetScrollY(), 80);
    manager.DragMove({190, 170});
    EXPECT_EQ(laid.State().GetScrollX(), 10);
    EXPECT_EQ(laid.State().GetScrollY(), 30);
    manager.EndDrag();
    manager.DragMove({0, 0});
    EXPECT_EQ(laid.State().GetScrollY(), 30);
}

// A relayout places only the pages in the window: at the end of a 1,000-page strip no more than
// at its start.
TEST(PageManager, RelayoutCostsTheWindow)
{
    LaidOutView laid(std::vector<Extent>(1000, Extent{612, 792}), {800, 1000});
    laid.view->Update();
    const size_t atStart = laid.Manager().GetPlacements().size();
    EXPECT_EQ(atStart, 2u);
    EXPECT_TRUE(laid.Manager().GoToPage(1000));
    EXPECT_LE(laid.Manager().GetPlacements().size(), atStart);
    EXPECT_EQ(laid.Manager().GetPlacements().back().pageIndex, 999);
    EXPECT_EQ(laid.pages->shown, (std::set<int32_t>{998, 999}));
}

// Over a real long document, any scroll position at any zoom lays out a run of consecutive pages
// that each reach into the window, and the current page (or row) is among them.
TEST(PageManager, InvariantsOverALongDocument)
{
    const std::vector<Extent> sizes = MeasuredPageSizes("mozilla_pdf.js/freeculture.pdf");
    ASSERT_EQ(sizes.size(), 352u);
    for (int32_t layout : {1, 3}) {
        LaidOutView laid(sizes, {900, 700}, layout, true, 0);
        std::mt19937 random(121 + layout);
        for (int32_t round = 0; round < 500; ++round) {
            const float zoom = std::uniform_real_distribution<float>(25.0f, 400.0f)(random);
            laid.view->SetZoom(zoom);
            const auto height = static_cast<int32_t>(laid.State().GetContentHeight());
            int32_t y = std::uniform_int_distribution<int32_t>(-100, height + 100)(random);
            laid.Manager().ScrollToY(y, round % 2 == 0, round % 3 == 0);
            int32_t x = std::uniform_int_distribution<int32_t>(0, 2000)(random);
            laid.Manager().ScrollToX(x);
            laid.view->Update();
            SCOPED_TRACE("layout " + std::to_string(layout) + ", zoom " + std::to_string(zoom) + ", y " +
                         std::to_string(y));
            const std::vector<PagePlacement>& placements = laid.Manager().GetPlacements();
            ASSERT_FALSE(placements.empty());
            for (size_t i = 0; i < placements.size(); ++i) {
                const WindowRect& visible = placements[i].visibleRect;
                EXPECT_TRUE(visible.right > visible.left && visible.bottom > visible.top)
                    << "page " << placements[i].pageIndex
                    << " does not reach into the window: " << placements[i].pageRect.left << " "
                    << placements[i].pageRect.top << " " << placements[i].pageRect.right << " "
                    << placements[i].pageRect.bottom << " scroll " << laid.State().GetScrollX() << " "
                    << laid.State().GetScrollY() << " content " << laid.State().GetContentWidth() << " "
                    << laid.State().GetContentHeight() << " band " << laid.State().GetBandStart() << " "
                    << laid.State().GetBandEnd() << " current " << laid.view->GetCurrentPage();
                // In page order without a gap; in pairs, without a gap between rows (a column
                // can lie beside the window).
                if (i > 0 && layout == 1) {
                    EXPECT_EQ(placements[i].pageIndex, placements[i - 1].pageIndex + 1);
                } else if (i > 0) {
                    EXPECT_GT(placements[i].pageIndex, placements[i - 1].pageIndex);
                    EXPECT_LE(placements[i].pageIndex / 2, placements[i - 1].pageIndex / 2 + 1);
                }
            }
            const int32_t current = laid.State().FindCurrentPage(AtZoom(laid.view->GetZoom()));
            // In pairs the current page is its row's left page, which may lie left of the window
            // while its right page is in it.
            EXPECT_TRUE(laid.Manager().IsPagePlaced(current - 1) ||
                        (layout == 3 && laid.Manager().IsPagePlaced(current)))
                << "current page " << current;
            EXPECT_TRUE(laid.Manager().IsPagePlaced(laid.view->FindCurrentPage() - 1));
            if (HasFailure())
                return;
        }
    }
}

// Zooming keeps the document point under the pointer where it is, across as well, whether the
// page stands in the middle of the window or the strip scrolls across; without the pointer in
// the window, the part of the current page above the window scales with the zoom.
TEST(ContinuousLayout, ZoomKeepsThePosition)
{
    struct Case
    {
        int32_t layout;
        float width;
        float zoom;
        ClientPoint pointer;
    };
    for (const Case& c : std::vector<Case>{{1, 1000, 200, {300, 250}},
                                           {1, 1000, 137, {300, 250}},
                                           {1, 612, 200, {300, 250}},
                                           {1, 612, 50, {300, 250}},
                                           {1, 612, 300, {600, 100}},
                                           {3, 500, 200, {300, 250}},
                                           {3, 500, 200, {700, 250}},
                                           {3, 500, 60, {300, 250}},
                                           {3, 300, 250, {600, 400}}}) {
        SCOPED_TRACE("layout " + std::to_string(c.layout) + ", width " + std::to_string(c.width) + " to " +
                     std::to_string(c.zoom) + " at " + std::to_string(c.pointer.x));
        LaidOutView laid(Heights({800, 800, 800, 800, 800, 800}, c.width), {900, 600}, c.layout, false, 0);
        laid.view->Update();
        int32_t y = 1000;
        laid.Manager().ScrollToY(y, true, true);
        laid.view->Update();
        laid.view->cursor = c.pointer;
        const PagePlacement before = laid.Manager().HitTest(c.pointer);
        ASSERT_GE(before.pageIndex, 0);
        laid.view->SetZoom(c.zoom);
        const float ratio = c.zoom / 100.0f;
        const PagePlacement* after = laid.Manager().FindPlacement(before.pageIndex);
        ASSERT_NE(after, nullptr);
        // Within a page step: a position in the step below a row belongs to that row's band,
        // which ends at the row's bottom.
        EXPECT_NEAR(c.pointer.y - after->pageRect.top, (c.pointer.y - before.pageRect.top) * ratio, 6.0f);
        // Across, unless the zoomed strip fits the window (it is then centred).
        if (laid.State().GetContentWidth() > 900.0f) {
            EXPECT_NEAR(c.pointer.x - after->pageRect.left, (c.pointer.x - before.pageRect.left) * ratio,
                        2.0f);
        }
    }
    LaidOutView laid(Heights({800, 800, 800, 800, 800, 800}), {900, 600}, 1, false, 0);
    laid.view->Update();
    int32_t y = 1000;
    laid.Manager().ScrollToY(y, true, true);
    laid.view->Update();
    const int32_t current = laid.view->GetCurrentPage();
    const int32_t above = -laid.Manager().FindPlacement(current - 1)->pageRect.top;
    ASSERT_GT(above, 0);
    laid.view->SetZoom(150.0f);
    ASSERT_EQ(laid.view->GetCurrentPage(), current);
    EXPECT_NEAR(-laid.Manager().FindPlacement(current - 1)->pageRect.top, above * 1.5f, 2.0f);
}

// A quarter turn keeps the position inside the current page in proportion; at the top of the
// strip the view stays at the top.
TEST(ContinuousLayout, RotationKeepsThePosition)
{
    LaidOutView laid(Heights({792, 792, 792}), {900, 600});
    laid.view->Update();
    laid.view->SetRotation(90);
    EXPECT_EQ(laid.State().GetScrollY(), 0);
    laid.view->SetRotation(0);
    int32_t y = 1100;
    laid.Manager().ScrollToY(y, true, true);
    laid.view->Update();
    ASSERT_EQ(laid.view->GetCurrentPage(), 2);
    const int32_t into = laid.State().GetScrollY() - 821;
    laid.view->SetRotation(90);
    // Page 2 starts at 23 + 612 + 6 turned; 612 / 792 of the way into it as far.
    EXPECT_EQ(laid.State().GetScrollY(), Nearest(641.0f + into * 612.0f / 792.0f));
    EXPECT_EQ(laid.view->GetCurrentPage(), 2);
    const PagePlacement& page = laid.Manager().GetPlacements().front();
    EXPECT_EQ(page.pageRect.right - page.pageRect.left, 792);
}

// Switching between the one-column and the paired strip keeps the page: a right page's pair
// starts at its left page.
TEST(ContinuousLayout, SwitchingLayoutsKeepsThePage)
{
    struct Case
    {
        int32_t page;
        int32_t mode;
        int32_t current;
    };
    for (const Case& c : std::vector<Case>{{5, 3, 5}, {6, 3, 5}, {6, 2, 5}, {4, 0, 4}}) {
        SCOPED_TRACE(std::to_string(c.page) + " in mode " + std::to_string(c.mode));
        LaidOutView laid(Heights({800, 800, 800, 800, 800, 800, 800}), {1400, 600});
        laid.view->Update();
        ASSERT_TRUE(laid.Manager().GoToPage(c.page));
        laid.view->SetLayoutMode(c.mode);
        EXPECT_EQ(laid.view->GetLayoutMode(), c.mode);
        EXPECT_EQ(laid.view->GetCurrentPage(), c.current);
        EXPECT_TRUE(laid.Manager().IsPagePlaced(c.current - 1));
        EXPECT_TRUE(laid.Manager().IsPagePlaced(c.page - 1));
    }
}

// Horizontal scrolling, the rulers' width, and the requests that change nothing.
TEST(ContinuousLayout, ScrollingAcross)
{
    LaidOutView laid(Heights({800, 800}, 1000), {600, 500});
    laid.view->Update();
    LayoutState& state = laid.State();
    ASSERT_FLOAT_EQ(state.GetContentWidth(), 1006.0f);
    struct Case
    {
        int32_t x;
        bool moves;
        int32_t scrollX;
    };
    for (const Case& c :
         std::vector<Case>{{100, true, 100}, {100, false, 100}, {-5, true, 0}, {5000, true, 406}}) {
        int32_t x = c.x;
        EXPECT_EQ(state.ScrollToX(x), c.moves) << c.x;
        EXPECT_EQ(state.GetScrollX(), c.scrollX) << c.x;
    }
    laid.view->windowCalls.clear();
    state.ScrollBy({0, 0});
    EXPECT_TRUE(laid.view->windowCalls.empty());
    float request = 10000.0f;
    EXPECT_TRUE(state.ClampVerticalRequest(request));
    EXPECT_EQ(request, 1658.0f - 500.0f);
    request = 0.5f;
    EXPECT_FALSE(state.ClampVerticalRequest(request)) << "the position it is at";

    // The rulers shown widen the strip by their width, and the scroll position follows.
    laid.view->GetRulers().BeginDrag({5, 5});
    laid.view->GetRulers().EndDrag({5, 5});
    laid.Manager().OnRulersToggled();
    EXPECT_EQ(state.GetScrollX(), 429);
    laid.view->Update();
    EXPECT_FLOAT_EQ(state.GetContentWidth(), 1029.0f);
    EXPECT_EQ(state.GetScrollX(), 429);

    // Narrower than the window: never across.
    LaidOutView narrow(Heights({800}), {900, 500});
    narrow.view->Update();
    int32_t x = 50;
    EXPECT_FALSE(narrow.State().ScrollToX(x));
    EXPECT_EQ(narrow.State().GetScrollX(), 0);
}

// Fit Page shows all of the current page: on page 1 the page stands below the document's top
// margin and still ends inside the window, in every layout; with the rulers shown, a page gone to
// starts below the top ruler, not under it.
TEST(LayoutGeometry, FitPageKeepsTheWholePageAndRulersCoverNoPage)
{
    for (const int32_t layout :
         {App::kLayoutSingle, App::kLayoutContinuous, App::kLayoutFacing, App::kLayoutFacingContinuous}) {
        SCOPED_TRACE("layout " + std::to_string(layout));
        LaidOutView laid(std::vector<Extent>(6, Extent{612, 792}), {1200, 700}, layout, false,
                         App::kZoomFitPage);
        laid.view->Update();
        const std::vector<PagePlacement> placements = laid.Manager().GetPlacements();
        ASSERT_FALSE(placements.empty());
        EXPECT_EQ(placements.front().pageIndex, 0);
        EXPECT_GE(placements.front().pageRect.top, 23);
        EXPECT_LE(placements.front().pageRect.bottom, 700);
    }
    for (const int32_t layout :
         {App::kLayoutSingle, App::kLayoutContinuous, App::kLayoutFacing, App::kLayoutFacingContinuous}) {
        for (const int32_t page : {1, 3, 5}) {
            SCOPED_TRACE("layout " + std::to_string(layout) + ", page " + std::to_string(page));
            LaidOutView laid(std::vector<Extent>(6, Extent{612, 792}), {1200, 700}, layout, true);
            laid.view->Update();
            for (int32_t i = 1; i < page; ++i)
                laid.view->GoToNextPage();
            laid.view->Update();
            const std::vector<PagePlacement> placements = laid.Manager().GetPlacements();
            // Facing layouts go a row (two pages) at a time.
            const int32_t current = laid.view->GetCurrentPage();
            EXPECT_GT(current, page == 1 ? 0 : 1);
            const auto shown =
                std::find_if(placements.begin(), placements.end(),
                             [&](const PagePlacement& p) { return p.pageIndex == current - 1; });
            ASSERT_NE(shown, placements.end());
            EXPECT_GE(shown->pageRect.top, 23) << "under the top ruler";
            EXPECT_GE(shown->pageRect.left, 23) << "under the left ruler";
        }
    }
}
