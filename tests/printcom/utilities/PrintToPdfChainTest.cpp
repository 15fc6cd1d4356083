// zelkpdf-topdf through the real chain: a private scheduler with the Zelk_PDF queue installed as
// drennick -installprinter makes it, a user's drennick -autorun with private folders, and the
// built velmora.so and quaddix.so. A file printed this way becomes the named PDF, the user's
// settings read as before, and inputs no printer takes fail at once without a job. Word files go
// through the Word driver, answered by LibreOffice.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/com/ClassLayer.h"
#include "platform/process/Process.h"
#include "printcom/utilities/IPDFUtilities.h"
#include "tests/support/CupsJobs.h"
#include "tests/support/CupsScheduler.h"
#include "tests/support/Environment.h"
#include "tests/support/Polling.h"
#include "tests/support/PrintChain.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace ZelkTest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Runs the built programs against a private print system and judges them from outside: by the
// result code zelkpdf-topdf prints, its exit code, the text read back from the PDF, the newest job
// in the queue and the default printer afterwards. Each test starts the server itself once the
// fixture has prepared the chain. Failures are provoked with unprintable input, a soffice that
// does nothing, a PostScript error and a killed server. The last test calls the utilities object
// in its own process instead of starting a program.
constexpr const char* kQueue = "Zelk_PDF";

std::string ProgramBeside(const char* name)
{
    return PrintChain::ProgramBeside(name);
}

class PrintToPdfChainTest : public ::testing::Test
{
protected:
    // A value from Prepare is a reason to skip, and the test body then does not run. A chain that
    // could be tried but went wrong reports it in problem, which fails the test instead.
    void SetUp() override
    {
        if (const std::optional<std::string> skip = chain.Prepare())
            GTEST_SKIP() << *skip;
        ASSERT_EQ(chain.problem, "");
    }

    std::vector<std::string> As(std::vector<std::string> command) const
    {
        return chain.As(std::move(command));
    }
    void StartServer() { ASSERT_TRUE(chain.StartServer()) << "drennick does not serve"; }

    // The caller reads the job's result from the captured output, a single line such as
    // 0x00000000, and from the exit code.
    ProcessResult ToPdf(const fs::path& input, const fs::path& output) const
    {
        return RunProcess(As({ProgramBeside("zelkpdf-topdf"), input.string(), output.string()}), 200);
    }

    // The two references below are bound to members of this object, so it has to be declared
    // before them. The scheduler is a reference to the pointer itself, so it shows whatever the
    // chain holds at the time of use.
    PrintChain chain{"topdf-chain"};
    const ScratchFolder& scratch = chain.scratch;
    const std::unique_ptr<CupsScheduler>& scheduler = chain.scheduler;
};

} // namespace

TEST_F(PrintToPdfChainTest, APostScriptFileBecomesTheNamedPdfAndTheSettingsComeBack)
{
    StartServer();
    RunProcess({"python3", std::string(ZELK_TEST_SOURCE_DIR) + "/generators/make_print_jobs.py",
                (scratch / "in").string()});
    const fs::path output = scratch / "home/result.pdf";
    const ProcessResult printed = ToPdf(scratch / "in/pages50.ps", output);
    // The whole output is compared, so an extra line fails the test too. The server's log and the
    // scheduler's diagnostics are added because the cause may lie in either.
    EXPECT_EQ(printed.output, "0x00000000\n")
        << printed.errorOutput << ReadFile(scratch / "log") << scheduler->Diagnostics();
    ASSERT_TRUE(fs::exists(output));
    const ProcessResult info = RunProcess({"pdfinfo", output.string()});
    EXPECT_NE(info.output.find("Pages:           50"), std::string::npos) << info.output;
    // Limits the extraction to page 37, so the text must be on its own page; a correct page count
    // alone would not show that.
    const ProcessResult page = RunProcess({"pdftotext", "-f", "37", "-l", "37", output.string(), "-"});
    EXPECT_NE(page.output.find("Page 37 line 0"), std::string::npos) << page.output;
    // An id above 0 shows that the PDF came by way of the queue; 0 is what an unused queue gives.
    EXPECT_GT(NewestCupsJob(kQueue).id, 0);

    // The user's settings read as before the job (the flags start set), and the job's end is told.
    const ProcessResult settings = RunProcess(
        As({ProgramBeside("zelkpdf-settings"), "ChooseFile", "OpenResultingPDF", "PrintingEndNotification"}));
    // The job sets the first two flags to 0 and the notification to 1 while it runs, so these
    // values show that all three were put back.
    EXPECT_EQ(settings.output, "ChooseFile -> 0x00000000 1\nOpenResultingPDF -> 0x00000000 1\n"
                               "PrintingEndNotification -> 0x00000000 0\n")
        << settings.errorOutput;
    // The job makes the PDF printer the default for its duration; afterwards the former default
    // must be in place again.
    EXPECT_EQ(RunProcess(As({"lpstat", "-d"}), 10).output, "system default destination: ZelkTest\n");
}

TEST_F(PrintToPdfChainTest, ATextFileGoesThroughLibreOffice)
{
    if (Zelk::Platform::FindProgramOnPath("soffice").empty())
        GTEST_SKIP() << "LibreOffice is not installed";
    StartServer();
    // A text in a file named like a Word document in capitals: the shell's path, by content.
    const fs::path input = scratch / "in/REPORT.DOC";
    std::ofstream(input) << "Quarterly report of the northern office\nSecond line\n";
    const fs::path output = scratch / "home/report.pdf";
    const ProcessResult printed = ToPdf(input, output);
    EXPECT_EQ(printed.output, "0x00000000\n") << printed.errorOutput << ReadFile(scratch / "log");
    const ProcessResult text = RunProcess({"pdftotext", output.string(), "-"});
    EXPECT_NE(text.output.find("Quarterly report of the northern office"), std::string::npos) << text.output;
}

TEST_F(PrintToPdfChainTest, InputsNoPrinterTakesFailAtOnceWithoutAJob)
{
    StartServer();
    const fs::path program = scratch / "in/a.out";
    // A real executable is an existing, readable file, so the refusal has to come from its kind
    // and not from a failed path check.
    fs::copy_file("/bin/true", program);
    const auto started = std::chrono::steady_clock::now();
    const ProcessResult printed = ToPdf(program, scratch / "home/x.pdf");
    EXPECT_EQ(printed.output, "0x80070483\n") << printed.errorOutput;
    EXPECT_EQ(printed.exitCode, 1);
    // A job that had begun to wait for its end event would take longer than this; the input has to
    // be refused before that.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    // The scheduler is private to this test, so 0 means that no job was ever queued.
    EXPECT_EQ(NewestCupsJob(kQueue).id, 0);
    EXPECT_FALSE(fs::exists(scratch / "home/x.pdf"));

    // Without a print server the class cannot be created.
    chain.StopServer(SIGTERM);
    // The same input as before now gives a different message, because the program already fails at
    // creating the object and never looks at the file.
    const ProcessResult alone = ToPdf(scratch / "in/a.out", scratch / "home/x.pdf");
    EXPECT_EQ(alone.output, "cannot create PDFUtilities: 0x80070002\n");
    EXPECT_EQ(alone.exitCode, 1);
}

TEST_F(PrintToPdfChainTest, JobsStartedTogetherEachGetTheirOwnOutput)
{
    StartServer();
    const std::string texts[] = {"First job alpha", "Second job beta"};
    std::vector<pid_t> runs;
    for (int index = 0; index < 2; ++index) {
        const fs::path input = scratch / ("in/job" + std::to_string(index) + ".ps");
        std::ofstream(input) << "%!PS\n/Courier findfont 14 scalefont setfont 72 700 moveto (" << texts[index]
                             << ") show showpage\n";
        // Both programs are started before either is waited for, so they overlap. They share one
        // user's settings, including the single OutputFile, and would write to each other's file
        // if their jobs were not kept apart.
        runs.push_back(Zelk::Platform::SpawnProcess(
            As({ProgramBeside("zelkpdf-topdf"), input.string(),
                (scratch / ("home/out" + std::to_string(index) + ".pdf")).string()})));
    }
    for (const pid_t run : runs) {
        const std::optional<int> status = Zelk::Platform::WaitForExit(run, 60s);
        // Without a status the program has not ended within the minute, and the next line would
        // have nothing to read.
        ASSERT_TRUE(status);
        // The exit status has a meaning only after a normal exit, so that is checked first.
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << ReadFile(scratch / "log");
    }
    for (int index = 0; index < 2; ++index) {
        const ProcessResult text = RunProcess(
            {"pdftotext", (scratch / ("home/out" + std::to_string(index) + ".pdf")).string(), "-"});
        EXPECT_NE(text.output.find(texts[index]), std::string::npos) << index << ": " << text.output;
        // With two jobs, 1 - index is the other one: output 0 must not contain text 1. This
        // catches swapped or merged outputs, which the check above would partly let through.
        EXPECT_EQ(text.output.find(texts[1 - index]), std::string::npos) << index << ": " << text.output;
    }
}

TEST_F(PrintToPdfChainTest, OfficeFilesGoThroughTheirDriversAndASilentOfficeFails)
{
    if (Zelk::Platform::FindProgramOnPath("soffice").empty())
        GTEST_SKIP() << "LibreOffice is not installed";
    StartServer();
    // A Word document made here from a text.
    const fs::path text = scratch / "in/letter.txt";
    std::ofstream(text) << "Dear committee of the harbour works\nThe second paragraph\n";
    // A profile folder of its own keeps this LibreOffice apart from any profile of the person
    // running the tests. The result keeps the base name, so letter.txt becomes letter.docx.
    const ProcessResult made =
        RunProcess({"soffice", "--headless", "--norestore",
                    "-env:UserInstallation=file://" + (scratch / "profile").string(), "--convert-to", "docx",
                    "--outdir", (scratch / "in").string(), text.string()},
                   120);
    const fs::path letter = scratch / "in/letter.docx";
    // Fatal, since everything below prints this document; a failed conversion is reported here
    // rather than as a failed print.
    ASSERT_TRUE(fs::exists(letter)) << made.output << made.errorOutput;

    const fs::path output = scratch / "home/letter.pdf";
    const ProcessResult printed = ToPdf(letter, output);
    EXPECT_EQ(printed.output, "0x00000000\n") << printed.errorOutput << ReadFile(scratch / "log");
    const ProcessResult read = RunProcess({"pdftotext", output.string(), "-"});
    EXPECT_NE(read.output.find("Dear committee of the harbour works"), std::string::npos) << read.output;
    // Printing through Word must leave the system's default printer as it was.
    EXPECT_EQ(RunProcess(As({"lpstat", "-d"}), 10).output, "system default destination: ZelkTest\n");

    // A workbook goes through the Excel driver, which prints on the default printer the job chose.
    const fs::path table = scratch / "in/ledger.csv";
    std::ofstream(table) << "Harbour dues,120\nLamp oil,45\n";
    // The table is converted first because a .csv would not reach the Excel driver; the .xlsx
    // extension is what selects it.
    RunProcess({"soffice", "--headless", "--norestore",
                "-env:UserInstallation=file://" + (scratch / "profile").string(), "--convert-to", "xlsx",
                "--outdir", (scratch / "in").string(), table.string()},
               120);
    const fs::path ledger = scratch / "in/ledger.xlsx";
    ASSERT_TRUE(fs::exists(ledger));
    const ProcessResult booked = ToPdf(ledger, scratch / "home/ledger.pdf");
    EXPECT_EQ(booked.output, "0x00000000\n") << booked.errorOutput << ReadFile(scratch / "log");
    EXPECT_NE(
        RunProcess({"pdftotext", (scratch / "home/ledger.pdf").string(), "-"}).output.find("Harbour dues"),
        std::string::npos);
    // The stricter of the two checks of the default printer, because the Excel driver prints by
    // changing it and the job has to change it back.
    EXPECT_EQ(RunProcess(As({"lpstat", "-d"}), 10).output, "system default destination: ZelkTest\n");

    // A LibreOffice that ends well and prints nothing is caught at once, not waited on.
    fs::create_directories(scratch / "silent");
    std::ofstream(scratch / "silent/soffice") << "#!/bin/sh\nexit 0\n";
    // A program is found through PATH only if it may be executed, and a newly written file has no
    // such permission.
    fs::permissions(scratch / "silent/soffice", fs::perms(0755));
    // Earlier prints of this test are in the queue already, so the id is compared with this one
    // and not with 0.
    const int before = NewestCupsJob(kQueue).id;
    const auto started = std::chrono::steady_clock::now();
    // The changed PATH applies to this one command. The silent folder comes first, so its soffice
    // is found before the real one, and the rest of PATH stays available for other programs.
    const ProcessResult silent = RunProcess(
        As({"env", "PATH=" + (scratch / "silent").string() + ":" + std::getenv("PATH"),
            ProgramBeside("zelkpdf-topdf"), letter.string(), (scratch / "home/silent.pdf").string()}),
        60);
    EXPECT_EQ(silent.output, "0x80004005\n") << silent.errorOutput;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_EQ(NewestCupsJob(kQueue).id, before);
    EXPECT_FALSE(fs::exists(scratch / "home/silent.pdf"));
}

TEST_F(PrintToPdfChainTest, AFailedConversionAndAKilledServerComeBackAsErrors)
{
    StartServer();
    // Writes error.ps into the input folder, the file that is printed first here.
    RunProcess({"python3", std::string(ZELK_TEST_SOURCE_DIR) + "/generators/make_print_jobs.py",
                (scratch / "in").string()});
    // Ghostscript refuses the job: the server ends it, and the job finds no output.
    const fs::path refused = scratch / "home/refused.pdf";
    auto started = std::chrono::steady_clock::now();
    const ProcessResult failed = ToPdf(scratch / "in/error.ps", refused);
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.output, "0x80070002\n") << failed.errorOutput << ReadFile(scratch / "log");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
    // A refused job must not leave a partial PDF under the requested name.
    EXPECT_FALSE(fs::exists(refused));

    // A job that never ends in Ghostscript, and the server killed under it.
    const fs::path endless = scratch / "in/endless.ps";
    // The loop removes each number it pushes, so the stack does not grow and Ghostscript never
    // stops by itself with an overflow.
    std::ofstream(endless) << "%!PS\n{ 1 pop } loop\n";
    // The refused job may already be the newest in the queue, so the endless one is recognised by
    // a higher id.
    const int before = NewestCupsJob(kQueue).id;
    // The test has to act while the program runs, so it is spawned and its output goes to a file.
    // The paths are handed over as $0 to $3, which spares quoting them inside the script, and exec
    // puts the program in the shell's place, so no shell is left between it and the wait.
    const pid_t run = Zelk::Platform::SpawnProcess(
        As({"sh", "-c", "exec \"$0\" \"$1\" \"$2\" >\"$3\"", ProgramBeside("zelkpdf-topdf"), endless.string(),
            (scratch / "home/endless.pdf").string(), (scratch / "result").string()}));
    ASSERT_GT(run, 0);
    // The backend has handed the job over before the server is killed.
    ASSERT_TRUE(WaitUntil(
        [&] {
            // The higher id excludes the earlier job. Completed refers to the queue's part only;
            // the conversion is still looping in the server at this point.
            const CupsJob job = NewestCupsJob(kQueue);
            return job.id > before && job.state == IPP_JSTATE_COMPLETED;
        },
        20s))
        << scheduler->Diagnostics();
    // SIGKILL cannot be handled, so the server has no chance to signal the end of the job. The
    // waiting program has to notice by itself that the server is gone.
    chain.StopServer(SIGKILL);
    // The clock starts again here, so the bound of one second counts from the kill and leaves out
    // the time the job took to get through the queue.
    started = std::chrono::steady_clock::now();
    // The wait allows more than the one second asserted below, so a slow exit fails on its time
    // and still yields a status.
    const std::optional<int> status = Zelk::Platform::WaitForExit(run, 10s);
    ASSERT_TRUE(status);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    EXPECT_EQ(ReadFile(scratch / "result"), "0x8007006D\n");
}

TEST_F(PrintToPdfChainTest, AsynchronousJobsInOneProcessEachGetTheirOwnOutput)
{
    StartServer();
    // This process is the user: its runtime folder finds the server.
    const ScopedEnvironment runtime("XDG_RUNTIME_DIR", (scratch / "run").string().c_str());
    // Both variables are set before the object is created and declared before it, so they still
    // hold when it is released, even if the test ends early.
    const ScopedEnvironment config("XDG_CONFIG_HOME", (scratch / "config").string().c_str());
    Zelk::Com::ComPtr<Zelk::Quaddix::IPDFUtilities> utilities;
    ASSERT_EQ(Zelk::Com::CoCreateInstance(Zelk::Quaddix::CLSID_PDFUtilities, nullptr,
                                          Zelk::Com::CLSCTX_INPROC_SERVER, Zelk::Quaddix::IID_IPDFUtilities,
                                          utilities.PutVoid()),
              Zelk::Com::S_OK);

    // A missing input: accepted at once, and nothing reaches the printer.
    const auto started = std::chrono::steady_clock::now();
    // The call reports only that the job was accepted. What becomes of the job does not reach the
    // caller, so the missing input shows only by the absence of none.pdf at the end.
    EXPECT_EQ(utilities->AsyncPrint((scratch / "in/missing.ps").u16string(),
                                    (scratch / "home/none.pdf").u16string()),
              Zelk::Com::S_OK);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);

    const std::string texts[] = {"Asynchronous alpha", "Asynchronous beta"};
    for (int index = 0; index < 2; ++index) {
        const fs::path input = scratch / ("in/async" + std::to_string(index) + ".ps");
        std::ofstream(input) << "%!PS\n/Courier findfont 14 scalefont setfont 72 700 moveto (" << texts[index]
                             << ") show showpage\n";
        // The second call is made without waiting for the first job, so two jobs of one process
        // are under way together and have to keep their outputs apart.
        EXPECT_EQ(
            utilities->AsyncPrint(input.u16string(),
                                  (scratch / ("home/async" + std::to_string(index) + ".pdf")).u16string()),
            Zelk::Com::S_OK);
    }
    // Each output is renamed into place whole; releasing the object joins the jobs' threads.
    for (int index = 0; index < 2; ++index) {
        const fs::path output = scratch / ("home/async" + std::to_string(index) + ".pdf");
        // Because the file appears complete, its existence is enough to wait for, and no check for
        // a growing file is needed.
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(output); }, 30s)) << ReadFile(scratch / "log");
    }
    // Released before the final checks: once the threads are joined, the job with the missing
    // input has ended as well, so none.pdf cannot still appear after the last line has looked for
    // it.
    utilities.Reset();
    for (int index = 0; index < 2; ++index) {
        const ProcessResult text = RunProcess(
            {"pdftotext", (scratch / ("home/async" + std::to_string(index) + ".pdf")).string(), "-"});
        EXPECT_NE(text.output.find(texts[index]), std::string::npos) << index << ": " << text.output;
        // As with separate processes, the other job's text must be absent, so swapped outputs
        // fail.
        EXPECT_EQ(text.output.find(texts[1 - index]), std::string::npos) << index << ": " << text.output;
    }
    EXPECT_FALSE(fs::exists(scratch / "home/none.pdf"));
}
