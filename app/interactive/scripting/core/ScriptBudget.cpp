/*
 * Bounds how long a script may run: a watchdog thread sleeps in Watch until the deadline that Arm
 * set, then asks the isolate to terminate, and Disarm reports and cancels that request. The
 * threads share their state under one mutex, and arming, disarming, ending a pause or quitting
 * wakes the watchdog to look at it afresh.
 */
#include "app/interactive/scripting/core/ScriptBudget.h"

#include <cstdlib>
#include <string>

#include "app/interactive/scripting/core/V8.h"

namespace Zelk::App {

std::chrono::milliseconds ScriptBudget::DefaultBudget()
{
    if (const char* text = std::getenv("ZELK_SCRIPT_BUDGET_MS")) {
        char* end = nullptr;
        const long long value = std::strtoll(text, &end, 10);
        // The whole text has to be a number: "250" gives 250 ms, while "250ms", "0" and an empty
        // text fall through to the default.
        if (end != text && *end == '\0' && value > 0)
            return std::chrono::milliseconds(value);
    }
    return std::chrono::seconds(5);
}

// The thread is the last member declared, so the mutex and flags that Watch uses exist before it
// starts.
ScriptBudget::ScriptBudget(v8::Isolate* isolate, std::chrono::milliseconds budget)
    : m_isolate(isolate), m_budget(budget), m_thread([this] { Watch(); })
{
}

ScriptBudget::~ScriptBudget()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void ScriptBudget::Arm()
{
    {
        std::lock_guard lock(m_mutex);
        m_armed = true;
        m_fired = false;
        m_paused = 0;
        m_deadline = Clock::now() + m_budget;
    }
    m_wake.notify_all();
}

bool ScriptBudget::Disarm()
{
    bool fired = false;
    {
        std::lock_guard lock(m_mutex);
        m_armed = false;
        fired = m_fired;
        m_fired = false;
    }
    m_wake.notify_all();
    // The watchdog terminates under the lock, so a termination it asked for is in place here and
    // this cancels it, whether or not a script was still running to take it.
    if (fired)
        m_isolate->CancelTerminateExecution();
    return fired;
}

bool ScriptBudget::IsSpent() const
{
    std::lock_guard lock(m_mutex);
    return m_fired;
}

void ScriptBudget::StopNow()
{
    std::unique_lock lock(m_mutex);
    // Outside an entry nothing is stopped, as no Disarm would follow to cancel the termination.
    if (m_armed && !m_fired)
        Terminate(lock);
}

void ScriptBudget::Terminate(std::unique_lock<std::mutex>&)
{
    m_fired = true;
    m_isolate->TerminateExecution();
}

ScriptBudget::Pause::Pause(ScriptBudget* budget) : m_budget(budget)
{
    if (!m_budget)
        return;
    std::lock_guard lock(m_budget->m_mutex);
    // Pauses nest, and the outermost one saves the time left: 2 s into a 5 s budget it keeps 3 s,
    // which its destructor turns into a new deadline.
    if (m_budget->m_paused++ == 0 && m_budget->m_armed)
        m_budget->m_left = std::max(Clock::duration::zero(), m_budget->m_deadline - Clock::now());
}

ScriptBudget::Pause::~Pause()
{
    if (!m_budget)
        return;
    {
        std::lock_guard lock(m_budget->m_mutex);
        if (--m_budget->m_paused == 0 && m_budget->m_armed)
            m_budget->m_deadline = Clock::now() + m_budget->m_left;
    }
    m_budget->m_wake.notify_all();
}

void ScriptBudget::Watch()
{
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        if (!m_armed || m_fired || m_paused > 0) {
            m_wake.wait(lock);
            continue;
        }
        const Clock::time_point deadline = m_deadline;
        // The lock is released while waiting, so the state is tested again: a new Arm or a Pause
        // may have moved the deadline.
        if (m_wake.wait_until(lock, deadline) == std::cv_status::timeout && m_armed && !m_fired &&
            m_paused == 0 && m_deadline <= Clock::now())
            Terminate(lock);
    }
}

} // namespace Zelk::App
