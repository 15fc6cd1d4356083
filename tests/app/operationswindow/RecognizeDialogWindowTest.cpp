// The recognize dialog on the screen over a picture drawn here, read by the real recogniser: the
// text appears in the box with "Done" and Cancel in place of Stop, and what the user selects there
// is copied to the clipboard.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/operations/RecognizeDialog.h"
#include "app/shell/dialogs/TextProgressCtrl.h"
#include "tests/app/dialogs/DialogTestSupport.h"
#include "tests/support/TextPicture.h"

using namespace Zelk;
using ZelkTest::Pump;
using ZelkTest::PumpUntil;

namespace {

wxString ClipboardText()
{
    wxString text;
    if (wxTheClipboard->Open()) {
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data))
            text = data.GetText();
        wxTheClipboard->Close();
    }
    return text;
}

} // namespace

TEST(RecognizeDialogWindow, TheTextAppearsAndCopies)
{
    Gui::RecognizeDialog dialog(nullptr);
    dialog.Start(*ZelkTest::TextLinesPicture({"ZELK RECOGNISE 2024", "second line here"}));
    bool waitingFirst = false;
    wxString status;
    wxString text;
    wxString copied;
    bool stopHidden = false;
    bool cancelShown = false;
    int bar = -1;
    wxImage shot;
    const int ended = ZelkTest::ShowModalWith(dialog, [&] {
        PumpUntil([&] { return dialog.IsShownOnScreen(); });
        waitingFirst = dialog.GetStopButton()->IsShown() && !dialog.GetCancelButton()->IsShown() &&
                       dialog.GetStatus()->GetLabel() == "Waiting...";
        PumpUntil([&] { return dialog.GetSession().GetState() != App::RecognizeSession::State::Waiting; },
                  std::chrono::seconds(60));
        Pump(5);
        status = dialog.GetStatus()->GetLabel();
        text = dialog.GetTextBox()->GetValue();
        stopHidden = !dialog.GetStopButton()->IsShown();
        cancelShown = dialog.GetCancelButton()->IsShown();
        bar = dialog.GetProgressBar()->GetPos();
        // The second line, selected and copied as the user would.
        const long start = text.find("second");
        dialog.GetTextBox()->SetFocus();
        dialog.GetTextBox()->SetSelection(start, start + 16);
        dialog.GetTextBox()->Copy();
        Pump(5);
        copied = ClipboardText();
        shot = ZelkTest::ShootScreen(dialog.GetScreenRect(), "recognize-done");
        wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
        cancel.SetEventObject(dialog.GetCancelButton());
        dialog.GetCancelButton()->ProcessWindowEvent(cancel);
    });
    EXPECT_EQ(ended, wxID_CANCEL);
    EXPECT_EQ(dialog.GetTitle(), "Recognize");
    EXPECT_TRUE(waitingFirst);
    EXPECT_EQ(status, "Done");
    EXPECT_EQ(text, "ZELK RECOGNISE 2024\nsecond line here\n");
    EXPECT_TRUE(stopHidden);
    EXPECT_TRUE(cancelShown);
    EXPECT_EQ(bar, 100);
    EXPECT_EQ(copied, "second line here");
    EXPECT_GT(shot.GetWidth(), 0);
}
