#pragma once

// The main window's user messages (WM_USER+1 to WM_USER+7, and one of its own) as calls inside the
// process, and the dispatcher through which other threads reach the window: Send waits for the
// message's result, Post does not; on the UI thread Send calls the handler directly. The messages
// carry values (a path, a number, a window id), never addresses. When the window shuts down, every Send still
// waiting fails at once and later ones fail without waiting, so nothing waits forever at exit.
// The window owns the dispatcher through a shared pointer; threads that keep a copy may outlive
// the window safely.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "app/shell/core/WindowMessages.h"

namespace Zelk::App {

inline constexpr uint32_t kOpenFileMessage = kWmUser + 2;
inline constexpr uint32_t kCloseAllDocumentsMessage = kWmUser + 3;
inline constexpr uint32_t kGetViewWindowMessage = kWmUser + 4;
inline constexpr uint32_t kFindDocumentFrameMessage = kWmUser + 5;
inline constexpr uint32_t kExitRequestMessage = kWmUser + 6;
inline constexpr uint32_t kAttachViewWindowMessage = kWmUser + 7;
// Shows the window maximised and raises it (the viewer pipe's request); a call inside the process
// only, numbered apart from the window messages that other processes know.
inline constexpr uint32_t kShowMaximizedMessage = kWmUser + 0x100;

// A message's result, as wide as a window message's.
using MessageResult = int64_t;
// The failure result of the open-file message (E_FAIL).
inline constexpr MessageResult kMessageFailed = 0x80004005;

// What a message carries: nothing, a path (UTF-16), or a number (a count or a window id).
using MessageValue = std::variant<std::monostate, std::u16string, uint32_t>;

class FrameMessageDispatcher : public std::enable_shared_from_this<FrameMessageDispatcher>
{
public:
    // Answers one message on the UI thread.
    using Handler = std::function<MessageResult(uint32_t message, const MessageValue& value)>;
    // Runs a task on the UI thread later; callable from any thread.
    using Queue = std::function<void(std::function<void()>)>;

    // Made on the UI thread, which it remembers as the handler's thread; always held by a shared
    // pointer (std::make_shared), since queued messages keep it alive.
    FrameMessageDispatcher(Handler handler, Queue queue);
    FrameMessageDispatcher(const FrameMessageDispatcher&) = delete;
    FrameMessageDispatcher& operator=(const FrameMessageDispatcher&) = delete;

    // The message's result; nothing when the window has shut down, before or while waiting, or
    // when it did not answer within the limit (zero: no limit; on the UI thread there is no wait).
    // A message that timed out may still be handled later; its result then goes nowhere.
    std::optional<MessageResult> Send(uint32_t message, MessageValue value = {},
                                      std::chrono::milliseconds limit = std::chrono::milliseconds::zero());
    // Queues the message; false when the window has shut down. On the UI thread too it runs
    // later, from the event loop.
    bool Post(uint32_t message, MessageValue value = {});
    // Called on the UI thread when the window goes: wakes every waiting Send with a failure and
    // drops the queued messages unanswered. Idempotent.
    void Shutdown();
    bool IsShutDown() const;

private:
    struct Pending
    {
        std::optional<MessageResult> result;
        bool done = false;
    };
    // Runs the handler unless the window shut down meanwhile; the result goes to the waiter.
    void Deliver(uint32_t message, const MessageValue& value, const std::shared_ptr<Pending>& pending);

    Handler m_handler;
    Queue m_queue;
    std::thread::id m_uiThread;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_shutDown = false;
};

} // namespace Zelk::App
