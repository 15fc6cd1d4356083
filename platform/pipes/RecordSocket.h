#pragma once

// Record sockets: the local stand-in for a message-mode named pipe. A server listens on a Unix
// socket of record type (SOCK_SEQPACKET: one write is one record, so two requests never merge and
// a request never splits) in the user's runtime folder, mode 0600, and serves each connection on
// a thread of its own. Both ends check that the peer is a process of their own user before a word
// is read or written. A record holds at most 4096 bytes; a longer one is dropped whole, never cut.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/pipes/PipeMessage.h"

namespace Zelk::Pipes {

// What a handler may ask of the connection it answers.
class RecordPeer
{
public:
    virtual ~RecordPeer() = default;
    // Whether the client has closed its end or the server is stopping: a handler that waits long
    // (an event's wait) looks at this and gives up rather than hold its thread.
    virtual bool IsGone() const = 0;
};

class RecordSocketServer
{
public:
    static constexpr size_t kMaxConnections = 255;

    // Answers one whole, parsed request on its connection's thread; a reply is sent when one is
    // given. Handlers of different connections run at the same time.
    using Handler =
        std::function<std::optional<PipeMessage>(const PipeMessage& request, const RecordPeer& peer)>;

    RecordSocketServer() = default;
    ~RecordSocketServer();
    RecordSocketServer(const RecordSocketServer&) = delete;
    RecordSocketServer& operator=(const RecordSocketServer&) = delete;

    // Listens at the path and starts the listener thread. A socket of an ended server at the path
    // is replaced; a socket that a live server answers is not, and Listen then fails, as it does
    // when the socket cannot be made or this server already listens.
    bool Listen(const std::string& path, Handler handler);
    // Wakes the listener, shuts every connection down, joins every thread and removes the socket
    // (only the one this server made). Never waits on a client. Idempotent; also the destructor.
    void Stop();

    const std::string& SocketPath() const { return m_path; }
    // The connections being served now.
    size_t ConnectionCount() const;

private:
    struct Connection
    {
        int fd = -1;
        std::atomic<bool> ended{false};
        std::thread thread;
    };
    class Peer;

    void Run();
    void Serve(Connection& connection);
    // Joins the threads of connections that have ended.
    void ReapEnded();

    Handler m_handler;
    std::string m_path;
    ino_t m_socketInode = 0;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_listener;
    mutable std::mutex m_lock;
    std::list<std::unique_ptr<Connection>> m_connections;
};

class RecordSocketClient
{
public:
    RecordSocketClient() = default;
    ~RecordSocketClient();
    RecordSocketClient(const RecordSocketClient&) = delete;
    RecordSocketClient& operator=(const RecordSocketClient&) = delete;

    // Connects to the socket at the path, trying again while the server's backlog is full until
    // the time is up. 0 on success, else a Win32 code: ERROR_FILE_NOT_FOUND without a socket or
    // a server, ERROR_ACCESS_DENIED for a server of another user (told nothing), ERROR_PIPE_BUSY
    // for a backlog still full at the limit, another code for other failures.
    uint32_t Connect(const std::string& path, std::chrono::milliseconds timeout);
    // Sends the record's wire bytes as one record; false when they do not fit one transfer or the
    // connection is broken.
    bool Send(const PipeMessage& record);
    // The next record, parsed (a record too short to parse arrives as a zero record); nothing at
    // the time limit, when the peer closed, or after Shutdown. Records over 4096 bytes are dropped.
    std::optional<PipeMessage> Receive(std::chrono::milliseconds timeout);
    // Whether the peer closed the connection or it broke (seen by Send or Receive).
    bool IsClosed() const { return m_closed; }
    bool IsConnected() const { return m_fd >= 0; }
    // Wakes a Receive blocked on another thread; the connection is of no further use.
    void Shutdown();
    void Close();

private:
    int m_fd = -1;
    std::atomic<bool> m_closed{false};
};

} // namespace Zelk::Pipes
