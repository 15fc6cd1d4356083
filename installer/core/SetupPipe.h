#pragma once

// The conversation with the setup program: a stream socket the setup program serves in the
// user's runtime folder, where it asks, one 8-byte request at a time, which applications run and
// which to close, until it ends the conversation. Only a setup program of the user's own or
// root's is served, since it decides which of the user's applications are closed.
#include <string>
#include <string_view>

#include "installer/core/CloseRequest.h"
#include "installer/core/InteractionModule.h"

namespace Zelk::Installer {

// The pipe's plain name.
inline constexpr std::string_view kInstallerPipeName = "{3273D832-21A5-4173-9CE9-43C4BAAC1CF4}";

class SetupPipe
{
public:
    // The module is borrowed and outlives the pipe.
    explicit SetupPipe(InteractionModule& module) : m_module(module) {}
    ~SetupPipe();
    SetupPipe(const SetupPipe&) = delete;
    SetupPipe& operator=(const SetupPipe&) = delete;

    // The installer pipe's socket in the user's runtime folder; empty when there is no such folder.
    static std::string DefaultSocketPath();

    // Connects without waiting; false (not connected) when there is no socket, nobody accepts, or
    // the server runs as a user other than this one and root (then it is told nothing).
    bool Connect(const std::string& socketPath);
    // Serves requests until the setup program ends the conversation, closes its end or the
    // connection breaks. Only when connected.
    void Serve();

    bool IsConnected() const { return m_connected; }
    bool IsClosed() const { return m_closed; }

private:
    // Reads one whole request, put together from as many reads as it arrives in; false at the end
    // of the stream or on a read error.
    bool ReadRequest(CloseRequest& request);
    void Answer(uint32_t flags);
    void Disconnect();

    InteractionModule& m_module;
    int m_fd = -1;
    bool m_connected = false;
    bool m_closed = true;
};

} // namespace Zelk::Installer
