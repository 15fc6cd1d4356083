#pragma once

// The virtual printer on a private scheduler for the tests of the print chain: the scheduler with
// the queue "Zelk_PDF" installed by drennick -installprinter on a scratch spool root, a user's
// drennick -autorun with private folders (its standard error in <scratch>/log, its own log in
// <scratch>/state), its settings socket, and the end-of-job event through zelkpdf-event.
// Skipped without root or cupsd.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/process/Process.h"
#include "printserver/core/SettingsPipeServer.h"
#include "tests/printserver/core/SettingsFixture.h"
#include "tests/support/CupsJobs.h"
#include "tests/support/CupsScheduler.h"
#include "tests/support/Environment.h"
#include "tests/support/Polling.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TestPaths.h"

namespace ZelkTest {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kVirtualQueue = "Zelk_PDF";

class VirtualPrinterFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "installing the printer needs root";
        if (!CupsScheduler::IsInstalled())
            GTEST_SKIP() << "cupsd is not installed";
        scheduler = std::make_unique<CupsScheduler>();
        ASSERT_TRUE(scheduler->IsReady()) << scheduler->Diagnostics();
        // The spool root must be reachable by the jobs' users, as /var/spool is.
        ::chmod(scratch.Path().c_str(), 0711);
    }
    void TearDown() override
    {
        if (server > 0) {
            ::kill(server, SIGKILL);
            Zelk::Platform::WaitForExit(server, 5s);
        }
    }
    fs::path SpoolRoot() const { return scratch / "spool"; }
    fs::path Backend() const { return scheduler->ProgramFolder() / "backend/zelkpdf"; }

    void Install()
    {
        const ProcessResult installed = scheduler->AddZelkPdfQueue(SpoolRoot());
        ASSERT_EQ(installed.exitCode, 0) << installed.errorOutput << scheduler->Diagnostics();
    }

    // drennick -autorun of a user with private folders. Without the display it asks for no file
    // name (ChooseFile 0); on the test's display it asks (ChooseFile 1).
    void StartServer(bool onDisplay = false)
    {
        for (const char* folder : {"run", "config", "state", "home/Documents"})
            fs::create_directories(scratch / folder);
        std::vector<std::string> command{"env", "-u", "ZELK_PDF_SPOOL_ROOT"};
        if (!onDisplay)
            command.insert(command.end(), {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY"});
        command.insert(command.end(),
                       {"XDG_RUNTIME_DIR=" + (scratch / "run").string(),
                        "XDG_CONFIG_HOME=" + (scratch / "config").string(),
                        "XDG_STATE_HOME=" + (scratch / "state").string(),
                        "HOME=" + (scratch / "home").string(), "sh", "-c", "exec \"$0\" -autorun 2>\"$1\"",
                        ZELK_DRENNICK_PATH, (scratch / "log").string()});
        server = Zelk::Platform::SpawnProcess(command);
        ASSERT_GT(server, 0);
        EXPECT_EQ(Put(2, {static_cast<uint8_t>(onDisplay ? 1 : 0)}), 0);
    }
    void KillServer()
    {
        ::kill(server, SIGKILL);
        Zelk::Platform::WaitForExit(server, 5s);
        server = -1;
    }

    // A put on the server's settings socket: its i32 answer.
    std::optional<int32_t> Put(int32_t command, const Bytes& payload)
    {
        const ScopedEnvironment runtime("XDG_RUNTIME_DIR", (scratch / "run").string().c_str());
        PipeClient client;
        if (!client.Connect(Zelk::PrintServer::SettingsPipeServer::DefaultSocketPath(), 5s))
            return std::nullopt;
        client.Send(payload.empty() || command != 6 ? Request(command, payload) : payload);
        return ResultOf(client.Receive(2s), command);
    }
    std::optional<int32_t> PutOutputFile(const fs::path& path)
    {
        const Bytes request = TextRequest(6, path.u16string());
        return Put(6, request);
    }

    // zelkpdf-event on the end-of-job event of the server's user.
    std::vector<std::string> EventTool(const std::vector<std::string>& words) const
    {
        std::vector<std::string> command{"env", "XDG_RUNTIME_DIR=" + (scratch / "run").string(),
                                         ZELK_EVENT_TOOL_PATH, "{D253E1AF-2B90-494B-B23C-4EF5A7BE9FB8}"};
        command.insert(command.end(), words.begin(), words.end());
        return command;
    }

    fs::path Jobs()
    {
        if (!fs::exists(scratch / "jobs/pages50.ps"))
            RunProcess({"python3", std::string(ZELK_TEST_SOURCE_DIR) + "/generators/make_print_jobs.py",
                        (scratch / "jobs").string()});
        return scratch / "jobs";
    }
    ProcessResult Print(const fs::path& file)
    {
        return RunProcess({"lp", "-d", kVirtualQueue, file.string()}, 30);
    }
    fs::path DefaultOutput() const { return scratch / "home/Documents/Zelk PDF Files/Output.pdf"; }
    std::string ServerLog() const { return ReadFile(scratch / "state/zelk-pdf/Drennick.log"); }
    std::string Explain() const { return ReadFile(scratch / "log") + scheduler->Diagnostics(); }

    ScratchFolder scratch{"virtual-printer"};
    std::unique_ptr<CupsScheduler> scheduler;
    pid_t server = -1;
};

} // namespace ZelkTest
