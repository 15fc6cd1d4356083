// The order of the program's start, from its ready file: the first page is on the screen before
// the parts nobody sees yet are made (the ribbon tabs not shown, the font catalogue), and each of
// those is still made once, after it, without being asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/window/ProgramRun.h"
#include "tests/app/window/WindowManager.h"

namespace fs = std::filesystem;
using namespace ZelkTest;

namespace {

const fs::path kFourPages = fs::path(ZELK_CORPUS_DIR) / "pikepdf_pikepdf/fourpages.pdf";

// The "start ..." lines of the ready file without their word, in their order ("page 1", "tab 2211",
// "fonts").
std::vector<std::string> StartSteps(const std::string& text)
{
    std::vector<std::string> steps;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("start ", 0) == 0)
            steps.push_back(line.substr(6));
    }
    return steps;
}

} // namespace

TEST(StartOrder, TheFirstPageComesBeforeTheHiddenTabsAndTheFontCatalogue)
{
    X11Display display;
    ASSERT_TRUE(display.IsOpen()) << "no X display";
    WindowManager manager(display);
    ASSERT_TRUE(manager.IsReady()) << "no window manager";
    ProgramRun run;
    run.Place(0, 0, 1400, 1000);
    ASSERT_TRUE(run.Start({kFourPages.string()}));

    // Once the window is idle every tab has its controls and the catalogue is read.
    std::vector<ReadyLine> tabs;
    std::vector<std::string> steps;
    run.WaitPages([&](const std::vector<PageLine>&) {
        const std::string text = ReadFile(run.ReadyPath());
        tabs = ParseReadyLines(text, "tab");
        steps = StartSteps(text);
        const auto built = std::count_if(steps.begin(), steps.end(),
                                         [](const std::string& step) { return step.rfind("tab ", 0) == 0; });
        return !tabs.empty() && built == static_cast<long>(tabs.size()) &&
               std::find(steps.begin(), steps.end(), "fonts") != steps.end();
    });
    ASSERT_GT(tabs.size(), 2u) << ReadFile(run.ReadyPath());

    const auto page = std::find(steps.begin(), steps.end(), "page 1");
    ASSERT_NE(page, steps.end()) << ReadFile(run.ReadyPath());
    // Before the page: the tab that shows (the first) and nothing else.
    const std::vector<std::string> before(steps.begin(), page);
    EXPECT_EQ(before, std::vector<std::string>{"tab " + std::to_string(tabs.front().id)})
        << ReadFile(run.ReadyPath());
    // After it: every other tab once, and the catalogue.
    const std::vector<std::string> after(page + 1, steps.end());
    for (size_t index = 1; index < tabs.size(); ++index)
        EXPECT_EQ(std::count(after.begin(), after.end(), "tab " + std::to_string(tabs[index].id)), 1)
            << tabs[index].id << "\n"
            << ReadFile(run.ReadyPath());
    EXPECT_EQ(std::count(after.begin(), after.end(), "fonts"), 1) << ReadFile(run.ReadyPath());
}
