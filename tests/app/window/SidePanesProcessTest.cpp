// The side panes of the program started as a process: the ready file lists the properties pane
// as a tab of the strip at the window's right edge; a click on the tab slides the pane out beside
// the strip, listed as a shown pane, and a click on the page sends it back to its tab. The
// attachments bar lists its rows and buttons, which follow clicks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/window/ProgramRun.h"
#include "tests/app/window/WindowManager.h"
#include "tests/support/RunProcess.h"

namespace fs = std::filesystem;
using namespace ZelkTest;

namespace {

const fs::path kFourPages = fs::path(ZELK_CORPUS_DIR) / "pikepdf_pikepdf/fourpages.pdf";
const fs::path kAttachmentFile = fs::path(ZELK_CORPUS_DIR) / "qpdf_qpdf/output.pdf";

bool ClickAt(int x, int y)
{
    return RunProcess({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"},
                      30)
               .exitCode == 0;
}

std::vector<ReadyLine> Lines(ProgramRun& run, const std::string& kind, int id)
{
    std::vector<ReadyLine> found;
    for (const ReadyLine& line : ParseReadyLines(ReadFile(run.ReadyPath()), kind)) {
        if (line.id == id)
            found.push_back(line);
    }
    return found;
}

} // namespace

TEST(SidePanesProcess, ThePropertiesTabSlidesThePaneOutAndAPageClickSendsItBack)
{
    X11Display display;
    ASSERT_TRUE(display.IsOpen()) << "no X display";
    WindowManager manager(display);
    ASSERT_TRUE(manager.IsReady()) << "no window manager";
    ProgramRun run;
    run.Place(0, 0, 1400, 1000);
    ASSERT_TRUE(run.Start({kFourPages.string()}));
    run.WaitPages([&](const std::vector<PageLine>&) { return !Lines(run, "hidetab", 6600).empty(); });
    const std::string settled = run.WaitSettled();
    const std::vector<ReadyLine> tabs = Lines(run, "hidetab", 6600);
    ASSERT_EQ(tabs.size(), 1u) << settled;
    EXPECT_TRUE(Lines(run, "bar", 6600).empty()) << settled;
    const ReadyLine tab = tabs[0];
    // A narrow strip at the window's right edge.
    EXPECT_LE(tab.width, 30);
    EXPECT_GT(tab.height, tab.width);
    EXPECT_GT(tab.x, 1400 - 40);

    ASSERT_TRUE(ClickAt(tab.x + tab.width / 2, tab.y + tab.height / 2));
    ASSERT_TRUE(WaitUntil([&] { return !Lines(run, "bar", 6600).empty(); }, std::chrono::seconds(20)))
        << ReadFile(run.ReadyPath());
    const ReadyLine pane = Lines(run, "bar", 6600)[0];
    EXPECT_LE(pane.x + pane.width, tab.x);
    EXPECT_GE(pane.width, 150);
    EXPECT_EQ(Lines(run, "hidetab", 6600).size(), 1u);

    const std::vector<PageLine> pages = ParseReadyFile(ReadFile(run.ReadyPath()));
    ASSERT_FALSE(pages.empty());
    ASSERT_TRUE(ClickAt(pages[0].x + pages[0].width / 2, pages[0].y + 40));
    EXPECT_TRUE(WaitUntil([&] { return Lines(run, "bar", 6600).empty(); }, std::chrono::seconds(20)))
        << ReadFile(run.ReadyPath());
    EXPECT_EQ(Lines(run, "hidetab", 6600).size(), 1u);
}

TEST(SidePanesProcess, TheAttachmentsBarListsItsRowAndItsButtonsFollowTheClicks)
{
    X11Display display;
    ASSERT_TRUE(display.IsOpen()) << "no X display";
    WindowManager manager(display);
    ASSERT_TRUE(manager.IsReady()) << "no window manager";
    ProgramRun run;
    run.Place(0, 0, 1400, 1000);
    ASSERT_TRUE(run.Start({kAttachmentFile.string()}));
    run.WaitPages([&](const std::vector<PageLine>&) { return !Lines(run, "att", 0).empty(); });
    const std::string settled = run.WaitSettled();
    const std::vector<ReadyLine> rows = Lines(run, "att", 0);
    ASSERT_EQ(rows.size(), 1u) << settled;
    EXPECT_EQ(rows[0].rest, "potato.png|2");
    ASSERT_EQ(Lines(run, "button", 1601).size(), 1u) << settled;
    EXPECT_EQ(Lines(run, "button", 1601)[0].rest, "off");
    EXPECT_EQ(Lines(run, "button", 1603)[0].rest, "on");

    // A click on the row enables Open and Delete; Delete empties the list.
    ASSERT_TRUE(ClickAt(rows[0].x + 20, rows[0].y + rows[0].height / 2));
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<ReadyLine> remove = Lines(run, "button", 1604);
            return !remove.empty() && remove[0].rest == "on";
        },
        std::chrono::seconds(20)))
        << ReadFile(run.ReadyPath());
    EXPECT_EQ(Lines(run, "button", 1601)[0].rest, "on");
    const ReadyLine remove = Lines(run, "button", 1604)[0];
    ASSERT_TRUE(ClickAt(remove.x + remove.width / 2, remove.y + remove.height / 2));
    EXPECT_TRUE(WaitUntil([&] { return Lines(run, "att", 0).empty(); }, std::chrono::seconds(20)))
        << ReadFile(run.ReadyPath());
    EXPECT_EQ(Lines(run, "button", 1603)[0].rest, "on") << "Add stays at hand";
}
