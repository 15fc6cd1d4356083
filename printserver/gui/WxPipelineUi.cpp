/*
 * Carries a worker thread's blocking question over to dialogs that may run only on the toolkit's
 * thread. ChooseOutputFile queues a numbered request, has the timer armed on the UI thread and
 * sleeps; ShowPendingDialogs takes the request, runs the dialog and publishes the answer under
 * that number. m_lock guards the queue, the answer and the quitting flag, which both sides test,
 * so Quit releases a waiting caller even when its dialog was never shown.
 */
#include "printserver/gui/WxPipelineUi.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/init.h>
#include <wx/notifmsg.h>
#include <wx/timer.h>

#include <cstdlib>

namespace Zelk::PrintServer {
namespace {

class ServerApp : public wxApp
{
public:
    bool OnInit() override
    {
        // The dialogs are the only windows; closing one must not end the loop.
        SetExitOnFrameDelete(false);
        return true;
    }
};

// An empty variable counts as unset. This only tells that a display is named; whether it can be
// opened shows in wxEntryStart.
bool HasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

} // namespace

std::unique_ptr<WxPipelineUi> WxPipelineUi::Create(int& argc, char** argv, LogSink log)
{
    if (!HasDisplay()) {
        log("no display: file names are not asked for and notifications are written here");
        return nullptr;
    }
    // Set before wxEntryStart, which uses an application object that is already there; the toolkit
    // owns it and deletes it in wxEntryCleanup.
    wxApp::SetInstance(new ServerApp());
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        wxEntryCleanup();
        log("the display cannot be used: file names are not asked for and notifications are written here");
        return nullptr;
    }
    std::unique_ptr<WxPipelineUi> ui(new WxPipelineUi(std::move(log)));
    ui->m_timer = std::make_unique<wxTimer>();
    ui->m_timer->Bind(wxEVT_TIMER, [raw = ui.get()](wxTimerEvent&) { raw->ShowPendingDialogs(); });
    return ui;
}

WxPipelineUi::WxPipelineUi(LogSink log) : m_log(std::move(log)) {}

WxPipelineUi::~WxPipelineUi()
{
    Quit();
    // The timer must go while the toolkit is still up.
    m_timer.reset();
    wxTheApp->OnExit();
    wxEntryCleanup();
}

void WxPipelineUi::Run()
{
    wxTheApp->OnRun();
}

void WxPipelineUi::Quit()
{
    {
        const std::lock_guard hold(m_lock);
        if (m_quitting)
            return;
        m_quitting = true;
    }
    m_answered.notify_all();
    wxTheApp->CallAfter([this] {
        // Inside the dialog the active loop is the dialog's: it ends, and the main loop is ended
        // once the dialog has returned.
        if (m_open)
            m_open->EndModal(wxID_CANCEL);
        else
            wxTheApp->ExitMainLoop();
    });
    wxWakeUpIdle();
}

std::optional<std::string> WxPipelineUi::ChooseOutputFile(const std::string& initialName,
                                                          const std::string& initialFolder)
{
    std::unique_lock hold(m_lock);
    if (m_quitting)
        return std::nullopt;
    // Numbers start at 1, so the initial m_answeredRequest of 0 matches no request.
    const uint64_t request = ++m_nextRequest;
    m_pending.push_back({request, initialName, initialFolder});
    // A wxTimer may be started only on the UI thread, hence the detour through CallAfter.
    wxTheApp->CallAfter([this] { m_timer->StartOnce(1); });
    wxWakeUpIdle();
    m_answered.wait(hold, [&] { return m_quitting || m_answeredRequest == request; });
    // Tests the number, not m_quitting: an answer that came in just before Quit is still
    // delivered.
    if (m_answeredRequest != request)
        return std::nullopt;
    return std::exchange(m_answer, std::nullopt);
}

void WxPipelineUi::ShowPendingDialogs()
{
    for (;;) {
        Request request;
        {
            const std::lock_guard hold(m_lock);
            // After Quit has closed an open dialog, this next round is what ends the main loop.
            if (m_quitting) {
                wxTheApp->ExitMainLoop();
                return;
            }
            if (m_pending.empty())
                return;
            request = std::move(m_pending.front());
            m_pending.pop_front();
        }
        // The lock is not held while the dialog runs, so Quit and new requests get through. Cancel
        // leaves the answer empty.
        std::optional<std::string> answer;
        {
            wxFileDialog dialog(nullptr, wxString::FromUTF8(std::string(kDialogTitle)),
                                wxString::FromUTF8(request.initialFolder),
                                wxString::FromUTF8(request.initialName),
                                "Portable Document Format (*.pdf)|*.pdf", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
            m_open = &dialog;
            if (dialog.ShowModal() == wxID_OK)
                answer = std::string(dialog.GetPath().utf8_str());
            m_open = nullptr;
        }
        {
            const std::lock_guard hold(m_lock);
            m_answeredRequest = request.id;
            m_answer = std::move(answer);
        }
        m_answered.notify_all();
    }
}

void WxPipelineUi::ShowBalloon(std::string_view text)
{
    const std::string shown = BalloonText(text);
    m_log(std::string(kBalloonTitle) + ": " + shown);
    // Captures a copy, since the caller's view may be gone when the UI thread runs this.
    wxTheApp->CallAfter([shown] {
        wxNotificationMessage message(wxString::FromUTF8(std::string(kBalloonTitle)),
                                      wxString::FromUTF8(shown));
        message.Show(wxNotificationMessage::Timeout_Auto);
    });
    wxWakeUpIdle();
}

} // namespace Zelk::PrintServer
