// The program's keyboard shortcuts, typed into its window as a user types them, under a small
// window manager: Ctrl+plus doubles the page, Ctrl+W closes the document, Ctrl+O then still asks
// for a file (the file dialog comes up with no document open), and Ctrl+Q ends the program; with
// two documents open, Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PageDown and Ctrl+PageUp go round their tabs.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/app/window/ProgramRun.h"
#include "tests/app/window/WindowManager.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TestPaths.h"

namespace fs = std::filesystem;
using namespace ZelkTest;

TEST(Shortcuts, ZoomCloseOpenAndExitFromTheKeyboard)
{
    X11Display display;
    ASSERT_TRUE(display.IsOpen()) << "no X display";
    WindowManager manager(display);
    ASSERT_TRUE(manager.IsReady()) << "openbox did not start";

    ProgramRun run;
    run.Place(0, 0, 1500, 1300);
    ASSERT_TRUE(
        run.Start({"-newInstance", (fs::path(ZELK_CORPUS_DIR) / "pikepdf_pikepdf/fourpages.pdf").string()}));
    const std::vector<PageLine> pages = run.WaitReady();
    ASSERT_FALSE(pages.empty());
    Window window = 0;
    ASSERT_TRUE(WaitUntil([&] { return (window = ViewableWindow(display, run.Pid())) != 0; }));
    EXPECT_EQ(WindowTitle(window), "Zelk PDF - fourpages.pdf");

    ASSERT_TRUE(TypeKeys(window, "ctrl+plus"));
    const std::vector<PageLine> zoomed = run.WaitPages(
        [&](const std::vector<PageLine>& now) { return now.front().width != pages.front().width; });
    ASSERT_FALSE(zoomed.empty());
    EXPECT_EQ(zoomed.front().page, 1);
    EXPECT_EQ(zoomed.front().width, 2 * pages.front().width);
    EXPECT_EQ(zoomed.front().height, 2 * pages.front().height);

    ASSERT_TRUE(TypeKeys(window, "ctrl+w"));
    EXPECT_TRUE(WaitUntil([&] { return WindowTitle(window) == "Zelk PDF"; })) << WindowTitle(window);

    // Nothing is open now, and Open still is: its dialog comes up, and Escape takes it away.
    ASSERT_TRUE(TypeKeys(window, "ctrl+o"));
    std::vector<Window> dialogs;
    ASSERT_TRUE(WaitUntil([&] {
        return !(dialogs = OtherViewableWindows(display, run.Pid(), window)).empty();
    })) << "no file dialog";
    ASSERT_TRUE(TypeKeys(dialogs.front(), "Escape"));
    EXPECT_TRUE(WaitUntil([&] { return OtherViewableWindows(display, run.Pid(), window).empty(); }));

    ASSERT_TRUE(TypeKeys(window, "ctrl+q"));
    EXPECT_TRUE(run.WaitEnded()) << "the program did not end";
}

TEST(Shortcuts, TheTabKeysGoRoundTheDocuments)
{
    X11Display display;
    ASSERT_TRUE(display.IsOpen()) << "no X display";
    WindowManager manager(display);
    ASSERT_TRUE(manager.IsReady()) << "openbox did not start";

    ProgramRun run;
    run.Place(0, 0, 1500, 1300);
    ASSERT_TRUE(run.Start({(fs::path(ZELK_CORPUS_DIR) / "pikepdf_pikepdf/fourpages.pdf").string()}));
    ASSERT_FALSE(run.WaitReady().empty());
    Window window = 0;
    ASSERT_TRUE(WaitUntil([&] { return (window = ViewableWindow(display, run.Pid())) != 0; }));
    const std::string first = "Zelk PDF - fourpages.pdf";
    const std::string second = "Zelk PDF - pdflatex-outline.pdf";
    EXPECT_EQ(WindowTitle(window), first);
    // A second start hands its file to the running program, in a tab of its own, and ends.
    ASSERT_EQ(RunProcess({ZELK_PROGRAM_PATH,
                          (fs::path(ZELK_CORPUS_DIR) / "py-pdf_sample-files/pdflatex-outline.pdf").string()},
                         60)
                  .exitCode,
              0);
    ASSERT_TRUE(WaitUntil([&] { return WindowTitle(window) == second; })) << WindowTitle(window);

    for (const auto& [keys, title] : {std::pair{"ctrl+Tab", first},
                                      {"ctrl+Tab", second},
                                      {"ctrl+shift+Tab", first},
                                      {"ctrl+Next", second},
                                      {"ctrl+Prior", first}}) {
        ASSERT_TRUE(TypeKeys(window, keys));
        EXPECT_TRUE(WaitUntil([&] { return WindowTitle(window) == title; }))
            << keys << ": " << WindowTitle(window);
    }
    ASSERT_TRUE(TypeKeys(window, "ctrl+q"));
    EXPECT_TRUE(run.WaitEnded()) << "the program did not end";
}
