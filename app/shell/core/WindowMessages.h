#pragma once

// Window messages between processes of the same user. The program's main window is known to other
// processes by a handle, a nonzero 32-bit number (its process id); the process listens on the Unix
// socket "window-<handle>" (mode 0600) in the user's runtime folder. A request is two
// little-endian 32-bit words (message, length) and then length bytes of data; the answer is one
// signed little-endian 32-bit word. Only the open-stored-file message is taken from outside, its
// data the UTF-8 path to open (none: the path stored in "File"); every other message is a call
// inside the process and gets -1 from here. Both ends accept only a peer of their own user, and
// the window serves its clients side by side, so that a client that sends nothing holds up no
// other.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/pipes/PeerUser.h"

namespace Zelk::App {

inline constexpr uint32_t kWmUser = 0x0400;
// Open the file the request carries (without one: the file stored in the "File" value of the
// settings) and bring the window to the front.
inline constexpr uint32_t kOpenStoredFileMessage = kWmUser + 1;
// The most data a request may carry: more than any path the system can open.
inline constexpr uint32_t kMaxWindowRequestData = 16384;

using Pipes::IsOwnUser;
// This process's window handle.
uint32_t CurrentWindowHandle();
// The socket of the handle's window; empty without a runtime folder, or when the path would not
// fit a socket address.
std::string WindowSocketPath(uint32_t handle);

// One connection to another process's window, for one message.
class WindowConnection
{
public:
    WindowConnection() = default;
    ~WindowConnection();
    WindowConnection(const WindowConnection&) = delete;
    WindowConnection& operator=(const WindowConnection&) = delete;

    // Connects to the handle's window. False when no process listens there, or when the one that
    // does belongs to another user (it is then told nothing).
    bool Connect(uint32_t handle);
    // Sends the message with its data and waits for its answer; nothing when the window closed the
    // connection without one or did not answer in time.
    std::optional<int32_t> Send(uint32_t message, std::string_view data = {});

private:
    int m_fd = -1;
};

// The listening end of this process's window: a thread that answers each connection's request.
class WindowMessageServer
{
public:
    // Answers the open-stored-file message with its data; runs on a thread of the listener, one
    // for each client, so it may be called from several threads at once.
    using Handler = std::function<int32_t(uint32_t message, const std::string& data)>;

    WindowMessageServer() = default;
    ~WindowMessageServer();
    WindowMessageServer(const WindowMessageServer&) = delete;
    WindowMessageServer& operator=(const WindowMessageServer&) = delete;

    // Listens on the handle's socket (a stale socket of an ended process is replaced) and starts
    // the thread. False when the socket cannot be made.
    bool Start(uint32_t handle, Handler handler);
    // Ends the threads and removes the socket. Also done by the destructor.
    void Stop();

private:
    struct Client
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    void Run();
    void Serve(int client);
    // Joins the threads of clients that have been served.
    void ReapClients(bool all);

    Handler m_handler;
    std::vector<Client> m_clients;
    std::string m_path;
    unsigned long m_socketInode = 0;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    std::thread m_thread;
};

} // namespace Zelk::App
