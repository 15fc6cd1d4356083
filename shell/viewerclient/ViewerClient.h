#pragma once

// ViewerClient: shows a PDF file inside another program's window. It starts a private, hidden
// instance of the program serving the viewer pipe under a fresh name, connects to it, has it open
// the file, takes its main window and makes it a child of the host window at the host's size. It
// follows the host's size and, on Stop, detaches the window and closes the pipe, which ends the
// instance. One client serves one host window and one file.
//
// Threads: the host's (construction, Start, Resize, Stop, destruction), the connection thread
// (starting, connecting, writing and reading the pipe) and the embedding thread (the only sender
// of requests). Every wait ends at Stop; no thread outlives Stop, and Stop collects the instance.
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/pipes/MessageQueue.h"
#include "platform/pipes/RecordSocket.h"
#include "shell/viewerclient/ViewerStarter.h"

namespace Zelk::Shell {

inline constexpr int32_t kViewerFailure = static_cast<int32_t>(0x80004005); // E_FAIL

class ViewerClient
{
public:
    // A new GUID's text without braces; empty when none can be made.
    using GuidSource = std::function<std::string()>;

    // hostWindow: the X11 window to embed into. clipChildren: the plug-in host's style flag; X11
    // child windows always clip their parent's drawing, so it changes nothing here.
    ViewerClient(uint32_t hostWindow, std::u16string path, std::unique_ptr<ViewerStarter> starter,
                 bool clipChildren = false);
    // Stops the client when the host did not.
    ~ViewerClient();
    ViewerClient(const ViewerClient&) = delete;
    ViewerClient& operator=(const ViewerClient&) = delete;

    // Starts the connection thread. Once.
    void Start();
    // Moves the embedded window to (0, 0) at the size once it is known; otherwise nothing.
    void Resize(int width, int height);
    // Hides and detaches the window, closes the pipe, joins both threads and collects the
    // instance (waiting up to 5 s for it to end before ending it). Idempotent.
    void Stop();

    // "\\.\pipe\{GUID}", or "\\.\pipe\DefaultPipeName" when the source gives no GUID.
    static std::string MakePipeName(const GuidSource& source);
    // The GUID source of later starts (tests replace it).
    void SetGuidSource(GuidSource source) { m_guidSource = std::move(source); }

    // The pipe name once the program was started.
    std::string PipeName() const;
    // The embedded window once the instance has handed it out; 0 before.
    uint32_t EmbeddedWindow() const { return m_embedded; }

    // The requests; only the embedding thread sends them. OpenFile: the instance's result (0 for a
    // reply without one); E_FAIL without a connection or for a path too long for one request.
    int32_t OpenFile(std::u16string_view path);
    // The instance's main window; 0 without one.
    uint32_t GetMainWindow();
    // The instance's result; E_FAIL without one.
    int32_t ShowMaximized();

    static constexpr std::chrono::milliseconds kRetryPause{500};
    static constexpr std::chrono::milliseconds kStopWait{5000};

private:
    enum class State
    {
        Starting,
        Connected,
        Failed,
    };

    bool StartApplication();
    void ConnectionThread();
    void EmbedThread();
    // Pushes the request and takes its reply; null when it could not be sent or the connection
    // ended first.
    std::unique_ptr<Pipes::PipeMessage> Exchange(Pipes::PipeCommand command, std::vector<uint8_t> payload);
    void SetState(State state);
    // Waits out the retry pause; false once the client stops.
    bool PauseBeforeRetry();

    const uint32_t m_host;
    const std::u16string m_path;
    std::unique_ptr<ViewerStarter> m_starter;
    GuidSource m_guidSource;

    Pipes::MessageQueue m_requests;
    Pipes::MessageQueue m_replies;
    std::mutex m_socketLock;
    Pipes::RecordSocketClient m_socket;
    int m_wakeFd = -1;

    mutable std::mutex m_stateLock;
    std::condition_variable m_stateChanged;
    State m_state = State::Starting;
    std::string m_pipeName;

    // The client's own display connection, shared by the embedding thread and the host's thread.
    std::mutex m_displayLock;
    Display* m_display = nullptr;
    std::atomic<uint32_t> m_embedded{0};
    // The last size the host asked for (0 before any), under m_displayLock.
    unsigned m_requestedWidth = 0;
    unsigned m_requestedHeight = 0;

    std::atomic<bool> m_stopping{false};
    bool m_started = false;
    bool m_stopped = false;
    std::thread m_connection;
    std::thread m_embedding;
};

} // namespace Zelk::Shell
