// The entry of the in-process window tests: the program's application object starts as the
// program would ("-empty -newInstance": no document, no hand-off) with settings and a runtime
// folder of its own, and the tests drive its windows between events.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cstdlib>
#include <filesystem>

#include "app/shell/Application.h"
#include "app/shell/core/CommandLineInfoEx.h"
#include "app/shell/core/PdfAssociation.h"
#include "app/shell/core/Profile.h"
#include "app/shell/core/RegistryFunctions.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestWatchdog.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ZelkTest::ScratchFolder folder("view-app");
    std::filesystem::create_directories(folder / "config");
    std::filesystem::create_directories(folder / "runtime");
    std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
    ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
    // The frame does not stop at the offer to become the PDF viewer.
    Zelk::App::WriteRegistryDword(Zelk::App::HKEY_CURRENT_USER, Zelk::App::kSettingsKey,
                                  Zelk::App::kShowAssociationDialogValue, 0);

    Zelk::App::CommandLineInfoEx info;
    const char* arguments[] = {"zelkpdf", "-empty", "-newInstance"};
    Zelk::App::ParseCommandLine(info, 3, arguments);
    Zelk::Gui::Application::SetStartupCommandLine(info);
    wxApp::SetInstance(new Zelk::Gui::Application());
    int toolkitArgc = 1;
    if (!wxEntryStart(toolkitArgc, argv) || !wxTheApp->CallOnInit())
        return 1;
    ZelkTest::FailTestsOnToolkitAsserts();
    ZelkTest::StartTestWatchdog();
    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
