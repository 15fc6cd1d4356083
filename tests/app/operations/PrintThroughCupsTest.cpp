// Printing to a real print queue: a private CUPS scheduler (the test's own, never the system's)
// takes the jobs; what its queue writes is compared with the pages printed, and the job's
// attributes are read back from the scheduler.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "app/operations/core/PrintJob.h"
#include "engine/document/document/Zelk_Document.h"
#include "tests/app/operations/NumberedPdf.h"
#include "tests/support/CupsJobs.h"
#include "tests/support/CupsScheduler.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace Zelk;
using namespace Zelk::App;
namespace fs = std::filesystem;

namespace {

class StopAfter final : public PrintMonitor
{
public:
    explicit StopAfter(int32_t pages) : m_pages(pages) {}
    void SetTitle(const std::string&) override {}
    void SetStatus(const std::string&) override { ++m_statuses; }
    void SetProgress(int32_t) override {}
    bool IsStopRequested() const override { return m_statuses >= m_pages; }
    bool AskHighQuality() override { return true; }

private:
    int32_t m_pages;
    int32_t m_statuses = 0;
};

PrintSettings OnQueue(const char* queue, bool a4)
{
    PrintSettings settings;
    settings.printerName = queue;
    if (a4)
        settings.SetPaper(*FindPaper(PrintSettings::kPaperA4));
    return settings;
}

// Prints the ranges of the file to the queue; the outcome.
PrintOutcome Print(const fs::path& file, const PrintOptions& options, const PrintSettings& settings,
                   PrintMonitor& monitor)
{
    Document document;
    if (!document.Load(CUString::FromUtf8(file.string()), {}))
        return PrintOutcome::NotLoaded;
    EnginePrintPages pages(document);
    auto sink = MakeCupsPrintSink();
    PrintJob job(pages, *sink, options, settings, 100.0);
    if (!job.Begin(file.filename().string(), true)) {
        ADD_FAILURE() << sink->GetError();
        return PrintOutcome::Failed;
    }
    return job.Run(monitor);
}

double Differing(const std::string& ours, const std::string& peer)
{
    const auto figures = ZelkTest::RunProcess({ZELK_PAGE_COMPARE_PATH, ours, peer});
    std::smatch share;
    const std::regex differing("sizes agree differing ([0-9.]+)");
    if (figures.exitCode != 0 || !std::regex_search(figures.output, share, differing)) {
        ADD_FAILURE() << figures.output << figures.errorOutput;
        return 1.0;
    }
    return std::stod(share[1]);
}

class PrintThroughCups : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!ZelkTest::CupsScheduler::IsInstalled())
            GTEST_SKIP() << "cupsd not installed";
        scheduler = std::make_unique<ZelkTest::CupsScheduler>();
        ASSERT_TRUE(scheduler->IsReady()) << scheduler->Diagnostics();
    }

    std::unique_ptr<ZelkTest::CupsScheduler> scheduler;
    ZelkTest::ScratchFolder scratch{"print-cups"};
    const fs::path fourPages = fs::path(ZELK_CORPUS_DIR) / "pikepdf_pikepdf/fourpages.pdf";
};

} // namespace

TEST_F(PrintThroughCups, PagesReversedArriveAsPrintedWithTheJobsOptions)
{
    // Pages 2 and 3 reversed, each sheet the page's size.
    PrintOptions options;
    options.ranges = {{1, 2}};
    options.reversePages = true;
    options.autoRotateAndCenter = true;
    options.paperByPageSize = true;
    StopAfter never(1000);
    ASSERT_EQ(Print(fourPages, options, OnQueue(ZelkTest::CupsScheduler::kQueue, true), never),
              PrintOutcome::Ended);
    const ZelkTest::CupsJob job = ZelkTest::WaitForCupsJob(ZelkTest::CupsScheduler::kQueue,
                                                           IPP_JSTATE_CANCELED, std::chrono::seconds(20));
    ASSERT_EQ(job.state, IPP_JSTATE_COMPLETED) << scheduler->Diagnostics();
    const std::map<std::string, std::string> attributes = ZelkTest::CupsJobAttributes(job.id);
    EXPECT_EQ(attributes.at("job-name"), "fourpages.pdf");
    const fs::path written = scheduler->OutputFile();
    ASSERT_TRUE(fs::exists(written)) << scheduler->Diagnostics();
    const auto info = ZelkTest::RunProcess({"pdfinfo", written.string()});
    EXPECT_TRUE(std::regex_search(info.output, std::regex("Pages: +2\n"))) << info.output;
    const std::string ours = (scratch / "ours-%d.png").string();
    const std::string peer = (scratch / "peer-%d.png").string();
    ASSERT_EQ(ZelkTest::RunProcess({"mutool", "draw", "-r", "72", "-o", ours, written.string()}).exitCode, 0);
    ASSERT_EQ(ZelkTest::RunProcess({ZELK_TOOL_PATH, "render", fourPages.string(), "--dpi", "72", "-o", peer})
                  .exitCode,
              0);
    EXPECT_LT(Differing((scratch / "ours-1.png").string(), (scratch / "peer-3.png").string()), 0.02);
    EXPECT_LT(Differing((scratch / "ours-2.png").string(), (scratch / "peer-2.png").string()), 0.02);

    // On A4 in black: the job asks for the medium and monochrome.
    PrintOptions black;
    black.ranges = {{0, 0}};
    black.printAsBlack = true;
    ASSERT_EQ(Print(fourPages, black, OnQueue(ZelkTest::CupsScheduler::kQueue, true), never),
              PrintOutcome::Ended);
    const ZelkTest::CupsJob second = ZelkTest::WaitForCupsJob(ZelkTest::CupsScheduler::kQueue,
                                                              IPP_JSTATE_CANCELED, std::chrono::seconds(20));
    EXPECT_GT(second.id, job.id);
    const std::map<std::string, std::string> asked = ZelkTest::CupsJobAttributes(second.id);
    EXPECT_EQ(asked.at("media"), "iso_a4_210x297mm");
    EXPECT_EQ(asked.at("print-color-mode"), "monochrome");
}

TEST_F(PrintThroughCups, AStoppedJobIsCancelledAndAStoppedQueueHoldsItsJob)
{
    ZelkTest::WriteNumberedPdf(scratch / "forty.pdf", "F", 40);
    PrintOptions options;
    options.ranges = {{0, 39}};
    StopAfter first(1);
    ASSERT_EQ(Print(scratch / "forty.pdf", options, OnQueue(ZelkTest::CupsScheduler::kQueue, false), first),
              PrintOutcome::Stopped);
    const ZelkTest::CupsJob stopped = ZelkTest::WaitForCupsJob(ZelkTest::CupsScheduler::kQueue,
                                                               IPP_JSTATE_CANCELED, std::chrono::seconds(20));
    EXPECT_EQ(stopped.state, IPP_JSTATE_CANCELED);
    EXPECT_FALSE(fs::exists(scheduler->OutputFile()));

    // The stopped queue still takes the job; it waits there.
    StopAfter never(1000);
    options.ranges = {{0, 0}};
    ASSERT_EQ(Print(fourPages, options, OnQueue(ZelkTest::CupsScheduler::kStoppedQueue, false), never),
              PrintOutcome::Ended);
    const ZelkTest::CupsJob held = ZelkTest::NewestCupsJob(ZelkTest::CupsScheduler::kStoppedQueue);
    EXPECT_GT(held.id, 0);
    EXPECT_TRUE(held.state == IPP_JSTATE_PENDING || held.state == IPP_JSTATE_HELD) << held.state;
}
