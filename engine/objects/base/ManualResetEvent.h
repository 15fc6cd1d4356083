#pragma once
// ManualResetEvent: a flag one thread raises and others wait for, which stays raised until it is
// reset (a progress dialog raises it once it shows, and the save waiting for it begins). The
// owner keeps it alive while anyone may wait on it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Zelk {

class ManualResetEvent
{
public:
    ManualResetEvent() = default;
    ManualResetEvent(const ManualResetEvent&) = delete;
    ManualResetEvent& operator=(const ManualResetEvent&) = delete;

    void Set()
    {
        {
            std::lock_guard lock(m_mutex);
            m_set = true;
        }
        m_changed.notify_all();
    }
    void Reset()
    {
        std::lock_guard lock(m_mutex);
        m_set = false;
    }
    bool IsSet() const
    {
        std::lock_guard lock(m_mutex);
        return m_set;
    }
    // Waits until the event is set; true then. A waiter that may be asked to give up passes its
    // stop flag, which is looked at every so often: false when it was set first.
    bool Wait(const std::atomic<bool>* stop = nullptr)
    {
        std::unique_lock lock(m_mutex);
        while (!m_set) {
            if (stop && stop->load())
                return false;
            m_changed.wait_for(lock, std::chrono::milliseconds(20));
        }
        return true;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_set = false;
};

} // namespace Zelk
