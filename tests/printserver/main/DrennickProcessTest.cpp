// drennick as a process: serving the settings socket soon after its start, one server per user,
// and an orderly end on SIGTERM that leaves no socket behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>

#include "platform/process/Process.h"
#include "tests/printserver/core/SettingsFixture.h"
#include "tests/support/Polling.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TestPaths.h"

using namespace ZelkTest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

class DrennickProcessTest : public ::testing::Test
{
protected:
    DrennickProcessTest()
    {
        for (const char* folder : {"run", "config", "home"})
            fs::create_directories(scratch / folder);
    }
    void TearDown() override
    {
        if (server > 0) {
            ::kill(server, SIGKILL);
            Zelk::Platform::WaitForExit(server, 5s);
        }
    }

    ScratchFolder scratch{"drennick"};
    ScopedEnvironment runtime{"XDG_RUNTIME_DIR", (scratch / "run").string()};
    ScopedEnvironment config{"XDG_CONFIG_HOME", (scratch / "config").string()};
    ScopedEnvironment home{"HOME", (scratch / "home").string()};
    pid_t server = -1;
};

} // namespace

TEST_F(DrennickProcessTest, ServesOneServerPerUserAndEndsCleanly)
{
    // Without a switch it does nothing at all.
    const ProcessResult bare = RunProcess({ZELK_DRENNICK_PATH}, 30);
    EXPECT_EQ(bare.exitCode, 0);
    EXPECT_EQ(bare.output + bare.errorOutput, "");

    const auto start = std::chrono::steady_clock::now();
    server = Zelk::Platform::SpawnProcess({ZELK_DRENNICK_PATH, "-autorun"});
    ASSERT_GT(server, 0);
    const std::string pipe = Zelk::PrintServer::SettingsPipeServer::DefaultSocketPath();
    const fs::path folder = fs::path(pipe).parent_path();
    PipeClient client;
    ASSERT_TRUE(client.Connect(pipe, 2s));
    ASSERT_TRUE(client.Send(Hex("01 01000000 00000000")));
    EXPECT_EQ(client.Receive(2s), Hex("00 01000000 01000000 01"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    const fs::path event = folder / "event-{D253E1AF-2B90-494B-B23C-4EF5A7BE9FB8}";
    EXPECT_TRUE(fs::is_socket(event));
    EXPECT_EQ(
        RunProcess({ZELK_EVENT_TOOL_PATH, "{D253E1AF-2B90-494B-B23C-4EF5A7BE9FB8}", "--query"}, 30).exitCode,
        0);

    const ProcessResult second = RunProcess({ZELK_DRENNICK_PATH, "-autorun"}, 30);
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.output, "drennick: the print server already runs for this user\n");
    ASSERT_TRUE(client.Send(Hex("01 02000000 01000000 00")));
    EXPECT_EQ(client.Receive(2s), Hex("00 02000000 04000000 00000000")) << "the first still answers";

    const auto stop = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(server, SIGTERM), 0);
    const std::optional<int> status = Zelk::Platform::WaitForExit(server, 5s);
    server = -1;
    EXPECT_LT(std::chrono::steady_clock::now() - stop, 1s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_FALSE(fs::exists(pipe));
    EXPECT_FALSE(fs::exists(event));
    EXPECT_FALSE(client.Receive(1s)) << "the connection is closed";
}
