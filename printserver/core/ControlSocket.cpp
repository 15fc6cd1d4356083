/*
 * Carries a request to end the print server, from both sides. The listening side hands each record
 * to Answer, which passes an unload command on to the printer object. UnloadRunningServer
 * connects, sends that command, and then goes by the server lock instead of the reply, polling
 * until the lock can be taken or the limit is reached.
 */
#include "printserver/core/ControlSocket.h"

#include <thread>

#include "platform/com/Errors.h"
#include "printserver/core/ServerClasses.h"
#include "printserver/core/ServerLock.h"

namespace Zelk::PrintServer {

bool ControlSocketServer::Start(const std::string& path)
{
    const std::string where = path.empty() ? ControlSocketPath() : path;
    return !where.empty() &&
           m_server.Listen(where, [this](const Pipes::PipeMessage& request, const Pipes::RecordPeer&) {
               return Answer(request);
           });
}

std::optional<Pipes::PipeMessage> ControlSocketServer::Answer(const Pipes::PipeMessage& request)
{
    if (request.Command() != IPDFPrinter::kDispIdUnloadServer)
        return std::nullopt;
    return Pipes::PipeMessage::Result(request.Command(), m_printer.UnloadServer());
}

namespace {

bool ServerHasEnded()
{
    // Taking the lock for a moment tells whether a server still holds it.
    ServerLock probe;
    // Any state but Acquired counts as still running, so a failed try is not taken for an end.
    return probe.Acquire() == ServerLock::State::Acquired;
}

} // namespace

UnloadOutcome UnloadRunningServer(UnloadTiming timing)
{
    using namespace std::chrono;
    const std::string path = ControlSocketPath();
    if (path.empty())
        return UnloadOutcome::NotRunning;
    Pipes::RecordSocketClient client;
    const uint32_t connected = client.Connect(path, milliseconds(1000));
    if (connected == Com::ERROR_FILE_NOT_FOUND)
        return UnloadOutcome::NotRunning;
    if (connected != 0)
        return UnloadOutcome::Refused;
    if (!client.Send(Pipes::PipeMessage(1, IPDFPrinter::kDispIdUnloadServer, {})))
        return UnloadOutcome::Refused;
    // The server answers before it quits; a server quicker than its answer closes the connection,
    // which says the same.
    client.Receive(milliseconds(2000));
    client.Close();

    const auto deadline = steady_clock::now() + timing.limit;
    for (;;) {
        // The min puts the last look on the deadline: with a poll of 3 s and a limit of 10 s, the
        // looks come at about 3, 6, 9 and 10 s.
        const auto next = std::min(steady_clock::now() + timing.poll, deadline);
        std::this_thread::sleep_until(next);
        if (ServerHasEnded())
            return UnloadOutcome::Unloaded;
        if (steady_clock::now() >= deadline)
            return UnloadOutcome::StillRunning;
    }
}

} // namespace Zelk::PrintServer
