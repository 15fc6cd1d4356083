// drennick converting jobs as a process: a job the backend writes into the user's spool folder
// becomes the default PDF through the real Ghostscript, and without Ghostscript the server says
// so once, fails the job and keeps serving.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>

#include "platform/process/Process.h"
#include "printserver/core/SettingsPipeServer.h"
#include "tests/printserver/core/SettingsFixture.h"
#include "tests/support/Polling.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TestPaths.h"

using namespace ZelkTest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Runs the real server program as a child process and feeds it print jobs through a scratch spool
// folder. The constructor prepares the folders and generates the jobs, Start launches the server
// and waits until its settings socket accepts a client, Print hands over a job, and Stop ends the
// server and checks its exit. The environment members must be in place before Start, because the
// child inherits them and the test finds the socket through the same variables.
class DrennickPipelineTest : public ::testing::Test
{
protected:
    DrennickPipelineTest()
    {
        for (const char* folder : {"run", "config", "home/Documents"})
            fs::create_directories(scratch / folder);
        fs::create_directories(Spool());
        ::chmod(Spool().c_str(), 0700);
        RunProcess({"python3", std::string(ZELK_TEST_SOURCE_DIR) + "/generators/make_print_jobs.py",
                    (scratch / "jobs").string()});
    }
    void TearDown() override
    {
        // A pid of -1 must not reach kill, which would then signal every process the user is
        // allowed to signal.
        if (server > 0) {
            ::kill(server, SIGKILL);
            Zelk::Platform::WaitForExit(server, 5s);
        }
    }
    fs::path Spool() const { return scratch / "spool" / std::to_string(::getuid()); }
    // Starts drennick -autorun with its standard error in the file "log".
    void Start()
    {
        // exec replaces the shell, so the pid kept here is the server's own and signals reach it
        // directly. The two paths travel as $0 and $1 and need no quoting.
        server = Zelk::Platform::SpawnProcess(
            {"sh", "-c", "exec \"$0\" -autorun 2>\"$1\"", ZELK_DRENNICK_PATH, (scratch / "log").string()});
        ASSERT_GT(server, 0);
        PipeClient client;
        ASSERT_TRUE(client.Connect(Zelk::PrintServer::SettingsPipeServer::DefaultSocketPath(), 5s));
    }
    // Writes a job as the backend does.
    void Print(int id, const std::string& generated)
    {
        const fs::path part = Spool() / (".job-" + std::to_string(id) + ".part");
        fs::copy_file(scratch / "jobs" / generated, part);
        // A rename within one folder is atomic, so the final name never shows a half-written job.
        // Job 3 goes from ".job-3.part" to "job-3.ps".
        fs::rename(part, Spool() / ("job-" + std::to_string(id) + ".ps"));
    }
    void Stop()
    {
        ASSERT_EQ(0, ::kill(server, SIGTERM));
        const std::optional<int> status = Zelk::Platform::WaitForExit(server, 5s);
        // Cleared before the checks, so that a failing one does not make TearDown signal a pid
        // that was already collected.
        server = -1;
        ASSERT_TRUE(status);
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    }

    // Declared first because the members below build their values from it, and members are
    // initialised in the order of declaration.
    ScratchFolder scratch{"drennick-pipeline"};
    ScopedEnvironment runtime{"XDG_RUNTIME_DIR", (scratch / "run").string()};
    ScopedEnvironment config{"XDG_CONFIG_HOME", (scratch / "config").string()};
    ScopedEnvironment home{"HOME", (scratch / "home").string()};
    ScopedEnvironment spoolRoot{"ZELK_PDF_SPOOL_ROOT", (scratch / "spool").string()};
    ScopedEnvironment display{"DISPLAY", nullptr};
    ScopedEnvironment wayland{"WAYLAND_DISPLAY", nullptr};
    pid_t server = -1;
};

} // namespace

TEST_F(DrennickPipelineTest, AJobInTheSpoolFolderBecomesTheDefaultPdf)
{
    Start();
    Print(3, "pages50.ps");
    const fs::path output = scratch / "home" / "Documents" / "Zelk PDF Files" / "Output.pdf";
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(output); }, 10s)) << ReadFile(scratch / "log");
    // The job file may go a little after the PDF appears, so its removal gets a wait of its own.
    EXPECT_TRUE(WaitUntil([&] { return fs::is_empty(Spool()); }, 5s));
    const ProcessResult info = RunProcess({"pdfinfo", output.string()});
    EXPECT_NE(std::string::npos, info.output.find("Pages:           50")) << info.output;
    Stop();
}

TEST_F(DrennickPipelineTest, WithoutGhostscriptJobsFailAndTheServerGoesOn)
{
    // Has to be set before Start, since the child receives its environment when it is spawned.
    const ScopedEnvironment missing("ZELK_PDF_GHOSTSCRIPT", (scratch / "no-libgs.so").string());
    Start();
    Print(4, "pages50.ps");
    // Print returns after the rename, so the folder was not empty before and an empty one means
    // the job was taken out.
    ASSERT_TRUE(WaitUntil([&] { return fs::is_empty(Spool()); }, 10s));
    ASSERT_TRUE(WaitUntil(
        [&] { return ReadFile(scratch / "log").find("Converting failed.") != std::string::npos; }, 5s));
    const std::string log = ReadFile(scratch / "log");
    EXPECT_NE(std::string::npos, log.find("no-libgs.so")) << log;
    EXPECT_FALSE(fs::exists(scratch / "home" / "Documents" / "Zelk PDF Files" / "Output.pdf"));
    PipeClient client;
    ASSERT_TRUE(client.Connect(Zelk::PrintServer::SettingsPipeServer::DefaultSocketPath(), 2s));
    ASSERT_TRUE(client.Send(Hex("01 01000000 00000000")));
    EXPECT_EQ(client.Receive(2s), Hex("00 01000000 01000000 01"));
    Stop();
}
