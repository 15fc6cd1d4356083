#include "app/shell/core/ServerPipe.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "app/shell/core/CommandsManager.h"
#include "app/shell/core/InstanceLock.h"
#include "app/shell/core/WindowMessages.h"
#include "platform/pipes/PipeMessage.h"
#include "platform/pipes/PipeNames.h"

namespace Zelk::App {
namespace {

// Waits until the descriptor can be read or the wake descriptor is signalled; true for the former.
bool WaitReadable(int fd, int wakeFd)
{
    for (;;) {
        pollfd ends[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        if (::poll(ends, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (ends[1].revents != 0)
            return false;
        // A hang-up or an error is read below as the end of the connection.
        if (ends[0].revents != 0)
            return true;
    }
}

// Whether the bytes begin with the header of an open-file request.
bool IsOpenFileHeader(const uint8_t* bytes, size_t size)
{
    if (size < Pipes::PipeMessage::kHeaderSize)
        return false;
    const uint32_t command =
        bytes[1] | (bytes[2] << 8) | (bytes[3] << 16) | (static_cast<uint32_t>(bytes[4]) << 24);
    return command == static_cast<uint32_t>(Pipes::PipeCommand::OpenFile);
}

// A record socket listening at the path (mode 0600), replacing a socket an ended server left
// there; -1 when it cannot be made, with nothing left behind. inode: the socket's, for its removal.
int ListenAt(const std::string& path, unsigned long& inode)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    struct stat info
    {
    };
    // The folder is the user's own: a socket there is one of the user's ended servers.
    if (::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode))
        ::unlink(path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    if (::chmod(path.c_str(), 0600) != 0 || ::lstat(path.c_str(), &info) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return -1;
    }
    inode = info.st_ino;
    return fd;
}

} // namespace

ServerPipe::ServerPipe(std::string pipeName, std::shared_ptr<FrameMessageDispatcher> frame,
                       uint32_t mainWindowId)
    : m_pipeName(std::move(pipeName)), m_frame(std::move(frame)), m_mainWindowId(mainWindowId)
{
}

ServerPipe::~ServerPipe()
{
    Stop();
}

bool ServerPipe::Start()
{
    if (m_listenFd >= 0 || m_stop)
        return false;
    const std::optional<std::string> name = Pipes::PlainPipeName(m_pipeName);
    const std::string path = name ? Pipes::PipeSocketPath(InstanceRuntimeFolder(), *name) : std::string();
    const int fd = path.empty() ? -1 : ListenAt(path, m_socketInode);
    m_wakeFd = fd >= 0 ? ::eventfd(0, EFD_CLOEXEC) : -1;
    if (m_wakeFd < 0) {
        if (fd >= 0) {
            ::close(fd);
            ::unlink(path.c_str());
        }
        // Without its pipe the hidden instance could never be reached: it ends.
        m_frame->Post(kExitRequestMessage);
        return false;
    }
    m_listenFd = fd;
    m_path = path;
    m_running = true;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void ServerPipe::Stop()
{
    m_stop = true;
    if (m_wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t woken = ::write(m_wakeFd, &one, sizeof one);
    }
    m_frame->Shutdown();
    if (m_thread.joinable())
        m_thread.join();
    RemoveSocket();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
    m_wakeFd = -1;
}

void ServerPipe::RemoveSocket()
{
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    m_listenFd = -1;
    if (m_path.empty())
        return;
    // Unless another server has put its own socket in its place meanwhile.
    struct stat info
    {
    };
    if (::lstat(m_path.c_str(), &info) == 0 && info.st_ino == m_socketInode)
        ::unlink(m_path.c_str());
    m_path.clear();
}

void ServerPipe::Run()
{
    const int client = AcceptClient();
    bool broken = client < 0 && !m_stop;
    if (client >= 0) {
        broken = Serve(client);
        ::shutdown(client, SHUT_RDWR);
        ::close(client);
    }
    // The client has gone (or never came): the hidden instance that served it closes.
    if (broken)
        m_frame->Post(kExitRequestMessage);
    m_running = false;
}

int ServerPipe::AcceptClient()
{
    while (!m_stop) {
        if (!WaitReadable(m_listenFd, m_wakeFd))
            return -1;
        const int client = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN)
                continue;
            return -1;
        }
        // Another user reaches the socket only if the folder's protection failed: it is told
        // nothing and the server waits on for its own user.
        if (!IsOwnUser(client)) {
            ::close(client);
            continue;
        }
        return client;
    }
    return -1;
}

bool ServerPipe::Serve(int client)
{
    CommandsManager commands(m_frame, m_mainWindowId);
    std::vector<uint8_t> buffer(Pipes::PipeMessage::kMaxMessageSize);
    while (!m_stop) {
        if (!WaitReadable(client, m_wakeFd))
            return !m_stop;
        const ssize_t received = ::recv(client, buffer.data(), buffer.size(), 0);
        if (received < 0 && errno == EINTR)
            continue;
        if (received <= 0)
            return true;
        Pipes::PipeMessage request =
            Pipes::PipeMessage::Received(std::span(buffer.data(), static_cast<size_t>(received)));
        // A record that does not parse stays a zero record, whose command gets no reply; but an
        // open whose path did not arrive whole (longer than one record) is answered as failed,
        // since the viewer waits for that answer.
        std::optional<Pipes::PipeMessage> reply;
        if (request.Parse())
            reply = commands.Dispatch(request);
        else if (IsOpenFileHeader(buffer.data(), static_cast<size_t>(received)))
            reply = Pipes::PipeMessage::Result(static_cast<int32_t>(Pipes::PipeCommand::OpenFile),
                                               static_cast<int32_t>(static_cast<uint32_t>(kMessageFailed)));
        if (!reply)
            continue;
        const ssize_t sent = ::send(client, reply->Raw().data(), reply->Raw().size(), MSG_NOSIGNAL);
        if (sent != static_cast<ssize_t>(reply->Raw().size()))
            return true;
    }
    return false;
}

} // namespace Zelk::App
