#include "app/shell/core/WindowMessages.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "app/shell/core/InstanceLock.h"
#include "platform/paths/Paths.h"

namespace Zelk::App {
namespace {

// A client gets this long to send its request; a window this long to answer (opening a large
// document takes a while, and the sender ends all the same when the time is up).
constexpr int kRequestTimeoutMs = 5000;
constexpr int kAnswerTimeoutMs = 30000;
// Clients served at once; one beyond them is closed unanswered (its sender then opens the file
// itself), so that a flood of idle connections costs no more than this many threads.
constexpr size_t kMaxClients = 64;

bool MakeAddress(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Reads exactly size bytes within the time; a wake descriptor (or -1) that becomes readable ends
// the wait early.
bool ReadFully(int fd, uint8_t* bytes, size_t size, int timeoutMs, int wakeFd = -1)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t got = 0;
    while (got < size) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd ends[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const int ready = ::poll(ends, wakeFd >= 0 ? 2 : 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || (wakeFd >= 0 && ends[1].revents != 0))
            return false;
        const ssize_t read = ::recv(fd, bytes + got, size - got, 0);
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            return false;
        got += static_cast<size_t>(read);
    }
    return true;
}

bool WriteFully(int fd, const uint8_t* bytes, size_t size)
{
    size_t sent = 0;
    while (sent < size) {
        // MSG_NOSIGNAL: a peer that went away is an error here, not the end of this process.
        const ssize_t wrote = ::send(fd, bytes + sent, size - sent, MSG_NOSIGNAL);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        sent += static_cast<size_t>(wrote);
    }
    return true;
}

void PutWord(uint8_t* at, uint32_t word)
{
    for (int index = 0; index < 4; ++index)
        at[index] = static_cast<uint8_t>(word >> (8 * index));
}

uint32_t GetWord(const uint8_t* at)
{
    return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

} // namespace

uint32_t CurrentWindowHandle()
{
    return static_cast<uint32_t>(::getpid());
}

std::string WindowSocketPath(uint32_t handle)
{
    const std::string folder = InstanceRuntimeFolder();
    if (folder.empty())
        return {};
    std::string path = Platform::JoinPath(folder, "window-" + std::to_string(handle));
    sockaddr_un address;
    return MakeAddress(path, address) ? path : std::string();
}

WindowConnection::~WindowConnection()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool WindowConnection::Connect(uint32_t handle)
{
    sockaddr_un address;
    if (handle == 0 || m_fd >= 0 || !MakeAddress(WindowSocketPath(handle), address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    int connected;
    while ((connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address)) != 0 &&
           errno == EINTR) {
    }
    // The listener must be our own user: another one could have planted a socket of that name
    // only if the folder's protection failed, and must then learn nothing.
    if (connected != 0 || !IsOwnUser(fd)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

std::optional<int32_t> WindowConnection::Send(uint32_t message, std::string_view data)
{
    if (data.size() > kMaxWindowRequestData)
        return std::nullopt;
    std::vector<uint8_t> request(8 + data.size());
    PutWord(request.data(), message);
    PutWord(request.data() + 4, static_cast<uint32_t>(data.size()));
    if (!data.empty())
        std::memcpy(request.data() + 8, data.data(), data.size());
    uint8_t answer[4];
    if (m_fd < 0 || !WriteFully(m_fd, request.data(), request.size()) ||
        !ReadFully(m_fd, answer, sizeof answer, kAnswerTimeoutMs))
        return std::nullopt;
    return static_cast<int32_t>(GetWord(answer));
}

WindowMessageServer::~WindowMessageServer()
{
    Stop();
}

bool WindowMessageServer::Start(uint32_t handle, Handler handler)
{
    sockaddr_un address;
    const std::string path = WindowSocketPath(handle);
    if (m_listenFd >= 0 || handle == 0 || !MakeAddress(path, address))
        return false;
    // A socket left by an ended process that had the same id; the folder is the user's own.
    struct stat info
    {
    };
    if (::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode))
        ::unlink(path.c_str());

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::lstat(path.c_str(), &info) != 0 || ::listen(fd, 64) != 0) {
        ::close(fd);
        return false;
    }
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC);
    if (m_wakeFd < 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return false;
    }
    m_listenFd = fd;
    m_path = path;
    m_socketInode = info.st_ino;
    m_handler = std::move(handler);
    m_thread = std::thread([this] { Run(); });
    return true;
}

void WindowMessageServer::Stop()
{
    if (m_listenFd < 0)
        return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t woken = ::write(m_wakeFd, &one, sizeof one);
    if (m_thread.joinable())
        m_thread.join();
    // The wake descriptor stays signalled: every client's wait ends with it.
    ReapClients(true);
    ::close(m_listenFd);
    ::close(m_wakeFd);
    m_listenFd = m_wakeFd = -1;
    // Remove the socket unless another process has put its own in its place meanwhile.
    struct stat info
    {
    };
    if (::lstat(m_path.c_str(), &info) == 0 && info.st_ino == m_socketInode)
        ::unlink(m_path.c_str());
}

void WindowMessageServer::Run()
{
    for (;;) {
        pollfd ends[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        if (::poll(ends, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (ends[1].revents != 0)
            return;
        if (ends[0].revents & POLLIN) {
            const int client = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            ReapClients(false);
            if (m_clients.size() >= kMaxClients) {
                ::close(client);
                continue;
            }
            auto done = std::make_shared<std::atomic<bool>>(false);
            m_clients.push_back({std::thread([this, client, done] {
                                     Serve(client);
                                     ::close(client);
                                     *done = true;
                                 }),
                                 done});
        }
    }
}

void WindowMessageServer::ReapClients(bool all)
{
    for (auto client = m_clients.begin(); client != m_clients.end();) {
        if (all || *client->done) {
            client->thread.join();
            client = m_clients.erase(client);
        } else {
            ++client;
        }
    }
}

void WindowMessageServer::Serve(int client)
{
    // Another user's process reaches the socket only if the folder's protection failed; it gets
    // no answer at all.
    if (!IsOwnUser(client))
        return;
    // The whole request comes within one time limit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRequestTimeoutMs);
    const auto left = [&deadline] {
        return static_cast<int>(std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                         deadline - std::chrono::steady_clock::now())
                                                         .count()));
    };
    uint8_t request[8];
    if (!ReadFully(client, request, sizeof request, left(), m_wakeFd))
        return;
    const uint32_t message = GetWord(request);
    const uint32_t length = GetWord(request + 4);
    int32_t result = -1;
    std::string data;
    if (length <= kMaxWindowRequestData) {
        data.resize(length);
        if (!ReadFully(client, reinterpret_cast<uint8_t*>(data.data()), length, left(), m_wakeFd))
            return;
        if (message == kOpenStoredFileMessage && m_handler)
            result = m_handler(message, data);
    }
    uint8_t answer[4];
    PutWord(answer, static_cast<uint32_t>(result));
    WriteFully(client, answer, sizeof answer);
}

} // namespace Zelk::App
