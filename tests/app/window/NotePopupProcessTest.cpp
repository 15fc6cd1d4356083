// A note's popup in the program under a small window manager, typed into as a person does: the
// program opens a file whose note's popup was saved open, the ready file names the popup's window,
// a click into it and "Hello" typed with xdotool, then Ctrl+S from the popup saves the file; qpdf
// reads the note's new Contents and the user as its author.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/app/window/ProgramRun.h"
#include "tests/app/window/WindowManager.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"

namespace fs = std::filesystem;
using namespace ZelkTest;

namespace {

struct PopupLine
{
    std::string name;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The ready file's popup lines.
std::vector<PopupLine> PopupLines(const std::string& text)
{
    std::vector<PopupLine> popups;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string kind;
        PopupLine popup;
        if (words >> kind && kind == "popup" &&
            words >> popup.name >> popup.x >> popup.y >> popup.width >> popup.height)
            popups.push_back(popup);
    }
    return popups;
}

bool HasProgram(const std::string& name)
{
    return RunProcess({"sh", "-c", "command -v " + name}, 30).exitCode == 0;
}

} // namespace

TEST(NotePopupProcess, TextTypedIntoAnOpenPopupIsSavedByCtrlSWithTheUserAsAuthor)
{
    if (!HasProgram("xdotool"))
        GTEST_SKIP() << "xdotool not installed";
    X11Display display;
    ASSERT_TRUE(display.IsOpen()) << "no X display";
    WindowManager manager(display);
    ASSERT_TRUE(manager.IsReady()) << "openbox did not start";

    ProgramRun run;
    const fs::path file = run.Folder() / "note.pdf";
    {
        PdfBuilder pdf;
        pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
        pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Resources << >> "
                         "/Annots [10 0 R 11 0 R] >>");
        pdf.SetObject(10, "<< /Type /Annot /Subtype /Text /Rect [50 330 70 350] /NM (note-1) /T (Somebody) "
                          "/Popup 11 0 R >>");
        pdf.SetObject(11,
                      "<< /Type /Annot /Subtype /Popup /Rect [150 250 300 330] /Open true /Parent 10 0 R >>");
        std::ofstream(file, std::ios::binary) << pdf.Build("/Root 1 0 R");
    }
    run.Place(0, 0, 1200, 1000);
    ASSERT_TRUE(run.Start({"-newInstance", file.string()}));
    ASSERT_FALSE(run.WaitReady().empty()) << "no ready file";
    std::vector<PopupLine> popups;
    ASSERT_TRUE(WaitUntil([&] { return !(popups = PopupLines(run.WaitSettled())).empty(); }))
        << "no popup line in the ready file";
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].name, "note-1");
    // Where the popup's Rect (150 250 300 330) maps on the page of 400 points shown.
    const std::vector<PageLine> pages = ParseReadyFile(run.WaitSettled());
    ASSERT_FALSE(pages.empty());
    const double scale = pages[0].width / 400.0;
    EXPECT_NEAR(popups[0].x, pages[0].x + 150 * scale, 2);
    EXPECT_NEAR(popups[0].y, pages[0].y + 70 * scale, 2);
    EXPECT_NEAR(popups[0].width, 150 * scale, 2);

    // Into the text box under the caption strip, then typed and saved from the popup.
    const std::string x = std::to_string(popups[0].x + popups[0].width / 2);
    const std::string y = std::to_string(popups[0].y + popups[0].height / 2 + 10);
    ASSERT_EQ(RunProcess({"xdotool", "mousemove", "0", "0"}, 30).exitCode, 0);
    ASSERT_EQ(RunProcess({"xdotool", "mousemove", "--sync", x, y}, 30).exitCode, 0);
    ASSERT_EQ(RunProcess({"xdotool", "click", "1"}, 30).exitCode, 0);
    ASSERT_EQ(RunProcess({"xdotool", "type", "--delay", "40", "Hello"}, 30).exitCode, 0);
    ASSERT_EQ(RunProcess({"xdotool", "key", "--clearmodifiers", "ctrl+s"}, 30).exitCode, 0);

    std::string json;
    EXPECT_TRUE(WaitUntil([&] {
        json = RunProcess({"qpdf", "--json", file.string()}, 60).output;
        return json.find("\"u:Hello\"") != std::string::npos;
    })) << json;
    EXPECT_NE(json.find("\"/Contents\": \"u:Hello\""), std::string::npos) << json;
    std::string user = RunProcess({"id", "-un"}, 10).output;
    user = user.substr(0, user.find('\n'));
    EXPECT_NE(json.find("\"/T\": \"u:" + user + "\""), std::string::npos) << json;
    EXPECT_EQ(RunProcess({"qpdf", "--check", file.string()}, 60).exitCode, 0);
}
