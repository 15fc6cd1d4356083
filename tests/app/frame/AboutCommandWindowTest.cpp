// The about command on the running frame: the box shows modally over the frame.
#include <gtest/gtest.h>
#include <wx/testing.h>

#include "app/commands/core/ActionStore.h"
#include "app/shell/dialogs/AboutDialog.h"
#include "tests/app/frame/FrameTestSupport.h"

namespace {

// Notes the box's parent and title, and closes it with OK.
class AboutAnswer final : public wxExpectModalBase<Zelk::App::CAboutDlg, AboutAnswer>
{
public:
    AboutAnswer(wxWindow*& parent, wxString& title) : m_parent(&parent), m_title(&title) {}

protected:
    int OnInvoked(Zelk::App::CAboutDlg* dialog) const override
    {
        *m_parent = dialog->GetParent();
        *m_title = dialog->GetTitle();
        return wxID_OK;
    }

private:
    wxWindow** m_parent;
    wxString* m_title;
};

} // namespace

TEST(AboutCommandOnTheFrame, ShowsTheBoxModallyOverTheFrame)
{
    Zelk::App::ActionStore::Instance().RefreshAll();
    ASSERT_TRUE(Zelk::App::ActionStore::Instance().Get(2390)->IsEnabled());
    wxWindow* parent = nullptr;
    wxString title;
    wxTEST_DIALOG(Zelk::App::ActionStore::Instance().Execute(2390), AboutAnswer(parent, title));
    EXPECT_EQ(parent, &ZelkTest::Frame());
    EXPECT_EQ(title, "About Zelk PDF");
}
