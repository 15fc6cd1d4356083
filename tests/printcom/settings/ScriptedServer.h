/*
 * Stands in for the print server over a Unix SOCK_SEQPACKET socket, where one recv takes one whole
 * request. An accepting thread gives each connection its own thread, which stores a request before
 * it runs the script, so a client that has its reply finds its request counted. One mutex guards
 * the requests, the connection threads and the count, but the script runs outside it and may be
 * called from several threads at once. Every thread waits on its own descriptor and on a shared
 * eventfd, which is written at destruction.
 */
#pragma once

// A settings server of the test's own: listens on a record socket like the print server's, records
// every request's bytes and answers each as the test's script says (a reply record, silence, or
// closing the connection). Each connection is served on its own thread; the destructor wakes and
// joins them all.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/pipes/PipeMessage.h"

namespace ZelkTest {

class ScriptedServer
{
public:
    using Bytes = std::vector<uint8_t>;
    // Silence keeps the connection open and goes on reading; Close ends it without a reply.
    enum class Action
    {
        Reply,
        Silence,
        Close,
    };
    struct Answer
    {
        Action action = Action::Reply;
        Bytes reply;
    };
    using Script = std::function<Answer(const Bytes& request)>;

    // The reply "i32 value" to the request, with flag 0 and the request's command.
    static Answer Result(const Bytes& request, int32_t value)
    {
        Zelk::Pipes::PipeMessage message = Zelk::Pipes::PipeMessage::Received(request);
        message.Parse();
        const Zelk::Pipes::PipeMessage reply = Zelk::Pipes::PipeMessage::Result(message.Command(), value);
        return {Action::Reply, Bytes(reply.Raw().begin(), reply.Raw().end())};
    }

    // Throws nothing when the socket cannot be set up: IsListening() tells, and then no thread is
    // started. An old socket file is unlinked first because bind fails on an existing path.
    ScriptedServer(const std::string& path, Script script) : m_script(std::move(script))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), std::min(path.size() + 1, sizeof address.sun_path - 1));
        ::unlink(path.c_str());
        m_listen = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        m_wake = ::eventfd(0, EFD_CLOEXEC);
        m_listening = m_listen >= 0 && m_wake >= 0 &&
                      ::bind(m_listen, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                      ::listen(m_listen, 16) == 0;
        if (m_listening)
            m_acceptor = std::thread([this] { Accept(); });
        m_path = path;
    }
    ~ScriptedServer()
    {
        // Nobody reads the eventfd, so this one write keeps it readable and wakes every thread.
        const uint64_t one = 1;
        if (m_wake >= 0) [[maybe_unused]]
            auto written = ::write(m_wake, &one, sizeof one);
        // The accepting thread is joined first because it adds to m_connections; after that the
        // list can be walked without the lock.
        if (m_acceptor.joinable())
            m_acceptor.join();
        for (std::thread& connection : m_connections)
            connection.join();
        // Closed only after the joins, as the threads poll these descriptors.
        for (const int fd : {m_listen, m_wake})
            if (fd >= 0)
                ::close(fd);
        ::unlink(m_path.c_str());
    }
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    bool IsListening() const { return m_listening; }
    std::vector<Bytes> Requests() const
    {
        const std::lock_guard hold(m_lock);
        return m_requests;
    }
    size_t RequestCount() const { return Requests().size(); }
    int Connections() const
    {
        const std::lock_guard hold(m_lock);
        return m_accepted;
    }

private:
    // Waits for the descriptor or the wake-up; false once woken.
    bool WaitFor(int fd) const
    {
        pollfd ends[2] = {{fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
        // Tries again when poll fails, as it does when a signal interrupts it.
        while (::poll(ends, 2, -1) < 0) {
        }
        // The wake-up wins even if the descriptor has data as well.
        return (ends[1].revents & POLLIN) == 0;
    }

    void Accept()
    {
        while (WaitFor(m_listen)) {
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            const std::lock_guard hold(m_lock);
            ++m_accepted;
            m_connections.emplace_back([this, fd] { Serve(fd); });
        }
    }

    void Serve(int fd)
    {
        // Larger than the 4095 bytes of the longest request the settings tests send; recv would
        // cut a longer record.
        Bytes buffer(8192);
        while (WaitFor(fd)) {
            const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
            // 0 means that the client has closed its end.
            if (got <= 0)
                break;
            const Bytes request(buffer.begin(), buffer.begin() + got);
            {
                const std::lock_guard hold(m_lock);
                m_requests.push_back(request);
            }
            const Answer answer = m_script(request);
            if (answer.action == Action::Close)
                break;
            // Silence goes straight back to waiting. MSG_NOSIGNAL keeps a client that has gone
            // from ending the test program with SIGPIPE.
            if (answer.action == Action::Reply)
                ::send(fd, answer.reply.data(), answer.reply.size(), MSG_NOSIGNAL);
        }
        ::close(fd);
    }

    Script m_script;
    std::string m_path;
    int m_listen = -1;
    int m_wake = -1;
    bool m_listening = false;
    std::thread m_acceptor;
    mutable std::mutex m_lock;
    std::list<std::thread> m_connections;
    std::vector<Bytes> m_requests;
    int m_accepted = 0;
};

} // namespace ZelkTest
