// "Modify Custom Tab" on the running frame: the custom tab dialog shows modally over the frame,
// offering the program's registered commands.
#include <gtest/gtest.h>
#include <wx/listbox.h>
#include <wx/testing.h>

#include "app/operations/CustomTabDlg.h"
#include "tests/app/frame/FrameTestSupport.h"

namespace {

// Notes the dialog's parent, title and offered commands, and cancels it.
class CustomTabAnswer final : public wxExpectModalBase<Zelk::Gui::CustomTabDlg, CustomTabAnswer>
{
public:
    CustomTabAnswer(wxWindow*& parent, wxString& title, size_t& offered)
        : m_parent(&parent), m_title(&title), m_offered(&offered)
    {
    }

protected:
    int OnInvoked(Zelk::Gui::CustomTabDlg* dialog) const override
    {
        *m_parent = dialog->GetParent();
        *m_title = dialog->GetTitle();
        if (auto* list = dynamic_cast<wxListBox*>(dialog->FindWindow(Zelk::Gui::CustomTabDlg::kAvailableId)))
            *m_offered = list->GetCount();
        return wxID_CANCEL;
    }

private:
    wxWindow** m_parent;
    wxString* m_title;
    size_t* m_offered;
};

} // namespace

TEST(CustomTabCommandOnTheFrame, ShowsTheDialogModallyOverTheFrame)
{
    wxWindow* parent = nullptr;
    wxString title;
    size_t offered = 0;
    wxCommandEvent command(wxEVT_MENU, static_cast<int>(Zelk::Gui::CustomTabDlg::kModifyCustomTabCommand));
    wxTEST_DIALOG(ZelkTest::Frame().ProcessWindowEvent(command), CustomTabAnswer(parent, title, offered));
    EXPECT_EQ(parent, &ZelkTest::Frame());
    EXPECT_EQ(title, "Custom");
    EXPECT_GT(offered, 50u); // the program's commands, by caption
}
