#pragma once

// ServerPipe: the server end of the viewer pipe, through which an embedding viewer drives a hidden
// instance of the program (open a file, show maximised, hand out the main window, end). The pipe
// is a Unix socket of record type (one write is one request) in the user's runtime folder, mode
// 0600, named after the pipe name of the command line; only a process of the same user is
// served, and only one connection. Its thread reads each request (one read of at most 4096
// bytes), has CommandsManager answer it and writes the reply in one write. When the client goes,
// a read fails or a reply cannot be written whole, the window gets the exit request: the hidden
// instance that served the client ends with it. The application owns the server; Stop (also the
// destructor) ends the thread whatever it waits for.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "app/shell/core/FrameMessages.h"

namespace Zelk::App {

class ServerPipe
{
public:
    // pipeName as the command line gives it; frame: the main window's messages; mainWindowId: the
    // window id that request 14 answers.
    ServerPipe(std::string pipeName, std::shared_ptr<FrameMessageDispatcher> frame, uint32_t mainWindowId);
    virtual ~ServerPipe();
    ServerPipe(const ServerPipe&) = delete;
    ServerPipe& operator=(const ServerPipe&) = delete;

    // Makes the socket and starts the thread that waits for the client. A name that is not plain
    // (see PlainPipeName) creates nothing; it and a socket that cannot be made post the exit
    // request and give false.
    bool Start();
    // Ends the thread: a wait for the client or for a request ends at once, and the window's
    // messages are shut down, so that a request waiting for the window fails (the server is
    // stopped when the program ends). Removes the socket. Idempotent.
    void Stop();

    // Whether the thread still serves (or waits for) its client.
    bool IsRunning() const { return m_running; }
    // The socket's path once started; empty otherwise.
    const std::string& SocketPath() const { return m_path; }

private:
    void Run();
    // The connection of the first client of this user; -1 when stopped or the wait failed.
    int AcceptClient();
    // Serves the client until it goes (true: the connection broke) or the server stops (false).
    bool Serve(int client);
    void RemoveSocket();

    std::string m_pipeName;
    std::shared_ptr<FrameMessageDispatcher> m_frame;
    uint32_t m_mainWindowId;
    std::string m_path;
    unsigned long m_socketInode = 0;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    std::thread m_thread;
};

} // namespace Zelk::App
