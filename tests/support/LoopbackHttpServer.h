#pragma once

// A small HTTP/1.1 server on 127.0.0.1 (a port the system picks) for tests that send requests:
// it records each request (method, target, header lines in order, body) and answers every one
// with the reply set for its target, or "200 OK". One connection at a time, closed after the
// reply. Runs on its own thread from construction to destruction.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace ZelkTest {

// A listening TCP socket on 127.0.0.1 at a port the system picks (stored in port).
inline int ListenOnLoopback(uint16_t& port)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 8) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("loopback server cannot listen");
    port = ntohs(address.sin_port);
    return listener;
}

// The next connection to the listener, or -1 when none came within the milliseconds.
inline int AcceptWithin(int listener, int milliseconds)
{
    pollfd waiting{listener, POLLIN, 0};
    if (::poll(&waiting, 1, milliseconds) <= 0)
        return -1;
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

class LoopbackHttpServer
{
public:
    struct Request
    {
        std::string method;
        std::string target;
        std::vector<std::string> headerLines;
        std::string body;

        std::string Header(std::string_view name) const
        {
            for (const std::string& line : headerLines) {
                if (line.size() > name.size() && line[name.size()] == ':' &&
                    strncasecmp(line.c_str(), std::string(name).c_str(), name.size()) == 0) {
                    size_t start = name.size() + 1;
                    while (start < line.size() && line[start] == ' ')
                        ++start;
                    return line.substr(start);
                }
            }
            return {};
        }
    };

    LoopbackHttpServer()
    {
        m_listener = ListenOnLoopback(m_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~LoopbackHttpServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // "http://127.0.0.1:<port>" followed by the target.
    std::string Url(std::string_view target = "/") const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + std::string(target);
    }

    uint16_t Port() const { return m_port; }

    // The whole reply (status line, headers, blank line, body) for requests to the target.
    void SetReply(const std::string& target, const std::string& reply)
    {
        std::lock_guard lock(m_mutex);
        m_replies[target] = reply;
    }

    std::vector<Request> Requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    // Connections accepted so far, answered or not.
    int Connections() const { return m_connections.load(); }

private:
    void Serve()
    {
        while (!m_stop) {
            const int client = AcceptWithin(m_listener, 20);
            if (client < 0)
                continue;
            ++m_connections;
            Handle(client);
            ::close(client);
        }
    }

    // Reads until the predicate holds of what arrived, the peer closes or two seconds pass.
    template <class Done> static bool ReadUntil(int client, std::string& data, Done done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        char chunk[4096];
        while (!done(data)) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            pollfd waiting{client, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0)
                continue;
            ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
            if (n <= 0)
                return false;
            data.append(chunk, static_cast<size_t>(n));
        }
        return true;
    }

    void Handle(int client)
    {
        std::string data;
        if (!ReadUntil(client, data,
                       [](const std::string& d) { return d.find("\r\n\r\n") != std::string::npos; }))
            return;
        const size_t headEnd = data.find("\r\n\r\n");
        Request request;
        std::vector<std::string> lines;
        for (size_t start = 0; start < headEnd;) {
            size_t end = data.find("\r\n", start);
            lines.push_back(data.substr(start, end - start));
            start = end + 2;
        }
        const std::string& first = lines.front();
        const size_t space = first.find(' ');
        request.method = first.substr(0, space);
        request.target = first.substr(space + 1, first.find(' ', space + 1) - space - 1);
        request.headerLines.assign(lines.begin() + 1, lines.end());
        if (request.Header("Expect") == "100-continue") {
            static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            ::send(client, kContinue.data(), kContinue.size(), MSG_NOSIGNAL);
        }
        const std::string lengthText = request.Header("Content-Length");
        const size_t length = lengthText.empty() ? 0 : std::stoul(lengthText);
        const size_t bodyStart = headEnd + 4;
        ReadUntil(client, data, [&](const std::string& d) { return d.size() >= bodyStart + length; });
        request.body = data.substr(bodyStart, length);

        std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 12\r\nConnection: close\r\n\r\nthank you...";
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(request);
            auto found = m_replies.find(request.target);
            if (found != m_replies.end())
                reply = found->second;
        }
        for (size_t sent = 0; sent < reply.size();) {
            ssize_t n = ::send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<size_t>(n);
        }
    }

    int m_listener = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_replies;
    std::vector<Request> m_requests;
    std::thread m_thread;
};

} // namespace ZelkTest
