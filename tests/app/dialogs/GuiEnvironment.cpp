// The toolkit started once for the whole test program, on the display the test runs on: the
// dialogs and controls are made and shown in this process.
#include <gtest/gtest.h>

#include <memory>

#include <wx/app.h>
#include <wx/init.h>

#include "tests/support/TestWatchdog.h"

namespace {

class GuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "app_dialogs_tests";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp()); // the toolkit owns its application object
        ASSERT_TRUE(wxEntryStart(argc, argv)) << "no display";
        ASSERT_TRUE(wxTheApp->CallOnInit());
        ZelkTest::FailTestsOnToolkitAsserts();
        ZelkTest::StartTestWatchdog();
    }
    void TearDown() override
    {
        wxTheApp->OnExit();
        wxEntryCleanup();
    }
};

[[maybe_unused]] ::testing::Environment* const g_gui =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

} // namespace
