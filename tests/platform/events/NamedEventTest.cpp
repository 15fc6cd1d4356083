// The named event across real processes: zelkpdf-event hosts or waits in the other process.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "platform/events/NamedEvent.h"
#include "platform/process/Process.h"
#include "tests/support/Environment.h"
#include "tests/support/Polling.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using Zelk::Events::NamedEvent;
using WaitResult = Zelk::Events::NamedEvent::WaitResult;
using namespace std::chrono_literals;

namespace {

// All processes in these tests meet under this one name. The private runtime folder of the fixture
// is there to keep it apart from an event of the same name elsewhere.
constexpr const char* kName = "{D253E1AF-2B90-494B-B23C-4EF5A7BE9FB8}";

// Gives each test its own XDG_RUNTIME_DIR and at most one host process started by StartHost.
// TearDown runs before the members are destroyed, so the host is gone before its folder and the
// variable are.
class NamedEventTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Only a real process id may reach kill: with -1 it would signal every process this user
        // may signal.
        if (host > 0) {
            ::kill(host, SIGTERM);
            Zelk::Platform::WaitForExit(host, 5s);
        }
    }

    // Starts zelkpdf-event hosting the event and waits until it answers.
    void StartHost(bool set)
    {
        std::vector<std::string> arguments{ZELK_EVENT_TOOL_PATH, kName, "--host"};
        if (set)
            arguments.push_back("--set");
        host = Zelk::Platform::SpawnProcess(arguments);
        ASSERT_GT(host, 0);
        // SpawnProcess gives back an id before the child is ready, so the event is opened again
        // and again until a host answers.
        ASSERT_TRUE(ZelkTest::WaitUntil([] { return NamedEvent::Open(kName) != nullptr; }, 20s));
    }

    // Runs the tool to its end and gives its exit code. The tests below expect 1 for an event that
    // is not set or a wait that ran out, and 2 where there is no host to ask.
    int Tool(std::initializer_list<std::string> action)
    {
        std::vector<std::string> arguments{ZELK_EVENT_TOOL_PATH, kName};
        arguments.insert(arguments.end(), action);
        return ZelkTest::RunProcess(arguments, 30).exitCode;
    }

    // The folder is declared before the variable that takes its path, since members are built in
    // this order and destroyed in reverse.
    ZelkTest::ScratchFolder runtime{"events"};
    ZelkTest::ScopedEnvironment runtimeDir{"XDG_RUNTIME_DIR", runtime.Path().string()};
    pid_t host = -1;
};

} // namespace

TEST_F(NamedEventTest, ASetEventReleasesEveryWaiterUntilItIsReset)
{
    StartHost(true);
    struct stat info
    {
    };
    // lstat does not follow links, so a symbolic link to a socket would fail the check below.
    ASSERT_EQ(::lstat(NamedEvent::SocketPath(kName).c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    std::unique_ptr<NamedEvent> event = NamedEvent::Open(kName);
    ASSERT_TRUE(event);
    EXPECT_FALSE(event->IsHost());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(event->Wait(0ms), WaitResult::Signalled);
    // A second wait succeeds as well because a wait does not use up the set state; only Reset ends
    // it.
    EXPECT_EQ(event->Wait(5s), WaitResult::Signalled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(Tool({"--query"}), 0);

    // The reset goes through a handle that is not the host, yet the tool in another process sees
    // it too.
    ASSERT_TRUE(event->Reset());
    EXPECT_FALSE(event->IsSet());
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(event->Wait(200ms), WaitResult::TimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - before, 200ms);
    EXPECT_EQ(Tool({"--wait", "50"}), 1);
    EXPECT_EQ(Tool({"--query"}), 1);
}

TEST_F(NamedEventTest, ASetFromAnotherProcessReleasesAWaiterAtOnce)
{
    StartHost(false);
    std::unique_ptr<NamedEvent> event = NamedEvent::Open(kName);
    ASSERT_TRUE(event);
    // Carries the time out of the setter thread. It is filled before the exit code is checked, so
    // the get below has a value even when the tool fails.
    std::promise<std::chrono::steady_clock::time_point> setAt;
    std::thread setter([&] {
        // Gives the main thread time to be inside Wait before the set arrives.
        std::this_thread::sleep_for(100ms);
        const int code = Tool({"--set"});
        setAt.set_value(std::chrono::steady_clock::now());
        EXPECT_EQ(code, 0);
    });
    EXPECT_EQ(event->Wait(10s), WaitResult::Signalled);
    const auto released = std::chrono::steady_clock::now();
    setter.join();
    // Released when the set arrives, not at a later look: the setter's process has not even ended
    // by then, so a generous bound here still catches a waiter that polls.
    EXPECT_LT(released - setAt.get_future().get(), 100ms);
}

TEST_F(NamedEventTest, AWaiterOfAKilledHostIsAbandonedAndTheNameCanBeCreatedAgain)
{
    StartHost(false);
    std::unique_ptr<NamedEvent> event = NamedEvent::Open(kName);
    ASSERT_TRUE(event);
    std::thread killer([&] {
        std::this_thread::sleep_for(100ms);
        ::kill(host, SIGKILL);
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(event->Wait(30s), WaitResult::Abandoned);
    // The 100ms are the killer's sleep, the second is what the waiter may take to notice the lost
    // host. Both are far below the 30s limit, so a plain timeout cannot pass.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s + 100ms);
    killer.join();
    ASSERT_TRUE(Zelk::Platform::WaitForExit(host, 5s));
    // The process has been waited for and its id may be given out again, so TearDown must not
    // signal it.
    host = -1;
    // Abandonment lasts: the handle does not reconnect, and even a wait of zero reports it instead
    // of TimedOut.
    EXPECT_FALSE(event->Set());
    EXPECT_EQ(event->Wait(0ms), WaitResult::Abandoned);

    // The dead host's socket is replaced by the next creator.
    EXPECT_EQ(NamedEvent::Open(kName), nullptr);
    std::unique_ptr<NamedEvent> again = NamedEvent::Create(kName, false);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->IsHost());
    // The old handle does not reach the new host.
    EXPECT_FALSE(event->Set());
    EXPECT_FALSE(again->IsSet());
}

TEST_F(NamedEventTest, NoHostMeansNoEvent)
{
    EXPECT_EQ(NamedEvent::Open(kName), nullptr);
    // 2 keeps a missing host apart from a wait that ran out, which is 1.
    EXPECT_EQ(Tool({"--wait", "10"}), 2);
    EXPECT_EQ(Tool({"--set"}), 2);
    // A name with a slash gives no handle, neither for opening nor for creating, so a name cannot
    // act as a path.
    EXPECT_EQ(NamedEvent::Open("../escape"), nullptr);
    EXPECT_EQ(NamedEvent::Create("a/b", true), nullptr);
}

TEST_F(NamedEventTest, ASecondCreateForwardsToTheLiveHost)
{
    StartHost(false);
    std::unique_ptr<NamedEvent> second = NamedEvent::Create(kName, true);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->IsHost());
    // Created set, but the host's state holds.
    EXPECT_FALSE(second->IsSet());
    // The tool cannot become the host of a name that already has one, and says so with 2.
    EXPECT_EQ(Tool({"--host"}), 2);

    // A waiter of the first host, in a third process, is released by a Set through the second.
    const pid_t waiter = Zelk::Platform::SpawnProcess({ZELK_EVENT_TOOL_PATH, kName, "--wait", "20000"});
    ASSERT_GT(waiter, 0);
    std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(second->Set());
    const std::optional<int> status = Zelk::Platform::WaitForExit(waiter, 10s);
    ASSERT_TRUE(status);
    // An exit code can be read only from a process that ended by itself, not from one killed by a
    // signal.
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

// Tool holds up the test's thread until the other process has ended, so the host has to answer
// without any help from this thread.
TEST_F(NamedEventTest, AHostInThisProcessAnswersOtherProcesses)
{
    std::unique_ptr<NamedEvent> event = NamedEvent::Create(kName, false);
    ASSERT_TRUE(event);
    ASSERT_TRUE(event->IsHost());
    EXPECT_EQ(Tool({"--query"}), 1);
    EXPECT_EQ(Tool({"--set"}), 0);
    EXPECT_TRUE(event->IsSet());
    EXPECT_EQ(event->Wait(0ms), WaitResult::Signalled);
    // The exit code is 1 although the reset took effect, as the wait on the next line shows.
    EXPECT_EQ(Tool({"--reset"}), 1);
    EXPECT_EQ(event->Wait(50ms), WaitResult::TimedOut);
    // A waiter in another process that gives up leaves the host free to end at once.
    EXPECT_EQ(Tool({"--wait", "100"}), 1);
    const auto start = std::chrono::steady_clock::now();
    event.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(NamedEvent::SocketPath(kName))));
}
