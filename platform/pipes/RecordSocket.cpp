#include "platform/pipes/RecordSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/com/Errors.h"
#include "platform/pipes/PeerUser.h"

namespace Zelk::Pipes {
namespace {

constexpr int kBacklog = 16;
// Longer waits are waits without limit (and keep the clock's arithmetic in range).
constexpr std::chrono::milliseconds kLongestWait = std::chrono::hours(24 * 365);

bool MakeAddress(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".")
           : slash == 0               ? std::string("/")
                                      : path.substr(0, slash);
}

// How a connection attempt to a path ends.
enum class Probe
{
    Answered, // a server accepted the connection (or its backlog is full: it lives)
    Refused,  // a socket without a server: an ended one's
    Missing,  // nothing at the path
    Failed,   // something else (not a socket, no rights)
};

Probe ProbeSocket(const sockaddr_un& address, int* connected = nullptr)
{
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return Probe::Failed;
    int result;
    while ((result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address)) != 0 &&
           errno == EINTR) {
    }
    const int error = result == 0 ? 0 : errno;
    if (result == 0 && connected) {
        *connected = fd;
        return Probe::Answered;
    }
    ::close(fd);
    switch (error) {
    case 0:
    case EAGAIN:
        return Probe::Answered;
    case ECONNREFUSED:
        return Probe::Refused;
    case ENOENT:
        return Probe::Missing;
    default:
        return Probe::Failed;
    }
}

// Holds flock on the socket's folder while a server looks at the path and binds there, so that
// two servers starting at once cannot both take a stale socket for theirs.
class FolderLock
{
public:
    explicit FolderLock(const std::string& folder)
        : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd >= 0) {
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool IsHeld() const { return m_fd >= 0; }

private:
    int m_fd;
};

// A listening record socket at the path (mode 0600); -1 when it cannot be made or a live server
// holds the path. inode: the socket's, for its removal.
int ListenAt(const std::string& path, ino_t& inode)
{
    sockaddr_un address;
    if (!MakeAddress(path, address))
        return -1;
    FolderLock lock(FolderOf(path));
    if (!lock.IsHeld())
        return -1;
    struct stat info
    {
    };
    if (::lstat(path.c_str(), &info) == 0) {
        // Only a socket that no server answers any more is taken over; anything else stays.
        if (!S_ISSOCK(info.st_mode) || ProbeSocket(address) != Probe::Refused)
            return -1;
        ::unlink(path.c_str());
    }
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // The folder is closed to others; the chmod below closes the socket too, whatever the umask
    // (which is the whole process's and is not changed here).
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    if (::chmod(path.c_str(), 0600) != 0 || ::lstat(path.c_str(), &info) != 0 ||
        ::listen(fd, kBacklog) != 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return -1;
    }
    inode = info.st_ino;
    return fd;
}

// Waits until fd can be read (true) or wakeFd (when not -1) is signalled, the time runs out
// (timeoutMs >= 0) or poll fails (false).
bool WaitReadable(int fd, int wakeFd, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int wait = -1;
        if (timeoutMs >= 0) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            wait = static_cast<int>(std::max<int64_t>(0, left.count()));
        }
        pollfd ends[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const int ready = ::poll(ends, wakeFd >= 0 ? 2 : 1, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || (wakeFd >= 0 && ends[1].revents != 0))
            return false;
        // A hang-up or an error is read by the caller as the end of the connection.
        if (ends[0].revents != 0)
            return true;
    }
}

enum class ReadResult
{
    Record,
    Oversized, // more than one transfer: dropped whole
    Closed,
    Interrupted,
};

// One record into buffer (4096 bytes); size: its byte count.
ReadResult ReadRecord(int fd, std::vector<uint8_t>& buffer, size_t& size)
{
    iovec part{buffer.data(), buffer.size()};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    const ssize_t received = ::recvmsg(fd, &header, MSG_DONTWAIT);
    if (received < 0)
        return errno == EINTR || errno == EAGAIN ? ReadResult::Interrupted : ReadResult::Closed;
    if (received == 0)
        return ReadResult::Closed;
    if ((header.msg_flags & MSG_TRUNC) != 0)
        return ReadResult::Oversized;
    size = static_cast<size_t>(received);
    return ReadResult::Record;
}

} // namespace

class RecordSocketServer::Peer final : public RecordPeer
{
public:
    Peer(const Connection& connection, const std::atomic<bool>& stop) : m_connection(connection), m_stop(stop)
    {
    }

    bool IsGone() const override
    {
        if (m_stop)
            return true;
        pollfd end{m_connection.fd, POLLRDHUP, 0};
        return ::poll(&end, 1, 0) > 0 && (end.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
    }

private:
    const Connection& m_connection;
    const std::atomic<bool>& m_stop;
};

RecordSocketServer::~RecordSocketServer()
{
    Stop();
}

bool RecordSocketServer::Listen(const std::string& path, Handler handler)
{
    if (m_listenFd >= 0 || !handler)
        return false;
    const int fd = ListenAt(path, m_socketInode);
    if (fd < 0)
        return false;
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC);
    if (m_wakeFd < 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return false;
    }
    m_listenFd = fd;
    m_path = path;
    m_handler = std::move(handler);
    m_stop = false;
    m_listener = std::thread([this] { Run(); });
    return true;
}

void RecordSocketServer::Stop()
{
    m_stop = true;
    if (m_wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t woken = ::write(m_wakeFd, &one, sizeof one);
    }
    if (m_listener.joinable())
        m_listener.join();
    // The listener has ended: no connection is added any more.
    std::list<std::unique_ptr<Connection>> connections;
    {
        std::lock_guard hold(m_lock);
        for (const auto& connection : m_connections)
            ::shutdown(connection->fd, SHUT_RDWR);
        connections.swap(m_connections);
    }
    for (const auto& connection : connections) {
        if (connection->thread.joinable())
            connection->thread.join();
        ::close(connection->fd);
    }
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        // Unless another server has put its own socket in its place meanwhile.
        struct stat info
        {
        };
        if (::lstat(m_path.c_str(), &info) == 0 && info.st_ino == m_socketInode)
            ::unlink(m_path.c_str());
    }
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
    m_wakeFd = -1;
}

size_t RecordSocketServer::ConnectionCount() const
{
    std::lock_guard hold(m_lock);
    size_t count = 0;
    for (const auto& connection : m_connections)
        count += connection->ended ? 0 : 1;
    return count;
}

void RecordSocketServer::ReapEnded()
{
    std::list<std::unique_ptr<Connection>> ended;
    {
        std::lock_guard hold(m_lock);
        for (auto at = m_connections.begin(); at != m_connections.end();) {
            auto next = std::next(at);
            if ((*at)->ended)
                ended.splice(ended.end(), m_connections, at);
            at = next;
        }
    }
    for (const auto& connection : ended) {
        connection->thread.join();
        ::close(connection->fd);
    }
}

void RecordSocketServer::Run()
{
    while (!m_stop) {
        if (!WaitReadable(m_listenFd, m_wakeFd, -1))
            return;
        const int client = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN)
                continue;
            return;
        }
        ReapEnded();
        // Another user reaches the socket only if the folder's protection failed: it is told
        // nothing. Beyond the instance limit a client is turned away at once.
        if (!IsOwnUser(client) || ConnectionCount() >= kMaxConnections) {
            ::close(client);
            continue;
        }
        auto connection = std::make_unique<Connection>();
        connection->fd = client;
        Connection& served = *connection;
        std::lock_guard hold(m_lock);
        m_connections.push_back(std::move(connection));
        served.thread = std::thread([this, &served] {
            Serve(served);
            served.ended = true;
        });
    }
}

void RecordSocketServer::Serve(Connection& connection)
{
    const Peer peer(connection, m_stop);
    std::vector<uint8_t> buffer(PipeMessage::kMaxMessageSize);
    while (!m_stop) {
        if (!WaitReadable(connection.fd, m_wakeFd, -1))
            return;
        size_t size = 0;
        const ReadResult read = ReadRecord(connection.fd, buffer, size);
        if (read == ReadResult::Closed)
            return;
        if (read != ReadResult::Record)
            continue;
        PipeMessage request = PipeMessage::Received(std::span(buffer.data(), size));
        // A record whose header does not parse, or whose length runs beyond what arrived, is not
        // a request: it gets no answer.
        if (!request.Parse())
            continue;
        const std::optional<PipeMessage> reply = m_handler(request, peer);
        if (!reply)
            continue;
        const ssize_t sent = ::send(connection.fd, reply->Raw().data(), reply->Raw().size(), MSG_NOSIGNAL);
        if (sent != static_cast<ssize_t>(reply->Raw().size()))
            return;
    }
}

RecordSocketClient::~RecordSocketClient()
{
    Close();
}

uint32_t RecordSocketClient::Connect(const std::string& path, std::chrono::milliseconds timeout)
{
    Close();
    m_closed = false;
    sockaddr_un address;
    if (!MakeAddress(path, address))
        return path.empty() ? Com::ERROR_FILE_NOT_FOUND : Com::ERROR_FILENAME_EXCED_RANGE;
    const auto deadline = std::chrono::steady_clock::now() + std::min(timeout, kLongestWait);
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return Com::Win32FromErrno(errno);
        int result;
        while ((result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address)) != 0 &&
               errno == EINTR) {
        }
        if (result == 0) {
            // A server of another user is told nothing at all.
            if (!IsOwnUser(fd)) {
                ::close(fd);
                return Com::ERROR_ACCESS_DENIED;
            }
            m_fd = fd;
            return Com::ERROR_SUCCESS;
        }
        const int error = errno;
        ::close(fd);
        if (error == ENOENT || error == ECONNREFUSED)
            return Com::ERROR_FILE_NOT_FOUND;
        if (error != EAGAIN)
            return Com::Win32FromErrno(error);
        if (std::chrono::steady_clock::now() >= deadline)
            return Com::ERROR_PIPE_BUSY;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool RecordSocketClient::Send(const PipeMessage& record)
{
    if (m_fd < 0 || m_closed || record.Raw().size() > PipeMessage::kMaxMessageSize)
        return false;
    for (;;) {
        const ssize_t sent = ::send(m_fd, record.Raw().data(), record.Raw().size(), MSG_NOSIGNAL);
        if (sent == static_cast<ssize_t>(record.Raw().size()))
            return true;
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno == EAGAIN) {
            // The server has not read its earlier records yet: wait for room.
            pollfd end{m_fd, POLLOUT, 0};
            if (::poll(&end, 1, -1) > 0 && (end.revents & POLLOUT) != 0)
                continue;
        }
        m_closed = true;
        return false;
    }
}

std::optional<PipeMessage> RecordSocketClient::Receive(std::chrono::milliseconds timeout)
{
    if (m_fd < 0 || m_closed)
        return std::nullopt;
    timeout = std::clamp(timeout, std::chrono::milliseconds(0), kLongestWait);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<uint8_t> buffer(PipeMessage::kMaxMessageSize);
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() < 0 || !WaitReadable(m_fd, -1, static_cast<int>(left.count())))
            return std::nullopt;
        size_t size = 0;
        switch (ReadRecord(m_fd, buffer, size)) {
        case ReadResult::Record: {
            PipeMessage reply = PipeMessage::Received(std::span(buffer.data(), size));
            reply.Parse();
            return reply;
        }
        case ReadResult::Closed:
            m_closed = true;
            return std::nullopt;
        case ReadResult::Oversized:
        case ReadResult::Interrupted:
            continue;
        }
    }
}

void RecordSocketClient::Shutdown()
{
    m_closed = true;
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
}

void RecordSocketClient::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

} // namespace Zelk::Pipes
