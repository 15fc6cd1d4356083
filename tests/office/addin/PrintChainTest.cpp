// A click on Convert through the real chain: a private scheduler with the Zelk_PDF queue, a user's
// drennick -autorun, LibreOffice printing the host's document, and the add-in telling the print
// server where the PDF goes. Each test runs LibreOffice twice (to make its document and to print
// it): a few seconds here, more on a loaded machine.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "platform/process/Process.h"
#include "tests/office/addin/OfficeHostFixture.h"
#include "tests/support/CupsScheduler.h"
#include "tests/support/TestPaths.h"

using namespace ZelkTest;
using namespace std::chrono_literals;

namespace {

// SetUp builds the chain from the back: the scheduler, then the queue, then drennick, which must
// answer before a test may click. The tests then wait for the PDF, because the host can be done
// while the job is still being converted.
class PrintChainTest : public OfficeHostTest
{
protected:
    void SetUp() override
    {
        // A skip leaves SetUp at once and the test body does not run, but TearDown still does,
        // with `drennick` at -1 and no scheduler.
        if (::geteuid() != 0)
            GTEST_SKIP() << "installing the printer needs root";
        if (!CupsScheduler::IsInstalled())
            GTEST_SKIP() << "cupsd is not installed";
        if (Zelk::Platform::FindProgramOnPath("soffice").empty())
            GTEST_SKIP() << "LibreOffice is not installed";
        ::chmod(scratch.Path().c_str(), 0711);
        scheduler = std::make_unique<CupsScheduler>();
        ASSERT_TRUE(scheduler->IsReady()) << scheduler->Diagnostics();
        const ProcessResult installed = scheduler->AddZelkPdfQueue(scratch / "spool");
        ASSERT_EQ(installed.exitCode, 0) << installed.errorOutput << scheduler->Diagnostics();
        // Kept as the last step: a fatal failure inside returns only from StartServer, yet it
        // still keeps the test body from running.
        StartServer();
    }
    void TearDown() override
    {
        // The guard matters: kill with pid -1 would signal every process the caller may signal,
        // and these tests run as root.
        if (drennick > 0) {
            ::kill(drennick, SIGKILL);
            // Waits for the end here, before the destructors take away the scheduler and the
            // scratch folder that holds drennick's log.
            Zelk::Platform::WaitForExit(drennick, 5s);
        }
    }

    // The settings program is expected in the same folder as drennick.
    std::string Settings() const
    {
        return (fs::path(ZELK_DRENNICK_PATH).parent_path() / "zelkpdf-settings").string();
    }

    void StartServer()
    {
        // env and the shell's exec each replace themselves with the next program, so the pid
        // returned is drennick's own and TearDown kills the server, not a shell around it. The two
        // paths reach the script as $0 and $1, which spares quoting them in its text.
        drennick =
            Zelk::Platform::SpawnProcess(As({"sh", "-c", "exec \"$0\" -autorun 2>\"$1\"", ZELK_DRENNICK_PATH,
                                             (scratch / "drennick.log").string()}));
        ASSERT_GT(drennick, 0);
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // Reading a setting succeeds only when the server answers, so this doubles as the
        // readiness test, tried again after 50 ms for up to 10 seconds.
        while (RunProcess(As({Settings(), "ChooseFile"}), 5).exitCode != 0) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "drennick does not serve";
            std::this_thread::sleep_for(50ms);
        }
        // The user converts without being asked for a name and without opening the result.
        ASSERT_EQ(RunProcess(As({Settings(), "ChooseFile=0", "OpenResultingPDF=0"}), 10).exitCode, 0);
    }

    // A document LibreOffice makes from a text file, renamed to the name given.
    fs::path MakeDocument(const std::string& text, const std::string& format, const fs::path& target) const
    {
        fs::create_directories(target.parent_path());
        // The source's extension decides how LibreOffice opens it: a csv becomes a sheet, a txt a
        // text document. For "docx" the path goes from source.txt to made/source.docx and then to
        // the target.
        const fs::path source = scratch / ("source." + std::string(format == "xlsx" ? "csv" : "txt"));
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before soffice starts.
        std::ofstream(source) << text << "\n";
        // The profile of its own keeps this run apart from any LibreOffice already running under
        // another profile.
        const ProcessResult made =
            RunProcess(As({"soffice", "--headless", "--norestore",
                           "-env:UserInstallation=file://" + (scratch / "office-profile").string(),
                           "--convert-to", format, "--outdir", (scratch / "made").string(), source.string()}),
                       120);
        const fs::path result = scratch / "made" / ("source." + format);
        // EXPECT, since ASSERT cannot be used in a function that returns a value. If the file is
        // missing, the rename below throws and ends the test.
        EXPECT_TRUE(fs::exists(result)) << made.output << made.errorOutput;
        fs::rename(result, target);
        return target;
    }

    bool WaitForFile(const fs::path& file, std::chrono::seconds limit) const
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // An empty file counts as not there yet. The size is asked only of an existing file,
        // because file_size throws for a missing one.
        while (!fs::exists(file) || fs::file_size(file) == 0) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(100ms);
        }
        return true;
    }

    // A member of the derived class, so it is destroyed before the base's scratch folder, where
    // the queue's spool path lies.
    std::unique_ptr<CupsScheduler> scheduler;
    pid_t drennick = -1;
};

} // namespace

TEST_F(PrintChainTest, ConvertInWordLeavesThePdfBesideTheDocumentAndThePrinterAsItWas)
{
    // Dots in both the folder and the name: only ".docx" may be cut, which leaves
    // my.docs/report.v2.pdf.
    const fs::path document = MakeDocument("The northern office closed its quarter with a surplus.", "docx",
                                           scratch / "my.docs/report.v2.docx");
    const ProcessResult run =
        Host("Word", "11.0", AddinModule("NorbecWordPlugIn2003"), "NorbecWordPlugIn2003.Connect",
             {"--open", document.string(), "click", "button:1"});
    // One unbroken block, so the order is checked too: the old printer is read before the switch
    // and set again after PrintOut, all before the click returns.
    EXPECT_NE(run.output.find(
                  "Application.ActivePrinter -> \"ZelkTest\"\n"
                  "Application.ActivePrinter <- \"Zelk PDF\"\n"
                  "Application.PrintOut(-, -, -, -, -, -, -, -, -, -, -, -, -, -, -, -, -, -, -) -> S_OK\n"
                  "Application.ActivePrinter <- \"ZelkTest\"\n"
                  "Click(Control#1) -> S_OK\n"),
              std::string::npos)
        << run.output << run.errorOutput;
    const fs::path pdf = scratch / "my.docs/report.v2.pdf";
    ASSERT_TRUE(WaitForFile(pdf, 90s)) << ReadFile(scratch / "drennick.log") << scheduler->Diagnostics();
    const ProcessResult text = RunProcess({"pdftotext", pdf.string(), "-"});
    EXPECT_NE(text.output.find("The northern office closed its quarter with a surplus."), std::string::npos)
        << text.output;
}

TEST_F(PrintChainTest, ConvertInExcelPrintsOnTheDefaultPrinterAndPutsTheDefaultBack)
{
    const fs::path workbook =
        MakeDocument("Region,Revenue\nNorth,1200\nSouth,900", "xlsx", scratch / "books/sales.xlsx");
    const ProcessResult run =
        Host("Excel", "11.0", AddinModule("NorbecExcelPlugIn2003"), "NorbecExcelPlugIn2003.Connect",
             {"--open", workbook.string(), "click", "button:1"});
    EXPECT_NE(run.output.find("Click(Control#1) -> S_OK"), std::string::npos)
        << run.output << run.errorOutput;
    const fs::path pdf = scratch / "books/sales.pdf";
    ASSERT_TRUE(WaitForFile(pdf, 90s)) << ReadFile(scratch / "drennick.log") << scheduler->Diagnostics();
    EXPECT_NE(RunProcess({"pdftotext", pdf.string(), "-"}).output.find("North"), std::string::npos);
    // The print server puts the user's default back once the job is converted.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    std::string destination;
    // Polls until the default is back or the time is up. The last answer is kept for the check
    // below, so a failure shows what lpstat said. It runs under As() to have the same HOME as
    // drennick.
    while ((destination = RunProcess(As({"lpstat", "-d"}), 10).output) !=
               "system default destination: ZelkTest\n" &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(destination, "system default destination: ZelkTest\n");
}

TEST_F(PrintChainTest, ConvertInAMailWindowLeavesTheNumberedPdfInTheServersFolder)
{
    // Only Documents is made here; the "Zelk PDF Files" folder below it has to come from the
    // conversion.
    fs::create_directories(scratch / "home/Documents");
    const ProcessResult run =
        Host("Outlook", "11.0", AddinModule("NorbecOutlookPlugIn2003"), "NorbecOutlookPlugIn2003.Connect",
             {"open-mail", "Quarterly figures of the north", "click", "button:1"});
    EXPECT_NE(run.output.find("Click(Control#1) -> S_OK"), std::string::npos)
        << run.output << run.errorOutput;
    // A mail has no folder of its own, so the add-in sends the bare name "OutlookLetter~1.pdf" and
    // the server's folder decides the place. The number is 1 for the first conversion of this host
    // process.
    const fs::path pdf = scratch / "home/Documents/Zelk PDF Files/OutlookLetter~1.pdf";
    ASSERT_TRUE(WaitForFile(pdf, 60s)) << ReadFile(scratch / "drennick.log") << scheduler->Diagnostics();
    EXPECT_NE(RunProcess({"pdftotext", pdf.string(), "-"}).output.find("Quarterly figures of the north"),
              std::string::npos);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    std::string destination;
    while ((destination = RunProcess(As({"lpstat", "-d"}), 10).output) !=
               "system default destination: ZelkTest\n" &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(destination, "system default destination: ZelkTest\n");
}
