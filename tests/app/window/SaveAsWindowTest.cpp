// Save As from the program's window as a user does it, through the toolkit's own file dialog: the
// name "victim" typed where victim.pdf exists brings the program's question about victim.pdf; No
// leaves the file as it was and shows the file dialog again, Yes replaces it with the document.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "tests/app/window/ProgramRun.h"
#include "tests/app/window/WindowManager.h"
#include "tests/support/Polling.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

namespace fs = std::filesystem;
using namespace ZelkTest;

namespace {

// The one window of the process besides the main window, once it shows with a title the test
// accepts; 0 when none came.
Window WaitForDialog(const X11Display& display, pid_t pid, Window main,
                     const std::function<bool(const std::string&)>& titled)
{
    Window found = 0;
    WaitUntil([&] {
        for (const Window window : OtherViewableWindows(display, pid, main))
            if (titled(WindowTitle(window))) {
                found = window;
                return true;
            }
        return false;
    });
    return found;
}

// Types the name into the file dialog's name box, over what it proposes, and presses Enter.
bool TypeName(Window dialog, const std::string& name)
{
    return TypeKeys(dialog, "ctrl+a") &&
           RunProcess({"xdotool", "type", "--delay", "40", name}, 30).exitCode == 0 &&
           RunProcess({"xdotool", "key", "Return"}, 30).exitCode == 0;
}

} // namespace

TEST(SaveAsWindow, ANameWhosePdfExistsIsAskedAboutAndNoKeepsTheFile)
{
    ScratchFolder folder("save-as-window");
    const fs::path report = folder / "Report.pdf";
    fs::copy_file(fs::path(ZELK_CORPUS_DIR) / "pikepdf_pikepdf/fourpages.pdf", report);
    const fs::path victim = folder / "victim.pdf";
    fs::copy_file(fs::path(ZELK_CORPUS_DIR) / "Hopding_pdf-lib/PDF_2.0_image_with_BPC.pdf", victim);
    const std::string kept = ReadFile(victim);

    X11Display display;
    ASSERT_TRUE(display.IsOpen()) << "no X display";
    WindowManager manager(display);
    ASSERT_TRUE(manager.IsReady()) << "openbox did not start";
    ProgramRun run;
    run.Place(0, 0, 1200, 1000);
    ASSERT_TRUE(run.Start({"-newInstance", report.string()}));
    ASSERT_FALSE(run.WaitReady().empty());
    Window window = 0;
    ASSERT_TRUE(WaitUntil([&] { return (window = ViewableWindow(display, run.Pid())) != 0; }));

    const auto isQuestion = [](const std::string& title) { return title == "Zelk PDF"; };
    const auto isFileDialog = [](const std::string& title) { return !title.empty() && title != "Zelk PDF"; };
    ASSERT_TRUE(TypeKeys(window, "ctrl+shift+s"));
    Window files = WaitForDialog(display, run.Pid(), window, isFileDialog);
    ASSERT_NE(files, 0u) << "no save dialog";
    ASSERT_TRUE(TypeName(files, "victim"));

    // The program asks about the file the added extension names; its default answer is No.
    Window question = WaitForDialog(display, run.Pid(), window, isQuestion);
    ASSERT_NE(question, 0u) << "no question before victim.pdf is replaced";
    ASSERT_TRUE(TypeKeys(question, "Return"));
    files = WaitForDialog(display, run.Pid(), window, isFileDialog);
    ASSERT_NE(files, 0u) << "No did not go back to the save dialog";
    EXPECT_EQ(ReadFile(victim), kept);

    // Asked again, Yes replaces the file with the document's four pages.
    ASSERT_TRUE(TypeName(files, "victim"));
    question = WaitForDialog(display, run.Pid(), window, isQuestion);
    ASSERT_NE(question, 0u) << "no question the second time";
    ASSERT_TRUE(TypeKeys(question, "alt+y"));
    std::string info;
    EXPECT_TRUE(WaitUntil(
        [&] {
            info = RunProcess({"pdfinfo", victim.string()}, 30).output;
            return std::regex_search(info, std::regex("Pages: +4\n"));
        },
        std::chrono::seconds(20)))
        << info;
    EXPECT_TRUE(WaitUntil([&] { return OtherViewableWindows(display, run.Pid(), window).empty(); }));

    ASSERT_TRUE(TypeKeys(window, "ctrl+q"));
    EXPECT_TRUE(run.WaitEnded()) << "the program did not end";
}
