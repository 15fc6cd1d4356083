#pragma once

// The modal dialog of a long operation: one progress bar and a Stop button, while a worker Thread
// does the work. The worker waits for the ready event (set once the dialog's window exists), then
// reports through a ProgressLink: caption, status text, progress and finally the close. Stop (or a
// close by the user) stops the worker and waits for it; Escape ends a closable dialog and leaves
// the worker running; a dialog that is not closable only its worker can end. The dialog borrows the
// worker and the event; the link is shared by the dialog and the worker, so that a worker that
// outlives its dialog talks to nobody.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include <wx/button.h>

#include "app/shell/dialogs/SkinDialog.h"
#include "app/shell/dialogs/TextProgressCtrl.h"

namespace Zelk {
class ManualResetEvent;
class Thread;
} // namespace Zelk

namespace Zelk::App {

class ProgressDialog;

// What the worker holds. Every call posts to the dialog in order and never waits, so the UI thread
// may wait for the worker at any time; once the dialog has ended, every call does nothing.
class ProgressLink : public std::enable_shared_from_this<ProgressLink>
{
public:
    void SetTitle(std::u16string title);
    // The bar's window text, shown when the bar does not show the percentage.
    void SetStatusText(std::u16string text);
    // Percent: below 0 shows 0, above 100 shows 100, else the value truncated.
    void SetProgress(float percent);
    // Written before the close that follows it is posted, so the close sees it.
    void SetClosable(bool closable) { m_closable.store(closable); }
    bool IsClosable() const { return m_closable.load(); }
    // Asks the dialog to close, as a close by the user does.
    void Close();
    // False once the dialog has ended.
    bool IsConnected() const;

private:
    friend class ProgressDialog;
    template <typename Call> void Post(Call call);

    mutable std::mutex m_mutex;
    ProgressDialog* m_dialog = nullptr; // null once the dialog has ended
    std::atomic<bool> m_closable{true};
};

class ProgressDialog : public SkinDialog
{
public:
    static constexpr int kTemplateId = 5400;
    static constexpr int kStopButtonId = 5401;
    static constexpr int kProgressBarId = 5402;
    // UI text of the Stop button.
    static constexpr uint32_t kStopTextId = 224;
    // The bar of a dialog without a Stop button reaches this much further right.
    static constexpr int kWidening = 91;

    // The caller makes the event (not set) and keeps it and the worker alive until the dialog has
    // ended and the worker has been joined.
    ProgressDialog(Thread* worker, ManualResetEvent* ready, bool closable, wxWindow* parent = nullptr);
    ~ProgressDialog() override;

    std::shared_ptr<ProgressLink> GetLink() const { return m_link; }

    // The worker's calls, for callers that hold the dialog itself.
    void SetTitle(const wxString& title) override;
    void SetStatusText(std::u16string text) { m_link->SetStatusText(std::move(text)); }
    void SetProgress(float percent) { m_link->SetProgress(percent); }
    void Close() { m_link->Close(); }
    void SetClosable(bool closable) { m_link->SetClosable(closable); }

    // Escape stops the worker and waits for it, as Stop does, instead of leaving it running: for
    // callers that read the worker's result, or free what it uses, once the dialog has ended.
    void SetEscapeStops(bool stops) { m_escapeStops = stops; }

    wxButton* GetStopButton() const { return m_stopButton; }
    CTextProgressCtrl* GetProgressBar() const { return m_progressBar; }
    bool HasEnded() const { return m_ended; }

private:
    friend class ProgressLink;

    void OnInitDialog(wxInitDialogEvent& event);
    void OnStop(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnClose(wxCloseEvent& event);
    void StopAndEnd();
    void Escape();
    void End(int code);

    Thread* m_worker;
    ManualResetEvent* m_ready;
    std::shared_ptr<ProgressLink> m_link;
    wxButton* m_stopButton = nullptr;
    CTextProgressCtrl* m_progressBar = nullptr;
    bool m_ended = false;
    bool m_escapeStops = false;
};

} // namespace Zelk::App
