/*
 * Passes owned records between threads under one mutex, with a condition variable for the waiting
 * takers. Both forms of Pop sleep until there is a record or the queue is closed, then let
 * TakeFirst decide what they return. Closing wins over content: records still queued are no longer
 * handed out.
 */
#include "platform/pipes/MessageQueue.h"

#include <algorithm>

namespace Zelk::Pipes {

bool MessageQueue::Push(std::unique_ptr<PipeMessage> message)
{
    if (!message)
        return false;
    {
        std::lock_guard hold(m_lock);
        if (m_closed || m_messages.size() >= kMaxQueued)
            return false;
        m_messages.push_back(std::move(message));
    }
    m_ready.notify_one();
    return true;
}

// The caller must hold m_lock. A null result covers both a closed queue and a wait that ended with
// nothing queued.
std::unique_ptr<PipeMessage> MessageQueue::TakeFirst()
{
    if (m_closed || m_messages.empty())
        return nullptr;
    std::unique_ptr<PipeMessage> first = std::move(m_messages.front());
    m_messages.pop_front();
    return first;
}

std::unique_ptr<PipeMessage> MessageQueue::Pop()
{
    std::unique_lock hold(m_lock);
    m_ready.wait(hold, [this] { return m_closed || !m_messages.empty(); });
    return TakeFirst();
}

std::unique_ptr<PipeMessage> MessageQueue::Pop(std::chrono::milliseconds timeout)
{
    // Longer waits are waits without limit (and keep the clock's arithmetic in range).
    timeout = std::min(timeout, std::chrono::milliseconds(std::chrono::hours(24 * 365)));
    std::unique_lock hold(m_lock);
    m_ready.wait_for(hold, timeout, [this] { return m_closed || !m_messages.empty(); });
    return TakeFirst();
}

void MessageQueue::Close()
{
    {
        std::lock_guard hold(m_lock);
        // Set under the lock, so a waiter cannot miss it between testing its condition and going
        // to sleep.
        m_closed = true;
    }
    m_ready.notify_all();
}

bool MessageQueue::IsClosed() const
{
    std::lock_guard hold(m_lock);
    return m_closed;
}

size_t MessageQueue::Size() const
{
    std::lock_guard hold(m_lock);
    return m_messages.size();
}

} // namespace Zelk::Pipes
