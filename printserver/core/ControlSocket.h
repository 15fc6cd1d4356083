#pragma once

// The running server's control socket: the place where other programs of the same user find this
// user's print server and reach its PDFPrinter object. It takes one request, UnloadServer (command
// 3, the member's dispatch id), answered with i32 0 before the server is asked to quit; any other
// record gets no answer. Only processes of the same user are served.
#include <chrono>
#include <optional>
#include <string>

#include "platform/pipes/PipeMessage.h"
#include "platform/pipes/RecordSocket.h"

namespace Zelk::PrintServer {

class IPDFPrinter;

class ControlSocketServer
{
public:
    explicit ControlSocketServer(IPDFPrinter& printer) : m_printer(printer) {}
    ~ControlSocketServer() { Stop(); }
    ControlSocketServer(const ControlSocketServer&) = delete;
    ControlSocketServer& operator=(const ControlSocketServer&) = delete;

    // Listens at the path (ControlSocketPath() when empty); false when it cannot.
    bool Start(const std::string& path = {});
    // Joins the socket's threads and removes the socket.
    void Stop() { m_server.Stop(); }
    const std::string& SocketPath() const { return m_server.SocketPath(); }

    std::optional<Pipes::PipeMessage> Answer(const Pipes::PipeMessage& request);

private:
    IPDFPrinter& m_printer;
    Pipes::RecordSocketServer m_server;
};

enum class UnloadOutcome
{
    NotRunning,   // no server answers the control socket
    Unloaded,     // the server was asked and has ended
    StillRunning, // the server was asked and still runs at the limit
    Refused,      // the socket could not be reached (another user's, a full backlog)
};

struct UnloadTiming
{
    std::chrono::milliseconds poll{1000};
    std::chrono::milliseconds limit{10000};
};

// Asks the user's running server to end and waits until its lock is free: looked at every
// timing.poll, up to timing.limit.
UnloadOutcome UnloadRunningServer(UnloadTiming timing = {});

} // namespace Zelk::PrintServer
