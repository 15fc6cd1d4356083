/*
 * Starts programs and collects their exit. A process id from SpawnProcess goes to either
 * WaitForExit or ReapInBackground, not both, since a child can be collected only once. WaitForExit
 * works in two steps: WaitForEnd watches without collecting, then waitpid takes the status, or the
 * child is killed and collected. FindProgramOnPath stands apart and starts nothing.
 */
#include "platform/process/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace Zelk::Platform {
namespace {

// Waits until the child has ended or the time is up, without collecting it: through a process
// descriptor where the kernel has them, else by looking every few milliseconds.
void WaitForEnd(pid_t child, std::chrono::steady_clock::time_point deadline, const std::atomic<bool>* stop)
{
    const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    for (;;) {
        siginfo_t info{};
        // WNOWAIT leaves the exit status for the waitpid in WaitForExit. With WNOHANG a running
        // child leaves si_pid at zero, so the loop goes on; an error, such as an id that is not
        // our child, ends it.
        if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
            info.si_pid == child)
            break;
        // Rounding up keeps a last 0.4 ms as 1 ms; cut down to 0 it would end the wait early.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || (stop && stop->load()))
            break;
        // A stop is looked at every 50 ms.
        const int64_t slice = stop ? 50 : 1000 * 60;
        if (pidFd >= 0) {
            pollfd end{pidFd, POLLIN, 0};
            ::poll(&end, 1, static_cast<int>(std::min<int64_t>(left.count(), slice)));
        } else {
            std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(5)));
        }
    }
    if (pidFd >= 0)
        ::close(pidFd);
}

} // namespace

pid_t SpawnProcess(const std::vector<std::string>& arguments, bool ownGroup)
{
    if (arguments.empty() || arguments[0].empty())
        return -1;
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    // The pointers borrow the strings of arguments, which must stay unchanged until posix_spawnp
    // returns; the null after them ends the vector.
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownGroup) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    pid_t child = -1;
    const int error = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? child : -1;
}

std::optional<int> WaitForExit(pid_t child, std::chrono::milliseconds limit, const std::atomic<bool>* stop)
{
    if (child <= 0)
        return std::nullopt;
    // Longer limits are waits without limit (and keep the clock's arithmetic in range).
    limit = std::clamp(limit, std::chrono::milliseconds(0),
                       std::chrono::milliseconds(std::chrono::hours(24 * 365)));
    WaitForEnd(child, std::chrono::steady_clock::now() + limit, stop);
    int status = 0;
    pid_t done;
    // A result of 0 means still running and is the only one that leads to the kill. A child that
    // ended right at the limit still yields its status.
    while ((done = ::waitpid(child, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (done == child)
        return status;
    if (done < 0)
        return std::nullopt;
    // Past the limit or stopped: the child goes, with whatever it started when it leads a group.
    if (::getpgid(child) == child)
        ::kill(-child, SIGKILL);
    ::kill(child, SIGKILL);
    // This wait blocks: the kill has been sent, and the child would stay a zombie if it were not
    // collected here.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return std::nullopt;
}

std::string FindProgramOnPath(std::string_view program)
{
    const char* path = std::getenv("PATH");
    if (!path || program.empty() || program.find('/') != std::string_view::npos)
        return {};
    std::string_view rest(path);
    for (;;) {
        const size_t colon = rest.find(':');
        // Without a colon the count is npos and substr takes the whole rest. "/usr/bin::/bin"
        // gives "/usr/bin", an empty folder, which is skipped, and "/bin".
        const std::string_view folder = rest.substr(0, colon);
        if (!folder.empty()) {
            const std::string candidate = std::string(folder) + "/" + std::string(program);
            struct stat info
            {
            };
            // The file type is checked too, since X_OK on a directory means only that it may be
            // searched.
            if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        if (colon == std::string_view::npos)
            break;
        rest.remove_prefix(colon + 1);
    }
    return {};
}

void ReapInBackground(pid_t child)
{
    if (child <= 0)
        return;
    std::thread([child] {
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

} // namespace Zelk::Platform
