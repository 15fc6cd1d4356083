/*
 * Starts other programs from argument lists in two ways. Launch starts a program and returns at
 * once, remembering its process id so that a later Launch can collect it. RunForOutput blocks its
 * caller until the program has closed its output and ended. It spawns directly, so a launcher put
 * in place with SetProgramLauncher does not see its calls.
 */
#include "app/shell/core/ProgramLauncher.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

extern char** environ;

namespace Zelk::App {

namespace {

constexpr size_t kOutputLimit = 64 * 1024;

// The pointers lead into the caller's strings, which must stay alive and unchanged until the spawn
// call has returned. The closing null marks the end of the list for posix_spawnp.
std::vector<char*> ArgumentVector(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Owns the spawn attributes' file actions for one start.
class FileActions
{
public:
    FileActions() { ::posix_spawn_file_actions_init(&m_actions); }
    ~FileActions() { ::posix_spawn_file_actions_destroy(&m_actions); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;

    void NullDevice(int descriptor, int flags)
    {
        ::posix_spawn_file_actions_addopen(&m_actions, descriptor, "/dev/null", flags, 0);
    }
    void Duplicate(int from, int to) { ::posix_spawn_file_actions_adddup2(&m_actions, from, to); }
    posix_spawn_file_actions_t* Get() { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions;
};

// Starts programs without waiting for them. A started program is reaped at a later start, once
// it has ended, so that ended openers do not stay behind as zombies while the program runs.
class SystemLauncher final : public ProgramLauncher
{
public:
    bool Launch(const std::vector<std::string>& arguments) override
    {
        ReapEnded();
        if (arguments.empty())
            return false;
        FileActions actions;
        actions.NullDevice(STDIN_FILENO, O_RDONLY);
        std::vector<char*> argv = ArgumentVector(arguments);
        pid_t pid = -1;
        // The spawn functions return the error number itself, so success is 0 and errno is not
        // consulted.
        if (::posix_spawnp(&pid, argv[0], actions.Get(), nullptr, argv.data(), environ) != 0)
            return false;
        m_started.push_back(pid);
        return true;
    }

private:
    void ReapEnded()
    {
        // With WNOHANG, 0 means the program is still running and its id is kept. Its own id means
        // it has ended and is now reaped; -1 means there is nothing to wait for. Both of these
        // drop the entry.
        std::erase_if(m_started, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
    }

    std::vector<pid_t> m_started;
};

SystemLauncher g_systemLauncher;
ProgramLauncher* g_launcher = nullptr;

} // namespace

void SetProgramLauncher(ProgramLauncher* launcher)
{
    g_launcher = launcher;
}

ProgramLauncher& GetProgramLauncher()
{
    return g_launcher ? *g_launcher : g_systemLauncher;
}

void OpenWithDesktop(std::string_view target)
{
    if (target.empty())
        return;
    GetProgramLauncher().Launch({"xdg-open", std::string(target)});
}

std::optional<std::string> RunForOutput(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return std::nullopt;
    int pipe[2];
    // Close-on-exec keeps both pipe ends out of the started program. Only the copy that Duplicate
    // makes on standard output stays open there, as dup2 does not carry the flag over.
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return std::nullopt;
    FileActions actions;
    actions.NullDevice(STDIN_FILENO, O_RDONLY);
    actions.NullDevice(STDERR_FILENO, O_WRONLY);
    actions.Duplicate(pipe[1], STDOUT_FILENO);
    std::vector<char*> argv = ArgumentVector(arguments);
    pid_t pid = -1;
    const bool started = ::posix_spawnp(&pid, argv[0], actions.Get(), nullptr, argv.data(), environ) == 0;
    ::close(pipe[1]);
    std::string output;
    if (started) {
        char buffer[4096];
        for (;;) {
            const ssize_t count = ::read(pipe[0], buffer, sizeof buffer);
            if (count < 0 && errno == EINTR)
                continue;
            // Zero is the end of the output. It can come only when no write end is open any more,
            // which is why this process closed its own before reading.
            if (count <= 0)
                break;
            // The kept size never passes the limit, so the subtraction cannot wrap: with 65000
            // bytes kept and 4096 read, 536 are added.
            output.append(buffer, std::min(static_cast<size_t>(count), kOutputLimit - output.size()));
            // Past the limit the rest is read and dropped, so that the program can end.
        }
    }
    ::close(pipe[0]);
    if (!started)
        return std::nullopt;
    int status = 0;
    // Waiting comes after the reading, since a program blocked on a full pipe would never end. An
    // interrupted wait is repeated.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return output;
}

} // namespace Zelk::App
