// The layouts that show one page or one facing pair at a time, the print preview's layout, and
// switching between the layout modes, over a fake window and page sizes: what the window was told
// (scroll ranges and positions) and where the pages were placed.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "app/view/core/ContinuousLayouts.h"
#include "app/view/core/PageManager.h"
#include "app/view/core/PreviewLayout.h"
#include "app/view/core/SinglePageLayouts.h"
#include "tests/app/view/core/LayoutFixture.h"
#include "tests/app/view/core/MeasuredPages.h"

using namespace Zelk;
using namespace Zelk::Gui;
using namespace ZelkTest;

namespace {

// The last value the window was given for a call ("SetScrollPos 1", "SetScrollRanges"); empty
// when it was never called.
std::string LastCall(const FakePagesView& view, const std::string& call)
{
    for (auto it = view.windowCalls.rbegin(); it != view.windowCalls.rend(); ++it)
        if (it->rfind(call + " ", 0) == 0)
            return it->substr(call.size() + 1);
    return {};
}

std::string Placed(PageManager& manager)
{
    std::string text;
    for (const PagePlacement& placement : manager.GetPlacements())
        text += (text.empty() ? "" : " ") + std::to_string(placement.pageIndex);
    return text;
}

bool IsStepping(LayoutState& state)
{
    if (auto* single = dynamic_cast<StateSingle*>(&state))
        return single->IsPageStepping();
    if (auto* facing = dynamic_cast<StateFacing*>(&state))
        return facing->IsPageStepping();
    return false;
}

} // namespace

// Ten pages of 700 pixels in an 800-pixel window: the bar counts 800 a page, each page stands in
// the middle of the window, and a line's scroll command down always goes on to the next page.
TEST(SingleLayout, StepsAPageAtATime)
{
    LaidOutView laid(std::vector<Extent>(10, Extent{612, 700}), {1000, 800}, 0);
    laid.view->Update();
    ASSERT_NE(dynamic_cast<StateSingle*>(&laid.State()), nullptr);
    EXPECT_TRUE(IsStepping(laid.State()));
    EXPECT_EQ(LastCall(*laid.view, "SetScrollRanges"), "618 8000");
    EXPECT_EQ(LastCall(*laid.view, "SetScrollSizes"), "618 8000");
    ASSERT_TRUE(laid.Manager().GoToPage(4));
    EXPECT_EQ(LastCall(*laid.view, "SetScrollPos 1"), "2400");
    EXPECT_EQ(Placed(laid.Manager()), "3");
    const WindowRect& page = laid.Manager().GetPlacements().front().pageRect;
    EXPECT_EQ(page.top, (800 - 6 - 700) / 2);
    EXPECT_EQ(page.left, (1000 - 6 - 612) / 2);
    EXPECT_EQ(page.bottom - page.top, 700);

    int32_t y = 2400 + 20;
    float request = static_cast<float>(y);
    EXPECT_TRUE(laid.Manager().ClampVerticalRequest(request));
    laid.Manager().ScrollToY(y, true, true);
    laid.view->Update();
    EXPECT_EQ(laid.view->GetCurrentPage(), 5);
    EXPECT_EQ(LastCall(*laid.view, "SetScrollPos 1"), "3200");
    // Dragging the thumb to a position: the page it counts; up again as well.
    for (const auto& [position, expected] : std::vector<std::pair<int32_t, int32_t>>{{5600, 8}, {900, 2}}) {
        y = position;
        laid.Manager().ScrollToY(y, false, position > 3200);
        laid.view->Update();
        EXPECT_EQ(laid.view->GetCurrentPage(), expected) << position;
    }
    // On the last page nothing lies below.
    ASSERT_TRUE(laid.Manager().GoToPage(10));
    EXPECT_TRUE(laid.Manager().IsAtLastPage());
    request = 7300.0f;
    EXPECT_FALSE(laid.Manager().ClampVerticalRequest(request));
    request = 7200.0f;
    EXPECT_TRUE(laid.Manager().ClampVerticalRequest(request));
}

// Where a page stands: centred when its slot fits, at the top margin when the first page fits
// only without it, at the band's top when it is taller than the window.
TEST(SingleLayout, PagePlacement)
{
    struct Case
    {
        int32_t clientHeight;
        int32_t page;
        int32_t top;
        bool stepping;
    };
    for (const Case& c : std::vector<Case>{{720, 1, 24, false},
                                           {720, 2, 7, true},
                                           {730, 1, 12, true},
                                           {800, 1, 47, true},
                                           {500, 1, 24, false},
                                           {500, 2, 1, false}}) {
        SCOPED_TRACE(std::to_string(c.clientHeight) + " page " + std::to_string(c.page));
        LaidOutView laid(std::vector<Extent>(10, Extent{612, 700}), {1000, c.clientHeight}, 0);
        laid.view->Update();
        if (c.page != 1) {
            ASSERT_TRUE(laid.Manager().GoToPage(c.page));
        }
        ASSERT_EQ(laid.Manager().GetPlacements().size(), 1u);
        EXPECT_EQ(laid.Manager().GetPlacements().front().pageRect.top, c.top);
        EXPECT_EQ(IsStepping(laid.State()), c.stepping);
    }
}

// Pages taller than the window: scrolling runs through the page's band, then lands on the next
// page's top, or on the previous page's bottom going up; the hand stops at the band's edges.
TEST(SingleLayout, TallPagesScrollThroughTheirBand)
{
    LaidOutView laid(std::vector<Extent>(3, Extent{612, 1000}), {800, 600}, 0);
    laid.view->Update();
    PageManager& manager = laid.Manager();
    ASSERT_TRUE(manager.GoToPage(2));
    LayoutState& state = laid.State();
    // The slot of page 2 starts at 23 + 1006; 1000 - 600 + 6 further down is its end.
    ASSERT_EQ(state.GetBandStart(), 1029);
    struct Case
    {
        int32_t y;
        int32_t page;
        int32_t scrollY;
    };
    for (const Case& c :
         std::vector<Case>{{1300, 2, 1300}, {1500, 3, 2035}, {2000, 2, 1435}, {900, 1, 429}}) {
        int32_t y = c.y;
        manager.ScrollToY(y, false, c.y > state.GetScrollY());
        laid.view->Update();
        EXPECT_EQ(laid.view->GetCurrentPage(), c.page) << c.y;
        EXPECT_EQ(state.GetScrollY(), c.scrollY) << c.y;
    }
    ASSERT_TRUE(manager.GoToPage(2));
    EXPECT_EQ(manager.GetPlacements().front().pageRect.top, 1) << "the page's top at the window's";

    // The hand: within the band only.
    manager.BeginDrag({100, 300});
    manager.DragMove({100, 100});
    EXPECT_EQ(state.GetScrollY(), 1229);
    manager.DragMove({100, -500});
    EXPECT_EQ(state.GetScrollY(), 1435);
    manager.DragMove({100, 700});
    EXPECT_EQ(state.GetScrollY(), 1029);
    EXPECT_EQ(laid.view->GetCurrentPage(), 2);
    manager.EndDrag();
    // Automatic scrolling moves 10 pixels, inside the band.
    laid.Manager().UpdateAutoScroll({100, -5});
    laid.Manager().OnTimer();
    EXPECT_EQ(state.GetScrollY(), 1029);
    laid.Manager().UpdateAutoScroll({100, 605});
    laid.Manager().OnTimer();
    EXPECT_EQ(state.GetScrollY(), 1039);
    laid.Manager().StopAutoScroll();

    // While stepping, the hand moves only across.
    LaidOutView wide(std::vector<Extent>(4, Extent{1500, 700}), {800, 800}, 0);
    wide.view->Update();
    ASSERT_TRUE(wide.Manager().GoToPage(2));
    const int32_t top = wide.State().GetScrollY();
    wide.Manager().BeginDrag({400, 400});
    wide.Manager().DragMove({300, 100});
    EXPECT_EQ(wide.State().GetScrollX(), 100);
    EXPECT_EQ(wide.State().GetScrollY(), top);
    EXPECT_EQ(wide.view->GetCurrentPage(), 2);
}

// Fits fit the page shown alone: a page twice as wide gets half the zoom.
TEST(SingleLayout, FitZoomsFitTheCurrentPage)
{
    LaidOutView laid({{612, 792}, {1224, 792}}, {1000, 800}, 0, false, 2);
    laid.view->Update();
    EXPECT_NEAR(laid.view->GetZoom(), 100.0f * (1000 - 7) / 614, 0.01f);
    ASSERT_TRUE(laid.Manager().GoToPage(2));
    EXPECT_NEAR(laid.view->GetZoom(), 100.0f * (1000 - 7) / 1226, 0.01f);
    ASSERT_EQ(laid.Manager().GetPlacements().size(), 1u);
    const WindowRect& page = laid.Manager().GetPlacements().front().pageRect;
    EXPECT_EQ(page.right - page.left, Nearest(1224 * laid.view->GetZoom() / 100));
}

// Five pages: rows (1, 2), (3, 4) and (5); the last row holds page 5 alone.
TEST(FacingLayout, RowsOfPairs)
{
    LaidOutView laid(std::vector<Extent>(5, Extent{612, 792}), {1400, 900}, 2);
    laid.view->Update();
    ASSERT_NE(dynamic_cast<StateFacing*>(&laid.State()), nullptr);
    EXPECT_TRUE(IsStepping(laid.State()));
    EXPECT_EQ(LastCall(*laid.view, "SetScrollRanges"), "1238 2700");
    struct Case
    {
        int32_t page;
        int32_t current;
        std::string placed;
        std::string bar;
    };
    for (const Case& c : std::vector<Case>{
             {2, 1, "0 1", "0"}, {4, 3, "2 3", "900"}, {5, 5, "4", "1800"}, {1, 1, "0 1", "0"}}) {
        laid.Manager().GoToPage(c.page);
        EXPECT_EQ(laid.view->GetCurrentPage(), c.current) << c.page;
        EXPECT_EQ(Placed(laid.Manager()), c.placed) << c.page;
        EXPECT_EQ(LastCall(*laid.view, "SetScrollPos 1"), c.bar) << c.page;
    }
    LayoutState& state = laid.State();
    ASSERT_TRUE(laid.Manager().GoToPage(3));
    EXPECT_FALSE(state.GoToPage(4, true)) << "the pair shown";
    EXPECT_FALSE(state.IsAtLastPage());
    EXPECT_TRUE(state.GoToPage(6, true));
    EXPECT_EQ(laid.view->GetCurrentPage(), 5);
    laid.view->Update();
    EXPECT_TRUE(state.IsAtLastPage());
    EXPECT_FALSE(state.GoToNextPage());
    EXPECT_EQ(Placed(laid.Manager()), "4");
    EXPECT_TRUE(state.GoToPreviousPage(true));
    EXPECT_EQ(laid.view->GetCurrentPage(), 3);

    // A scroll command a line down from the first row shows the second.
    ASSERT_TRUE(laid.Manager().GoToPage(1));
    int32_t y = 20;
    laid.Manager().ScrollToY(y, true, true);
    laid.view->Update();
    EXPECT_EQ(laid.view->GetCurrentPage(), 3);
}

// A pair of unequal pages: the shorter stands in the middle of the taller one's height, the
// right page 8 pixels after the left, the row in the middle of the window.
TEST(FacingLayout, UnequalPages)
{
    LaidOutView laid({{612, 792}, {400, 500}}, {1400, 900}, 2);
    laid.view->Update();
    const std::vector<PagePlacement>& placed = laid.Manager().GetPlacements();
    ASSERT_EQ(placed.size(), 2u);
    const WindowRect& left = placed[0].pageRect;
    const WindowRect& right = placed[1].pageRect;
    EXPECT_EQ(right.top - left.top, 146);
    EXPECT_EQ(right.left - left.right, 8);
    EXPECT_EQ(left.bottom - left.top, 792);
    EXPECT_EQ(right.right - right.left, 400);
    EXPECT_EQ(left.top, (900 - 6 - 792) / 2);
    // Centred across: the row (612 + 8 + 400 and 6 of margin) in 1400 pixels.
    EXPECT_EQ(left.left, (1400 - 1026) / 2);
}

// Switching layouts: the position is rewritten for the new arrangement, or the focus point given
// is brought into view; the state's own mode keeps the state. Eight pages of 612 x 792 in a
// 700 x 600 window: page k's slot starts at 23 + 798 k in the column, its row's at
// 23 + 798 (k / 2) in pairs.
TEST(LayoutSwitch, KeepsTheReadersPlace)
{
    struct Case
    {
        std::string name;
        int32_t from;
        int32_t page;
        ClientPoint scroll;
        int32_t to;
        int32_t focusPage;
        Point focus;
        int32_t current;
        ClientPoint expected;
        bool same = false;
    };
    const std::vector<Case> cases = {
        {"continuous, page 4 100 below its top, to facing", 1, 4, {0, 2517}, 2, -1, {}, 3, {620, 921}},
        {"facing, the window's edge inside page 4, to single", 2, 3, {700, 921}, 0, -1, {}, 4, {80, 2517}},
        {"single to continuous keeps the position", 0, 3, {0, 1700}, 1, -1, {}, 3, {0, 1700}},
        {"single page 4 to facing continuous, any focus point ignored",
         0,
         4,
         {0, 2467},
         3,
         0,
         {10, 10},
         3,
         {620, 871}},
        {"continuous to single, focus point", 1, 2, {0, 821}, 0, 6, {100, 400}, 7, {0, 4911}},
        {"continuous to facing continuous, focus point on a right page",
         1,
         2,
         {0, 821},
         3,
         5,
         {300, 400},
         5,
         {570, 1719}},
        {"facing continuous to single, focus point", 3, 3, {0, 821}, 0, 5, {100, 200}, 6, {-250, 3913}},
        {"facing continuous to continuous, on the left page", 3, 5, {100, 1649}, 1, -1, {}, 5, {100, 3245}},
        {"facing continuous to facing, focus point", 3, 1, {0, 0}, 2, 3, {50, 400}, 3, {670, 921}},
        {"facing continuous to facing, no focus point", 3, 3, {0, 900}, 2, -1, {}, 3, {0, 900}},
        {"facing to facing continuous: a copy", 2, 5, {10, 1700}, 3, 2, {5, 5}, 5, {10, 1700}},
        {"the same mode: the same state", 1, 2, {0, 900}, 1, 4, {5, 5}, 2, {0, 900}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaidOutView laid(std::vector<Extent>(8, Extent{612, 792}), {700, 600}, c.from);
        laid.view->Update();
        if (c.page != 1) {
            ASSERT_TRUE(laid.Manager().GoToPage(c.page));
        }
        laid.State().SetScroll(c.scroll.x, c.scroll.y);
        const LayoutState* before = &laid.State();
        laid.Manager().SetLayoutMode(c.to, c.focusPage, c.focus);
        EXPECT_EQ(&laid.State() == before, c.same);
        EXPECT_EQ(laid.view->GetCurrentPage(), c.current);
        EXPECT_EQ(laid.State().GetScrollX(), c.expected.x);
        EXPECT_EQ(laid.State().GetScrollY(), c.expected.y);
        EXPECT_FALSE(IsStepping(laid.State())) << "a new state starts scrolling";
        laid.view->Update();
        EXPECT_TRUE(laid.Manager().IsPagePlaced(c.current - 1));
    }
}

// Through the view: a caret on page 7 of 20, continuous to facing, comes to the window's centre;
// a request for the current mode or for no mode changes nothing.
TEST(LayoutSwitch, FocusPointComesToTheCentre)
{
    LaidOutView laid(std::vector<Extent>(20, Extent{612, 792}), {600, 400});
    laid.view->Update();
    ASSERT_TRUE(laid.Manager().GoToPage(7));
    int32_t y = laid.State().GetScrollY() - 200;
    laid.Manager().ScrollToY(y, false, false);
    laid.view->Update();
    ASSERT_GT(laid.Manager().GetPlacements().size(), 1u);
    laid.view->focusPage = 6;
    laid.view->focusPoint = {300, 400};
    laid.view->SetLayoutMode(2);
    ASSERT_NE(dynamic_cast<StateFacing*>(&laid.State()), nullptr);
    EXPECT_EQ(laid.view->GetCurrentPage(), 7);
    const PagePlacement* page = laid.Manager().FindPlacement(6);
    ASSERT_NE(page, nullptr);
    // Within the page frame's pixel of the centre.
    EXPECT_NEAR(page->pageRect.left + 300, 300, 1);
    EXPECT_NEAR(page->pageRect.top + 400, 200, 1);

    const LayoutState* before = &laid.State();
    y = before->GetScrollY();
    laid.view->SetLayoutMode(2);
    laid.view->SetLayoutMode(7);
    EXPECT_EQ(&laid.State(), before);
    EXPECT_EQ(laid.view->GetLayoutMode(), 2);
    EXPECT_EQ(laid.State().GetScrollY(), y);
}

// The print preview: one page of the ranges at a time, the bar counting range pages.
TEST(PreviewLayout, ShowsTheRangesPageByPage)
{
    std::vector<Extent> sizes(10, Extent{595, 842});
    sizes[8] = {400, 600};
    LaidOutView laid(sizes, {800, 800}, 0, false, 4);
    laid.view->SetFixedPageSize({595, 842});
    laid.view->SetPageRanges({{2, 4}, {8, 8}});
    laid.view->Update();
    ASSERT_NE(dynamic_cast<StateSimplestSingle*>(&laid.State()), nullptr);
    PageManager& manager = laid.Manager();
    EXPECT_EQ(Placed(manager), "2");
    EXPECT_EQ(LastCall(*laid.view, "SetScrollRanges"), "0 3");
    EXPECT_TRUE(manager.IsAtFirstPage());
    int32_t y = 3;
    manager.ScrollToY(y, false, true);
    laid.view->Update();
    EXPECT_EQ(laid.view->GetCurrentPage(), 4);
    EXPECT_EQ(Placed(manager), "8");
    EXPECT_EQ(LastCall(*laid.view, "SetScrollPos 1"), "3");
    const float zoom = laid.view->GetZoom();
    const WindowRect& page = manager.GetPlacements().front().pageRect;
    EXPECT_EQ(page.left, 0);
    EXPECT_EQ(page.top, 0);
    EXPECT_EQ(page.right, Nearest(400 * zoom / 100));
    EXPECT_EQ(page.bottom, Nearest(600 * zoom / 100));
    EXPECT_TRUE(manager.IsAtLastPage());
    EXPECT_FALSE(laid.State().GoToNextPage());
    EXPECT_TRUE(laid.State().AutoScrollStep({0, 1}));
    EXPECT_EQ(laid.State().GetScrollY(), 3) << "nothing moves";
    manager.BeginDrag({10, 10});
    manager.DragMove({50, 300});
    EXPECT_EQ(laid.State().GetScrollY(), 3);
    EXPECT_EQ(laid.State().CreateFacing(2, 0, 0), nullptr) << "the preview never switches";
    manager.GoToPreviousPage();
    EXPECT_EQ(laid.view->GetCurrentPage(), 3);
    EXPECT_EQ(laid.State().GetScrollY(), 2);

    // Narrowed ranges that end before the page shown: their first page.
    laid.view->SetPageRanges({{5, 6}});
    laid.view->Update();
    EXPECT_EQ(laid.view->GetCurrentPage(), 1);
    EXPECT_EQ(laid.State().GetScrollY(), 0);
    EXPECT_EQ(Placed(manager), "5");
}

// Where the page stands on the paper: at the top left in the plain fit, centred (turned or not)
// in the turning fit, below and beside the rulers when they show, nowhere in other zoom modes.
TEST(PreviewLayout, PageOnThePaper)
{
    struct Case
    {
        std::string name;
        int32_t zoomMode;
        Extent paper;
        Extent page;
        bool rulers;
        int32_t rotation;
    };
    for (const Case& c : std::vector<Case>{
             {"plain fit", 4, {595, 842}, {500, 700}, false, 0},
             {"plain fit with rulers", 4, {595, 842}, {500, 700}, true, 0},
             {"landscape page on portrait paper", 5, {595, 842}, {842, 595}, false, 0},
             {"portrait page on landscape paper, turned", 5, {842, 595}, {595, 842}, false, 90},
             {"smaller page, centred", 5, {595, 842}, {500, 700}, true, 0},
             {"not a preview fit", 1, {595, 842}, {500, 700}, false, 0},
         }) {
        SCOPED_TRACE(c.name);
        LaidOutView laid({c.page}, {800, 800}, 0, c.rulers, 4);
        laid.view->SetPageRanges({{0, 0}});
        laid.view->SetFixedPageSize(c.paper);
        if (c.zoomMode == 1)
            laid.view->SetZoomMode(1, true);
        else
            laid.view->SetPreviewZoomMode(c.zoomMode, c.paper);
        laid.view->Update();
        ASSERT_NE(dynamic_cast<StateSimplestSingle*>(&laid.State()), nullptr);
        EXPECT_EQ(laid.view->GetRotation(), c.rotation);
        ASSERT_EQ(laid.Manager().GetPlacements().size(), 1u);
        const WindowRect& rect = laid.Manager().GetPlacements().front().pageRect;
        if (c.zoomMode == 1) {
            EXPECT_TRUE(rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0);
            continue;
        }
        const float scale = laid.view->GetZoom() / 100.0f;
        const Extent shown = c.rotation == 90 ? Extent{c.page.height, c.page.width} : c.page;
        const int32_t margin = c.rulers ? 23 : 0;
        const int32_t dx = c.zoomMode == 5 ? Nearest((c.paper.width - shown.width) * scale / 2) : 0;
        const int32_t dy = c.zoomMode == 5 ? Nearest((c.paper.height - shown.height) * scale / 2) : 0;
        EXPECT_EQ(rect.left, margin + dx);
        EXPECT_EQ(rect.top, margin + dy);
        EXPECT_EQ(rect.right - rect.left, Nearest(shown.width * scale));
        EXPECT_EQ(rect.bottom - rect.top, Nearest(shown.height * scale));
    }
}

// Without a document nothing is laid out, nothing moves and the queries answer no.
TEST(PageAtATimeLayouts, WithoutADocument)
{
    for (const int32_t mode : {0, 2}) {
        LaidOutView laid(std::vector<Extent>(4, Extent{612, 792}), {800, 600}, mode);
        laid.pages->hasDocument = false;
        laid.view->Update();
        EXPECT_TRUE(laid.Manager().HasNoPlacements());
        EXPECT_EQ(laid.State().PageForPosition(500, true, true), 0);
        int32_t y = 900;
        laid.Manager().ScrollToY(y, true, true);
        laid.State().GoToPagePoint(3, {0, 0}, false);
        EXPECT_EQ(laid.view->GetCurrentPage(), 1);
        EXPECT_FALSE(laid.Manager().GoToPage(2));
    }
}

// Random documents, windows and zooms in both page-at-a-time layouts: after every relayout the
// scroll position lies in the band, every page placed is of the current row and has its size, and
// single to facing to single comes back to the page (a right-hand page may come back as its pair's
// left page: when the pair fits across the window no position tells the two apart).
TEST(PageAtATimeLayouts, InvariantsOverRandomDocuments)
{
    std::mt19937 random(126);
    const auto uniform = [&](int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(random);
    };
    for (int32_t round = 0; round < 60; ++round) {
        std::vector<Extent> sizes(static_cast<size_t>(uniform(1, 12)));
        for (Extent& size : sizes)
            size = {static_cast<float>(uniform(200, 1200)), static_cast<float>(uniform(200, 1200))};
        const int32_t mode = round % 2 == 0 ? 0 : 2;
        LaidOutView laid(sizes, {uniform(300, 1200), uniform(300, 1200)}, mode, false, 0);
        laid.view->focusPage = -1;
        laid.view->SetZoom(static_cast<float>(uniform(25, 200)));
        const auto count = static_cast<int32_t>(sizes.size());
        const auto check = [&](const std::string& step) {
            SCOPED_TRACE("round " + std::to_string(round) + " " + step);
            LayoutState& state = laid.State();
            const int32_t height = laid.view->client.height;
            EXPECT_GE(state.GetScrollY(), state.GetBandStart());
            EXPECT_LE(state.GetScrollY(), std::max(state.GetBandStart(), state.GetBandEnd() - height));
            const float scale = laid.view->GetZoom() / 100.0f;
            for (const PagePlacement& placement : laid.Manager().GetPlacements()) {
                const Extent size = sizes[static_cast<size_t>(placement.pageIndex)];
                EXPECT_EQ(placement.pageRect.right - placement.pageRect.left, Nearest(size.width * scale));
                EXPECT_EQ(placement.pageRect.bottom - placement.pageRect.top, Nearest(size.height * scale));
                EXPECT_GE(placement.pageIndex, laid.view->GetCurrentPage() - 1);
                EXPECT_LE(placement.pageIndex,
                          laid.view->GetCurrentPage() - 1 + (laid.view->GetLayoutMode() == 2 ? 1 : 0));
            }
        };
        for (int32_t step = 0; step < 8; ++step) {
            if (uniform(0, 1) == 0) {
                laid.Manager().GoToPage(uniform(1, count));
            } else {
                int32_t y = laid.State().GetScrollY() + uniform(-1500, 1500);
                float request = static_cast<float>(y);
                if (laid.Manager().ClampVerticalRequest(request)) {
                    y = static_cast<int32_t>(request);
                    laid.Manager().ScrollToY(y, uniform(0, 1) == 1, y > laid.State().GetScrollY());
                    laid.view->Update();
                }
            }
            check("step " + std::to_string(step));
        }
        if (mode != 0)
            continue;
        const int32_t page = laid.view->GetCurrentPage();
        laid.view->SetLayoutMode(2);
        check("facing");
        EXPECT_EQ(laid.view->GetCurrentPage(), PairLeft(page));
        laid.view->SetLayoutMode(0);
        check("single again");
        if (page % 2 == 1) {
            EXPECT_EQ(laid.view->GetCurrentPage(), page) << "round " << round;
        } else {
            EXPECT_TRUE(laid.view->GetCurrentPage() == page || laid.view->GetCurrentPage() == page - 1)
                << "round " << round;
        }
    }
}

// A real four-page document whose pages fit the window, as a reader goes through the modes: single
// shows one page centred with the thumb a quarter of the track, and a notch of the wheel the next
// page alone; facing shows pages 1 and 2 side by side 8 pixels apart with equal tops, a notch
// pages 3 and 4; continuous again keeps the page.
TEST(PageAtATimeLayouts, AFourPageDocumentThroughTheModes)
{
    const std::vector<Extent> sizes = MeasuredPageSizes("pikepdf_pikepdf/fourpages.pdf");
    ASSERT_EQ(sizes.size(), 4u);
    LaidOutView laid(sizes, {1000, 1200}, 0);
    laid.view->focusPage = -1;
    laid.view->Update();
    PageManager& manager = laid.Manager();
    ASSERT_EQ(Placed(manager), "0");
    const WindowRect first = manager.GetPlacements().front().pageRect;
    EXPECT_EQ(first.left, (1000 - 6 - (first.right - first.left)) / 2);
    EXPECT_EQ(first.top, (1200 - 6 - (first.bottom - first.top)) / 2);
    EXPECT_EQ(LastCall(*laid.view, "SetScrollRanges"),
              std::to_string(Nearest(laid.State().GetContentWidth())) + " 4800");
    // A wheel notch: three lines down.
    int32_t y = 3 * 20;
    manager.ScrollToY(y, true, true);
    laid.view->Update();
    EXPECT_EQ(Placed(manager), "1");
    EXPECT_EQ(LastCall(*laid.view, "SetScrollPos 1"), "1200");

    laid.view->SetLayoutMode(2);
    ASSERT_EQ(Placed(manager), "0 1");
    const WindowRect left = manager.GetPlacements()[0].pageRect;
    const WindowRect right = manager.GetPlacements()[1].pageRect;
    EXPECT_EQ(right.left - left.right, 8);
    EXPECT_EQ(right.top, left.top);
    y = 3 * 20;
    manager.ScrollToY(y, true, true);
    laid.view->Update();
    EXPECT_EQ(Placed(manager), "2 3");

    laid.view->SetLayoutMode(1);
    EXPECT_EQ(laid.view->GetCurrentPage(), 3);
    ASSERT_FALSE(manager.HasNoPlacements());
    EXPECT_EQ(manager.GetPlacements().front().pageIndex, 2);
    EXPECT_EQ(manager.GetPlacements().front().pageRect.top, 1) << "the row's top, now the page's";
}
