/*
 * Shows a recognition session in a modal dialog: its status, its progress and finally its text.
 * The session holds the state, and ShowSession copies it to the controls after opening, after each
 * tick and after Stop. Ticks come from the dialog's timer and from the worker's notices, which
 * CallAfter moves to the UI thread. Start is called before ShowModal, whose init event opens the
 * session; End stops the timer and closes the session.
 */
#include "app/operations/RecognizeDialog.h"

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/DialogUnits.h"
#include "app/shell/dialogs/TextProgressCtrl.h"
#include "app/shell/dialogs/WxText.h"

namespace Zelk::Gui {

namespace {

wxString UiText(uint32_t id)
{
    return App::ToWxString(App::LoadLocalizedString(id));
}

} // namespace

RecognizeDialog::RecognizeDialog(wxWindow* parent, App::Recognizer recognizer)
    : SkinDialog(parent, kTemplateId, "-", App::DialogRect(0, 0, 274, 166).GetSize(),
                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      // The worker's notice asks the UI thread for a tick; the session drops its link before the
      // dialog goes, so no notice comes after that.
      m_session([this] { CallAfter([this] { OnTimer(m_timer); }); }, std::move(recognizer))
{
    App::UseLayoutFont(*this);
    const wxRect text = App::DialogRect(7, 7, 260, 118);
    m_text = new wxTextCtrl(this, kTextBoxId, wxString(), text.GetPosition(), text.GetSize(),
                            wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxHSCROLL);
    const wxRect status = App::DialogRect(7, 131, 200, 9);
    m_status = new wxStaticText(this, kStatusId, wxString(), status.GetPosition(), status.GetSize());
    const wxRect bar = App::DialogRect(7, 145, 200, 13);
    m_bar = new App::CTextProgressCtrl(this, kProgressBarId, bar.GetPosition(), bar.GetSize());
    const wxRect button = App::DialogRect(214, 145, 53, 13);
    m_stop = new wxButton(this, kStopButtonId, wxString(), button.GetPosition(), button.GetSize());
    // Shares Stop's rectangle, so ShowSession must keep just one of the two visible.
    m_cancel = new wxButton(this, wxID_CANCEL, wxString(), button.GetPosition(), button.GetSize());

    Bind(wxEVT_INIT_DIALOG, &RecognizeDialog::OnInitDialog, this);
    Bind(wxEVT_BUTTON, &RecognizeDialog::OnStop, this, kStopButtonId);
    Bind(wxEVT_BUTTON, &RecognizeDialog::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &RecognizeDialog::OnClose, this);
}

RecognizeDialog::~RecognizeDialog()
{
    // Covers a dialog destroyed without passing through End. After a normal end this is the second
    // Close.
    m_session.Close();
}

void RecognizeDialog::Start(const Zelk::Image& picture)
{
    m_session.Start(picture);
}

void RecognizeDialog::OnInitDialog(wxInitDialogEvent& event)
{
    event.Skip();
    SetTitle(UiText(kTemplateId));
    m_stop->SetLabel(UiText(kStopTextId));
    m_cancel->SetLabel(UiText(kCancelTextId));
    m_bar->SetRange(0, 100);
    m_bar->SetPos(0);
    // The percentage over the filled part reads in black.
    m_bar->SetTextBkColour(0);
    UpdateFonts();
    // Opened before the first ShowSession, which then shows the live state and starts the timer if
    // the session wants one.
    m_session.Open();
    ShowSession();
}

void RecognizeDialog::OnTimer(App::Timer&)
{
    m_session.Tick();
    ShowSession();
}

void RecognizeDialog::OnStop(wxCommandEvent&)
{
    m_session.Stop();
    ShowSession();
}

void RecognizeDialog::OnCancel(wxCommandEvent&)
{
    End();
}

void RecognizeDialog::OnClose(wxCloseEvent&)
{
    End();
}

// Safe to repeat at every tick: the text is filled in once and the timer is touched only on a
// change.
void RecognizeDialog::ShowSession()
{
    const bool working = m_session.IsStopVisible();
    // Focus on Stop as it goes (the Stop button was pressed) passes to Cancel in its place, so that
    // the keyboard still reaches the dialog.
    const bool stopHadFocus = wxWindow::FindFocus() == m_stop;
    m_stop->Show(working);
    m_cancel->Show(!working);
    if (!working) {
        m_cancel->SetDefault();
        if (stopHadFocus)
            m_cancel->SetFocus();
    }
    m_status->SetLabel(UiText(m_session.GetStatusTextId()));
    // Setting the text again at later ticks would lose the user's selection and scroll position.
    if (!m_textShown && !m_session.GetText().empty()) {
        m_text->ChangeValue(App::ToWxString(m_session.GetText()));
        m_textShown = true;
    }
    m_bar->SetPos(m_session.GetProgress());
    m_bar->Refresh();
    // Starting only on a difference keeps each tick from restarting the period. When the session
    // no longer wants the timer but it still runs, Start(0) stops it.
    if (m_session.IsTimerRunning() != m_timer.IsRunning())
        m_timer.Start(m_session.IsTimerRunning() ? App::RecognizeSession::kTimerPeriod : 0);
}

void RecognizeDialog::End()
{
    // The timer goes first, so that it does not tick a closed session.
    m_timer.Start(0);
    m_session.Close();
    // EndModal is valid only during ShowModal; otherwise the window is just hidden.
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        Hide();
}

void RunRecognizeDialog(const Zelk::Image& picture, wxWindow* parent)
{
    RecognizeDialog dialog(parent);
    dialog.Start(picture);
    // Returns after End; the dialog is then destroyed while the caller's picture is still alive.
    dialog.ShowModal();
}

} // namespace Zelk::Gui
