#pragma once

// MessageQueue: a first-in first-out queue of records between the threads of one pipe client (the
// caller's thread puts requests, the writer thread replies). The queue owns what it holds; a
// record taken from it belongs to the taker, and records still queued go with the queue. At most
// 255 records wait. Close releases every waiter and makes every later Pop give nothing at once,
// which is how a client's threads are told to stop. The lock is held only while a record goes in
// or out, never while a caller waits.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/pipes/PipeMessage.h"

namespace Zelk::Pipes {

class MessageQueue
{
public:
    static constexpr size_t kMaxQueued = 255;

    MessageQueue() = default;
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    // Appends the record and wakes one waiter. False, with the record dropped, when the queue is
    // full or closed (a null record is refused too).
    bool Push(std::unique_ptr<PipeMessage> message);
    // The first record, waiting as long as it takes; nothing once the queue is closed.
    std::unique_ptr<PipeMessage> Pop();
    // The first record, waiting at most the timeout; nothing at the limit or once closed.
    std::unique_ptr<PipeMessage> Pop(std::chrono::milliseconds timeout);
    // Wakes every waiter; from now on Push refuses and Pop gives nothing at once.
    void Close();

    bool IsClosed() const;
    size_t Size() const;

private:
    std::unique_ptr<PipeMessage> TakeFirst();

    mutable std::mutex m_lock;
    std::condition_variable m_ready;
    std::deque<std::unique_ptr<PipeMessage>> m_messages;
    bool m_closed = false;
};

} // namespace Zelk::Pipes
