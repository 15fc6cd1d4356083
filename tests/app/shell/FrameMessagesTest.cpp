// The main window's message dispatcher with a UI thread of the test's own: a queue that the test
// drains when it chooses, so that it decides when the window answers, or that it never does.
#include <gtest/gtest.h>

#include <deque>
#include <future>
#include <thread>

#include "app/shell/core/FrameMessages.h"

using namespace Zelk::App;

namespace {

// The stand-in for the UI thread's event queue.
class TaskQueue
{
public:
    void Push(std::function<void()> task)
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
        m_changed.notify_all();
    }
    // Waits until the queue holds that many tasks.
    void WaitFor(size_t count)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_tasks.size() >= count; });
    }
    // Runs the queued tasks on the calling thread; how many ran.
    size_t Drain()
    {
        size_t ran = 0;
        for (;;) {
            std::function<void()> task;
            {
                std::lock_guard lock(m_mutex);
                if (m_tasks.empty())
                    return ran;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
            ++ran;
        }
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_tasks;
};

struct Seen
{
    uint32_t message = 0;
    MessageValue value;
    std::thread::id thread;
    int calls = 0;
};

std::shared_ptr<FrameMessageDispatcher> MakeDispatcher(TaskQueue& queue, Seen& seen)
{
    return std::make_shared<FrameMessageDispatcher>(
        [&seen](uint32_t message, const MessageValue& value) -> MessageResult {
            seen.message = message;
            seen.value = value;
            seen.thread = std::this_thread::get_id();
            ++seen.calls;
            if (message == kOpenFileMessage)
                return std::get<std::u16string>(value) == u"/a.pdf" ? 0 : kMessageFailed;
            if (message == kFindDocumentFrameMessage)
                return std::get<uint32_t>(value) + 1;
            return 0;
        },
        [&queue](std::function<void()> task) { queue.Push(std::move(task)); });
}

// A generous guard against a hang; no answer is expected to take anywhere near it.
constexpr auto kHangGuard = std::chrono::seconds(30);

} // namespace

TEST(FrameMessages, SendFromAnotherThreadIsAnsweredOnTheUiThreadWithTheValue)
{
    TaskQueue queue;
    Seen seen;
    auto dispatcher = MakeDispatcher(queue, seen);
    struct Case
    {
        uint32_t message;
        MessageValue value;
        MessageResult result;
    } cases[] = {
        {kOpenFileMessage, std::u16string(u"/a.pdf"), 0},
        {kOpenFileMessage, std::u16string(u"/missing.pdf"), kMessageFailed},
        {kFindDocumentFrameMessage, uint32_t{41}, 42},
    };
    for (const Case& c : cases) {
        auto answer = std::async(std::launch::async, [&] { return dispatcher->Send(c.message, c.value); });
        // The sender waits: nothing is answered until the UI thread runs the queue.
        queue.WaitFor(1);
        EXPECT_EQ(seen.calls, 0);
        EXPECT_EQ(queue.Drain(), 1u);
        ASSERT_EQ(answer.wait_for(kHangGuard), std::future_status::ready);
        const std::optional<MessageResult> result = answer.get();
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, c.result);
        EXPECT_EQ(seen.thread, std::this_thread::get_id());
        EXPECT_EQ(seen.message, c.message);
        EXPECT_EQ(seen.value, c.value);
        seen.calls = 0;
    }
}

TEST(FrameMessages, SendOnTheUiThreadCallsDirectlyAndPostAlwaysQueues)
{
    TaskQueue queue;
    Seen seen;
    auto dispatcher = MakeDispatcher(queue, seen);
    EXPECT_EQ(dispatcher->Send(kFindDocumentFrameMessage, uint32_t{7}), 8);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(queue.Drain(), 0u);

    // Post returns before the handler runs, from another thread as from this one.
    std::thread([&] { EXPECT_TRUE(dispatcher->Post(kExitRequestMessage)); }).join();
    EXPECT_TRUE(dispatcher->Post(kCloseAllDocumentsMessage));
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(queue.Drain(), 2u);
    EXPECT_EQ(seen.calls, 3);
    EXPECT_EQ(seen.message, kCloseAllDocumentsMessage);
}

TEST(FrameMessages, ShutdownFailsAWaitingSendAtOnceAndEveryLaterMessage)
{
    TaskQueue queue;
    Seen seen;
    auto dispatcher = MakeDispatcher(queue, seen);
    auto answer = std::async(std::launch::async, [&] { return dispatcher->Send(kOpenFileMessage, u"/a.pdf"); });
    auto posted = std::async(std::launch::async, [&] { return dispatcher->Post(kExitRequestMessage); });
    ASSERT_EQ(posted.wait_for(kHangGuard), std::future_status::ready);
    EXPECT_TRUE(posted.get());
    queue.WaitFor(2);

    // The window goes without ever running its queue: the waiting sender is released with a failure.
    dispatcher->Shutdown();
    ASSERT_EQ(answer.wait_for(kHangGuard), std::future_status::ready);
    EXPECT_FALSE(answer.get().has_value());

    // What was queued is dropped unanswered; later messages fail without waiting.
    EXPECT_EQ(queue.Drain(), 2u);
    EXPECT_EQ(seen.calls, 0);
    auto late = std::async(std::launch::async, [&] { return dispatcher->Send(kGetViewWindowMessage); });
    ASSERT_EQ(late.wait_for(kHangGuard), std::future_status::ready);
    EXPECT_FALSE(late.get().has_value());
    EXPECT_FALSE(dispatcher->Send(kGetViewWindowMessage).has_value());
    EXPECT_FALSE(dispatcher->Post(kExitRequestMessage));
    EXPECT_EQ(queue.Drain(), 0u);
    EXPECT_EQ(seen.calls, 0);
    dispatcher->Shutdown();
}

TEST(FrameMessages, QueuedMessagesKeepTheDispatcherAliveAfterItsOwnerLetsGo)
{
    TaskQueue queue;
    Seen seen;
    auto dispatcher = MakeDispatcher(queue, seen);
    std::weak_ptr<FrameMessageDispatcher> watch = dispatcher;
    EXPECT_TRUE(dispatcher->Post(kCloseAllDocumentsMessage));
    dispatcher->Shutdown();
    dispatcher.reset();
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(queue.Drain(), 1u);
    EXPECT_EQ(seen.calls, 0);
    EXPECT_TRUE(watch.expired());
}
