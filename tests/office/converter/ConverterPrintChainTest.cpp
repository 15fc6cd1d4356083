// The word converter against a private scheduler: the user's default destination while a job is
// on its way, and a letter saved through the real chain (LibreOffice, the Zelk_PDF queue and a
// running drennick). The chain cases run LibreOffice once each: a few seconds here.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <thread>

#include "office/converter/WordConverter.h"
#include "platform/printers/DefaultPrinter.h"
#include "platform/process/Process.h"
#include "tests/office/converter/ConverterFixture.h"
#include "tests/support/CupsScheduler.h"
#include "tests/support/Environment.h"
#include "tests/support/Polling.h"
#include "tests/support/TestPaths.h"

using namespace ZelkTest;
using namespace std::chrono_literals;

namespace {

// One blank page.
constexpr std::string_view kBlankPage = "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                                        "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                                        "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\n"
                                        "trailer<</Root 1 0 R>>\n%%EOF\n";

// Each test gets a CUPS scheduler of its own, started in SetUp. A test that saves through the real
// queue calls StartChain first; the default-destination test needs just the scheduler. TearDown
// runs before the members are destroyed, so drennick is killed while its scheduler still exists.
class ConverterPrintChainTest : public ConverterTest
{
protected:
    void SetUp() override
    {
        if (!CupsScheduler::IsInstalled())
            GTEST_SKIP() << "cupsd is not installed";
        ::chmod(scratch.Path().c_str(), 0711);
        scheduler = std::make_unique<CupsScheduler>();
        ASSERT_TRUE(scheduler->IsReady()) << scheduler->Diagnostics();
    }
    void TearDown() override
    {
        // kill() with -1 would signal every process this user may signal, so the field stays at -1
        // while no drennick runs and is put back to -1 by a test that stops it itself.
        if (drennick > 0) {
            ::kill(drennick, SIGKILL);
            Zelk::Platform::WaitForExit(drennick, 5s);
        }
    }

    // The chain: the virtual printer installed as drennick does it, and the user's drennick.
    void StartChain()
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "installing the printer needs root";
        if (Zelk::Platform::FindProgramOnPath("soffice").empty())
            GTEST_SKIP() << "LibreOffice is not installed";
        const ProcessResult installed = scheduler->AddZelkPdfQueue(scratch / "spool");
        ASSERT_EQ(installed.exitCode, 0) << installed.errorOutput << scheduler->Diagnostics();
        const std::string settings =
            (fs::path(ZELK_DRENNICK_PATH).parent_path() / "zelkpdf-settings").string();
        // env and exec each replace the process they run in, so the pid kept here is drennick's
        // own and a later SIGKILL reaches it rather than a shell. The program path arrives as $0
        // and the log file as $1, which keeps both out of the script's text and its quoting.
        drennick = Zelk::Platform::SpawnProcess(As({"sh", "-c", "exec \"$0\" -autorun 2>\"$1\"",
                                                    ZELK_DRENNICK_PATH, (scratch / "drennick.log").string()},
                                                   true));
        ASSERT_GT(drennick, 0);
        // The spawn returns before drennick can answer. Reading a setting exits with 0 once it
        // does, so the read is repeated for up to ten seconds before any setting is changed.
        ASSERT_TRUE(WaitUntil(
            [&] {
                return RunProcess(As({settings, "ChooseFile"}, true), 5).exitCode == 0;
            },
            10s))
            << "drennick does not serve";
        ASSERT_EQ(RunProcess(As({settings, "ChooseFile=0", "OpenResultingPDF=0"}, true), 10).exitCode, 0);
    }

    std::string Default() const { return Zelk::Platform::DefaultPrinterQueue(); }

    // Null until SetUp has found cupsd, and so in a skipped test.
    std::unique_ptr<CupsScheduler> scheduler;
    pid_t drennick = -1;
    // Gives the test process the same HOME that As() gives the commands, so Default() and a
    // program run through As() share one home. scratch belongs to the base class and is already
    // built here.
    ScopedEnvironment home{"HOME", (scratch / "home").c_str()};
};

} // namespace

TEST_F(ConverterPrintChainTest, TheDefaultComesBackAsSoonAsAJobReachesTheQueue)
{
    ASSERT_EQ(Zelk::Platform::SetDefaultPrinterQueue(CupsScheduler::kQueue), 0u);
    Zelk::Converter::ConverterOptions options;
    options.jobWatchPoll = 50ms;
    {
        // The change back is awaited inside this block, with the watch still alive, so it can't
        // come from the watch's destruction.
        Zelk::Converter::JobWatch watch(options);
        ASSERT_EQ(watch.MakePrinterDefault(CupsScheduler::kVirtualPrinterQueue), 0u);
        EXPECT_EQ(Default(), CupsScheduler::kVirtualPrinterQueue);
        // A job on the queue; the watch puts the previous default back before anything is made of it.
        int job = 0;
        WriteFile(scratch / "page.pdf", kBlankPage);
        // Goes to the virtual printer's queue because that is the default at this moment.
        ASSERT_EQ(Zelk::Platform::PrintToDefaultPrinter((scratch / "page.pdf").string(), "page", job), 0u);
        EXPECT_TRUE(WaitUntil([&] { return Default() == CupsScheduler::kQueue; }, 5s)) << Default();
    }

    // No job: the default is back at the watch's limit.
    options.jobWatchLimit = 500ms;
    {
        // The 50 ms poll set above still holds; with no job printed, the 500 ms limit is what ends
        // this watch.
        Zelk::Converter::JobWatch watch(options);
        ASSERT_EQ(watch.MakePrinterDefault(CupsScheduler::kVirtualPrinterQueue), 0u);
        EXPECT_EQ(Default(), CupsScheduler::kVirtualPrinterQueue);
        // Blocks until the watch is over; reading the default without it would race with the
        // change back.
        watch.Join();
        EXPECT_EQ(Default(), CupsScheduler::kQueue);
    }

    // Already the default: nothing is saved, so nothing puts another queue back.
    ASSERT_EQ(Zelk::Platform::SetDefaultPrinterQueue(CupsScheduler::kVirtualPrinterQueue), 0u);
    {
        Zelk::Converter::JobWatch watch(options);
        ASSERT_EQ(watch.MakePrinterDefault(CupsScheduler::kVirtualPrinterQueue), 0u);
        watch.Join();
        EXPECT_EQ(Default(), CupsScheduler::kVirtualPrinterQueue);
    }
}

TEST_F(ConverterPrintChainTest, ALetterSavedAsPdfBecomesThePdfAndNothingIsLeftBeside)
{
    StartChain();
    const std::string sentence = "Chère Madame, voilà la lettre déjà promise.";
    // The file is plain ASCII: \'e8, \'e0 and \'e9 are è, à and é in code page 1252. Finding the
    // UTF-8 sentence in the PDF's text therefore shows that the accents survived the conversion.
    WriteFile(
        scratch / "letter.rtf",
        "{\\rtf1\\ansi\\ansicpg1252 Ch\\'e8re Madame, voil\\'e0 la lettre d\\'e9j\\'e0 promise.\\par}\n");
    const ProcessResult run =
        Save({"--rtf", (scratch / "letter.rtf").string(), "--target",
              (scratch / "docs/~WRL0001.tmp").string(), "--save-as", (scratch / "docs/letter.pdf").string()},
             true);
    // One search for three lines in a row, so their order counts too: conversion result 0, then
    // the shutdown, then the finished save.
    EXPECT_NE(run.output.find("RtfToForeign32 -> 0\nUninitConverter\nsave as -> done\n"), std::string::npos)
        << run.output << run.errorOutput << ReadFile(scratch / "drennick.log");
    const std::string pdf = ReadFile(scratch / "docs/letter.pdf");
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    const ProcessResult text = RunProcess({"pdftotext", (scratch / "docs/letter.pdf").string(), "-"});
    EXPECT_NE(text.output.find(sentence), std::string::npos) << text.output;
    // The work files take the target's name with another extension, so ~WRL0001.tmp would leave
    // these two in docs.
    EXPECT_FALSE(fs::exists(scratch / "docs/~WRL0001.doc"));
    EXPECT_FALSE(fs::exists(scratch / "docs/~WRL0001.pdf"));
}

TEST_F(ConverterPrintChainTest, WithoutThePrintServerTheTargetKeepsTheRtf)
{
    StartChain();
    ::kill(drennick, SIGKILL);
    Zelk::Platform::WaitForExit(drennick, 5s);
    // Once collected, the pid may be given to another process, so TearDown mustn't signal it.
    drennick = -1;
    WriteFile(scratch / "letter.rtf", "{\\rtf1\\ansi Nobody converts this.\\par}\n");
    const auto started = std::chrono::steady_clock::now();
    const ProcessResult run = Save(
        {"--rtf", (scratch / "letter.rtf").string(), "--target", (scratch / "docs/~WRL0001.tmp").string()},
        true);
    EXPECT_NE(run.output.find("UninitConverter\n"), std::string::npos) << run.output << run.errorOutput;
    // The clock runs around Save alone; a converter that waited on and on for its PDF would fail
    // here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 90s);
    // The target ends up as the RTF, byte for byte, and the .doc made on the way stays, unlike
    // after a successful save.
    EXPECT_EQ(ReadFile(scratch / "docs/~WRL0001.tmp"), ReadFile(scratch / "letter.rtf"));
    EXPECT_TRUE(fs::exists(scratch / "docs/~WRL0001.doc"));
}
