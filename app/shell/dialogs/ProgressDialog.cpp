/*
 * Connects a worker thread to a modal progress dialog without letting the worker touch a window.
 * ProgressLink turns the worker's calls into events queued on the dialog, which the UI thread runs
 * in order. The link's mutex guards its pointer to the dialog; once End or the destructor clears
 * it, calls do nothing. Stop and an accepted close join the worker before ending the dialog, while
 * Escape can end it with the worker still running.
 */
#include "app/shell/dialogs/ProgressDialog.h"

#include <wx/fontutil.h>

#include "app/shell/core/ProgressBarState.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/DialogUnits.h"
#include "app/shell/dialogs/WxText.h"
#include "engine/objects/base/ManualResetEvent.h"
#include "engine/objects/base/Thread.h"

namespace Zelk::App {

namespace {

long DialogStyle(bool closable)
{
    // Without the system menu the caption has no close box; the window system decides that when
    // the window is made, so the style is chosen here rather than changed later.
    return closable ? (wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX) : wxCAPTION;
}

} // namespace

template <typename Call> void ProgressLink::Post(Call call)
{
    // Held while the call is queued, so the dialog cannot be destroyed in between: its destructor
    // needs this mutex too.
    std::lock_guard lock(m_mutex);
    if (!m_dialog)
        return;
    // The dialog may end between queuing and running, so the pointer is read again on the UI
    // thread; the captured shared pointer keeps the link alive until then.
    m_dialog->CallAfter([self = shared_from_this(), call = std::move(call)]() {
        ProgressDialog* dialog = nullptr;
        {
            std::lock_guard lock(self->m_mutex);
            dialog = self->m_dialog;
        }
        // Runs with the mutex released: a posted close leads to End, which locks the same
        // non-recursive mutex, and a worker being joined may still need it in Post.
        if (dialog)
            call(*dialog);
    });
}

void ProgressLink::SetTitle(std::u16string title)
{
    Post(
        [title = std::move(title)](ProgressDialog& dialog) { dialog.wxDialog::SetTitle(ToWxString(title)); });
}

void ProgressLink::SetStatusText(std::u16string text)
{
    Post([text = std::move(text)](ProgressDialog& dialog) {
        dialog.m_progressBar->SetLabel(ToWxString(text));
    });
}

void ProgressLink::SetProgress(float percent)
{
    const int32_t position = ClampProgressPercent(percent);
    Post([position](ProgressDialog& dialog) { dialog.m_progressBar->SetPos(position); });
}

void ProgressLink::Close()
{
    // Names the base's Close because ProgressDialog::Close would just post again. The false allows
    // a veto, so a dialog that is not closable refuses until SetClosable(true) is called.
    Post([](ProgressDialog& dialog) { dialog.wxDialog::Close(false); });
}

bool ProgressLink::IsConnected() const
{
    std::lock_guard lock(m_mutex);
    return m_dialog != nullptr;
}

ProgressDialog::ProgressDialog(Thread* worker, ManualResetEvent* ready, bool closable, wxWindow* parent)
    : SkinDialog(parent, kTemplateId, "-", DialogRect(0, 0, 279, 27).GetSize(), DialogStyle(closable)),
      m_worker(worker), m_ready(ready), m_link(std::make_shared<ProgressLink>())
{
    m_link->m_dialog = this;
    m_link->SetClosable(closable);

    UseLayoutFont(*this);

    const wxRect bar = DialogRect(7, 7, 203, 13);
    m_progressBar = new CTextProgressCtrl(this, kProgressBarId, bar.GetPosition(), bar.GetSize());
    m_progressBar->SetRange(0, 100);
    const wxRect stop = DialogRect(219, 7, 53, 13);
    m_stopButton = new wxButton(this, kStopButtonId, wxString(), stop.GetPosition(), stop.GetSize());
    m_stopButton->SetDefault();

    Bind(wxEVT_INIT_DIALOG, &ProgressDialog::OnInitDialog, this);
    Bind(wxEVT_BUTTON, &ProgressDialog::OnStop, this, kStopButtonId);
    Bind(wxEVT_BUTTON, &ProgressDialog::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_CHAR_HOOK, &ProgressDialog::OnCharHook, this);
    Bind(wxEVT_CLOSE_WINDOW, &ProgressDialog::OnClose, this);
}

ProgressDialog::~ProgressDialog()
{
    std::lock_guard lock(m_link->m_mutex);
    m_link->m_dialog = nullptr;
}

void ProgressDialog::SetTitle(const wxString& title)
{
    if (wxIsMainThread())
        wxDialog::SetTitle(title);
    else
        m_link->SetTitle(ToU16String(title));
}

void ProgressDialog::OnInitDialog(wxInitDialogEvent& event)
{
    event.Skip();
    m_stopButton->SetLabel(ToWxString(LoadLocalizedString(kStopTextId)));
    // From here the worker may talk to the dialog.
    if (m_ready)
        m_ready->Set();
    UpdateFonts();
    // Decided once, at opening: a later SetClosable changes whether a close is accepted but does
    // not bring the button back.
    if (!m_link->IsClosable()) {
        m_stopButton->Hide();
        wxSize size = m_progressBar->GetSize();
        size.x += kWidening;
        m_progressBar->SetSize(size);
    }
}

void ProgressDialog::OnStop(wxCommandEvent&)
{
    StopAndEnd();
}

void ProgressDialog::OnCancel(wxCommandEvent&)
{
    Escape();
}

void ProgressDialog::OnCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE) {
        // Returning without Skip keeps the key from wxDialog's own Escape handling, even when
        // Escape() decides to do nothing.
        Escape();
        return;
    }
    event.Skip();
}

void ProgressDialog::OnClose(wxCloseEvent& event)
{
    if (!m_link->IsClosable() && event.CanVeto()) {
        event.Veto();
        return;
    }
    StopAndEnd();
}

void ProgressDialog::StopAndEnd()
{
    if (m_ended)
        return;
    m_stopButton->Disable();
    // The worker's calls only post, so it never waits for this thread while it is joined.
    if (m_worker)
        m_worker->Stop();
    // The worker's own close comes this way too, so wxID_OK does not tell finished work from
    // stopped work.
    End(wxID_OK);
}

void ProgressDialog::Escape()
{
    if (m_ended || !m_link->IsClosable())
        return;
    if (m_escapeStops) {
        StopAndEnd();
        return;
    }
    End(wxID_CANCEL);
}

void ProgressDialog::End(int code)
{
    m_ended = true;
    {
        // Disconnects before the modal run ends, so calls still in the queue find no dialog.
        std::lock_guard lock(m_link->m_mutex);
        m_link->m_dialog = nullptr;
    }
    if (IsModal()) {
        EndModal(code);
    } else {
        SetReturnCode(code);
        Hide();
    }
}

} // namespace Zelk::App
