#pragma once

// Periodic callbacks on the UI thread. An object that needs one implements TimerEventHandler and
// holds a Timer; every timer of the process runs on the one TimerWindow, which turns each tick
// into a call of the handler of the timer that fired. Ids start at 1 and are never reused. The
// timer borrows its handler, which must outlive the timer's running time. UI thread only; built on
// wxBase alone, so it also runs in a console event loop.
#include <cstdint>
#include <map>
#include <memory>

#include <wx/event.h>
#include <wx/timer.h>

namespace Zelk::App {

class Timer;

class TimerEventHandler
{
public:
    virtual void OnTimer(Timer& timer) = 0;

protected:
    ~TimerEventHandler() = default;
};

class Timer
{
public:
    // Registers the timer; it does not run yet.
    explicit Timer(TimerEventHandler* handler);
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    // Stops the timer when it runs and unregisters it: it never fires again.
    ~Timer();

    // Restarts the timer with a period of milliseconds from now and returns its id (0 when the
    // system timer could not be set). 0 stops it and returns nonzero only when it was running.
    uint32_t Start(uint32_t milliseconds);

    int32_t GetId() const { return m_id; }
    bool IsRunning() const { return m_running; }
    TimerEventHandler* GetHandler() const { return m_handler; }

private:
    TimerEventHandler* m_handler;
    bool m_running = false;
    int32_t m_id;
};

class TimerWindow : public wxEvtHandler
{
public:
    // The process-wide instance, made on first use.
    static TimerWindow& Instance();

    // Maps the next id to the timer and returns it.
    int32_t Register(Timer* timer);
    // Forgets the id; its system timer stops.
    void Unregister(int32_t id);
    // Sets or restarts the system timer of a registered id; false when it could not be set.
    bool SetTimer(int32_t id, uint32_t milliseconds);
    // Stops the system timer of the id; false when it was not running.
    bool KillTimer(int32_t id);
    // Calls the handler of the timer with that id; an id no longer registered (a tick that was
    // already on its way when the timer went) is ignored.
    void Dispatch(int32_t id);

private:
    TimerWindow();
    void OnTick(wxTimerEvent& event);

    struct Entry
    {
        Timer* timer = nullptr;
        std::unique_ptr<wxTimer> system; // made on the first start
    };
    std::map<int32_t, Entry> m_timers;
    int32_t m_nextId = 1;
};

} // namespace Zelk::App
