// zelktool render --jobs N draws on N threads, but never on more threads than there are pages:
// each thread holds a page's image, so a thread without a page would cost memory for nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "tools/zelktool/PageRenderer.h"

namespace {

TEST(PageWorkers, ThreadsStartedAreTheJobsOrThePagesWhicheverIsFewer)
{
    const struct
    {
        size_t jobs, pages, started;
    } cases[] = {
        {1, 10, 0}, // one job: the calling thread draws
        {4, 1, 0},  // one page: likewise
        {8, 2, 2},  {3, 10, 3}, {4, 4, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.jobs << " jobs, " << c.pages << " pages");
        std::mutex lock;
        std::set<std::thread::id> threads;
        std::atomic<size_t> next{0};
        std::atomic<size_t> drawn{0};
        const size_t started = ZelkTool::RunPageWorkers(c.jobs, c.pages, [&] {
            {
                std::lock_guard held(lock);
                threads.insert(std::this_thread::get_id());
            }
            for (size_t at = next++; at < c.pages; at = next++)
                ++drawn;
        });
        EXPECT_EQ(started, c.started);
        EXPECT_EQ(threads.size(), std::max<size_t>(c.started, 1));
        EXPECT_EQ(threads.contains(std::this_thread::get_id()), c.started == 0);
        EXPECT_EQ(drawn.load(), c.pages);
    }
}

} // namespace
