// Starting programs without a shell, bounded waits that end a child and what it started, and the
// background reaper.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/process/Process.h"
#include "tests/support/Polling.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk::Platform;
using namespace std::chrono_literals;

namespace {

// The process's state letter from /proc ('Z' for a zombie); nothing once it is gone.
std::optional<char> ProcessState(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return std::nullopt;
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() ? std::optional(line[close + 2])
                                                                 : std::nullopt;
}

} // namespace

TEST(Process, ArgumentsReachTheProgramUnread)
{
    ZelkTest::ScratchFolder folder("spawn");
    const std::string marker = (folder / "made; rm -rf x").string();
    // A shell would split and run this; the argument vector hands it over as one name.
    const pid_t child = SpawnProcess({"touch", marker});
    ASSERT_GT(child, 0);
    const std::optional<int> status = WaitForExit(child, 10s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_TRUE(std::filesystem::exists(marker));

    EXPECT_EQ(SpawnProcess({}), -1);
    EXPECT_EQ(SpawnProcess({"zelk-no-such-program-anywhere"}), -1);
}

TEST(Process, WaitForExitEndsTheChildsGroupAtTheLimit)
{
    // The child starts a grandchild in its own group and waits for it.
    ZelkTest::ScratchFolder folder("group");
    const std::string pidFile = (folder / "grandchild").string();
    const pid_t child = SpawnProcess({"sh", "-c", "sleep 60 & echo $! > '" + pidFile + "'; wait"}, true);
    ASSERT_GT(child, 0);
    ASSERT_TRUE(ZelkTest::WaitUntil(
        [&] {
            std::error_code missing;
            return std::filesystem::file_size(pidFile, missing) > 0 && !missing;
        },
        10s));
    pid_t grandchild = 0;
    std::ifstream(pidFile) >> grandchild;
    ASSERT_GT(grandchild, 0);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(WaitForExit(child, 100ms));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 100ms);
    EXPECT_LT(waited, 5s);
    // The child is collected; the grandchild is killed (and, orphaned, collected by init).
    EXPECT_EQ(ProcessState(child), std::nullopt);
    EXPECT_TRUE(ZelkTest::WaitUntil(
        [&] {
            const std::optional<char> state = ProcessState(grandchild);
            return !state || *state == 'Z';
        },
        10s));
}

TEST(Process, AChildThatEndsInTimeGivesItsStatus)
{
    const pid_t child = SpawnProcess({"sh", "-c", "exit 3"});
    ASSERT_GT(child, 0);
    const std::optional<int> status = WaitForExit(child, 10s);
    ASSERT_TRUE(status);
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 3);
    // Collected already: nothing more to wait for.
    EXPECT_FALSE(WaitForExit(child, 10ms));
}

TEST(Process, ChildrenNobodyWaitsForLeaveNoZombie)
{
    const pid_t child = SpawnProcess({"true"});
    ASSERT_GT(child, 0);
    ReapInBackground(child);
    EXPECT_TRUE(ZelkTest::WaitUntil([&] { return !ProcessState(child); }, 10s));
}
