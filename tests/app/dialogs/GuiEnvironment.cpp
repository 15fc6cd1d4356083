// The toolkit started once for the whole test program, on the display the test runs on: the
// dialogs and controls are made and shown in this process.
#include <gtest/gtest.h>

#include <memory>

#include <wx/app.h>
#include <wx/debug.h>
#include <wx/init.h>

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
        // A toolkit assertion fails the test instead of waiting in a message box for a click.
        wxSetAssertHandler([](const wxString& file, int line, const wxString& function,
                              const wxString& condition, const wxString& message) {
            ADD_FAILURE_AT(file.utf8_str(), line)
                << "toolkit assertion in " << function << ": " << condition << " " << message;
        });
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
