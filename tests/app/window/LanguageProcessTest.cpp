// The program started in each of its languages, as a user who chose it before finds it: the
// status bar's page field reads the language's own words around the page count, the ribbon's
// labels ask for the language's face, and the View tab's picture is kept for review when
// ZELK_SCREENSHOT_FOLDER names a folder.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell/core/Profile.h"
#include "app/shell/core/texts/Languages.h"
#include "tests/app/window/ProgramRun.h"
#include "tests/app/window/WindowManager.h"
#include "tests/support/RunProcess.h"

namespace fs = std::filesystem;
using namespace ZelkTest;

namespace {

const fs::path kFourPages = fs::path(ZELK_CORPUS_DIR) / "pikepdf_pikepdf/fourpages.pdf";

// The ready file's line of that kind and id; nullopt when it lists none.
std::optional<ReadyLine> FindLine(const std::string& text, const std::string& kind, int id)
{
    for (const ReadyLine& line : ParseReadyLines(text, kind)) {
        if (line.id == id)
            return line;
    }
    return std::nullopt;
}

std::string FontOf(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("font ", 0) == 0)
            return line.substr(5);
    }
    return {};
}

// Pixels of the screen's rectangle clearly darker than the light bars: the letters of a text.
int DarkPixels(const X11Display& display, const ReadyLine& rect)
{
    ::Display* raw = display.Get();
    XImage* image = ::XGetImage(raw, DefaultRootWindow(raw), rect.x, rect.y, static_cast<unsigned>(rect.width),
                                static_cast<unsigned>(rect.height), AllPlanes, ZPixmap);
    if (!image)
        return 0;
    int count = 0;
    for (int y = 0; y < rect.height; ++y) {
        for (int x = 0; x < rect.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            const int sum = static_cast<int>(((pixel >> 16) & 0xff) + ((pixel >> 8) & 0xff) + (pixel & 0xff));
            if (sum < 3 * 110)
                ++count;
        }
    }
    XDestroyImage(image);
    return count;
}

struct LanguageCase
{
    int32_t language;
    const char* code;
    // The page field on the first of four pages (its leading blank aside).
    const char* pageField;
    const char* font;
};

} // namespace

TEST(LanguageProcess, EachLanguageShowsItsPageFieldAndRibbonFromTheStart)
{
    X11Display display;
    ASSERT_TRUE(display.IsOpen()) << "no X display";
    WindowManager manager(display);
    ASSERT_TRUE(manager.IsReady()) << "no window manager";

    const std::vector<LanguageCase> cases = {
        {0, "en", "(1 of 4)", "Tahoma"},   {1, "fr", "(1 sur 4)", "Tahoma"},
        {2, "de", "(1 von 4)", "Tahoma"},  {3, "es", "(1 de 4)", "Tahoma"},
        {4, "it", "(1 di 4)", "Tahoma"},   {5, "ja", "(1 / 4)", "MS Mincho"},
    };
    constexpr int kViewTab = 2211;
    constexpr int kPageField = 1902;
    int englishViewWidth = 0;
    for (const LanguageCase& row : cases) {
        SCOPED_TRACE(row.code);
        ProgramRun run;
        run.Place(0, 0, 1280, 900);
        ASSERT_TRUE(Zelk::App::WriteProfileInt(Zelk::App::kSettingsSection, Zelk::App::kLanguageEntry,
                                               row.language));
        ASSERT_TRUE(run.Start({kFourPages.string()}));
        run.WaitPages([&](const std::vector<PageLine>&) {
            const std::string text = ReadFile(run.ReadyPath());
            const std::optional<ReadyLine> field = FindLine(text, "pane", kPageField);
            const std::optional<ReadyLine> tab = FindLine(text, "tab", kViewTab);
            return field && field->rest == row.pageField && tab && tab->width >= 30 && !FontOf(text).empty();
        });
        // The window manager may still place the window: the file settles first.
        const std::string ready = run.WaitSettled();
        const std::optional<ReadyLine> field = FindLine(ready, "pane", kPageField);
        ASSERT_TRUE(field) << ready;
        EXPECT_EQ(field->rest, row.pageField);
        EXPECT_EQ(FontOf(ready), row.font);
        const std::optional<ReadyLine> tab = FindLine(ready, "tab", kViewTab);
        ASSERT_TRUE(tab) << ready;
        // Every other language names the View tab with a word of its own.
        if (row.language == 0)
            englishViewWidth = tab->width;
        else
            EXPECT_NE(tab->width, englishViewWidth) << "the View tab kept its English caption";

        // The window as it shows: the tab's label and the page field's text are drawn.
        EXPECT_GT(DarkPixels(display, *tab), 15) << "no tab label";
        EXPECT_GT(DarkPixels(display, *field), 15) << "no page field text";
        if (const char* keep = std::getenv("ZELK_SCREENSHOT_FOLDER")) {
            const fs::path shot = fs::path(keep) / (std::string("language-") + row.code + "-view-tab.png");
            EXPECT_EQ(RunProcess({ZELK_SCREENSHOT_PATH, shot.string(), "0", "0", "1280", "900"}, 60).exitCode, 0);
        }
    }
}
