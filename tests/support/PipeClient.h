#pragma once

// The client end of a control pipe, as an embedding viewer holds it: a record socket connected to
// the pipe's path; each Send is one request, each Receive one reply (or nothing in the time).
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tests/support/Polling.h"

namespace ZelkTest {

class PipeClient
{
public:
    PipeClient() = default;
    ~PipeClient() { Close(); }
    PipeClient(const PipeClient&) = delete;
    PipeClient& operator=(const PipeClient&) = delete;

    // Connects, trying again until the server listens or the time is up.
    bool Connect(const std::string& path, std::chrono::milliseconds timeout = std::chrono::seconds(30))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.empty() || path.size() >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        return WaitUntil(
            [&] {
                const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
                if (fd < 0)
                    return false;
                if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
                    ::close(fd);
                    return false;
                }
                m_fd = fd;
                return true;
            },
            timeout);
    }

    bool Send(std::span<const uint8_t> bytes)
    {
        return m_fd >= 0 &&
               ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }

    // The next reply; nothing when none comes in the time or the server closed the connection.
    std::optional<std::vector<uint8_t>> Receive(std::chrono::milliseconds timeout = std::chrono::seconds(30))
    {
        pollfd end{m_fd, POLLIN, 0};
        if (m_fd < 0 || ::poll(&end, 1, static_cast<int>(timeout.count())) <= 0)
            return std::nullopt;
        std::vector<uint8_t> bytes(4096);
        const ssize_t got = ::recv(m_fd, bytes.data(), bytes.size(), 0);
        if (got <= 0)
            return std::nullopt;
        bytes.resize(static_cast<size_t>(got));
        return bytes;
    }

    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

} // namespace ZelkTest
