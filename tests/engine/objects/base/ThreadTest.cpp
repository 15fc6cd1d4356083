#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "engine/objects/base/CriticalSection.h"
#include "engine/objects/base/Thread.h"

#include "tests/support/Polling.h"

using namespace Zelk;
using ZelkTest::WaitUntil;
using namespace std::chrono_literals;

namespace {

// Works until asked to stop (or, as a safety net for a lost request, until a deadline, which
// it reports with exit code 99), or returns at once with the given code.
class Worker : public Thread
{
public:
    explicit Worker(bool untilStopped, uint32_t code = 7) : m_untilStopped(untilStopped), m_code(code) {}
    ~Worker() override { Stop(); }

    uint32_t Run() override
    {
        ++runs;
        if (m_untilStopped) {
            const auto deadline = std::chrono::steady_clock::now() + 10s;
            while (!IsStopRequested()) {
                if (std::chrono::steady_clock::now() > deadline)
                    return 99;
                std::this_thread::yield();
            }
        }
        finished = true;
        return m_code;
    }

    std::atomic<int> runs{0};
    std::atomic<bool> finished{false};

private:
    bool m_untilStopped;
    uint32_t m_code;
};

} // namespace

TEST(Thread, StartStopAndExitCode)
{
    Worker worker(true, 7);
    EXPECT_FALSE(worker.IsRunning());
    ASSERT_TRUE(worker.Start());
    EXPECT_TRUE(worker.IsRunning());
    ASSERT_TRUE(WaitUntil([&] { return worker.runs == 1; }));
    EXPECT_FALSE(worker.Start()); // still running: nothing new is made
    worker.Stop();
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_FALSE(worker.IsStopRequested());
    EXPECT_EQ(worker.GetExitCode(), 7u);
    EXPECT_EQ(worker.runs, 1);

    // Never started: Stop only sets and clears the request.
    Worker idle(true);
    idle.Stop();
    EXPECT_FALSE(idle.IsStopRequested());
    EXPECT_EQ(idle.runs, 0);
}

// A Stop that comes before the new thread got to run still ends that run; with the request
// cleared by the new thread itself it would be lost and Run would go on until its deadline.
TEST(Thread, StopRightAfterStartIsNotLost)
{
    Worker worker(true, 3);
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(worker.Start());
        worker.Stop();
        ASSERT_EQ(worker.GetExitCode(), 3u) << "run " << i;
        ASSERT_FALSE(worker.IsRunning());
    }
}

TEST(Thread, EndsByItselfAndStartsAgain)
{
    Worker worker(false, 5);
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(worker.Start());
        ASSERT_TRUE(WaitUntil([&] { return !worker.IsRunning(); }));
        EXPECT_EQ(worker.runs, i);
        EXPECT_EQ(worker.GetExitCode(), 5u);
    }
    worker.Stop(); // the last run ended by itself: joined without waiting
    EXPECT_EQ(worker.runs, 3);
}

TEST(Thread, DestructionWaitsForRun)
{
    std::atomic<bool> finished{false};
    {
        class Slow : public Thread
        {
        public:
            explicit Slow(std::atomic<bool>& done) : m_done(done) {}
            ~Slow() override { Stop(); }
            uint32_t Run() override
            {
                std::this_thread::sleep_for(50ms);
                m_done = true;
                return 0;
            }

        private:
            std::atomic<bool>& m_done;
        } slow(finished);
        ASSERT_TRUE(slow.Start());
    }
    EXPECT_TRUE(finished);
}

// A subclass that forgets to stop its run leaves the base destructor to join a Run whose object
// is half destroyed; debug builds stop there.
TEST(Thread, DestroyingARunningThreadIsCaught)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    class Careless : public Thread
    {
    public:
        uint32_t Run() override
        {
            started = true;
            while (!IsStopRequested())
                std::this_thread::yield();
            return 0;
        }
        std::atomic<bool> started{false};
    };
    EXPECT_DEBUG_DEATH(
        {
            Careless careless;
            careless.Start();
            while (!careless.started)
                std::this_thread::yield();
        },
        "must Stop it first");
}

TEST(Thread, StopFromInsideRunAndEscapingExceptions)
{
    class SelfStopping : public Thread
    {
    public:
        ~SelfStopping() override { Stop(); }
        uint32_t Run() override
        {
            Stop(); // only asks: waiting for itself would never end
            return IsStopRequested() ? 1 : 0;
        }
    } self;
    ASSERT_TRUE(self.Start());
    self.Stop();
    EXPECT_EQ(self.GetExitCode(), 1u);

    class Throwing : public Thread
    {
    public:
        ~Throwing() override { Stop(); }
        uint32_t Run() override { throw std::runtime_error("worker failed"); }
    } throwing;
    ASSERT_TRUE(throwing.Start());
    throwing.Stop();
    EXPECT_EQ(throwing.GetExitCode(), Thread::kFailedExitCode);
    EXPECT_FALSE(throwing.IsRunning());
}

TEST(CriticalSection, RecursiveForTheOwnerExclusiveForOthers)
{
    CriticalSection section;
    std::atomic<bool> entered{false};
    std::thread other;
    {
        Locker outer(section);
        EXPECT_TRUE(section.Enter()); // the owner enters again
        other = std::thread([&] {
            Locker inner(section);
            entered = true;
        });
        std::this_thread::sleep_for(30ms);
        EXPECT_FALSE(entered);
        EXPECT_TRUE(section.Leave());
        std::this_thread::sleep_for(30ms);
        EXPECT_FALSE(entered); // one Enter is still held
    }
    other.join();
    EXPECT_TRUE(entered);
}

TEST(CriticalSection, LockerKeepsCountsExactAcrossThreads)
{
    CriticalSection section;
    int64_t counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                Locker lock(section);
                Locker again(section);
                ++counter;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 8 * 20000);

    // A Locker leaves the section when an exception passes through its scope.
    try {
        Locker lock(section);
        throw 1;
    } catch (int) {
    }
    std::thread([&] { Locker lock(section); }).join();
}
