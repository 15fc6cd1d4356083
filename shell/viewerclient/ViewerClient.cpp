/*
 * Shows a document inside a host's window: a viewer is started, driven over a pipe, and its main
 * window moved into the host. ConnectionThread starts it, connects, and carries requests and
 * replies between the socket and two queues; EmbedThread makes its requests through those queues
 * and does the embedding. m_stateLock guards the state and the pipe name, m_socketLock connecting
 * and closing, m_displayLock the display, the embedded window and the requested size. Stop takes
 * the window out, wakes and joins both threads, and closes the display last.
 */
#include "shell/viewerclient/ViewerClient.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "platform/pipes/PipeNames.h"
#include "platform/uuid/Guid.h"

namespace Zelk::Shell {

namespace {

using Pipes::PipeCommand;
using Pipes::PipeMessage;

// X errors on the clients' own connections (a window of an instance that has ended) are expected
// and ignored; Xlib's default handler would end the host. Errors on the host's other connections
// go to the handler that was there before.
std::mutex g_displaysLock;
std::set<Display*> g_displays;
XErrorHandler g_previousHandler = nullptr;

int IgnoreOwnErrors(Display* display, XErrorEvent* event)
{
    {
        std::lock_guard lock(g_displaysLock);
        if (g_displays.count(display))
            return 0;
    }
    return g_previousHandler ? g_previousHandler(display, event) : 0;
}

Display* OpenOwnDisplay()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    std::lock_guard lock(g_displaysLock);
    static std::once_flag installed;
    // The handler counts for the whole process, so it is set once and stays when the displays are
    // closed.
    std::call_once(installed, [] { g_previousHandler = XSetErrorHandler(&IgnoreOwnErrors); });
    g_displays.insert(display);
    return display;
}

void CloseOwnDisplay(Display* display)
{
    if (!display)
        return;
    // Closing can still bring in errors, so the display leaves the set only afterwards. The lock
    // must not be held here: IgnoreOwnErrors, called on this same thread, takes it too.
    XCloseDisplay(display);
    std::lock_guard lock(g_displaysLock);
    g_displays.erase(display);
}

} // namespace

ViewerClient::ViewerClient(uint32_t hostWindow, std::u16string path, std::unique_ptr<ViewerStarter> starter,
                           bool /*clipChildren*/)
    : m_host(hostWindow), m_path(std::move(path)), m_starter(std::move(starter)),
      m_guidSource(&Platform::NewGuidText), m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

ViewerClient::~ViewerClient()
{
    // The threads have to be joined first, as ConnectionThread polls m_wakeFd.
    Stop();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

std::string ViewerClient::MakePipeName(const GuidSource& source)
{
    const std::string guid = source ? source() : std::string();
    // A GUID without braces has 36 characters; anything else, an empty text included, gives the
    // fixed name.
    if (guid.size() != 36)
        return "\\\\.\\pipe\\DefaultPipeName";
    std::string upper = guid;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    return "\\\\.\\pipe\\{" + upper + "}";
}

std::string ViewerClient::PipeName() const
{
    std::lock_guard lock(m_stateLock);
    return m_pipeName;
}

void ViewerClient::Start()
{
    if (m_started || m_stopped)
        return;
    m_started = true;
    if (m_host != 0)
        m_display = OpenOwnDisplay();
    m_connection = std::thread(&ViewerClient::ConnectionThread, this);
}

void ViewerClient::SetState(State state)
{
    {
        std::lock_guard lock(m_stateLock);
        m_state = state;
    }
    m_stateChanged.notify_all();
}

bool ViewerClient::StartApplication()
{
    const std::string name = MakePipeName(m_guidSource);
    {
        std::lock_guard lock(m_stateLock);
        m_pipeName = name;
    }
    return m_starter && m_starter->Start(name);
}

bool ViewerClient::PauseBeforeRetry()
{
    // Nothing reads m_wakeFd, so once Stop has written to it any later pause ends at once.
    pollfd wake{m_wakeFd, POLLIN, 0};
    ::poll(&wake, 1, static_cast<int>(kRetryPause.count()));
    return !m_stopping;
}

void ViewerClient::ConnectionThread()
{
    if (!StartApplication()) {
        SetState(State::Failed);
        return;
    }
    const std::optional<std::string> plain = Pipes::PlainPipeName(PipeName());
    const std::string path = plain ? Pipes::PipeSocketPath(Pipes::RuntimeFolder(), *plain) : std::string();
    bool connected = false;
    while (!path.empty() && !m_stopping) {
        {
            std::lock_guard lock(m_socketLock);
            // Stop sets m_stopping before it takes m_socketLock to shut the socket down, so an
            // attempt either sees the flag here or is over before the shutdown.
            if (m_stopping)
                break;
            connected = m_socket.Connect(path, std::chrono::milliseconds(100)) == 0;
        }
        // A program that has ended will never serve the pipe.
        if (connected || m_starter->HasEnded() || !PauseBeforeRetry())
            break;
    }
    if (!connected || m_stopping) {
        SetState(State::Failed);
        m_requests.Close();
        m_replies.Close();
        return;
    }

    // Started before the state changes: EmbedThread waits until the state is no longer Starting,
    // and its first request is then served by the loop below.
    m_embedding = std::thread(&ViewerClient::EmbedThread, this);
    SetState(State::Connected);

    // The writer: one request out, its reply (when it expects one) back, in order.
    while (std::unique_ptr<PipeMessage> request = m_requests.Pop()) {
        // Exit is never sent. It only gets this thread out of Pop, and the socket is closed after
        // the loop.
        if (request->Command() == static_cast<int32_t>(PipeCommand::Exit) || !m_socket.Send(*request))
            break;
        if (!request->ExpectsReply())
            continue;
        std::optional<PipeMessage> reply;
        // Waits in steps of a second, so that a slow reply has no time limit but m_stopping is
        // still looked at in between.
        while (!reply && !m_stopping && !m_socket.IsClosed())
            reply = m_socket.Receive(std::chrono::seconds(1));
        if (!reply || !m_replies.Push(std::make_unique<PipeMessage>(std::move(*reply))))
            break;
    }
    // Whoever waits for a reply or would send a request learns at once that none will come.
    m_requests.Close();
    m_replies.Close();
    std::lock_guard lock(m_socketLock);
    m_socket.Close();
}

// Queues the request for ConnectionThread and blocks until a reply comes; null when it cannot be
// queued or none will come. Replies are matched to requests by order alone, so exchanges must not
// overlap.
std::unique_ptr<PipeMessage> ViewerClient::Exchange(PipeCommand command, std::vector<uint8_t> payload)
{
    if (!m_requests.Push(std::make_unique<PipeMessage>(1, static_cast<int32_t>(command), payload)))
        return nullptr;
    return m_replies.Pop();
}

int32_t ViewerClient::OpenFile(std::u16string_view path)
{
    std::vector<uint8_t> payload = Pipes::TextPayload(path);
    if (payload.size() > PipeMessage::kMaxPayloadSize)
        return kViewerFailure;
    const std::unique_ptr<PipeMessage> reply = Exchange(PipeCommand::OpenFile, std::move(payload));
    if (!reply)
        return kViewerFailure;
    // A reply without a result counts as 0, which EmbedThread takes as opened; ShowMaximized takes
    // the same case as a failure.
    return reply->ResultValue().value_or(0);
}

uint32_t ViewerClient::GetMainWindow()
{
    const std::unique_ptr<PipeMessage> reply = Exchange(PipeCommand::GetMainWindow, {});
    if (!reply)
        return 0;
    return static_cast<uint32_t>(reply->ResultValue().value_or(0));
}

int32_t ViewerClient::ShowMaximized()
{
    const std::unique_ptr<PipeMessage> reply = Exchange(PipeCommand::ShowMaximized, {});
    if (!reply)
        return kViewerFailure;
    return reply->ResultValue().value_or(kViewerFailure);
}

void ViewerClient::EmbedThread()
{
    {
        std::unique_lock lock(m_stateLock);
        m_stateChanged.wait(lock, [this] { return m_state != State::Starting || m_stopping; });
        if (m_state != State::Connected)
            return;
    }
    if (OpenFile(m_path) < 0)
        return;
    const uint32_t window = GetMainWindow();
    if (window == 0)
        return;
    {
        std::lock_guard lock(m_displayLock);
        // Stop sets m_stopping under this lock. Either the flag is seen here and nothing is
        // embedded, or Stop finds m_embedded set and takes the window out again.
        if (m_stopping)
            return;
        m_embedded = window;
        if (m_display) {
            Window root = 0;
            int x = 0, y = 0;
            unsigned width = 0, height = 0, border = 0, depth = 0;
            if (XGetGeometry(m_display, m_host, &root, &x, &y, &width, &height, &border, &depth)) {
                XMoveResizeWindow(m_display, window, 0, 0, std::max(width, 1u), std::max(height, 1u));
                XRaiseWindow(m_display, window);
                // A child window: no window manager frames it.
                XReparentWindow(m_display, window, m_host, 0, 0);
            }
            // Waits until the X server has carried out the move, because the next request reaches
            // the instance by another way and could overtake it.
            XSync(m_display, False);
        }
    }
    // Called without m_displayLock: it waits for a reply, and Resize and Stop would be held up
    // meanwhile.
    ShowMaximized();
    // The host may have been resized while the instance was embedded and shown (its size
    // request found no window yet, or the instance sized itself to the size it was given first):
    // the last size asked for, else the host's own, is the one it keeps.
    std::lock_guard lock(m_displayLock);
    if (m_stopping || !m_display)
        return;
    unsigned width = m_requestedWidth, height = m_requestedHeight;
    // Resize refuses sizes below 1, so a zero here means that it has not been called yet.
    if (width == 0 || height == 0) {
        Window root = 0;
        int x = 0, y = 0;
        unsigned border = 0, depth = 0;
        if (!XGetGeometry(m_display, m_host, &root, &x, &y, &width, &height, &border, &depth))
            return;
    }
    XMoveResizeWindow(m_display, window, 0, 0, std::max(width, 1u), std::max(height, 1u));
    XFlush(m_display);
}

void ViewerClient::Resize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    std::lock_guard lock(m_displayLock);
    // Kept for the embedding, when no window is there yet.
    m_requestedWidth = static_cast<unsigned>(width);
    m_requestedHeight = static_cast<unsigned>(height);
    const uint32_t window = m_embedded;
    if (window == 0 || !m_display)
        return;
    XMoveResizeWindow(m_display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(m_display);
}

void ViewerClient::Stop()
{
    if (!m_started || m_stopped)
        return;
    m_stopped = true;
    {
        // The window leaves the host before the pipe closes.
        std::lock_guard lock(m_displayLock);
        m_stopping = true;
        const uint32_t window = m_embedded;
        if (m_display && window != 0) {
            // Back under the root window, so that the instance's window does not go down with the
            // host's. XSync makes sure this is done before the socket is shut down.
            XUnmapWindow(m_display, window);
            XReparentWindow(m_display, window, DefaultRootWindow(m_display), 0, 0);
            XSync(m_display, False);
        }
    }
    m_requests.Push(std::make_unique<PipeMessage>(0, static_cast<int32_t>(PipeCommand::Exit),
                                                  std::span<const uint8_t>()));
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t woken = ::write(m_wakeFd, &one, sizeof one);
    {
        std::lock_guard lock(m_socketLock);
        // ConnectionThread sends and receives without m_socketLock, so the shutdown need not wait
        // for a pending reply, only for a connection attempt.
        m_socket.Shutdown();
    }
    m_stateChanged.notify_all();
    m_requests.Close();
    m_replies.Close();
    // ConnectionThread is joined first because it is the one that sets m_embedding; after that the
    // member can be read here.
    if (m_connection.joinable())
        m_connection.join();
    if (m_embedding.joinable())
        m_embedding.join();
    if (m_starter)
        m_starter->Finish(kStopWait);
    std::lock_guard lock(m_displayLock);
    // Both threads are gone by now, and a later Resize finds m_display null and only keeps the
    // size.
    CloseOwnDisplay(m_display);
    m_display = nullptr;
}

} // namespace Zelk::Shell
