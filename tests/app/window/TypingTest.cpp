// Typing into a page as a user does, under a small window manager: the program shows a copy of a
// paper, a double click on the first word of its first line selects it, "Zelk" is typed over it
// and Ctrl+S saves. Other readers' text of the saved file starts with the new word, and the page on
// the screen is zelktool's page of the saved file at the screen's 96 dpi. A right press and the menu
// key open the context menu.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "tests/app/window/ProgramRun.h"
#include "tests/app/window/WindowManager.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TestPaths.h"

namespace fs = std::filesystem;
using namespace ZelkTest;

namespace {

// A word's box on page 1 as pdftotext -bbox gives it (points from the page's top-left corner) and
// the page's size in points; found false when the word is not there.
struct WordBox
{
    bool found = false;
    double pageWidth = 0;
    double pageHeight = 0;
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
    double yMax = 0;
};

WordBox FindWord(const fs::path& file, const std::string& word)
{
    WordBox box;
    const ProcessResult run =
        RunProcess({"pdftotext", "-bbox", "-f", "1", "-l", "1", file.string(), "-"}, 60);
    std::smatch match;
    const std::regex page(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
    if (!std::regex_search(run.output, match, page))
        return box;
    box.pageWidth = std::stod(match[1]);
    box.pageHeight = std::stod(match[2]);
    const std::regex words(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(run.output.begin(), run.output.end(), words); it != std::sregex_iterator();
         ++it) {
        if ((*it)[5] != word)
            continue;
        box.xMin = std::stod((*it)[1]);
        box.yMin = std::stod((*it)[2]);
        box.xMax = std::stod((*it)[3]);
        box.yMax = std::stod((*it)[4]);
        box.found = true;
        break;
    }
    return box;
}

std::string FirstPageText(const fs::path& file)
{
    return RunProcess({"pdftotext", "-f", "1", "-l", "1", file.string(), "-"}, 60).output;
}

// The first page line of the ready file once the file has settled.
PageLine SettledFirstPage(ProgramRun& run)
{
    const std::vector<PageLine> pages = ParseReadyFile(run.WaitSettled());
    return pages.empty() ? PageLine{} : pages.front();
}

bool HasProgram(const std::string& name)
{
    return RunProcess({"sh", "-c", "command -v " + name}, 30).exitCode == 0;
}

} // namespace

TEST(Typing, ADoubleClickedWordTypedOverIsSavedAndShownInPlace)
{
    if (!HasProgram("xdotool"))
        GTEST_SKIP() << "xdotool not installed";
    const fs::path original = fs::path(ZELK_CORPUS_DIR) / "mozilla_pdf.js/TAMReview.pdf";
    if (!fs::exists(original))
        GTEST_SKIP() << "corpus not present";
    X11Display display;
    ASSERT_TRUE(display.IsOpen()) << "no X display";
    WindowManager manager(display);
    ASSERT_TRUE(manager.IsReady()) << "openbox did not start";

    ProgramRun run;
    const fs::path file = run.Folder() / "TAMReview.pdf";
    fs::copy_file(original, file);
    const WordBox word = FindWord(file, "Working");
    ASSERT_TRUE(word.found) << "no word Working on page 1";
    ASSERT_EQ(FirstPageText(file).rfind("Working Papers on Information Systems", 0), 0u);

    run.Place(0, 0, 1500, 1380);
    ASSERT_TRUE(run.Start({"-newInstance", file.string()}));
    const std::vector<PageLine> pages = run.WaitReady();
    ASSERT_FALSE(pages.empty()) << "no ready file";
    Window window = 0;
    ASSERT_TRUE(WaitUntil([&] { return (window = ViewableWindow(display, run.Pid())) != 0; }));
    const PageLine page = SettledFirstPage(run);
    ASSERT_EQ(page.page, 1);

    // The word's middle on the screen, through the page's rectangle there.
    const int x = page.x + static_cast<int>((word.xMin + word.xMax) / 2 * page.width / word.pageWidth);
    const int y = page.y + static_cast<int>((word.yMin + word.yMax) / 2 * page.height / word.pageHeight);
    const std::string id = std::to_string(window);
    ASSERT_EQ(RunProcess({"xdotool", "windowactivate", "--sync", id}, 30).exitCode, 0);
    // From a corner first: a move with --sync onto where the pointer already is waits in vain.
    ASSERT_EQ(RunProcess({"xdotool", "mousemove", "0", "0"}, 30).exitCode, 0);
    ASSERT_EQ(RunProcess({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)}, 30).exitCode,
              0);
    // Over text the view builds the page's text blocks under a progress dialog, which takes the
    // clicks while it shows: the double click comes once no dialog has shown for a second.
    auto quietSince = std::chrono::steady_clock::now();
    WaitUntil([&] {
        if (!OtherViewableWindows(display, run.Pid(), window).empty())
            quietSince = std::chrono::steady_clock::now();
        return std::chrono::steady_clock::now() - quietSince > std::chrono::seconds(1);
    });
    ASSERT_EQ(RunProcess({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"}, 30).exitCode, 0);
    ASSERT_EQ(RunProcess({"xdotool", "type", "--delay", "40", "Zelk"}, 30).exitCode, 0);
    ASSERT_EQ(RunProcess({"xdotool", "key", "--clearmodifiers", "ctrl+s"}, 30).exitCode, 0);

    // Saved over the copy it showed.
    std::string text;
    EXPECT_TRUE(WaitUntil([&] { return (text = FirstPageText(file)).rfind("Zelk Papers", 0) == 0; }));
    EXPECT_EQ(text.rfind("Zelk Papers on Information Systems", 0), 0u) << text.substr(0, 200);
    const ProcessResult check = RunProcess({"qpdf", "--check", file.string()}, 60);
    EXPECT_EQ(check.exitCode, 0) << check.output;

    // The page as the screen shows it is zelktool's page of the saved file (the caret line and the
    // text block's frame aside).
    const fs::path peer = run.Folder() / "peer.png";
    const ProcessResult drawn =
        RunProcess({ZELK_TOOL_PATH, "render", file.string(), "--page", "1", "--dpi", "96", "-o", peer.string()}, 120);
    ASSERT_EQ(drawn.exitCode, 0) << drawn.errorOutput;
    const fs::path ours = run.Folder() / "screen.png";
    std::string compared;
    double differing = 1.0;
    // The page drawn anew after the edit takes a moment to reach the screen.
    const PageLine shown = SettledFirstPage(run);
    WaitUntil([&] {
        const ProcessResult shot =
            RunProcess({ZELK_SCREENSHOT_PATH, ours.string(), std::to_string(shown.x), std::to_string(shown.y),
                        std::to_string(shown.width), std::to_string(shown.height)},
                       60);
        if (shot.exitCode != 0)
            return false;
        compared = RunProcess({ZELK_PAGE_COMPARE_PATH, ours.string(), peer.string()}, 60).output;
        std::istringstream in(compared);
        std::string name;
        while (in >> name)
            if (name == "differing")
                in >> differing;
        return differing < 0.005;
    });
    RecordProperty("page_compare", compared);
    EXPECT_LT(differing, 0.005) << compared;
    if (const char* keep = std::getenv("ZELK_KEEP_SCREENSHOT"))
        fs::copy_file(ours, fs::path(keep) / "typed-page.png", fs::copy_options::overwrite_existing);
    // The original said "Working" where the page now says "Zelk": the saved page differs from it.
    const fs::path before = run.Folder() / "before.png";
    ASSERT_EQ(RunProcess({ZELK_TOOL_PATH, "render", original.string(), "--page", "1", "--dpi", "96", "-o",
                          before.string()},
                         120)
                  .exitCode,
              0);
    std::istringstream againstOriginal(RunProcess({ZELK_PAGE_COMPARE_PATH, ours.string(), before.string()}, 60).output);
    std::string name;
    double originalDiffering = 0;
    while (againstOriginal >> name)
        if (name == "differing")
            againstOriginal >> originalDiffering;
    EXPECT_GT(originalDiffering, differing);

    // A right press on the word shows its menu at the pointer; Escape closes it and nothing
    // changes. The menu key then opens it at the caret the press placed.
    ASSERT_EQ(RunProcess({"xdotool", "click", "3"}, 30).exitCode, 0);
    EXPECT_TRUE(MenuShows(display, run.Pid(), std::chrono::seconds(10))) << "no menu at the pointer";
    ASSERT_EQ(RunProcess({"xdotool", "key", "Escape"}, 30).exitCode, 0);
    EXPECT_TRUE(WaitUntil([&] { return !MenuShows(display, run.Pid(), std::chrono::milliseconds(0)); }));
    ASSERT_EQ(RunProcess({"xdotool", "key", "Menu"}, 30).exitCode, 0);
    EXPECT_TRUE(MenuShows(display, run.Pid(), std::chrono::seconds(10))) << "no menu at the caret";
    ASSERT_EQ(RunProcess({"xdotool", "key", "Escape"}, 30).exitCode, 0);
    EXPECT_TRUE(WaitUntil([&] { return !MenuShows(display, run.Pid(), std::chrono::milliseconds(0)); }));
    EXPECT_EQ(FirstPageText(file).rfind("Zelk Papers on Information Systems", 0), 0u);
}
