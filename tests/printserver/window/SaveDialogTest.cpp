// The print server on a virtual screen with a window manager: a job printed while the user's
// settings ask for a file name brings up the save dialog, and the name typed there, with ".pdf"
// added, is where the PDF lands.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/app/window/WindowManager.h"
#include "tests/printserver/main/VirtualPrinterFixture.h"

using namespace ZelkTest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

using SaveDialogTest = VirtualPrinterFixture;

TEST_F(SaveDialogTest, TheNameTypedThereIsWhereThePdfLands)
{
    X11Display display;
    ASSERT_TRUE(display.IsOpen()) << "no display";
    WindowManager manager(display);
    ASSERT_TRUE(manager.IsReady());
    Install();
    StartServer(true);

    const fs::path job = scratch / "letter.ps";
    std::ofstream(job)
        << "%!PS\n/Helvetica findfont 18 scalefont setfont 72 700 moveto (Named by the user) show "
           "showpage\n";
    ASSERT_EQ(Print(job).exitCode, 0);

    Window dialog = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (Window window : OtherViewableWindows(display, server, 0))
                if (WindowTitle(window) == "Set output file name for Zelk PDF")
                    dialog = window;
            return dialog != 0;
        },
        20s))
        << Explain();
    ASSERT_TRUE(TypeKeys(dialog, "ctrl+a"));
    ASSERT_EQ(RunProcess({"xdotool", "type", "--delay", "20", "chosen-name"}, 30).exitCode, 0);
    // GTK takes the typed name a moment after the keys: Return on a Save button not yet
    // sensitive does nothing, so it is pressed again while the dialog stays.
    const fs::path chosen = scratch / "home/Documents/chosen-name.pdf";
    auto pressed = std::chrono::steady_clock::now() - 1s;
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (fs::exists(chosen))
                return true;
            if (std::chrono::steady_clock::now() - pressed >= 1s && display.IsOnScreen(dialog)) {
                TypeKeys(dialog, "Return");
                pressed = std::chrono::steady_clock::now();
            }
            return false;
        },
        20s))
        << Explain();
    EXPECT_FALSE(fs::exists(DefaultOutput()));
    const ProcessResult text = RunProcess({"pdftotext", chosen.string(), "-"});
    EXPECT_NE(text.output.find("Named by the user"), std::string::npos) << text.output;
}
