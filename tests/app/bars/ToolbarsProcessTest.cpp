// The program as its users start it, on the virtual screen, with a document: both toolbars show,
// the commands that follow the open view are enabled and the others are greyed until their work
// is built.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <wx/image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands/bars/CommandImages.h"
#include "app/shell/core/PdfAssociation.h"
#include "app/shell/core/Profile.h"
#include "app/shell/core/RegistryFunctions.h"
#include "tests/support/Polling.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

bool IsNear(const wxImage& image, int x, int y, const wxColour& colour)
{
    return std::abs(image.GetRed(x, y) - colour.Red()) < 12 &&
           std::abs(image.GetGreen(x, y) - colour.Green()) < 12 &&
           std::abs(image.GetBlue(x, y) - colour.Blue()) < 12;
}

// The colour of a command's letter tile as the toolbar draws it enabled, or greyed.
wxColour TileColour(bool enabled)
{
    wxImage tile = Zelk::Gui::MakeLetterTile(u'H', 32).ConvertToImage();
    if (!enabled)
        tile = tile.ConvertToDisabled();
    return wxColour(tile.GetRed(1, 1), tile.GetGreen(1, 1), tile.GetBlue(1, 1));
}

// How many tiles of the colour the band shows along x (a horizontal band) or y: runs of at least
// 24 pixels in which every step meets the colour (a 32-pixel tile; pieces of pictures are shorter).
int TileRuns(const wxImage& image, const wxRect& band, bool alongX, const wxColour& colour)
{
    int runs = 0;
    int length = 0;
    const int steps = alongX ? band.width : band.height;
    const int across = alongX ? band.height : band.width;
    for (int step = 0; step <= steps; ++step) {
        bool hit = false;
        for (int other = 0; other < across && !hit && step < steps; ++other) {
            const int x = band.x + (alongX ? step : other);
            const int y = band.y + (alongX ? other : step);
            hit = IsNear(image, x, y, colour);
        }
        if (hit) {
            ++length;
            continue;
        }
        runs += length >= 24 ? 1 : 0;
        length = 0;
    }
    return runs;
}

} // namespace

TEST(ToolbarsProgram, ViewAndToolsBarsShowTheCommandsOfAnOpenDocument)
{
    ZelkTest::ScratchFolder folder("toolbars-program");
    fs::create_directories(folder / "config");
    fs::create_directories(folder / "runtime");
    ::chmod((folder / "runtime").c_str(), 0700);
    ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
    // The window does not stop at the offer to become the PDF viewer.
    Zelk::App::WriteRegistryDword(Zelk::App::HKEY_CURRENT_USER, Zelk::App::kSettingsKey,
                                  Zelk::App::kShowAssociationDialogValue, 0);
    const fs::path ready = folder / "ready";
    ::setenv("ZELK_UI_READY_FILE", ready.c_str(), 1);

    const std::string file = std::string(ZELK_CORPUS_DIR) + "/pikepdf_pikepdf/fourpages.pdf";
    std::vector<std::string> arguments{ZELK_PROGRAM_PATH, "-newInstance", file};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    const bool shown = ZelkTest::WaitUntil(
        [&] {
            std::error_code error;
            return fs::exists(ready, error) && fs::file_size(ready, error) > 0;
        },
        std::chrono::seconds(60));
    // The ready file comes with the page's paint; the toolbars follow the commands' refresh, so the
    // screen is read until the six enabled letter tiles show (or a generous limit passes).
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler); // the toolkit owns its handlers
    const fs::path shot = folder / "program-toolbars.png";
    const wxRect viewBand(0, 0, 1000, 44);
    const wxRect toolsBand(0, 44, 44, 356);
    const wxColour enabled = TileColour(true);
    const wxColour greyed = TileColour(false);
    wxImage image;
    std::string error;
    ZelkTest::WaitUntil(
        [&] {
            const ZelkTest::ProcessResult taken =
                ZelkTest::RunProcess({ZELK_SCREENSHOT_PATH, shot.string(), "0", "0", "1000", "400"}, 60);
            error = taken.errorOutput;
            return taken.exitCode == 0 && image.LoadFile(shot.string(), wxBITMAP_TYPE_PNG) &&
                   TileRuns(image, viewBand, true, enabled) == 9;
        },
        std::chrono::seconds(shown ? 20 : 0));
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    ASSERT_TRUE(shown) << "the page was never painted";
    ASSERT_TRUE(image.IsOk()) << error;
    if (const char* keep = std::getenv("ZELK_SCREENSHOT_FOLDER"))
        fs::copy_file(shot, fs::path(keep) / shot.filename(), fs::copy_options::overwrite_existing);

    // Without a window manager the frame sits at the screen's corner: "View" along the top, its
    // 32-pixel icons in a bar under 44 pixels high, "Tools" down the left below it.
    // Enabled, with tiles: Hand, Fit Page, Fit Width, the four layouts and Left and Right rotation
    // (nine tools, nine runs); none greyed.
    EXPECT_EQ(TileRuns(image, viewBand, true, enabled), 9);
    EXPECT_EQ(TileRuns(image, viewBand, true, greyed), 0);
    // Bookmarks and E-mail enabled; Attachments (the document has none) greyed between them.
    EXPECT_EQ(TileRuns(image, toolsBand, false, enabled), 2);
    EXPECT_EQ(TileRuns(image, toolsBand, false, greyed), 1);
}
