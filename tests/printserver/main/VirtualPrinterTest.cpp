// The virtual printer on a private scheduler: drennick -installprinter makes the queue "Zelk_PDF"
// with our backend and PPD, -uninstallprinter removes it, and with a user's drennick -autorun
// running, `lp -d Zelk_PDF` of a PostScript file gives the user's PDF.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/process/Process.h"
#include "printserver/core/SettingsPipeServer.h"
#include "tests/printserver/core/SettingsFixture.h"
#include "tests/support/CupsJobs.h"
#include "tests/support/CupsScheduler.h"
#include "tests/support/Environment.h"
#include "tests/support/Polling.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TestPaths.h"

using namespace ZelkTest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr const char* kQueue = "Zelk_PDF";

class VirtualPrinterTest : public ::testing::Test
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

    // drennick -autorun of a user with private folders, asking for no file name.
    void StartServer()
    {
        for (const char* folder : {"run", "config", "home/Documents"})
            fs::create_directories(scratch / folder);
        server = Zelk::Platform::SpawnProcess(
            {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "ZELK_PDF_SPOOL_ROOT",
             "XDG_RUNTIME_DIR=" + (scratch / "run").string(),
             "XDG_CONFIG_HOME=" + (scratch / "config").string(), "HOME=" + (scratch / "home").string(), "sh",
             "-c", "exec \"$0\" -autorun 2>\"$1\"", ZELK_DRENNICK_PATH, (scratch / "log").string()});
        ASSERT_GT(server, 0);
        const ScopedEnvironment runtime("XDG_RUNTIME_DIR", (scratch / "run").string().c_str());
        PipeClient client;
        ASSERT_TRUE(client.Connect(Zelk::PrintServer::SettingsPipeServer::DefaultSocketPath(), 5s));
        // ChooseFile 0: the default name, no dialog.
        ASSERT_TRUE(client.Send(Request(2, {0})));
        ASSERT_EQ(ResultOf(client.Receive(2s), 2), 0);
    }

    ScratchFolder scratch{"virtual-printer"};
    std::unique_ptr<CupsScheduler> scheduler;
    pid_t server = -1;
};

} // namespace

TEST_F(VirtualPrinterTest, InstallMakesOnePrivateQueueOnOurBackend)
{
    Install();
    Install();
    const ProcessResult device = RunProcess({"lpstat", "-v", kQueue});
    EXPECT_EQ(device.output, "device for Zelk_PDF: zelkpdf:" + SpoolRoot().string() + "\n")
        << device.errorOutput;
    const ProcessResult options = RunProcess({"lpoptions", "-p", kQueue});
    for (const char* expected :
         {"printer-info='Zelk PDF'", "printer-is-shared=false", "printer-state-reasons=none"})
        EXPECT_NE(options.output.find(expected), std::string::npos) << expected << " in " << options.output;
    const ProcessResult queues = RunProcess({"lpstat", "-v"});
    size_t count = 0;
    for (size_t at = 0; (at = queues.output.find("device for Zelk_PDF:", at)) != std::string::npos; ++at)
        ++count;
    EXPECT_EQ(count, 1u) << queues.output;

    struct stat backend
    {
    };
    ASSERT_EQ(::lstat(Backend().c_str(), &backend), 0);
    EXPECT_EQ(backend.st_uid, 0u);
    EXPECT_EQ(backend.st_mode & 07777, 0700u);
    struct stat root
    {
    };
    ASSERT_EQ(::lstat(SpoolRoot().c_str(), &root), 0);
    EXPECT_EQ(root.st_mode & 07777, 0711u);

    scheduler->Stop();
    const std::string conf = scheduler->PrintersConf();
    const size_t queue = conf.find("<Printer Zelk_PDF>");
    ASSERT_NE(queue, std::string::npos) << conf;
    const std::string section = conf.substr(queue, conf.find("</Printer>", queue) - queue);
    EXPECT_NE(section.find("ErrorPolicy abort-job"), std::string::npos) << section;
    EXPECT_NE(section.find("Shared No"), std::string::npos) << section;
}

TEST_F(VirtualPrinterTest, UninstallRemovesTheQueueAndKeepsTheBackend)
{
    Install();
    const ProcessResult removed = scheduler->RemoveZelkPdfQueue();
    EXPECT_EQ(removed.exitCode, 0) << removed.errorOutput;
    EXPECT_NE(RunProcess({"lpstat", "-v", kQueue}).exitCode, 0);
    EXPECT_TRUE(fs::exists(Backend()));

    const ProcessResult again = scheduler->RemoveZelkPdfQueue();
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.errorOutput.find("Cannot remove the printer: "), std::string::npos) << again.errorOutput;
    EXPECT_NE(again.errorOutput.find(" PrinterManager Uninstall "), std::string::npos) << again.errorOutput;
    // The same record in the log: the message as the source, no message.
    const std::string log = ReadFile(scheduler->InstallerLog());
    const size_t record = log.find("Cannot remove the printer: ");
    ASSERT_NE(record, std::string::npos) << log;
    const std::string line = log.substr(record, log.find('\n', record) - record);
    EXPECT_NE(line.find(" PrinterManager Uninstall "), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with(": \"\"")) << line;
}

TEST_F(VirtualPrinterTest, OnlyRootInstallsThePrinter)
{
    const std::string before = RunProcess({"lpstat", "-v"}).output;
    const ProcessResult refused = RunProcess(
        {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "env", "HOME=/nonexistent",
         "CUPS_SERVERBIN=" + scheduler->ProgramFolder().string(), ZELK_DRENNICK_PATH, "-installprinter"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.errorOutput,
              "drennick: installing the printer needs root: sudo drennick -installprinter\n");
    EXPECT_EQ(RunProcess({"lpstat", "-v"}).output, before);
    EXPECT_FALSE(fs::exists(Backend()));
}

TEST_F(VirtualPrinterTest, PrintingAPostScriptFileGivesThePdf)
{
    Install();
    StartServer();
    RunProcess({"python3", std::string(ZELK_TEST_SOURCE_DIR) + "/generators/make_print_jobs.py",
                (scratch / "jobs").string()});
    const ProcessResult printed = RunProcess({"lp", "-d", kQueue, (scratch / "jobs/pages50.ps").string()});
    ASSERT_EQ(printed.exitCode, 0) << printed.errorOutput;

    const fs::path output = scratch / "home/Documents/Zelk PDF Files/Output.pdf";
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(output); }, 20s))
        << ReadFile(scratch / "log") << scheduler->Diagnostics();
    EXPECT_EQ(WaitForCupsJob(kQueue, IPP_JSTATE_COMPLETED, 10s).state, IPP_JSTATE_COMPLETED);
    const fs::path spool = SpoolRoot() / std::to_string(::geteuid());
    EXPECT_TRUE(WaitUntil([&] { return fs::is_empty(spool); }, 5s));

    const ProcessResult info = RunProcess({"pdfinfo", output.string()});
    EXPECT_NE(info.output.find("Pages:           50"), std::string::npos) << info.output;
    const ProcessResult page = RunProcess({"pdftotext", "-f", "37", "-l", "37", output.string(), "-"});
    EXPECT_NE(page.output.find("Page 37 line 0"), std::string::npos) << page.output;
    EXPECT_EQ(RunProcess({"qpdf", "--check", output.string()}).exitCode, 0);
}
