#pragma once

// The whole print-to-PDF chain for a test: a private scheduler with the Zelk_PDF queue installed as
// drennick -installprinter makes it, and a user's drennick -autorun with private folders (no
// display, its own runtime, configuration and home folders). Programs of the user run through
// As(), which gives them the same environment. Installing the printer needs root: Start() says
// why the chain cannot run, nothing when it runs.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/process/Process.h"
#include "tests/support/CupsScheduler.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

namespace ZelkTest {

class PrintChain
{
public:
    explicit PrintChain(std::string_view tag) : scratch(tag) {}
    ~PrintChain() { StopServer(); }
    PrintChain(const PrintChain&) = delete;
    PrintChain& operator=(const PrintChain&) = delete;

    // A program of this build's bin/.
    static std::string ProgramBeside(const char* name)
    {
        return (std::filesystem::path(ZELK_DRENNICK_PATH).parent_path() / name).string();
    }

    // The scheduler with the queue; the reason to skip when the machine cannot have them, or the
    // failure in `problem`.
    std::optional<std::string> Prepare()
    {
        if (::geteuid() != 0)
            return "installing the printer needs root";
        if (!CupsScheduler::IsInstalled())
            return "cupsd is not installed";
        for (const char* folder : {"run", "config", "home/Documents", "in"})
            std::filesystem::create_directories(scratch / folder);
        ::chmod(scratch.Path().c_str(), 0711);
        scheduler = std::make_unique<CupsScheduler>();
        if (!scheduler->IsReady()) {
            problem = scheduler->Diagnostics();
            return std::nullopt;
        }
        const ProcessResult installed = scheduler->AddZelkPdfQueue(scratch / "spool");
        if (installed.exitCode != 0)
            problem = installed.errorOutput + scheduler->Diagnostics();
        return std::nullopt;
    }

    // The user's environment: private folders, no display, the test's scheduler (inherited).
    std::vector<std::string> As(std::vector<std::string> command) const
    {
        std::vector<std::string> line = {"env",
                                         "-u",
                                         "DISPLAY",
                                         "-u",
                                         "WAYLAND_DISPLAY",
                                         "-u",
                                         "ZELK_PDF_SPOOL_ROOT",
                                         "XDG_RUNTIME_DIR=" + (scratch / "run").string(),
                                         "XDG_CONFIG_HOME=" + (scratch / "config").string(),
                                         "HOME=" + (scratch / "home").string()};
        line.insert(line.end(), command.begin(), command.end());
        return line;
    }

    // Starts drennick -autorun and waits until its settings socket answers; false when it does not
    // within ten seconds.
    // environment: assignments ("NAME=value") the server gets besides the user's (a display for
    // the programs it starts).
    bool StartServer(const std::vector<std::string>& environment = {})
    {
        std::vector<std::string> inner = {"env"};
        inner.insert(inner.end(), environment.begin(), environment.end());
        inner.insert(inner.end(), {"sh", "-c", "exec \"$0\" -autorun 2>\"$1\"", ZELK_DRENNICK_PATH,
                                   (scratch / "log").string()});
        const std::vector<std::string> command = As(inner);
        server = Zelk::Platform::SpawnProcess(command);
        if (server <= 0)
            return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (RunProcess(As({ProgramBeside("zelkpdf-settings"), "ChooseFile"}), 5).exitCode != 0) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

    void StopServer(int signal = SIGKILL)
    {
        if (server > 0) {
            ::kill(server, signal);
            Zelk::Platform::WaitForExit(server, std::chrono::seconds(5));
        }
        server = -1;
    }

    std::string ServerLog() const { return ReadFile(scratch / "log"); }

    ScratchFolder scratch;
    std::unique_ptr<CupsScheduler> scheduler;
    std::string problem; // what went wrong while preparing; empty when all is ready
    pid_t server = -1;
};

} // namespace ZelkTest
