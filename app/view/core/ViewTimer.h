#pragma once

// ViewTimer: a repeating timer the window provides, and ManualTimer, the one ticked by hand.
#include <cstdint>

namespace Zelk::Gui {

// A repeating timer the window provides; its owner's OnTimer is called at each tick.
class ViewTimer
{
public:
    virtual ~ViewTimer() = default;
    virtual void Start(uint32_t milliseconds) = 0;
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;
};

// A timer that only notes whether it runs and its period: ticks come by hand (tests, and views
// that do not scroll by themselves).
class ManualTimer final : public ViewTimer
{
public:
    void Start(uint32_t milliseconds) override
    {
        m_period = milliseconds;
        m_running = true;
    }
    void Stop() override { m_running = false; }
    bool IsRunning() const override { return m_running; }
    uint32_t GetPeriod() const { return m_period; }

private:
    uint32_t m_period = 0;
    bool m_running = false;
};

} // namespace Zelk::Gui
