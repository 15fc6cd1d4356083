#pragma once

// What the window test programs do so that a stuck test ends as a report rather than as a silent
// timeout of the whole program: a toolkit assertion fails the running test instead of waiting in
// a message box for a click nobody makes, and a test that runs far past any test's time prints its
// name and the stacks of all threads (through gdb, where it is installed) and aborts.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/debug.h>
#include <wx/string.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace ZelkTest {

inline void FailTestsOnToolkitAsserts()
{
    wxSetAssertHandler([](const wxString& file, int line, const wxString& function, const wxString& condition,
                          const wxString& message) {
        ADD_FAILURE_AT(file.utf8_str(), line)
            << "toolkit assertion in " << function << ": " << condition << " " << message;
    });
}

namespace Detail {

// Runs gdb on this process; its report goes to standard error.
inline void PrintAllStacks()
{
    const pid_t self = ::getpid();
    const std::string pid = std::to_string(self);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        ::execlp("gdb", "gdb", "-p", pid.c_str(), "-batch", "-nx", "-ex", "set pagination off", "-ex",
                 "thread apply all bt", static_cast<char*>(nullptr));
        std::fprintf(stderr, "watchdog: gdb could not be started; no stacks\n");
        ::_exit(127);
    }
    if (child < 0)
        return;
    // Where the system lets only a process's ancestors look into it, gdb is allowed in by name.
    ::prctl(PR_SET_PTRACER, child, 0, 0, 0);
    int status = 0;
    ::waitpid(child, &status, 0);
}

class Watchdog final : public ::testing::EmptyTestEventListener
{
public:
    explicit Watchdog(std::chrono::seconds limit) : m_limit(limit), m_thread([this] { Watch(); }) {}
    ~Watchdog() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    void OnTestStart(const ::testing::TestInfo& test) override
    {
        std::lock_guard lock(m_mutex);
        m_test = std::string(test.test_suite_name()) + "." + test.name();
        m_started = std::chrono::steady_clock::now();
        ++m_serial;
        m_changed.notify_all();
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        std::lock_guard lock(m_mutex);
        m_test.clear();
        ++m_serial;
        m_changed.notify_all();
    }

private:
    void Watch()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            if (m_test.empty()) {
                m_changed.wait(lock);
                continue;
            }
            const uint64_t serial = m_serial;
            if (m_changed.wait_until(lock, m_started + m_limit,
                                     [&] { return m_stopping || m_serial != serial; }))
                continue;
            std::fprintf(stderr, "\nwatchdog: %s has run for more than %lld s; the stacks of all threads:\n",
                         m_test.c_str(), static_cast<long long>(m_limit.count()));
            std::fflush(stderr);
            PrintAllStacks();
            std::fprintf(stderr, "watchdog: %s aborted\n", m_test.c_str());
            std::fflush(stderr);
            std::abort();
        }
    }

    const std::chrono::seconds m_limit;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_test;
    std::chrono::steady_clock::time_point m_started;
    uint64_t m_serial = 0;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace Detail

// Watches every test from here on; ZELK_TEST_WATCHDOG_SECONDS sets the limit (0: no watch). The
// limit is far above any window test's time, so that only a hang reaches it, and far below the
// program's timeout, so that the report comes before the program is killed.
inline void StartTestWatchdog()
{
    long seconds = 120;
    if (const char* value = std::getenv("ZELK_TEST_WATCHDOG_SECONDS"))
        seconds = std::strtol(value, nullptr, 10);
    if (seconds <= 0)
        return;
    // The listeners own it; it lives until the program ends.
    ::testing::UnitTest::GetInstance()->listeners().Append(
        new Detail::Watchdog(std::chrono::seconds(seconds)));
}

} // namespace ZelkTest
