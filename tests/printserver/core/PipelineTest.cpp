// The conversion pipeline, job by job: the output names with the settings and the save dialog, the
// writable-name search, Ghostscript's arguments and results through a stand-in library, the real
// Ghostscript with names that its own output syntax would misread, the re-save, mail and open
// through stand-in programs, and the end-of-job event.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/codepage/CodePage.h"
#include "platform/com/Errors.h"
#include "tests/printserver/core/PipelineFixture.h"
#include "tests/support/Corpus.h"

using namespace Zelk::PrintServer;
using namespace ZelkTest;
using Zelk::Com::E_FAIL;
using Zelk::Com::S_OK;

namespace {

// A newline at the end of the text adds no empty entry, so the size is the number of logged calls.
// Empty text gives an empty vector, on which front() and back() must not be called.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Gives the field at an index counted from 0 between '|' signs. For "a|b|c" and index 1, start
// moves to 2, the next '|' is at 3, and substr(2, 1) gives "b". The last field has no '|' after
// it, so the length becomes huge and substr stops at the end of the line. The line must have at
// least index separators.
std::string Split(const std::string& line, size_t index)
{
    size_t start = 0;
    for (size_t i = 0; i < index; ++i)
        start = line.find('|', start) + 1;
    return line.substr(start, line.find('|', start) - start);
}

} // namespace

TEST_F(PipelineFixture, OutputNamesFromTheSettingsAndTheDialog)
{
    struct Case
    {
        std::string outputFile;
        bool choose;
        // Used only in rows with choose set; an empty optional there would mean that the user
        // cancelled.
        std::optional<std::string> answer;
        std::filesystem::path expected;
    };
    const std::filesystem::path d = scratch / "out";
    std::filesystem::create_directories(d);
    // Names from the settings are taken as they are, with relative ones placed under the default
    // folder and missing folders created. Names from the dialog get ".pdf" added unless they
    // already end in it in any case: "summary.txt" becomes "summary.txt.pdf", while "summary.PDF"
    // stays.
    const std::vector<Case> cases = {
        {"", false, {}, DefaultFolder() / "Output.pdf"},
        {"report.pdf", false, {}, DefaultFolder() / "report.pdf"},
        {"sub/r.pdf", false, {}, DefaultFolder() / "sub" / "r.pdf"},
        {(d / "x" / "y" / "a.pdf").string(), false, {}, d / "x" / "y" / "a.pdf"},
        {"", true, (d / "summary.txt").string(), d / "summary.txt.pdf"},
        {"", true, (d / "summary.PDF").string(), d / "summary.PDF"},
        {"", true, (d / "summary").string(), d / "summary.pdf"},
    };
    for (const Case& c : cases) {
        settings->SetOutputFile(Zelk::Platform::AnsiToWide(c.outputFile));
        settings->SetChooseFile(c.choose ? 1 : 0);
        // Only rows that open the dialog queue an answer, so that the answers and the dialogs stay
        // in step from row to row.
        if (c.choose)
            ui.answers.push_back(c.answer);
        // The text differs in each row, so finding it in the expected file proves that this very
        // job was delivered there.
        const std::string job = TextJob("job-1.ps", "job for " + c.expected.string());
        EXPECT_EQ(S_OK, Engine().PsToPdf(job)) << c.expected;
        EXPECT_EQ("job for " + c.expected.string(), ReadFile(c.expected)) << c.expected;
        EXPECT_FALSE(std::filesystem::exists(job));
        // The name from the settings serves one job only and is cleared afterwards; otherwise the
        // next job would overwrite the same file.
        EXPECT_EQ(u"", settings->OutputFile());
    }
    // Every dialog opened in the default folder; an absolute name is offered by its file name.
    for (const auto& [name, folder] : ui.asked)
        EXPECT_EQ(DefaultFolder().string(), folder);
    settings->SetOutputFile(Zelk::Platform::AnsiToWide((d / "a.pdf").string()));
    settings->SetChooseFile(1);
    // An empty answer cancels the job, but the dialog has already recorded the name it was
    // offered, which is checked below.
    ui.answers.push_back(std::nullopt);
    EXPECT_EQ(kConversionCancelled, Engine().PsToPdf(TextJob("job-2.ps", "x")));
    EXPECT_EQ("a.pdf", ui.asked.back().first);
}

TEST_F(PipelineFixture, CancelWritesNothingAndEndsTheJob)
{
    settings->SetPrintingEndNotification(1);
    settings->SetChooseFile(1);
    settings->SetOutputFile(u"x.pdf");
    ui.answers.push_back(std::nullopt);
    // With the notification flag on, adding a job resets the event. Only then does finding it set
    // after the conversion show that the end of the job set it.
    Engine().OnAddJob();
    EXPECT_FALSE(EventSet());
    const std::string job = TextJob("job-1.ps", "x");
    // The previous test compares with the constant, this one with the number, so together they pin
    // the value that callers receive. The cast is needed because the literal does not fit a signed
    // 32-bit integer.
    EXPECT_EQ(static_cast<Zelk::Com::HRESULT>(0x800703E3), Engine().PsToPdf(job));
    EXPECT_TRUE(EventSet());
    EXPECT_EQ(u"", settings->OutputFile());
    EXPECT_FALSE(std::filesystem::exists(job));
    // Even the folder is absent, so it is created only after the dialog has been answered.
    EXPECT_FALSE(std::filesystem::exists(DefaultFolder()));
    EXPECT_EQ("", ReadFile(scratch / "gs.log")); // Ghostscript never started
}

TEST_F(PipelineFixture, LockedNamesGetTildesAndAHundredStopTheJob)
{
    std::filesystem::create_directories(DefaultFolder());
    // A flock lock belongs to the open file, not to the process, so it also blocks the engine,
    // which opens the same file again in this process. The lock lasts until the returned
    // descriptor is closed, so the caller must keep it. O_CREAT leaves an empty file where there
    // was none.
    const auto hold = [](const std::filesystem::path& path) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
        // LOCK_NB makes a lock that is already taken fail at once instead of hanging the test.
        EXPECT_EQ(0, ::flock(fd, LOCK_EX | LOCK_NB));
        return fd;
    };
    const int locked = hold(DefaultFolder() / "Output.pdf");
    EXPECT_EQ(S_OK, Engine().PsToPdf(TextJob("job-1.ps", "first")));
    EXPECT_EQ("first", ReadFile(DefaultFolder() / "Output~.pdf"));
    // The locked file is still the empty one that hold() created, so the job went around it
    // without touching it.
    EXPECT_EQ("", ReadFile(DefaultFolder() / "Output.pdf"));
    ::close(locked);
    // A free existing file is replaced.
    EXPECT_EQ(S_OK, Engine().PsToPdf(TextJob("job-2.ps", "second")));
    EXPECT_EQ("second", ReadFile(DefaultFolder() / "Output.pdf"));

    settings->SetPrintingEndNotification(1);
    std::vector<int> held;
    std::string name = (DefaultFolder() / "Output.pdf").string();
    // Holds Output.pdf, then Output~.pdf, and so on along the same chain of names that the search
    // follows. A single free candidate would let the job through.
    for (int i = 0; i < kWritableCandidates; ++i, name = WithTilde(name))
        held.push_back(hold(name));
    Engine().OnAddJob();
    const std::string job = TextJob("job-3.ps", "third");
    EXPECT_EQ(E_FAIL, Engine().PsToPdf(job));
    EXPECT_TRUE(EventSet());
    EXPECT_FALSE(std::filesystem::exists(job));
    // Only the first line of the balloon is fixed text, so details on later lines do not disturb
    // the comparison.
    EXPECT_EQ(std::string(kFailedText), Lines(ui.Balloons().back()).front());
    for (const int fd : held)
        ::close(fd);
}

TEST_F(PipelineFixture, GhostscriptGetsItsArgumentsAndItsResultsDecide)
{
    // The 96 given here comes back as -dDisplayResolution=96 in the arguments expected below.
    Engine().SetScreen({24, 96});
    const std::string job = TextJob("job-1.ps", "content");
    ASSERT_EQ(S_OK, Engine().PsToPdf(job));
    const std::vector<std::string> calls = Lines(ReadFile(scratch / "gs.log"));
    // Stops the test on another count, because the entries 0 to 4 are read by index below.
    ASSERT_EQ(5u, calls.size());
    EXPECT_EQ("new", calls[0]);
    // The log holds a backslash and an "n" in place of the newline that ends the command, which
    // keeps each call on one line.
    EXPECT_EQ("run|systemdict /start get exec\\n", calls[2]);
    EXPECT_EQ("exit", calls[3]);
    EXPECT_EQ("delete", calls[4]);
    // Field 0 is "init" and the arguments follow it, so the output file is field 9. Its full name
    // is not known beforehand; it is read from the log, put back into the expected line, and
    // checked by its start and end.
    const std::string converted = Split(calls[1], 9).substr(std::string("-sOutputFile=").size());
    EXPECT_EQ("init|-dDisplayFormat=198660|-dDisplayResolution=96|-sDEVICE=pdfwrite|-r600|-dBATCH|-dNOPAUSE|"
              "-dSAFER|-sPAPERSIZE=letter|-sOutputFile=" +
                  converted + "|" + job,
              calls[1]);
    // A private file of ours, gone once delivered; the output name never reaches Ghostscript.
    EXPECT_TRUE(converted.starts_with((scratch / "run" / "convert" / "convert-").string())) << converted;
    EXPECT_TRUE(converted.ends_with(".pdf"));
    EXPECT_FALSE(std::filesystem::exists(converted));

    struct Row
    {
        const char* results;
        bool succeeds;
    };
    // The rows show how the three results combine. A middle -101 passes when the last result is 0
    // but not when it is -100, whereas a middle -110 passes even with a last -100. A -100 in any
    // place fails the job otherwise.
    const std::vector<Row> rows = {{"-100 0 0", false}, {"0 0 0", true},        {"0 0 -100", false},
                                   {"0 -101 0", true},  {"0 -101 -100", false}, {"0 -110 -100", true},
                                   {"0 -100 0", false}};
    for (const Row& row : rows) {
        // The log must hold this row's job alone, or the count of "delete" below would include
        // earlier rows.
        std::filesystem::remove(scratch / "gs.log");
        // An Output.pdf from an earlier successful row would otherwise pass for the result of a
        // failed one.
        std::filesystem::remove_all(DefaultFolder());
        const ScopedEnvironment scripted("FAKE_GS_RESULTS", row.results);
        EXPECT_EQ(row.succeeds ? S_OK : E_FAIL, Engine().PsToPdf(TextJob("job-2.ps", "x"))) << row.results;
        EXPECT_EQ(row.succeeds, std::filesystem::exists(DefaultFolder() / "Output.pdf")) << row.results;
        const std::vector<std::string> made = Lines(ReadFile(scratch / "gs.log"));
        // The instance is deleted exactly once and as the last call, also when the very first
        // result was a failure.
        EXPECT_EQ(1, std::count(made.begin(), made.end(), "delete")) << row.results;
        EXPECT_EQ("delete", made.back()) << row.results;
        // No converted file is left behind either way.
        EXPECT_EQ(std::vector<std::string>{}, FilesIn(scratch / "run" / "convert")) << row.results;
    }
}

TEST_F(PipelineFixture, RealGhostscriptWritesEveryNameAsAFileName)
{
    Engine("libgs.so.10");
    const std::filesystem::path d = scratch / "out";
    std::filesystem::create_directories(d);
    // In Ghostscript's own output syntax "%d" stands for a page number, and "%pipe%" or a leading
    // "|" sends the output to a command. Here all of them must end up as plain file names. Names
    // from the settings get no ".pdf" added, so the last two stay as written.
    const std::vector<std::pair<std::string, std::filesystem::path>> names = {
        {(d / "50% a%dz.pdf").string(), d / "50% a%dz.pdf"},
        {"%pipe%touch SENTINEL", DefaultFolder() / "%pipe%touch SENTINEL"},
        {"|touch SENTINEL", DefaultFolder() / "|touch SENTINEL"},
    };
    for (const auto& [outputFile, expected] : names) {
        settings->SetOutputFile(Zelk::Platform::AnsiToWide(outputFile));
        ASSERT_EQ(S_OK, Engine().PsToPdf(Job("job-1.ps", "pages50.ps"))) << outputFile;
        const ProcessResult info = RunProcess({"pdfinfo", expected.string()});
        // All 50 pages in one file show that "%d" did not split the output into a file per page.
        EXPECT_NE(std::string::npos, info.output.find("Pages:           50")) << info.output;
    }
    EXPECT_EQ(std::vector<std::string>{"50% a%dz.pdf"}, FilesIn(d));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((std::vector<std::string>{"%pipe%touch SENTINEL", "|touch SENTINEL"}),
              FilesIn(DefaultFolder()));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch.Path()))
        EXPECT_NE("SENTINEL", entry.path().filename().string()) << entry.path();
    // A command that had been started would create its file relative to the working directory,
    // which lies outside the scratch folder.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "SENTINEL"));

    const std::filesystem::path one = d / "50% a%dz.pdf";
    // Reads page 37 alone and writes it to standard output, which shows that a page from the
    // middle carries its own text.
    const ProcessResult text = RunProcess({"pdftotext", "-f", "37", "-l", "37", one.string(), "-"});
    EXPECT_NE(std::string::npos, text.output.find("Page 37 line 0")) << text.output;
    EXPECT_EQ(0, RunProcess({"qpdf", "--check", one.string()}).exitCode);
}

TEST_F(PipelineFixture, RealGhostscriptFailuresLeaveNothing)
{
    Engine("libgs.so.10");
    settings->SetPrintingEndNotification(1);
    for (const char* generated : {"error.ps", "empty.ps"}) {
        // Needed in every round, because the end of the previous job left the event set.
        Engine().OnAddJob();
        ASSERT_FALSE(EventSet());
        const std::string job = Job("job-1.ps", generated);
        EXPECT_EQ(E_FAIL, Engine().PsToPdf(job)) << generated;
        EXPECT_TRUE(EventSet()) << generated;
        EXPECT_FALSE(std::filesystem::exists(job)) << generated;
        EXPECT_FALSE(std::filesystem::exists(DefaultFolder() / "Output.pdf")) << generated;
        EXPECT_EQ(std::vector<std::string>{}, FilesIn(scratch / "run" / "convert")) << generated;
        EXPECT_EQ(std::string(kFailedText), Lines(ui.Balloons().back()).front()) << generated;
    }
    // A local copy, so that begin() and end() belong to the same vector. All balloons are
    // searched, since the one for error.ps is no longer the last after the round with empty.ps.
    const std::vector<std::string> balloons = ui.Balloons();
    const auto errorBalloon = std::find_if(balloons.begin(), balloons.end(), [](const std::string& text) {
        return text.find("Error: /undefined in bar") != std::string::npos;
    });
    EXPECT_NE(balloons.end(), errorBalloon);

    // A PDF job goes through as well.
    const std::string pdfJob = (scratch / "spool" / "job-9.pdf").string();
    // A conversion removes its job file, so it gets a copy and the corpus keeps its original.
    std::filesystem::copy_file(CorpusFolder() + "/pikepdf_pikepdf/fourpages.pdf", pdfJob);
    ASSERT_EQ(S_OK, Engine().PsToPdf(pdfJob));
    const ProcessResult info = RunProcess({"pdfinfo", (DefaultFolder() / "Output.pdf").string()});
    EXPECT_NE(std::string::npos, info.output.find("Pages:           4")) << info.output;
}

TEST_F(PipelineFixture, MissingGhostscriptFailsEveryJob)
{
    Engine((scratch / "no-such-libgs.so").string().c_str());
    settings->SetPrintingEndNotification(1);
    // The missing library is logged once when the engine is made, before any job arrives.
    EXPECT_EQ(1u, Logged().size());
    // Two rounds show that the failure lasts and that the event is set again after each failed
    // job, so nobody waits forever.
    for (int round = 0; round < 2; ++round) {
        Engine().OnAddJob();
        EXPECT_EQ(E_FAIL, Engine().PsToPdf(TextJob("job-1.ps", "x")));
        EXPECT_TRUE(EventSet());
    }
    EXPECT_FALSE(std::filesystem::exists(DefaultFolder() / "Output.pdf"));
}

TEST_F(PipelineFixture, ResaveMailAndOpenRunTheirPrograms)
{
    const std::filesystem::path bin = scratch / "bin";
    StandIn(bin, "zelkpdf");
    const std::filesystem::path tools = scratch / "tools";
    StandIn(tools, "xdg-email");
    StandIn(tools, "xdg-open");
    const ScopedEnvironment path("PATH", tools.string());

    settings->SetSendMail(1);
    settings->SetOpenResultingPDF(1);
    ASSERT_EQ(S_OK, Engine().PsToPdf(TextJob("job-1.ps", "unchanged")));
    const std::string delivered = (DefaultFolder() / "Output.pdf").string();
    EXPECT_EQ("unchanged", ReadFile(delivered));
    // The re-save and the opening both run zelkpdf, so two starts are expected, in that order.
    const std::vector<std::string> starts = StartsOf(bin, "zelkpdf", 2);
    ASSERT_EQ(2u, starts.size());
    // The re-save works on the private converted file, before delivery; the second start gets the
    // delivered one.
    EXPECT_TRUE(starts[0].starts_with((scratch / "run" / "convert" / "convert-").string())) << starts[0];
    EXPECT_TRUE(starts[0].ends_with(".pdf|-cc|")) << starts[0];
    // The recording ends each argument with "|", so this is a start with exactly one argument.
    EXPECT_EQ(delivered + "|", starts[1]);
    EXPECT_EQ(std::vector<std::string>{"--utf8|--attach|" + delivered + "|"}, StartsOf(tools, "xdg-email"));
    // The mail flag serves one job and must be set again for the next, as is done below.
    EXPECT_EQ(0, settings->SendMail());

    // Without xdg-email the mail program opens an empty message.
    std::filesystem::remove(tools / "xdg-email");
    settings->SetSendMail(1);
    settings->SetOpenResultingPDF(0);
    ASSERT_EQ(S_OK, Engine().PsToPdf(TextJob("job-2.ps", "x")));
    EXPECT_EQ(std::vector<std::string>{"mailto:|"}, StartsOf(tools, "xdg-open"));
}

TEST_F(PipelineFixture, AResaveThatHangsIsEndedAndThePdfDelivered)
{
    // The "exec" lets sleep take the place of the shell, so ending the started process ends the
    // sleep too.
    StandIn(scratch / "bin", "zelkpdf", "exec sleep 30");
    Engine().SetResaveLimit(std::chrono::seconds(1));
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(S_OK, Engine().PsToPdf(TextJob("job-1.ps", "kept")));
    // Ten seconds lie between the limit of 1 and the sleep of 30: enough room for a slow machine,
    // yet waiting for the sleep to finish would fail.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ("kept", ReadFile(DefaultFolder() / "Output.pdf"));
}

TEST_F(PipelineFixture, TheBuiltProgramResavesGhostscriptsOutput)
{
    if (std::string(ZELK_PROGRAM_PATH).empty() || !std::filesystem::exists(ZELK_PROGRAM_PATH))
        GTEST_SKIP() << "zelkpdf is not built in this build folder";
    // parent_path() gives the folder without a slash at its end, so one is added.
    settings->SetApplicationFolder(std::filesystem::path(ZELK_PROGRAM_PATH).parent_path().string() + "/");
    Engine("libgs.so.10");
    ASSERT_EQ(S_OK, Engine().PsToPdf(Job("job-1.ps", "pages50.ps")));
    const std::string delivered = (DefaultFolder() / "Output.pdf").string();
    const ProcessResult info = RunProcess({"pdfinfo", delivered});
    // This producer name shows that the re-save really ran, since a failed one would still deliver
    // Ghostscript's file.
    EXPECT_NE(std::string::npos, info.output.find("Producer:        Zelk PDF")) << info.output;
    EXPECT_EQ(0, RunProcess({"qpdf", "--check", delivered}).exitCode);
}

TEST_F(PipelineFixture, WithoutTheFlagTheEventStaysSignalled)
{
    ASSERT_TRUE(EventSet());
    // Without the notification flag, adding a job leaves the event as it was.
    Engine().OnAddJob();
    EXPECT_TRUE(EventSet());
    EXPECT_EQ(S_OK, Engine().PsToPdf(TextJob("job-1.ps", "x")));
    EXPECT_TRUE(EventSet());
    EXPECT_EQ(std::string(kConvertingText), ui.Balloons().front());
    // The last balloon names the delivered file by its full path right after the fixed text.
    EXPECT_EQ(std::string(kFinishedText) + (DefaultFolder() / "Output.pdf").string(), ui.Balloons().back());
}
