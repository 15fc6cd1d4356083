#pragma once

// What the shell tests share: a private settings store and runtime folder per test (so that no
// test sees the user's own, or another test's), and a peer process that the test talks to over
// its standard input and output while it runs.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/Environment.h"
#include "tests/support/ScratchFolder.h"

extern char** environ;

namespace ZelkTest {

// $XDG_CONFIG_HOME and $XDG_RUNTIME_DIR in a fresh folder for one test; processes started
// meanwhile inherit them.
class ShellFolders
{
public:
    ShellFolders()
        : m_scratch("shell"), m_config("XDG_CONFIG_HOME", (m_scratch / "config").string()),
          m_runtime("XDG_RUNTIME_DIR", (m_scratch / "run").string())
    {
        std::filesystem::create_directories(m_scratch / "run");
        ::chmod((m_scratch / "run").c_str(), 0700);
    }
    const std::filesystem::path& Path() const { return m_scratch.Path(); }

private:
    ScratchFolder m_scratch;
    ScopedEnvironment m_config;
    ScopedEnvironment m_runtime;
};

// A program started with pipes on its standard input and output; killed and reaped when the object
// goes, unless it was waited for.
class PeerProcess
{
public:
    explicit PeerProcess(const std::vector<std::string>& arguments)
    {
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0)
            return;
        if (::pipe2(output, O_CLOEXEC) != 0) {
            ::close(input[0]);
            ::close(input[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        m_input = input[1];
        m_output = output[0];
    }
    ~PeerProcess()
    {
        Kill();
        CloseInput();
        if (m_output >= 0)
            ::close(m_output);
    }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    pid_t Pid() const { return m_pid; }

    // The next line the program writes, without its line feed; empty when it wrote none in time.
    std::string ReadLine(std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const size_t end = m_buffer.find('\n');
            if (end != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd end_{m_output, POLLIN, 0};
            if (m_output < 0 || left.count() <= 0 || ::poll(&end_, 1, static_cast<int>(left.count())) <= 0)
                return {};
            char chunk[512];
            const ssize_t got = ::read(m_output, chunk, sizeof chunk);
            if (got <= 0)
                return {};
            m_buffer.append(chunk, static_cast<size_t>(got));
        }
    }

    // Everything the program writes until it ends (its standard input is closed first).
    std::string ReadRest()
    {
        CloseInput();
        std::string rest;
        for (std::string line = ReadLine(); !line.empty(); line = ReadLine())
            rest += line + "\n";
        return rest;
    }

    void CloseInput()
    {
        if (m_input >= 0)
            ::close(m_input);
        m_input = -1;
    }

    // Ends the program with SIGKILL and reaps it.
    void Kill()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        Wait();
    }

    // Waits for the program to end; its exit code, or -1 when a signal ended it.
    int Wait()
    {
        if (m_pid <= 0)
            return m_status;
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return m_status;
    }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    int m_status = -1;
    std::string m_buffer;
};

} // namespace ZelkTest
