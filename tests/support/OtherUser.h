#pragma once

// Another user at a socket of the test's: the test's folders opened to everyone, as a mistaken
// setup might, so that only the peer check stops a process of nobody (65534), and that process's
// attempt to be answered. Needs root.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <span>

namespace ZelkTest {

// Opens the folders from the socket's up to top, and the socket, to everyone.
inline void OpenFoldersTo(const std::filesystem::path& socket, const std::filesystem::path& top)
{
    for (std::filesystem::path folder = socket.parent_path(); folder != top.parent_path();
         folder = folder.parent_path())
        ASSERT_EQ(::chmod(folder.c_str(), 0711), 0) << folder;
    ASSERT_EQ(::chmod(socket.c_str(), 0666), 0);
}

// Runs the body in a child that has become nobody (65534); its exit code (99: it could not become
// nobody; -1: it did not exit).
template <typename Body> int AsNobody(Body body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(99);
        ::_exit(body());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Nobody sends the request to the record socket: 0 when the server closed the connection without
// a word, 1 when it answered, 2 when the socket could not be reached at all.
inline int NobodysRequest(const std::filesystem::path& socket, std::span<const uint8_t> request)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socket.string();
    if (path.size() >= sizeof address.sun_path)
        return 2;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return AsNobody([&] {
        const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            return 2;
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        uint8_t reply[64];
        return ::recv(fd, reply, sizeof reply, 0) > 0 ? 1 : 0;
    });
}

} // namespace ZelkTest
