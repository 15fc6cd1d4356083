// The status bar of the program started as a process: the ready file lists its panes where they
// are on the screen, a click there is a click on the pane's control (Next turns the page), a
// pane without a control shows no tooltip while one with a control does, and the page field
// opens no context menu where the zoom menu opens its menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/window/ProgramRun.h"
#include "tests/app/window/WindowManager.h"
#include "tests/support/RunProcess.h"

namespace fs = std::filesystem;
using namespace ZelkTest;

namespace {

const fs::path kFourPages = fs::path(ZELK_CORPUS_DIR) / "pikepdf_pikepdf/fourpages.pdf";

using PaneLine = ReadyLine;

// The "pane ID X Y W H" lines of the ready file, in their order.
std::vector<std::pair<int, PaneLine>> ParsePanes(const std::string& text)
{
    std::vector<std::pair<int, PaneLine>> panes;
    for (const ReadyLine& line : ParseReadyLines(text, "pane"))
        panes.emplace_back(line.id, line);
    return panes;
}

bool PointerAt(int x, int y)
{
    return RunProcess({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)}, 30)
               .exitCode == 0;
}

std::pair<int, int> Centre(const PaneLine& pane)
{
    return {pane.x + pane.width / 2, pane.y + pane.height / 2};
}

bool TooltipShows(const X11Display& display, pid_t pid, std::chrono::milliseconds within)
{
    return WindowShows(display, pid, "_NET_WM_WINDOW_TYPE_TOOLTIP", within);
}

bool Click(int button)
{
    return RunProcess({"xdotool", "click", std::to_string(button)}, 30).exitCode == 0;
}

} // namespace

TEST(StatusBarProcess, TheReadyFilesPanesTakeClicksAndOnlyControlsShowTooltips)
{
    X11Display display;
    ASSERT_TRUE(display.IsOpen()) << "no X display";
    WindowManager manager(display);
    ASSERT_TRUE(manager.IsReady()) << "no window manager";
    ProgramRun run;
    run.Place(0, 0, 1500, 1380);
    ASSERT_TRUE(run.Start({kFourPages.string()}));
    std::vector<std::pair<int, PaneLine>> panes;
    run.WaitPages([&](const std::vector<PageLine>&) {
        panes = ParsePanes(ReadFile(run.ReadyPath()));
        return panes.size() == 16;
    });
    // The window manager may still place the window: the file settles first.
    panes = ParsePanes(run.WaitSettled());
    // The sixteen panes left to right, one row along the bottom of the screen's window.
    const std::vector<int> order{1905, 1906, 1907, 1914, 1900, 1901, 1902, 1903,
                                 1904, 1915, 1913, 1912, 1911, 1910, 1909, 1908};
    ASSERT_EQ(panes.size(), order.size()) << ReadFile(run.ReadyPath());
    std::map<int, PaneLine> byId;
    for (size_t index = 0; index < panes.size(); ++index) {
        EXPECT_EQ(panes[index].first, order[index]);
        EXPECT_EQ(panes[index].second.y, panes.front().second.y);
        if (index > 0) {
            EXPECT_GT(panes[index].second.x, panes[index - 1].second.x);
        }
        byId[panes[index].first] = panes[index].second;
    }
    EXPECT_GT(byId[1915].width, 0);
    EXPECT_GT(byId[1902].width, 0);
    EXPECT_EQ(byId[1909].width, 176);

    // Next, clicked where the ready file says: page 2 comes to the top of the view.
    const auto [nextX, nextY] = Centre(byId[1903]);
    ASSERT_TRUE(PointerAt(nextX, nextY));
    ASSERT_TRUE(Click(1));
    const std::vector<PageLine> turned =
        run.WaitPages([](const std::vector<PageLine>& pages) { return pages.front().page == 2; });
    EXPECT_EQ(turned.front().page, 2) << ReadFile(run.ReadyPath());

    // Over the stretching pane no tooltip comes; over the find field one does.
    const auto [emptyX, emptyY] = Centre(byId[1915]);
    ASSERT_TRUE(PointerAt(emptyX, emptyY));
    EXPECT_FALSE(TooltipShows(display, run.Pid(), std::chrono::milliseconds(2000)));
    const auto [findX, findY] = Centre(byId[1906]);
    ASSERT_TRUE(PointerAt(findX - 5, findY));
    ASSERT_TRUE(PointerAt(findX, findY));
    EXPECT_TRUE(TooltipShows(display, run.Pid(), std::chrono::milliseconds(5000)));

    // The zoom menu opens as a menu; the page field opens none on a right click.
    const auto [zoomX, zoomY] = Centre(byId[1911]);
    ASSERT_TRUE(PointerAt(zoomX, zoomY));
    ASSERT_TRUE(Click(1));
    EXPECT_TRUE(MenuShows(display, run.Pid(), std::chrono::milliseconds(5000)));
    ASSERT_EQ(RunProcess({"xdotool", "key", "Escape"}, 30).exitCode, 0);
    EXPECT_TRUE(WaitUntil([&] { return !MenuShows(display, run.Pid(), std::chrono::milliseconds(0)); }));
    const auto [pageX, pageY] = Centre(byId[1902]);
    ASSERT_TRUE(PointerAt(pageX, pageY));
    ASSERT_TRUE(Click(3));
    EXPECT_FALSE(MenuShows(display, run.Pid(), std::chrono::milliseconds(1500)));
}
