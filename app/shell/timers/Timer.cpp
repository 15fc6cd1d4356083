/*
 * Runs periodic timers by pairing each Timer with an entry in the one TimerWindow, keyed by id.
 * Construction registers the object, Start sets or kills the system timer behind that id, and
 * destruction removes the entry. A tick travels back the other way: the event carries only the id,
 * which is looked up again before the handler is called, so a late tick never reaches a destroyed
 * Timer.
 */
#include "app/shell/timers/Timer.h"

#include <cstdint>

namespace Zelk::App {

Timer::Timer(TimerEventHandler* handler) : m_handler(handler), m_id(TimerWindow::Instance().Register(this)) {}

Timer::~Timer()
{
    TimerWindow::Instance().Unregister(m_id);
}

uint32_t Timer::Start(uint32_t milliseconds)
{
    TimerWindow& window = TimerWindow::Instance();
    uint32_t result = 0;
    // Even a restart stops the old system timer first, but the outcome of that matters only when
    // the new period is 0.
    if (m_running)
        result = window.KillTimer(m_id) ? 1 : 0;
    if (milliseconds == 0) {
        m_running = false;
        return result;
    }
    m_running = window.SetTimer(m_id, milliseconds);
    return m_running ? static_cast<uint32_t>(m_id) : 0;
}

TimerWindow::TimerWindow()
{
    Bind(wxEVT_TIMER, &TimerWindow::OnTick, this);
}

TimerWindow& TimerWindow::Instance()
{
    static TimerWindow instance;
    return instance;
}

int32_t TimerWindow::Register(Timer* timer)
{
    const int32_t id = m_nextId++;
    m_timers[id].timer = timer;
    return id;
}

void TimerWindow::Unregister(int32_t id)
{
    const auto found = m_timers.find(id);
    if (found == m_timers.end())
        return;
    if (found->second.system)
        found->second.system->Stop();
    m_timers.erase(found);
}

bool TimerWindow::SetTimer(int32_t id, uint32_t milliseconds)
{
    const auto found = m_timers.find(id);
    // wxTimer takes a signed int, and a larger period would turn negative; it reads -1 as "keep
    // the previous interval".
    if (found == m_timers.end() || milliseconds > static_cast<uint32_t>(INT32_MAX))
        return false;
    Entry& entry = found->second;
    if (!entry.system) {
        entry.system = std::make_unique<wxTimer>(this, id);
    }
    return entry.system->Start(static_cast<int>(milliseconds), wxTIMER_CONTINUOUS);
}

bool TimerWindow::KillTimer(int32_t id)
{
    const auto found = m_timers.find(id);
    if (found == m_timers.end() || !found->second.system || !found->second.system->IsRunning())
        return false;
    found->second.system->Stop();
    return true;
}

void TimerWindow::Dispatch(int32_t id)
{
    const auto found = m_timers.find(id);
    if (found == m_timers.end())
        return;
    // The handler call stays last: the handler may destroy its timer, after which found and timer
    // no longer point to anything.
    Timer* timer = found->second.timer;
    if (timer->GetHandler())
        timer->GetHandler()->OnTimer(*timer);
}

void TimerWindow::OnTick(wxTimerEvent& event)
{
    Dispatch(event.GetId());
}

} // namespace Zelk::App
