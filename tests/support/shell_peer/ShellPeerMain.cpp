// The other process of the single-instance tests. Modes:
//   first [<ms>]       plays the running instance: takes the lock and prints "locked", waits the
//                      milliseconds when given (an instance still starting), listens on its window
//                      socket, writes "Handler"; prints "ready <handle>", then "message <n> <path>"
//                      for each message its window handles (the path carried, else the one stored
//                      in "File"); ends when its standard input closes.
//   impostor <uid>     plays an instance of another user: takes the lock and writes "Handler"
//                      (as this user), makes the window socket, then drops to the uid before it
//                      listens; prints "ready <handle>", then "request" for every request that
//                      reaches it.
//   send <socket> <message> [<uid>]
//                      sends one message to the window socket, after dropping to the uid when
//                      given, without checking the listener; prints "answer <n>", "no answer"
//                      (connected, but the connection closed without one) or "cannot connect".
//   start <arguments>  runs the program's start-up decision on the arguments; prints the role.
#include <grp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/core/CommandLineInfoEx.h"
#include "app/shell/core/InstanceHandOff.h"
#include "app/shell/core/InstanceLock.h"
#include "app/shell/core/Startup.h"
#include "app/shell/core/WindowMessages.h"
#include "engine/objects/base/UString.h"

using namespace Zelk::App;

namespace {

void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void WaitForInputEnd()
{
    char chunk[256];
    while (::read(STDIN_FILENO, chunk, sizeof chunk) > 0) {
    }
}

bool DropTo(uid_t uid)
{
    return ::setgroups(0, nullptr) == 0 && ::setgid(uid) == 0 && ::setuid(uid) == 0;
}

int Connect(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int First(int delayMs)
{
    InstanceLock lock;
    if (lock.Acquire() != InstanceLock::State::Acquired) {
        Say("not first");
        return 3;
    }
    Say("locked");
    ::usleep(static_cast<useconds_t>(delayMs) * 1000);
    WindowMessageServer window;
    const uint32_t handle = CurrentWindowHandle();
    if (!window.Start(handle,
                      [](uint32_t message, const std::string& path) {
                          std::u16string file;
                          if (path.empty())
                              ReadStoredFile(file);
                          Say("message " + std::to_string(message) + " " +
                              (path.empty() ? Zelk::CUString(file).ToUtf8() : path));
                          return 0;
                      }) ||
        !RegisterRunningInstance(handle)) {
        Say("no window");
        return 3;
    }
    Say("ready " + std::to_string(handle));
    WaitForInputEnd();
    return 0;
}

int Impostor(uid_t uid)
{
    InstanceLock lock;
    const uint32_t handle = CurrentWindowHandle();
    const std::string path = WindowSocketPath(handle);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (lock.Acquire() != InstanceLock::State::Acquired || !RegisterRunningInstance(handle) ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || !DropTo(uid) ||
        ::listen(fd, 8) != 0) {
        Say("no window");
        ::_exit(3);
    }
    // The listener's credentials are taken at listen: those of the other user.
    Say("ready " + std::to_string(handle));
    for (;;) {
        const int client = ::accept(fd, nullptr, nullptr);
        if (client < 0)
            break;
        uint8_t request[8];
        if (::recv(client, request, sizeof request, MSG_WAITALL) > 0)
            Say("request");
        ::close(client);
    }
    // After the change of user the sanitizers' leak check at exit cannot inspect the process.
    ::_exit(0);
}

int Send(const std::string& path, uint32_t message, const char* uid)
{
    if (uid && !DropTo(static_cast<uid_t>(std::stoul(uid)))) {
        Say("cannot drop");
        ::_exit(3);
    }
    const int fd = Connect(path);
    if (fd < 0) {
        Say("cannot connect");
        ::_exit(0);
    }
    uint8_t request[8];
    for (int index = 0; index < 4; ++index) {
        request[index] = static_cast<uint8_t>(message >> (8 * index));
        request[4 + index] = 0;
    }
    uint8_t answer[4];
    if (::send(fd, request, sizeof request, MSG_NOSIGNAL) == sizeof request &&
        ::recv(fd, answer, sizeof answer, MSG_WAITALL) == sizeof answer) {
        const uint32_t word = answer[0] | (answer[1] << 8) | (answer[2] << 16) | (uint32_t(answer[3]) << 24);
        Say("answer " + std::to_string(static_cast<int32_t>(word)));
    } else {
        Say("no answer");
    }
    ::_exit(0);
}

int Start(int argc, char** argv)
{
    std::vector<std::string_view> arguments{"zelk-pdf"};
    for (int index = 0; index < argc; ++index)
        arguments.emplace_back(argv[index]);
    CommandLineInfoEx info;
    ParseCommandLine(info, arguments);
    InstanceLock lock;
    switch (DecideStartup(info, lock)) {
    case StartupRole::Resave:
        Say("resave");
        break;
    case StartupRole::NewInstance:
        Say("new instance");
        break;
    case StartupRole::FirstInstance:
        Say("first instance");
        break;
    case StartupRole::HandedOff:
        Say("handed off");
        break;
    case StartupRole::Print:
        Say("print");
        break;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "first")
        return First(argc > 2 ? std::stoi(argv[2]) : 0);
    if (mode == "impostor" && argc == 3)
        return Impostor(static_cast<uid_t>(std::stoul(argv[2])));
    if (mode == "send" && argc >= 4)
        return Send(argv[2], static_cast<uint32_t>(std::stoul(argv[3])), argc > 4 ? argv[4] : nullptr);
    if (mode == "start")
        return Start(argc - 2, argv + 2);
    std::fprintf(
        stderr, "usage: app_shell_peer first [MS] | impostor UID | send SOCKET MESSAGE [UID] | start ARGS\n");
    return 2;
}
