#include "installer/core/SetupPipe.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "installer/core/CloseRequest.h"
#include "platform/pipes/PeerUser.h"
#include "platform/pipes/PipeNames.h"

namespace Zelk::Installer {
namespace {

constexpr uint32_t kApplicationBitsMask = (1u << kApplicationBits.size()) - 1;

} // namespace

SetupPipe::~SetupPipe()
{
    Disconnect();
}

std::string SetupPipe::DefaultSocketPath()
{
    return Pipes::RuntimeSocketPath("pipe", kInstallerPipeName);
}

bool SetupPipe::Connect(const std::string& socketPath)
{
    Disconnect();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    int result;
    while ((result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address)) != 0 &&
           errno == EINTR) {
    }
    // The setup program decides which of the user's applications are closed: only the user's own
    // or an administrator's is listened to.
    const std::optional<uid_t> server = result == 0 ? Pipes::PeerUserId(fd) : std::nullopt;
    if (!server || (*server != ::geteuid() && *server != 0)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_connected = true;
    m_closed = false;
    return true;
}

bool SetupPipe::ReadRequest(CloseRequest& request)
{
    CloseRequestBytes bytes{};
    size_t have = 0;
    while (have < bytes.size()) {
        const ssize_t got = ::recv(m_fd, bytes.data() + have, bytes.size() - have, 0);
        if (got > 0)
            have += static_cast<size_t>(got);
        else if (got == 0 || errno != EINTR)
            return false;
    }
    request = DecodeCloseRequest(bytes);
    return true;
}

void SetupPipe::Answer(uint32_t flags)
{
    const CloseRequestBytes bytes = EncodeCloseRequest({kAnswerRequest, flags});
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t put = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (put > 0)
            sent += static_cast<size_t>(put);
        else if (put < 0 && errno == EINTR)
            continue;
        else
            return; // a failed answer is not retried; the next read tells whether the setup went away
    }
}

void SetupPipe::Serve()
{
    while (m_connected && !m_closed) {
        CloseRequest request;
        // A broken or closed conversation ends the loop as the end request does, rather than
        // reading the dead socket for ever.
        if (!ReadRequest(request)) {
            Disconnect();
            return;
        }
        const uint32_t flags = request.flags & kApplicationBitsMask;
        switch (request.kind) {
        case kQueryRequest: {
            uint32_t running = 0;
            for (size_t bit = 0; bit < kApplicationBits.size(); ++bit) {
                if ((flags & (1u << bit)) &&
                    m_module.IsRunning(kApplicationBits[bit].application, kApplicationBits[bit].version))
                    running |= 1u << bit;
            }
            Answer(running);
            break;
        }
        case kCloseApplications:
            for (size_t bit = 0; bit < kApplicationBits.size(); ++bit) {
                if (flags & (1u << bit))
                    m_module.Close(kApplicationBits[bit].application, kApplicationBits[bit].version);
            }
            break;
        case kEndConversation:
            Disconnect();
            return;
        default:
            break; // answers and unknown kinds are not ours to act on
        }
    }
}

void SetupPipe::Disconnect()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_connected = false;
    m_closed = true;
}

} // namespace Zelk::Installer
