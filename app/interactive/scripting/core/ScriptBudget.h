#pragma once

// ScriptBudget: the time bound of document scripts. Each outermost entry into script (a script of
// the open, an action run outside an event, one form event, one calculation pass) gets the same
// budget; nested runs count against the outer one. A watchdog thread, armed when the entry starts
// and disarmed when it ends, stops the isolate's script (Isolate::TerminateExecution) when the
// budget runs out. Time spent in a dialog that a script opened does not count (Pause).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace v8 {
class Isolate;
}

namespace Zelk::App {

class ScriptBudget
{
public:
    // 5 seconds, or ZELK_SCRIPT_BUDGET_MS when the environment sets it to a positive number.
    static std::chrono::milliseconds DefaultBudget();

    // Starts the watchdog thread for the isolate.
    ScriptBudget(v8::Isolate* isolate, std::chrono::milliseconds budget);
    // Joins the watchdog thread.
    ~ScriptBudget();
    ScriptBudget(const ScriptBudget&) = delete;
    ScriptBudget& operator=(const ScriptBudget&) = delete;

    std::chrono::milliseconds GetBudget() const { return m_budget; }
    void SetBudget(std::chrono::milliseconds budget) { m_budget = budget; }

    // Starts an entry with the whole budget.
    void Arm();
    // Ends the entry. When the watchdog stopped a script meanwhile, the isolate's termination is
    // cancelled so that later scripts run; whether it did.
    bool Disarm();
    // Whether the current entry's budget ran out (its scripts were stopped).
    bool IsSpent() const;
    // Stops the current entry's script at once, as the watchdog does (the heap bound's way).
    void StopNow();

    // While a Pause lives, the entry's clock stands still (a person answers a dialog).
    class Pause
    {
    public:
        explicit Pause(ScriptBudget* budget);
        ~Pause();
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

    private:
        ScriptBudget* m_budget;
    };

private:
    using Clock = std::chrono::steady_clock;
    void Watch();
    void Terminate(std::unique_lock<std::mutex>& lock);

    v8::Isolate* m_isolate;
    std::chrono::milliseconds m_budget;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_armed = false;
    int32_t m_paused = 0;
    Clock::duration m_left{};     // while paused: what is left of the budget
    Clock::time_point m_deadline; // while armed and running
    bool m_fired = false;
    bool m_quit = false;
    std::thread m_thread;
};

} // namespace Zelk::App
