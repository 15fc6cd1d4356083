#pragma once

// Thread: base of the engine's background workers. A subclass supplies Run; the owner starts
// it, may ask it to stop (Run polls IsStopRequested between units of work) and joins it through
// Stop. The object must outlive its run: a subclass whose Run uses the subclass's own members
// calls Stop in its destructor, since by the time the base destructor joins, they are gone.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace Zelk {

class Thread
{
public:
    // The exit code of a run that ended with an exception escaping Run.
    static constexpr uint32_t kFailedExitCode = 0xFFFFFFFFu;

    Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    // Asks a running Run to finish and waits for it (as Stop). Reaching it with the run still
    // going is a fault of the subclass, caught by an assertion in debug builds.
    virtual ~Thread();

    // Runs Run on a new thread. False when a run is still going on or no thread could be made.
    // The stop request is cleared before the new thread exists, so a Stop that follows at once
    // is never lost.
    virtual bool Start();
    // The work; its result becomes the exit code.
    virtual uint32_t Run() = 0;

    // Asks Run to finish, waits for the thread without a time limit and clears the request.
    // Called from within Run it only asks.
    void Stop();

    // Asks Run to finish without waiting for it (a Cancel button on another thread).
    void RequestStop() { m_stop.store(true); }
    // The flag Run polls, for work that checks it by address (a save reading SaveProgress).
    const std::atomic<bool>* GetStopFlag() const { return &m_stop; }

    bool IsRunning() const { return m_running.load(); }
    bool IsStopRequested() const { return m_stop.load(); }
    uint32_t GetExitCode() const { return m_exitCode.load(); }

private:
    void Routine();
    void JoinLocked();

    std::mutex m_control; // serialises Start and Stop, which own m_thread
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<uint32_t> m_exitCode{0};
    std::atomic<bool> m_running{false};
};

} // namespace Zelk
