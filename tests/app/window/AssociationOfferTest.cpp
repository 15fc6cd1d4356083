// The offer to become the PDF viewer at start-up, in the program run as a process: shown once,
// before the window, on a fresh profile, and closed by Escape without changing anything; never
// shown once the offer is switched off (hide mode is in PlacementTest).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/shell/core/PdfAssociation.h"
#include "app/shell/core/Profile.h"
#include "app/shell/core/RegistryFunctions.h"
#include "tests/app/window/ProgramRun.h"
#include "tests/app/window/WindowManager.h"
#include "tests/support/TestPaths.h"

namespace fs = std::filesystem;
using namespace ZelkTest;

TEST(AssociationOffer, AFreshProfileIsAskedBeforeTheWindowShowsAndAStoredZeroIsNot)
{
    const fs::path file = fs::path(ZELK_CORPUS_DIR) / "pikepdf_pikepdf/fourpages.pdf";
    for (const bool fresh : {true, false}) {
        SCOPED_TRACE(fresh ? "fresh profile" : "offer switched off");
        X11Display display;
        ASSERT_TRUE(display.IsOpen()) << "no X display";
        WindowManager manager(display);
        ASSERT_TRUE(manager.IsReady()) << "openbox did not start";
        ProgramRun run;
        if (fresh)
            run.FreshProfile();
        run.Place(0, 0, 1200, 900);
        ASSERT_TRUE(run.Start({"-newInstance", file.string()}));

        Window window = 0;
        ASSERT_TRUE(WaitUntil([&] { return (window = ViewableWindow(display, run.Pid())) != 0; },
                              std::chrono::seconds(60)));
        if (fresh) {
            EXPECT_TRUE(WaitUntil([&] { return WindowTitle(window) == "Make Default"; }))
                << WindowTitle(window);
            EXPECT_FALSE(fs::exists(run.ReadyPath())) << "the document waits for the answer";
            ASSERT_TRUE(TypeKeys(window, "Escape"));
        }
        ASSERT_FALSE(run.WaitReady().empty());
        const std::vector<Window> windows = OtherViewableWindows(display, run.Pid(), 0);
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_TRUE(WaitUntil([&] { return WindowTitle(windows.front()) == "Zelk PDF - fourpages.pdf"; }))
            << WindowTitle(windows.front());
        // Escape changed nothing: no choice written, the offer still on.
        EXPECT_FALSE(fs::exists(run.Folder() / "config/mimeapps.list"));
        uint32_t show = 7;
        const bool stored =
            Zelk::App::ReadRegistryDword(Zelk::App::RegistryRoot::CurrentUser, Zelk::App::kSettingsKey,
                                         Zelk::App::kShowAssociationDialogValue, show);
        EXPECT_EQ(stored, !fresh);
        if (stored) {
            EXPECT_EQ(show, 0u);
        }
    }
}
