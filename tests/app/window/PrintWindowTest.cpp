// Printing from the program's window as a user does, to the tests' own print scheduler: Ctrl+P on
// an open four-page document brings up the print dialog; Pages clicked, "1-2" typed and Print
// clicked, the queue writes a file of those two pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "tests/app/window/ProgramRun.h"
#include "tests/app/window/WindowManager.h"
#include "tests/support/CupsScheduler.h"
#include "tests/support/Polling.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TestPaths.h"

namespace fs = std::filesystem;
using namespace ZelkTest;

namespace {

// A click at a point of the window's client area (the print dialog's layout is in its pixels).
bool ClickAt(Window window, int x, int y)
{
    const std::string id = std::to_string(window);
    return RunProcess({"xdotool", "mousemove", "--sync", "--window", id, std::to_string(x), std::to_string(y),
                       "click", "1"},
                      30)
               .exitCode == 0;
}

} // namespace

TEST(PrintWindow, PagesOneToTwoPrintedFromTheDialogReachTheQueue)
{
    if (!CupsScheduler::IsInstalled())
        GTEST_SKIP() << "cupsd not installed";
    CupsScheduler scheduler;
    ASSERT_TRUE(scheduler.IsReady()) << scheduler.Diagnostics();
    X11Display display;
    ASSERT_TRUE(display.IsOpen()) << "no X display";
    WindowManager manager(display);
    ASSERT_TRUE(manager.IsReady()) << "openbox did not start";

    ProgramRun run;
    run.Place(0, 0, 1200, 1000);
    ASSERT_TRUE(
        run.Start({"-newInstance", (fs::path(ZELK_CORPUS_DIR) / "pikepdf_pikepdf/fourpages.pdf").string()}));
    ASSERT_FALSE(run.WaitReady().empty());
    Window window = 0;
    ASSERT_TRUE(WaitUntil([&] { return (window = ViewableWindow(display, run.Pid())) != 0; }));

    ASSERT_TRUE(TypeKeys(window, "ctrl+p"));
    std::vector<Window> dialogs;
    ASSERT_TRUE(WaitUntil([&] {
        dialogs = OtherViewableWindows(display, run.Pid(), window);
        return !dialogs.empty() && WindowTitle(dialogs.front()) == "Print";
    })) << "no print dialog";
    const Window dialog = dialogs.front();
    // Pages, then the page box: its "1-4" replaced by "1-2"; then Print.
    ASSERT_TRUE(ClickAt(dialog, 30, 206));
    ASSERT_TRUE(ClickAt(dialog, 170, 206));
    ASSERT_TRUE(TypeKeys(dialog, "ctrl+a"));
    ASSERT_EQ(RunProcess({"xdotool", "type", "--delay", "50", "1-2"}, 30).exitCode, 0);
    ASSERT_TRUE(ClickAt(dialog, 359, 546));

    const fs::path written = scheduler.OutputFile();
    std::string info;
    EXPECT_TRUE(WaitUntil(
        [&] {
            info = fs::exists(written) ? RunProcess({"pdfinfo", written.string()}, 30).output : std::string();
            return !info.empty();
        },
        std::chrono::seconds(20)))
        << scheduler.Diagnostics();
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +2\n"))) << info;
    EXPECT_TRUE(WaitUntil([&] { return OtherViewableWindows(display, run.Pid(), window).empty(); }));

    ASSERT_TRUE(TypeKeys(window, "ctrl+q"));
    EXPECT_TRUE(run.WaitEnded()) << "the program did not end";
}
