#pragma once

// A TLS server on 127.0.0.1 with a self-signed certificate that it makes itself (openssl req),
// for tests that a client refuses a server it cannot verify. It counts the connections, the
// handshakes completed and the requests that arrived (any bytes after a handshake). One
// connection at a time; runs on its own thread from construction to destruction.
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

namespace ZelkTest {

class LoopbackTlsServer
{
public:
    LoopbackTlsServer() : m_folder("tls")
    {
        const std::string certificate = (m_folder / "server.crt").string();
        const std::string key = (m_folder / "server.key").string();
        const ProcessResult made = RunProcess(
            {"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
             "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", certificate},
            60);
        m_context = SSL_CTX_new(TLS_server_method());
        if (made.exitCode != 0 || !m_context ||
            SSL_CTX_use_certificate_file(m_context, certificate.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_use_PrivateKey_file(m_context, key.c_str(), SSL_FILETYPE_PEM) != 1)
            throw std::runtime_error("TLS server cannot load its certificate: " + made.errorOutput);

        m_listener = ListenOnLoopback(m_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~LoopbackTlsServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
        SSL_CTX_free(m_context);
    }
    LoopbackTlsServer(const LoopbackTlsServer&) = delete;
    LoopbackTlsServer& operator=(const LoopbackTlsServer&) = delete;

    std::string Url(const std::string& target = "/") const
    {
        return "https://127.0.0.1:" + std::to_string(m_port) + target;
    }
    int Connections() const { return m_connections.load(); }
    int Handshakes() const { return m_handshakes.load(); }
    int Requests() const { return m_requests.load(); }

private:
    void Serve()
    {
        while (!m_stop) {
            const int client = AcceptWithin(m_listener, 20);
            if (client < 0)
                continue;
            ++m_connections;
            // A client that stops talking does not hold the server.
            timeval limit{2, 0};
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            SSL* session = SSL_new(m_context);
            SSL_set_fd(session, client);
            if (SSL_accept(session) == 1) {
                ++m_handshakes;
                char chunk[1024];
                if (SSL_read(session, chunk, sizeof chunk) > 0)
                    ++m_requests;
                static constexpr char kReply[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
                SSL_write(session, kReply, sizeof kReply - 1);
                SSL_shutdown(session);
            }
            ERR_clear_error();
            SSL_free(session);
            ::close(client);
        }
    }

    ScratchFolder m_folder;
    SSL_CTX* m_context = nullptr;
    int m_listener = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_handshakes{0};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};

} // namespace ZelkTest
