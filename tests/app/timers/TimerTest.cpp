#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include <wx/evtloop.h>
#include <wx/init.h>

#include "app/shell/timers/Timer.h"

using namespace Zelk::App;

namespace {

// wxBase only: the timers run in the console event loop, with no display at all.
class WxBase : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_init = std::make_unique<wxInitializer>();
        ASSERT_TRUE(m_init->IsOk());
    }
    void TearDown() override { m_init.reset(); }

private:
    std::unique_ptr<wxInitializer> m_init;
};

[[maybe_unused]] ::testing::Environment* const g_wxBase = ::testing::AddGlobalTestEnvironment(new WxBase);

struct Recorder : TimerEventHandler
{
    void OnTimer(Timer& timer) override { ids.push_back(timer.GetId()); }
    std::vector<int32_t> ids;
};

// Runs the event loop until done; false when it did not come within a generous limit (a guard
// against a hang, not a measurement).
bool RunUntil(const std::function<bool()>& done)
{
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        loop.DispatchTimeout(20);
    }
    return true;
}

} // namespace

TEST(Timer, IdsFollowRegistrationAndAreNeverReused)
{
    Recorder handler;
    auto first = std::make_unique<Timer>(&handler);
    auto second = std::make_unique<Timer>(&handler);
    const int32_t firstId = first->GetId();
    EXPECT_GE(firstId, 1);
    EXPECT_EQ(second->GetId(), firstId + 1);
    first.reset();
    second.reset();
    Timer third(&handler);
    EXPECT_EQ(third.GetId(), firstId + 2);
}

TEST(Timer, StartAndStopAnswers)
{
    Recorder handler;
    Timer timer(&handler);
    EXPECT_EQ(timer.Start(0), 0u); // never ran
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(timer.Start(1000), static_cast<uint32_t>(timer.GetId()));
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_EQ(timer.Start(500), static_cast<uint32_t>(timer.GetId())); // a restart
    EXPECT_NE(timer.Start(0), 0u);                                     // it was running
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(timer.Start(0), 0u);
}

TEST(Timer, EachHandlerHearsItsOwnTimer)
{
    Recorder fast;
    Recorder slow;
    Timer fastTimer(&fast);
    Timer slowTimer(&slow);
    ASSERT_NE(fastTimer.Start(10), 0u);
    ASSERT_NE(slowTimer.Start(25), 0u);
    ASSERT_TRUE(RunUntil([&] { return fast.ids.size() >= 3 && slow.ids.size() >= 2; }));
    for (int32_t id : fast.ids)
        EXPECT_EQ(id, fastTimer.GetId());
    for (int32_t id : slow.ids)
        EXPECT_EQ(id, slowTimer.GetId());
}

TEST(Timer, ADestroyedTimerStaysSilent)
{
    Recorder gone;
    Recorder staying;
    auto goneTimer = std::make_unique<Timer>(&gone);
    Timer stayingTimer(&staying);
    const int32_t goneId = goneTimer->GetId();
    ASSERT_NE(goneTimer->Start(5), 0u);
    ASSERT_NE(stayingTimer.Start(5), 0u);
    ASSERT_TRUE(RunUntil([&] { return !gone.ids.empty(); }));
    goneTimer.reset();
    const size_t heard = gone.ids.size();
    // Many periods of the destroyed timer pass while the other one keeps ticking.
    const size_t before = staying.ids.size();
    ASSERT_TRUE(RunUntil([&] { return staying.ids.size() >= before + 10; }));
    EXPECT_EQ(gone.ids.size(), heard);
    // A tick for an id no longer registered (one already on its way) is ignored.
    TimerWindow::Instance().Dispatch(goneId);
    EXPECT_EQ(gone.ids.size(), heard);
    TimerWindow::Instance().Dispatch(stayingTimer.GetId());
    EXPECT_EQ(staying.ids.back(), stayingTimer.GetId());
}
