// The virtual printer on a private scheduler: drennick -installprinter makes the queue "Zelk_PDF"
// with our backend and PPD, -uninstallprinter removes it, and with a user's drennick -autorun
// running, `lp -d Zelk_PDF` of a PostScript file gives the user's PDF: at the name the settings
// give, with the end-of-job event after it, and through a failing job, a server started late or
// killed, and a scheduler restarted.
#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "tests/printserver/main/VirtualPrinterFixture.h"

using namespace ZelkTest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using VirtualPrinterTest = VirtualPrinterFixture;

// Drives the print path from outside with lp, lpstat and the drennick program, and judges it by
// exit codes, output texts, job states and the files left behind. Where a test prints
// successfully, Install() comes first and the conversion runs in the server process, so results
// are polled with WaitUntil after lp has returned. The scheduler, the scratch folder and the
// server's process id are shared through the fixture. Put() talks to the running server's
// settings, so it follows StartServer(). An ASSERT guards what later steps need, while an EXPECT
// lets the remaining checks still report.
TEST_F(VirtualPrinterTest, InstallMakesOnePrivateQueueOnOurBackend)
{
    Install();
    // Installing over an existing queue must succeed and leave one queue, which the count further
    // down checks.
    Install();
    const ProcessResult device = RunProcess({"lpstat", "-v", kVirtualQueue});
    // The whole line is compared, so the URI must be the scheme zelkpdf followed by the spool root
    // and nothing more.
    EXPECT_EQ(device.output, "device for Zelk_PDF: zelkpdf:" + SpoolRoot().string() + "\n")
        << device.errorOutput;
    const ProcessResult options = RunProcess({"lpoptions", "-p", kVirtualQueue});
    for (const char* expected :
         {"printer-info='Zelk PDF'", "printer-is-shared=false", "printer-state-reasons=none"})
        EXPECT_NE(options.output.find(expected), std::string::npos) << expected << " in " << options.output;
    const ProcessResult queues = RunProcess({"lpstat", "-v"});
    size_t count = 0;
    // Each hit moves the start one character on, so the next find cannot return the same place
    // again; npos ends the loop. Two queues of this name would give 2.
    for (size_t at = 0; (at = queues.output.find("device for Zelk_PDF:", at)) != std::string::npos; ++at)
        ++count;
    EXPECT_EQ(count, 1u) << queues.output;

    struct stat backend
    {
    };
    // lstat does not follow links, so a symbolic link in the backend's place would be judged by
    // its own mode and fail.
    ASSERT_EQ(::lstat(Backend().c_str(), &backend), 0);
    EXPECT_EQ(backend.st_uid, 0u);
    // CUPS runs a backend as root only when group and others have no rights on it; with 0755 it
    // would run as the unprivileged print user. The mask 07777 also catches a set-user-id or
    // sticky bit.
    EXPECT_EQ(backend.st_mode & 07777, 0700u);
    struct stat root
    {
    };
    ASSERT_EQ(::lstat(SpoolRoot().c_str(), &root), 0);
    // With 0711 other users can pass through to a folder whose name they know, such as the one
    // named by their user id, but cannot list the root or create anything in it.
    EXPECT_EQ(root.st_mode & 07777, 0711u);

    // cupsd delays writing its changed configuration, so it is stopped before printers.conf is
    // read.
    scheduler->Stop();
    const std::string conf = scheduler->PrintersConf();
    const size_t queue = conf.find("<Printer Zelk_PDF>");
    ASSERT_NE(queue, std::string::npos) << conf;
    // Cut down to this queue's own section, so that a line of another queue cannot satisfy the
    // checks.
    const std::string section = conf.substr(queue, conf.find("</Printer>", queue) - queue);
    // Under abort-job a failing backend costs only its own job; under stop-printer the queue would
    // halt until someone enables it again. The full spool test below relies on this.
    EXPECT_NE(section.find("ErrorPolicy abort-job"), std::string::npos) << section;
    EXPECT_NE(section.find("Shared No"), std::string::npos) << section;
}

// The first removal ends with 0. The second finds no queue and must end with 1, reporting the same
// failure on the error output and in the installer's log.
TEST_F(VirtualPrinterTest, UninstallRemovesTheQueueAndKeepsTheBackend)
{
    Install();
    const ProcessResult removed = scheduler->RemoveZelkPdfQueue();
    EXPECT_EQ(removed.exitCode, 0) << removed.errorOutput;
    // lpstat fails for a queue it does not know, so a nonzero exit code shows that the queue is
    // gone.
    EXPECT_NE(RunProcess({"lpstat", "-v", kVirtualQueue}).exitCode, 0);
    EXPECT_TRUE(fs::exists(Backend()));

    const ProcessResult again = scheduler->RemoveZelkPdfQueue();
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.errorOutput.find("Cannot remove the printer: "), std::string::npos) << again.errorOutput;
    EXPECT_NE(again.errorOutput.find(" PrinterManager Uninstall "), std::string::npos) << again.errorOutput;
    // The same record in the log: the message as the source, no message.
    const std::string log = ReadFile(scheduler->InstallerLog());
    const size_t record = log.find("Cannot remove the printer: ");
    ASSERT_NE(record, std::string::npos) << log;
    // substr takes a length, so the start is subtracted from the newline's position: a record at
    // 10 with its newline at 90 gives 80 characters. If the newline is missing, the length still
    // reaches past the end and the rest of the log is taken.
    const std::string line = log.substr(record, log.find('\n', record) - record);
    EXPECT_NE(line.find(" PrinterManager Uninstall "), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with(": \"\"")) << line;
}

TEST_F(VirtualPrinterTest, OnlyRootInstallsThePrinter)
{
    // Taken before the attempt, so the test need not know which queues the scheduler already has.
    const std::string before = RunProcess({"lpstat", "-v"}).output;
    // setpriv drops the user, the group and the supplementary groups before drennick starts, so
    // the program really runs without root's rights. CUPS_SERVERBIN names the test scheduler's
    // program folder, not the system's.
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
    const ProcessResult printed = Print(Jobs() / "pages50.ps");
    // Exit code 0 from lp only means that the scheduler took the job; the PDF has to be waited for
    // separately.
    ASSERT_EQ(printed.exitCode, 0) << printed.errorOutput;

    const fs::path output = DefaultOutput();
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(output); }, 20s)) << Explain();
    EXPECT_EQ(WaitForCupsJob(kVirtualQueue, IPP_JSTATE_COMPLETED, 10s).state, IPP_JSTATE_COMPLETED);
    const fs::path spool = SpoolRoot() / std::to_string(::geteuid());
    // Polled, since the job's files may go a moment after the PDF appears. is_empty throws for a
    // missing path, so the user's folder itself has to stay.
    EXPECT_TRUE(WaitUntil([&] { return fs::is_empty(spool); }, 5s));

    const ProcessResult info = RunProcess({"pdfinfo", output.string()});
    EXPECT_NE(info.output.find("Pages:           50"), std::string::npos) << info.output;
    // A page from the middle is read alone: a lost or swapped page before it would bring up
    // another number than 37.
    const ProcessResult page = RunProcess({"pdftotext", "-f", "37", "-l", "37", output.string(), "-"});
    EXPECT_NE(page.output.find("Page 37 line 0"), std::string::npos) << page.output;
    // qpdf ends with 0 only when it finds neither errors nor warnings.
    EXPECT_EQ(RunProcess({"qpdf", "--check", output.string()}).exitCode, 0);
}

TEST_F(VirtualPrinterTest, TheEndOfJobEventFollowsTheFinishedPdfAtTheAskedName)
{
    Install();
    StartServer();
    const fs::path asked = scratch / "asked/report.pdf";
    fs::create_directories(asked.parent_path());
    ASSERT_EQ(PutOutputFile(asked), 0);
    ASSERT_EQ(Put(9, {1}), 0);
    // An event already set would release the waiter below before anything was printed.
    EXPECT_EQ(RunProcess(EventTool({"--query"}), 10).exitCode, 1) << "reset: not set";

    // Started before the job, so that the wait runs beside the whole conversion.
    const pid_t waiter = Zelk::Platform::SpawnProcess(EventTool({"--wait", "20000"}));
    ASSERT_GT(waiter, 0);
    ASSERT_EQ(Print(Jobs() / "pages50.ps").exitCode, 0);
    const std::optional<int> status = Zelk::Platform::WaitForExit(waiter, 25s);
    ASSERT_TRUE(status) << Explain();
    // WEXITSTATUS means something only for a process that exited by itself, so WIFEXITED is asked
    // first.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    // Signalled only once the PDF is whole and in place.
    EXPECT_EQ(RunProcess({"qpdf", "--check", asked.string()}).exitCode, 0) << Explain();
    // The asked name replaces the default one; the PDF is not written to both.
    EXPECT_FALSE(fs::exists(DefaultOutput()));
}

// The PostScript error belongs to the server, not to the queue: lp takes the job and CUPS counts
// it as completed, while the failure shows in the server's log.
TEST_F(VirtualPrinterTest, AFailingJobEndsWithTheEventAndARecordAndNoPdf)
{
    Install();
    StartServer();
    ASSERT_EQ(Put(9, {1}), 0);
    ASSERT_EQ(Print(Jobs() / "error.ps").exitCode, 0);
    // A failed conversion must set the event too, or a program waiting for the end of the job
    // would sit there until its time ran out.
    EXPECT_EQ(RunProcess(EventTool({"--wait", "20000"}), 30).exitCode, 0) << Explain();
    EXPECT_EQ(WaitForCupsJob(kVirtualQueue, IPP_JSTATE_COMPLETED, 10s).state, IPP_JSTATE_COMPLETED);
    EXPECT_TRUE(WaitUntil([&] { return ServerLog().find("Error: /undefined") != std::string::npos; }, 5s))
        << ServerLog();
    const fs::path results = DefaultOutput().parent_path();
    // The folder may not have been made at all; that is asked first because is_empty throws for a
    // missing path.
    EXPECT_TRUE(!fs::exists(results) || fs::is_empty(results));
}

TEST_F(VirtualPrinterTest, JobsWaitForALateServerAndAWaiterSeesAKilledOne)
{
    Install();
    // Printed while no server runs: the job waits in the spool folder.
    ASSERT_EQ(Print(Jobs() / "pages50.ps").exitCode, 0);
    const fs::path spool = SpoolRoot() / std::to_string(::geteuid());
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(spool) && !fs::is_empty(spool); }, 10s)) << Explain();
    // The clock starts before the server does, so the 5 seconds cover its start as well as the
    // conversion of the waiting job.
    const auto start = std::chrono::steady_clock::now();
    StartServer();
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(DefaultOutput()); }, 5s)) << Explain();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_NE(RunProcess({"pdfinfo", DefaultOutput().string()}).output.find("Pages:           50"),
              std::string::npos);

    ASSERT_EQ(Put(9, {1}), 0);
    const pid_t waiter = Zelk::Platform::SpawnProcess(EventTool({"--wait", "20000"}));
    ASSERT_GT(waiter, 0);
    // The event must still be unset at the kill; otherwise the waiter would end with 0 and never
    // notice the server's death.
    ASSERT_TRUE(WaitUntil([&] { return RunProcess(EventTool({"--query"}), 10).exitCode == 1; }, 2s));
    KillServer();
    const auto killed = std::chrono::steady_clock::now();
    const std::optional<int> status = Zelk::Platform::WaitForExit(waiter, 5s);
    ASSERT_TRUE(status);
    // The waiter has to notice the death itself, within a second, and not sit out its own time
    // limit.
    EXPECT_LT(std::chrono::steady_clock::now() - killed, 1s);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << *status << ": abandoned";
}

TEST_F(VirtualPrinterTest, TheServerOutlivesAStoppedScheduler)
{
    Install();
    StartServer();
    scheduler->Stop();
    const ProcessResult refused = Print(Jobs() / "pages50.ps");
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE(refused.errorOutput, "") << "lp says why";
    EXPECT_EQ(Put(2, {0}), 0) << "the settings socket is still served";

    // Only the scheduler starts again. The server process stays the same and must take jobs from
    // the new one. As the first job was refused, a PDF at the default name can come only from the
    // second.
    ASSERT_TRUE(scheduler->Restart()) << Explain();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Print(Jobs() / "pages50.ps").exitCode, 0) << Explain();
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(DefaultOutput()); }, 10s)) << Explain();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST_F(VirtualPrinterTest, TheEndWaitsForAnEndlessConversionOnlyForAWhile)
{
    Install();
    StartServer();
    const fs::path endless = scratch / "endless.ps";
    // The loop pushes a number and drops it again, so the stack never grows and the program runs
    // on without an error.
    std::ofstream(endless) << "%!PS\n{ 1 pop } loop\n";
    ASSERT_EQ(Print(endless).exitCode, 0);
    // Ghostscript has begun once its output file is there, in the server's private folder.
    const fs::path conversions = scratch / ("run/Zelk PDF Printing-" + std::to_string(::geteuid()));
    ASSERT_TRUE(WaitUntil(
        [&] {
            // The folder may not exist yet. With an error code the iterator then starts at its end
            // instead of throwing, and the next poll looks again.
            std::error_code error;
            for (const auto& entry : fs::recursive_directory_iterator(conversions, error))
                if (entry.is_regular_file(error))
                    return true;
            return false;
        },
        20s))
        << Explain() << RunProcess({"find", (scratch / "run").string()}).output;

    const auto stop = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(server, SIGTERM), 0);
    const std::optional<int> status = Zelk::Platform::WaitForExit(server, 15s);
    // Cleared before the ASSERT, which may leave the test, so that the fixture does not keep the
    // id of a process already waited for.
    server = -1;
    ASSERT_TRUE(status) << "the server did not end";
    EXPECT_LT(std::chrono::steady_clock::now() - stop, 7s);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    // The socket path is worked out in this process, so the server's runtime folder has to be set
    // here too.
    const ScopedEnvironment runtime("XDG_RUNTIME_DIR", (scratch / "run").string().c_str());
    EXPECT_FALSE(fs::exists(Zelk::PrintServer::SettingsPipeServer::DefaultSocketPath()));
    EXPECT_NE(ServerLog().find("a conversion was still running at the end"), std::string::npos)
        << ServerLog();
}

TEST_F(VirtualPrinterTest, AFullSpoolAbortsOneJobAndThePrinterGoesOn)
{
    // A small file system as the spool root, in a mount namespace of this test's own: the scheduler
    // and the server started afterwards see it, nobody else does.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "no mount namespace can be had here";
    fs::create_directories(SpoolRoot());
    // The size of 256k is what the filler below exceeds; the mode is the one the installed spool
    // root must have.
    if (::mount("tmpfs", SpoolRoot().c_str(), "tmpfs", 0, "size=256k,mode=0711") != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    // Unmounts on every way out of the test, a failed ASSERT included. MNT_DETACH works even while
    // the scheduler or the server still uses the folder.
    struct Unmount
    {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{SpoolRoot()};
    Install();
    // A running process keeps the mount namespace it was started in, so the scheduler must start
    // again to see the small file system.
    ASSERT_TRUE(scheduler->Restart()) << Explain();
    StartServer();
    {
        // Fills the file system (the write stops where it is full).
        std::ofstream filler(SpoolRoot() / "filler", std::ios::binary);
        // 512 * 1024 = 524288 bytes are offered to 262144, so no room is left. A stream notes the
        // failed write without throwing.
        filler << std::string(512 * 1024, 'x');
    }
    ASSERT_EQ(Print(Jobs() / "pages50.ps").exitCode, 0);
    // In IPP, canceled is 7, aborted 8 and completed 9. The job must end as aborted: the backend
    // failed, nobody cancelled it.
    EXPECT_EQ(WaitForCupsJob(kVirtualQueue, IPP_JSTATE_CANCELED, 20s).state, IPP_JSTATE_ABORTED) << Explain();
    const ProcessResult printer = RunProcess({"lpstat", "-p", kVirtualQueue});
    // The queue is ready for the next job without anyone enabling it.
    EXPECT_NE(printer.output.find("is idle"), std::string::npos) << printer.output;
    EXPECT_NE(printer.output.find("enabled"), std::string::npos) << printer.output;

    fs::remove(SpoolRoot() / "filler");
    const fs::path small = scratch / "small.ps";
    // The temporary stream is closed at the end of this statement, so the file is whole before lp
    // reads it.
    std::ofstream(small)
        << "%!PS\n/Courier findfont 12 scalefont setfont 72 700 moveto (After the full disk) show "
           "showpage\n";
    ASSERT_EQ(Print(small).exitCode, 0);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(DefaultOutput()); }, 10s)) << Explain();
    EXPECT_NE(RunProcess({"pdftotext", DefaultOutput().string(), "-"}).output.find("After the full disk"),
              std::string::npos);
}
