#pragma once

// WxPipelineUi: the print server's windowed side. The toolkit runs on the thread that creates it
// (the main thread); the watcher thread's dialog requests and notifications are handed to it, and
// the watcher waits for the dialog's answer. Quit, from any thread, answers Cancel to the open and
// every pending dialog and ends the loop, so that shut-down never waits on a dialog.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "printserver/core/PipelineUi.h"

class wxDialog;
class wxTimer;

namespace Zelk::PrintServer {

class WxPipelineUi : public PipelineUi
{
public:
    // Starts the toolkit on this thread; nothing when no display can be used (and the reason is
    // logged).
    static std::unique_ptr<WxPipelineUi> Create(int& argc, char** argv, LogSink log);
    ~WxPipelineUi() override;

    bool CanChooseFile() override { return true; }
    std::optional<std::string> ChooseOutputFile(const std::string& initialName,
                                                const std::string& initialFolder) override;
    void ShowBalloon(std::string_view text) override;

    // Runs the toolkit's loop on the creating thread until Quit.
    void Run();
    // Any thread: cancels the dialogs and ends the loop.
    void Quit();

private:
    explicit WxPipelineUi(LogSink log);
    // Shows the pending dialogs one after the other (UI thread, from the timer).
    void ShowPendingDialogs();

    struct Request
    {
        uint64_t id;
        std::string initialName;
        std::string initialFolder;
    };

    LogSink m_log;
    std::mutex m_lock;
    std::condition_variable m_answered;
    bool m_quitting = false;
    uint64_t m_nextRequest = 0;
    // The answer of the request being waited for.
    uint64_t m_answeredRequest = 0;
    std::optional<std::string> m_answer;
    std::deque<Request> m_pending;
    wxDialog* m_open = nullptr; // UI thread only
    // The dialog runs from a timer's handler rather than from a queued call: the toolkit does not
    // deliver further queued calls while one runs, and Quit's must reach the open dialog.
    std::unique_ptr<wxTimer> m_timer;
};

} // namespace Zelk::PrintServer
