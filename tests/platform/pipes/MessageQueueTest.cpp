// The queue between a pipe client's threads: order, bounded waits, the stop marker, the limit.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/pipes/MessageQueue.h"

using namespace Zelk::Pipes;
using namespace std::chrono_literals;

namespace {

// The tests use the command as the number of the producer and the value as the record's place in
// that producer's sequence.
std::unique_ptr<PipeMessage> Record(int32_t command, int32_t value)
{
    return std::make_unique<PipeMessage>(PipeMessage::Result(command, value));
}

} // namespace

// Two producers push 0 to 999 each. How the two mix is left open, but the records of either one
// must come out in the order they went in.
TEST(MessageQueue, KeepsEachProducersOrder)
{
    MessageQueue queue;
    constexpr int kEach = 1000;
    auto produce = [&queue](int32_t producer) {
        for (int32_t index = 0; index < kEach; ++index) {
            // The consumer keeps the queue short; a full queue is waited out here.
            while (!queue.Push(Record(producer, index)))
                std::this_thread::yield();
        }
    };
    std::thread first(produce, 1);
    std::thread second(produce, 2);
    // Holds the next index expected from each producer. Slot 0 stays unused, since the producers
    // are numbered 1 and 2.
    int32_t next[3] = {0, 0, 0};
    for (int received = 0; received < 2 * kEach; ++received) {
        std::unique_ptr<PipeMessage> record = queue.Pop(5s);
        ASSERT_TRUE(record) << "after " << received;
        const int32_t producer = record->Command();
        ASSERT_TRUE(producer == 1 || producer == 2);
        EXPECT_EQ(record->ResultValue(), next[producer]++);
    }
    first.join();
    second.join();
    EXPECT_EQ(next[1], kEach);
    EXPECT_EQ(next[2], kEach);
    EXPECT_EQ(queue.Size(), 0u);
}

TEST(MessageQueue, TimedPopGivesNothingAtTheLimit)
{
    MessageQueue queue;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(queue.Pop(50ms), nullptr);
    const auto waited = std::chrono::steady_clock::now() - start;
    // The lower bound catches a Pop that gives up early, the upper one a Pop that forgets its
    // limit.
    EXPECT_GE(waited, 50ms);
    EXPECT_LT(waited, 1s);
}

TEST(MessageQueue, CloseReleasesAWaiterAndEveryLaterPop)
{
    MessageQueue queue;
    // Written by the waiter and read by the test's thread while both run, hence atomic.
    std::atomic<bool> released{false};
    std::thread waiter([&] {
        EXPECT_EQ(queue.Pop(), nullptr);
        released = true;
    });
    // Time for the waiter to reach Pop, so that the next check shows it blocking on an open, empty
    // queue.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(released);
    queue.Close();
    waiter.join();
    EXPECT_TRUE(released);
    // Closing is lasting: a Pop without a limit comes back at once and new records are refused.
    EXPECT_EQ(queue.Pop(), nullptr);
    EXPECT_FALSE(queue.Push(Record(1, 1)));
}

TEST(MessageQueue, RefusesThe256thRecordWithoutBlocking)
{
    MessageQueue queue;
    // Values 0 to 254 fill the queue. The refused 255 leaves no trace, and taking out the oldest
    // record, 0, makes room for exactly one more.
    for (int index = 0; index < 255; ++index)
        ASSERT_TRUE(queue.Push(Record(1, index))) << index;
    EXPECT_FALSE(queue.Push(Record(1, 255)));
    EXPECT_EQ(queue.Size(), 255u);
    EXPECT_EQ(queue.Pop()->ResultValue(), 0);
    EXPECT_TRUE(queue.Push(Record(1, 256)));
}

TEST(MessageQueue, FreesWhatIsStillQueued)
{
    // Under AddressSanitizer a record left behind would be reported as a leak.
    auto queue = std::make_unique<MessageQueue>();
    for (int index = 0; index < 10; ++index)
        ASSERT_TRUE(queue->Push(std::make_unique<PipeMessage>(1, 6, TextPayload(u"/tmp/x.pdf"))));
    // Nothing was popped, so the queue's destructor has to free all ten records.
    queue.reset();
}
