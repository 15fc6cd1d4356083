#include "printserver/gui/WxPipelineUi.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/init.h>
#include <wx/notifmsg.h>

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
    wxApp::SetInstance(new ServerApp());
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        wxEntryCleanup();
        log("the display cannot be used: file names are not asked for and notifications are written here");
        return nullptr;
    }
    return std::unique_ptr<WxPipelineUi>(new WxPipelineUi(std::move(log)));
}

WxPipelineUi::~WxPipelineUi()
{
    Quit();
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
        if (m_open)
            m_open->EndModal(wxID_CANCEL);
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
    const uint64_t request = ++m_nextRequest;
    wxTheApp->CallAfter(
        [this, request, initialName, initialFolder] { ShowDialog(request, initialName, initialFolder); });
    wxWakeUpIdle();
    m_answered.wait(hold, [&] { return m_quitting || m_answeredRequest == request; });
    if (m_answeredRequest != request)
        return std::nullopt;
    return std::exchange(m_answer, std::nullopt);
}

void WxPipelineUi::ShowDialog(uint64_t request, const std::string& initialName,
                              const std::string& initialFolder)
{
    std::optional<std::string> answer;
    bool quitting = false;
    {
        const std::lock_guard hold(m_lock);
        quitting = m_quitting;
    }
    if (!quitting) {
        wxFileDialog dialog(nullptr, wxString::FromUTF8(std::string(kDialogTitle)),
                            wxString::FromUTF8(initialFolder), wxString::FromUTF8(initialName),
                            "Portable Document Format (*.pdf)|*.pdf", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        m_open = &dialog;
        if (dialog.ShowModal() == wxID_OK)
            answer = std::string(dialog.GetPath().utf8_str());
        m_open = nullptr;
    }
    {
        const std::lock_guard hold(m_lock);
        m_answeredRequest = request;
        m_answer = std::move(answer);
    }
    m_answered.notify_all();
}

void WxPipelineUi::ShowBalloon(std::string_view text)
{
    const std::string shown = BalloonText(text);
    m_log(std::string(kBalloonTitle) + ": " + shown);
    wxTheApp->CallAfter([shown] {
        wxNotificationMessage message(wxString::FromUTF8(std::string(kBalloonTitle)),
                                      wxString::FromUTF8(shown));
        message.Show(wxNotificationMessage::Timeout_Auto);
    });
    wxWakeUpIdle();
}

} // namespace Zelk::PrintServer
