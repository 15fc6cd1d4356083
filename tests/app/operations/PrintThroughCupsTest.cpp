// Printing to a real print queue: a private CUPS scheduler (the test's own, never the system's)
// takes the jobs; what its queue writes is compared with the pages printed, and the job's
// attributes are read back from the scheduler.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "app/operations/core/PrintJob.h"
#include "engine/document/document/Zelk_Document.h"
#include "tests/app/operations/NumberedPdf.h"
#include "tests/support/CupsJobs.h"
#include "tests/support/CupsScheduler.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace Zelk;
using namespace Zelk::App;
namespace fs = std::filesystem;

namespace {

// A monitor that asks the job to stop once it has been sent a given number of status texts. With 1
// the stop comes early in a long job; the tests pass 1000 for a job that should run to its end,
// far above the few pages it prints.
class StopAfter final : public PrintMonitor
{
public:
    explicit StopAfter(int32_t pages) : m_pages(pages) {}
    void SetTitle(const std::string&) override {}
    void SetStatus(const std::string&) override { ++m_statuses; }
    void SetProgress(int32_t) override {}
    // The status texts stand for pages here; titles and progress do not count towards the limit.
    bool IsStopRequested() const override { return m_statuses >= m_pages; }
    // Answers yes at once, so a job that puts the question is not held up waiting for a user.
    bool AskHighQuality() override { return true; }

private:
    int32_t m_pages;
    int32_t m_statuses = 0;
};

// With a4 false the settings keep the paper they were constructed with, and only the queue is
// chosen.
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
    // Document, pages, sink and job are declared in the order they build on each other, so they
    // are destroyed in reverse and the job goes before what it was given.
    Document document;
    if (!document.Load(CUString::FromUtf8(file.string()), {}))
        return PrintOutcome::NotLoaded;
    EnginePrintPages pages(document);
    auto sink = MakeCupsPrintSink();
    PrintJob job(pages, *sink, options, settings, 100.0);
    // A job that cannot begin is recorded as a test failure with the sink's own error text, since
    // the outcome returned to the caller would not say why.
    if (!job.Begin(file.filename().string(), true)) {
        ADD_FAILURE() << sink->GetError();
        return PrintOutcome::Failed;
    }
    return job.Run(monitor);
}

// Gives the share that the comparison tool reports as differing between two pictures. If the tool
// fails or its output lacks the expected words, the result is 1.0, which is above the callers'
// limit of 0.02 and so fails their check as well.
double Differing(const std::string& ours, const std::string& peer)
{
    const auto figures = ZelkTest::RunProcess({ZELK_PAGE_COMPARE_PATH, ours, peer});
    std::smatch share;
    // The number is taken only after "sizes agree": the output "sizes agree differing 0.0013"
    // gives 0.0013, while output without those words counts as a failure.
    const std::regex differing("sizes agree differing ([0-9.]+)");
    if (figures.exitCode != 0 || !std::regex_search(figures.output, share, differing)) {
        ADD_FAILURE() << figures.output << figures.errorOutput;
        return 1.0;
    }
    return std::stod(share[1]);
}

// The queue's file drawn by mutool as ours-N.png and the printed file drawn by zelktool as peer-N.png,
// both at 72 dpi, into the folder.
bool RenderBoth(const fs::path& written, const fs::path& printed, const fs::path& folder)
{
    // The tools put the page number in place of %d, counting from 1, and the tests pick the
    // pictures by that number.
    const std::string ours = (folder / "ours-%d.png").string();
    const std::string peer = (folder / "peer-%d.png").string();
    // The second tool runs only if the first succeeded; callers assert the result, because
    // pictures missing from the folder would make the comparisons meaningless.
    return ZelkTest::RunProcess({"mutool", "draw", "-r", "72", "-o", ours, written.string()}).exitCode == 0 &&
           ZelkTest::RunProcess({ZELK_TOOL_PATH, "render", printed.string(), "--dpi", "72", "-o", peer})
                   .exitCode == 0;
}

// Gives each test a scheduler and a scratch folder of its own, so job numbers and output files
// from one test cannot be taken for another's.
class PrintThroughCups : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip or a failed assertion in SetUp keeps the test body from running, so the bodies
        // use the scheduler without checking the pointer.
        if (!ZelkTest::CupsScheduler::IsInstalled())
            GTEST_SKIP() << "cupsd not installed";
        scheduler = std::make_unique<ZelkTest::CupsScheduler>();
        ASSERT_TRUE(scheduler->IsReady()) << scheduler->Diagnostics();
    }

    // Held by pointer so that it is started only after the check that cupsd is installed.
    std::unique_ptr<ZelkTest::CupsScheduler> scheduler;
    ZelkTest::ScratchFolder scratch{"print-cups"};
    const fs::path fourPages = fs::path(ZELK_CORPUS_DIR) / "pikepdf_pikepdf/fourpages.pdf";
};

} // namespace

TEST_F(PrintThroughCups, PagesReversedArriveAsPrintedWithTheJobsOptions)
{
    // Pages 2 and 3 reversed, each sheet the page's size.
    PrintOptions options;
    // Ranges count pages from 0 and include both ends, so {1, 2} is pages 2 and 3.
    options.ranges = {{1, 2}};
    options.reversePages = true;
    options.autoRotateAndCenter = true;
    options.paperByPageSize = true;
    // Two pages send nowhere near 1000 status texts, so the job must reach its end.
    StopAfter never(1000);
    ASSERT_EQ(Print(fourPages, options, OnQueue(ZelkTest::CupsScheduler::kQueue, true), never),
              PrintOutcome::Ended);
    // In IPP the final states are canceled (7), aborted (8) and completed (9), so canceled is the
    // lowest of them. The wait can thus end on a failed job, and the state is checked next.
    const ZelkTest::CupsJob job = ZelkTest::WaitForCupsJob(ZelkTest::CupsScheduler::kQueue,
                                                           IPP_JSTATE_CANCELED, std::chrono::seconds(20));
    ASSERT_EQ(job.state, IPP_JSTATE_COMPLETED) << scheduler->Diagnostics();
    const std::map<std::string, std::string> attributes = ZelkTest::CupsJobAttributes(job.id);
    EXPECT_EQ(attributes.at("job-name"), "fourpages.pdf");
    const fs::path written = scheduler->OutputFile();
    ASSERT_TRUE(fs::exists(written)) << scheduler->Diagnostics();
    const auto info = ZelkTest::RunProcess({"pdfinfo", written.string()});
    // Only the two pages of the range may arrive, not the file's four.
    EXPECT_TRUE(std::regex_search(info.output, std::regex("Pages: +2\n"))) << info.output;
    ASSERT_TRUE(RenderBoth(written, fourPages, scratch.Path()));
    // Reversed, the first sheet holds page 3 and the second page 2. The small allowance is for the
    // two pictures being drawn by different renderers, mutool and zelktool.
    EXPECT_LT(Differing((scratch / "ours-1.png").string(), (scratch / "peer-3.png").string()), 0.02);
    EXPECT_LT(Differing((scratch / "ours-2.png").string(), (scratch / "peer-2.png").string()), 0.02);

    // On A4 in black: the job asks for the medium and monochrome.
    PrintOptions black;
    // The first page alone. The paper does not follow the page here, so the medium asked for must
    // be the dialog's A4.
    black.ranges = {{0, 0}};
    black.printAsBlack = true;
    ASSERT_EQ(Print(fourPages, black, OnQueue(ZelkTest::CupsScheduler::kQueue, true), never),
              PrintOutcome::Ended);
    const ZelkTest::CupsJob second = ZelkTest::WaitForCupsJob(ZelkTest::CupsScheduler::kQueue,
                                                              IPP_JSTATE_CANCELED, std::chrono::seconds(20));
    // The first job is already in a final state, so a wait that picked it up would return at once;
    // the higher number shows that this is the new job.
    EXPECT_GT(second.id, job.id);
    const std::map<std::string, std::string> asked = ZelkTest::CupsJobAttributes(second.id);
    EXPECT_EQ(asked.at("media"), "iso_a4_210x297mm");
    EXPECT_EQ(asked.at("print-color-mode"), "monochrome");
}

TEST_F(PrintThroughCups, AStoppedJobIsCancelledAndAStoppedQueueHoldsItsJob)
{
    // Forty pages leave plenty still to print when the stop is asked for after the first status
    // text.
    ZelkTest::WriteNumberedPdf(scratch / "forty.pdf", "F", 40);
    PrintOptions options;
    options.ranges = {{0, 39}};
    StopAfter first(1);
    ASSERT_EQ(Print(scratch / "forty.pdf", options, OnQueue(ZelkTest::CupsScheduler::kQueue, false), first),
              PrintOutcome::Stopped);
    const ZelkTest::CupsJob stopped = ZelkTest::WaitForCupsJob(ZelkTest::CupsScheduler::kQueue,
                                                               IPP_JSTATE_CANCELED, std::chrono::seconds(20));
    EXPECT_EQ(stopped.state, IPP_JSTATE_CANCELED);
    // A cancelled job must leave nothing in the queue's output, not even the pages drawn before
    // the stop.
    EXPECT_FALSE(fs::exists(scheduler->OutputFile()));

    // The stopped queue still takes the job; it waits there.
    StopAfter never(1000);
    // The options are used again, now for the first page of the other file.
    options.ranges = {{0, 0}};
    ASSERT_EQ(Print(fourPages, options, OnQueue(ZelkTest::CupsScheduler::kStoppedQueue, false), never),
              PrintOutcome::Ended);
    // There is no wait for a final state here: the stopped queue does not process the job, so the
    // newest one is read as it stands. Both pending and held mean that it was accepted and has not
    // been printed.
    const ZelkTest::CupsJob held = ZelkTest::NewestCupsJob(ZelkTest::CupsScheduler::kStoppedQueue);
    EXPECT_GT(held.id, 0);
    EXPECT_TRUE(held.state == IPP_JSTATE_PENDING || held.state == IPP_JSTATE_HELD) << held.state;
}

namespace {

// The program run without a display, with its settings in the scratch folder.
ZelkTest::ProcessResult RunProgram(const fs::path& home, std::vector<std::string> arguments,
                                   const std::string& server)
{
    // env drops both display variables, so the program cannot open a window, and puts its settings
    // and data under the given home. CUPS_SERVER picks the scheduler it talks to, either the
    // test's own socket or a path where nobody listens. The program's path comes last, so that the
    // arguments added below go to the program and not to env.
    std::vector<std::string> command = {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                                        "HOME=" + home.string(),
                                        "XDG_CONFIG_HOME=" + (home / "config").string(),
                                        "XDG_DATA_HOME=" + (home / "data").string(), "CUPS_SERVER=" + server,
                                        // cairo keeps the font faces a vector job made until the
                                        // process ends; the program's own leak rules say so.
                                        "LSAN_OPTIONS=suppressions=" + std::string(ZELK_TEST_SOURCE_DIR) +
                                            "/support/gui-lsan.supp:print_suppressions=0",
                                        ZELK_PROGRAM_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return ZelkTest::RunProcess(command, 60);
}

// Counts newline characters, so text after the last newline is not counted: one complete message
// line gives 1, an empty output 0.
size_t Lines(const std::string& text)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

} // namespace

TEST_F(PrintThroughCups, TheCommandLinePrintsOnTheNamedQueueWithoutADisplay)
{
    // "-pt" takes the file and the queue's name; no ranges are given, so the whole file is
    // expected.
    const ZelkTest::ProcessResult printed = RunProgram(
        scratch.Path(), {"-pt", fourPages.string(), ZelkTest::CupsScheduler::kQueue}, scheduler->Socket());
    ASSERT_EQ(printed.exitCode, 0) << printed.errorOutput;
    const ZelkTest::CupsJob job = ZelkTest::WaitForCupsJob(ZelkTest::CupsScheduler::kQueue,
                                                           IPP_JSTATE_CANCELED, std::chrono::seconds(20));
    ASSERT_EQ(job.state, IPP_JSTATE_COMPLETED) << scheduler->Diagnostics();
    EXPECT_EQ(job.title, "fourpages.pdf");
    const fs::path written = scheduler->OutputFile();
    ASSERT_TRUE(fs::exists(written));
    ASSERT_TRUE(RenderBoth(written, fourPages, scratch.Path()));
    // Without the reverse option sheet N holds page N, so pictures with the same number are
    // compared.
    for (int page = 1; page <= 4; ++page) {
        SCOPED_TRACE(page);
        const std::string number = std::to_string(page);
        EXPECT_LT(Differing((scratch / ("ours-" + number + ".png")).string(),
                            (scratch / ("peer-" + number + ".png")).string()),
                  0.02);
    }
    // Nothing follows the four pages, such as an added blank sheet.
    EXPECT_FALSE(fs::exists(scratch / "ours-5.png"));
    // The pages went as text in embedded fonts, not as pictures.
    const ZelkTest::ProcessResult images = ZelkTest::RunProcess({"pdfimages", "-list", written.string()});
    // pdfimages starts its list with two lines, the column names and a rule, so a count of 2 means
    // that the file holds no image.
    EXPECT_EQ(Lines(images.output), 2u) << "only the list's heading\n" << images.output;
    const std::string text = ZelkTest::RunProcess({"pdftotext", written.string(), "-"}).output;
    // Text that can be extracted shows that the words arrived as characters; the pictures compared
    // above could not tell that from a drawing of them.
    for (const char* words : {"First page", "Second page", "Third page", "Last page"})
        EXPECT_NE(text.find(words), std::string::npos) << words << " in\n" << text;
    const std::string fonts = ZelkTest::RunProcess({"pdffonts", written.string()}).output;
    // pdffonts also starts with two lines, so more than 2 means that at least one font is listed.
    EXPECT_GT(Lines(fonts), 2u) << fonts;
    // The row ends with the columns embedded, subset and unicode and the object's two numbers. A
    // "no" followed by two more yes or no columns is therefore a font that is not embedded, and no
    // row may match.
    EXPECT_FALSE(std::regex_search(fonts, std::regex(" no +(yes|no) +(yes|no) +[0-9]+ +0\n"))) << fonts;

    // A queue that does not exist, and no scheduler at all: one clear line, no job left behind.
    const struct
    {
        std::vector<std::string> arguments;
        std::string server;
        // Part of the message expected on the error output; it also names the case in a failure
        // report.
        const char* said;
    } failures[] = {
        {{"-pt", fourPages.string(), "NoSuchQueue"}, scheduler->Socket(), "no print queue named NoSuchQueue"},
        {{"-p", fourPages.string()}, (scratch / "no-scheduler.sock").string(), "no printer"},
        {{"-pt", (scratch / "missing.pdf").string(), ZelkTest::CupsScheduler::kQueue},
         scheduler->Socket(),
         "cannot open"},
    };
    // Each case must exit with an error and write exactly one line, so extra warnings would fail
    // it as much as a missing message.
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.said);
        const ZelkTest::ProcessResult refused = RunProgram(scratch.Path(), failure.arguments, failure.server);
        EXPECT_NE(refused.exitCode, 0);
        EXPECT_EQ(Lines(refused.errorOutput), 1u) << refused.errorOutput;
        EXPECT_NE(refused.errorOutput.find(failure.said), std::string::npos) << refused.errorOutput;
    }
    // The newest job is still the one printed above, so none of the refused runs left a job on
    // this queue.
    EXPECT_EQ(ZelkTest::NewestCupsJob(ZelkTest::CupsScheduler::kQueue).id, job.id);

    // "-p": the default queue.
    const ZelkTest::ProcessResult byDefault =
        RunProgram(scratch.Path(), {"-p", fourPages.string()}, scheduler->Socket());
    EXPECT_EQ(byDefault.exitCode, 0) << byDefault.errorOutput;
    // No queue was named, yet the new job is on this one, so it is the scheduler's default.
    EXPECT_GT(ZelkTest::NewestCupsJob(ZelkTest::CupsScheduler::kQueue).id, job.id);
}

// The command line opens an encrypted file as the window does: an empty open password silently,
// another one only when "--password" gives it; a file whose permissions forbid printing is refused
// with one line and leaves no job.
TEST_F(PrintThroughCups, TheCommandLineOpensEncryptedFilesAndKeepsTheirPrintPermission)
{
    // Makes an encrypted copy of the four pages with qpdf and returns its path. The owner password
    // is "owner" in each copy; the user password and the restrictions vary. qpdf reads encryption
    // options up to "--", so the restrictions must be added before it and the two files after it.
    const auto encrypted = [&](const std::string& name, const std::string& user,
                               const std::vector<std::string>& restrictions) {
        const fs::path made = scratch / name;
        std::vector<std::string> command{"qpdf", "--encrypt", user, "owner", "128", "--use-aes=y"};
        command.insert(command.end(), restrictions.begin(), restrictions.end());
        command.insert(command.end(), {"--", fourPages.string(), made.string()});
        const ZelkTest::ProcessResult result = ZelkTest::RunProcess(command);
        EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
        return made.string();
    };
    // An empty user password lets the file open without a question, while the restrictions still
    // hold for whoever opens it that way.
    const std::string open = encrypted("empty-password.pdf", "", {});
    const std::string locked = encrypted("user-password.pdf", "secret", {});
    const std::string unprintable = encrypted("no-print.pdf", "", {"--print=none"});
    // Low-quality printing stays allowed, so this file must print, unlike the one with
    // "--print=none".
    const std::string lowOnly = encrypted("low-print.pdf", "", {"--print=low"});
    const std::string queue = ZelkTest::CupsScheduler::kQueue;

    // The order matters: the file that allows only low quality comes last, because the check after
    // the loop reads the newest job on the queue.
    const struct
    {
        std::vector<std::string> arguments;
        const char* said; // null: printed
    } runs[] = {
        {{"-pt", open, queue}, nullptr},
        {{"-pt", locked, queue}, "needs a password"},
        {{"-pt", locked, queue, "--password", "wrong"}, "the password does not open"},
        {{"-pt", locked, queue, "--password", "secret"}, nullptr},
        {{"-pt", unprintable, queue}, "do not allow printing"},
        // The owner's password lifts the restriction.
        {{"-pt", unprintable, queue, "--password", "owner"}, nullptr},
        {{"-pt", lowOnly, queue}, nullptr},
    };
    for (const auto& run : runs) {
        // Only the last part of each argument is kept, which shortens the scratch paths: a run is
        // shown as "-pt user-password.pdf", then the queue and any password. Arguments without a
        // slash stay as they are.
        std::string trace;
        for (const std::string& argument : run.arguments)
            trace += fs::path(argument).filename().string() + " ";
        SCOPED_TRACE(trace);
        // Taken before the program runs, so that a job made by this run can be told from the
        // earlier ones: a printed run must raise the number, a refused one must leave it alone.
        const int before = ZelkTest::NewestCupsJob(queue).id;
        const ZelkTest::ProcessResult result = RunProgram(scratch.Path(), run.arguments, scheduler->Socket());
        if (!run.said) {
            EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
            // Waiting for the final state also means that this job is finished before the next run
            // starts.
            const ZelkTest::CupsJob job =
                ZelkTest::WaitForCupsJob(queue, IPP_JSTATE_CANCELED, std::chrono::seconds(20));
            EXPECT_GT(job.id, before);
            EXPECT_EQ(job.state, IPP_JSTATE_COMPLETED) << scheduler->Diagnostics();
            continue;
        }
        EXPECT_NE(result.exitCode, 0);
        EXPECT_EQ(Lines(result.errorOutput), 1u) << result.errorOutput;
        EXPECT_NE(result.errorOutput.find(run.said), std::string::npos) << result.errorOutput;
        // The refusal has to come before a job is created; one created and then cancelled would
        // raise the number.
        EXPECT_EQ(ZelkTest::NewestCupsJob(queue).id, before);
    }
    // The last job, of the file that allows only low quality, asked the queue for draft quality.
    EXPECT_EQ(ZelkTest::CupsJobAttributes(ZelkTest::NewestCupsJob(queue).id).at("print-quality"), "draft");
}

// With paper by page size each page prints on its own paper: the job's PDF holds each page at
// its size, whether it goes to the queue or into a file, and the queue is asked for the first
// page's paper instead of the dialog's A4.
TEST_F(PrintThroughCups, PaperByPageSizeGivesEachPageItsOwnPaper)
{
    const fs::path mixed = scratch / "letter-a4-a5.pdf";
    {
        ZelkTest::PdfBuilder builder;
        builder.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
        builder.SetObject(2, "<< /Type /Pages /Kids [4 0 R 6 0 R 8 0 R] /Count 3 >>");
        builder.SetObject(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        // Widths and heights in points: Letter, A4 and A5, so that each page needs different
        // paper.
        const char* boxes[] = {"612 792", "595 842", "420 595"};
        for (int i = 0; i < 3; ++i) {
            // Pages are objects 4, 6 and 8, as listed in Kids, and each one's content is the
            // object after it: for i = 2 the page is 8 and its stream 9.
            const int page = 4 + 2 * i;
            builder.SetObject(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::string(boxes[i]) +
                                        "] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                                        std::to_string(page + 1) + " 0 R >>");
            // The pages show P1, P2 and P3, drawn in the one font they share, object 3.
            builder.SetStream(page + 1, "", "BT /F1 24 Tf 50 100 Td (P" + std::to_string(i + 1) + ") Tj ET");
        }
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before it is loaded.
        std::ofstream(mixed, std::ios::binary) << builder.Build("/Root 1 0 R");
    }
    // pdfinfo gives one size line for each page. The groups between them let other lines stand in
    // the way, but the three sizes must come in page order.
    const std::regex sizes("Page +1 size: +612 x 792 pts.*\n(.*\n)*Page +2 size: +595 x 842 pts.*\n(.*\n)*"
                           "Page +3 size: +420 x 595 pts");
    PrintOptions options;
    options.ranges = {{0, 2}};
    options.paperByPageSize = true;
    StopAfter never(1000);

    // Into a file.
    {
        // Print always uses the CUPS sink, so the job is put together by hand here with a file
        // sink. The settings still name the queue and A4, which must affect neither the output nor
        // the page sizes.
        Document document;
        ASSERT_TRUE(document.Load(CUString::FromUtf8(mixed.string()), {}));
        EnginePrintPages pages(document);
        const fs::path file = scratch / "printed.pdf";
        auto sink = MakeFilePrintSink(file.string());
        PrintJob job(pages, *sink, options, OnQueue(ZelkTest::CupsScheduler::kQueue, true), 72.0);
        ASSERT_TRUE(job.Begin("mixed", true));
        ASSERT_EQ(job.Run(never), PrintOutcome::Ended);
        // Without "-f" and "-l" pdfinfo gives only the first page's size; the range makes it list
        // all three. The file is read while the job and the sink still exist, so Run itself must
        // have finished writing it.
        const auto info = ZelkTest::RunProcess({"pdfinfo", "-f", "1", "-l", "3", file.string()});
        EXPECT_TRUE(std::regex_search(info.output, sizes)) << info.output;
    }

    // To the queue.
    ASSERT_EQ(Print(mixed, options, OnQueue(ZelkTest::CupsScheduler::kQueue, true), never),
              PrintOutcome::Ended);
    const ZelkTest::CupsJob job = ZelkTest::WaitForCupsJob(ZelkTest::CupsScheduler::kQueue,
                                                           IPP_JSTATE_CANCELED, std::chrono::seconds(20));
    ASSERT_EQ(job.state, IPP_JSTATE_COMPLETED) << scheduler->Diagnostics();
    // A job has one media attribute for its three sizes, and it must be the first page's Letter
    // although the settings say A4.
    EXPECT_EQ(ZelkTest::CupsJobAttributes(job.id).at("media"), "na_letter_8.5x11in");
    // The same pattern is applied to what the queue wrote, so the different page sizes must also
    // survive the way through the scheduler.
    const auto info =
        ZelkTest::RunProcess({"pdfinfo", "-f", "1", "-l", "3", scheduler->OutputFile().string()});
    EXPECT_TRUE(std::regex_search(info.output, sizes)) << info.output;
}
