/*
 * Carries messages from other threads to one handler on the UI thread. Send and Post hand the
 * queue a task that runs Deliver there; Send then sleeps on the condition variable until Deliver
 * or Shutdown wakes it, or its limit passes. One mutex guards the shutdown flag and the waiting
 * senders' answers, and neither the handler nor the queue is called with it held.
 */
#include "app/shell/core/FrameMessages.h"

namespace Zelk::App {

FrameMessageDispatcher::FrameMessageDispatcher(Handler handler, Queue queue)
    : m_handler(std::move(handler)), m_queue(std::move(queue)), m_uiThread(std::this_thread::get_id())
{
}

std::optional<MessageResult> FrameMessageDispatcher::Send(uint32_t message, MessageValue value,
                                                          std::chrono::milliseconds limit)
{
    // Waiting here for a queued task would block the very thread that has to run it.
    if (std::this_thread::get_id() == m_uiThread) {
        if (IsShutDown())
            return std::nullopt;
        return m_handler(message, value);
    }
    auto pending = std::make_shared<Pending>();
    {
        std::lock_guard lock(m_mutex);
        if (m_shutDown)
            return std::nullopt;
    }
    // The task shares ownership of the dispatcher and the pending answer, so both still exist if
    // it runs after the sender timed out.
    m_queue([self = shared_from_this(), message, value = std::move(value), pending] {
        self->Deliver(message, value, pending);
    });
    std::unique_lock lock(m_mutex);
    const auto answered = [&] { return pending->done || m_shutDown; };
    if (limit > std::chrono::milliseconds::zero())
        m_changed.wait_for(lock, limit, answered);
    else
        m_changed.wait(lock, answered);
    // An answer that came before the shutdown is still returned, because done is tested rather
    // than the flag.
    return pending->done ? pending->result : std::nullopt;
}

bool FrameMessageDispatcher::Post(uint32_t message, MessageValue value)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_shutDown)
            return false;
    }
    m_queue([self = shared_from_this(), message, value = std::move(value)] {
        self->Deliver(message, value, nullptr);
    });
    return true;
}

void FrameMessageDispatcher::Deliver(uint32_t message, const MessageValue& value,
                                     const std::shared_ptr<Pending>& pending)
{
    // Shutdown happens on this same thread, so the window cannot go while the handler runs.
    if (IsShutDown())
        return;
    const MessageResult result = m_handler(message, value);
    if (!pending)
        return;
    std::lock_guard lock(m_mutex);
    pending->result = result;
    pending->done = true;
    m_changed.notify_all();
}

void FrameMessageDispatcher::Shutdown()
{
    std::lock_guard lock(m_mutex);
    m_shutDown = true;
    m_changed.notify_all();
}

bool FrameMessageDispatcher::IsShutDown() const
{
    std::lock_guard lock(m_mutex);
    return m_shutDown;
}

} // namespace Zelk::App
