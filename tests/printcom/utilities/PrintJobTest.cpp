// The print job's protocol against a recording settings object and an end-of-job event hosted by
// the test: the settings calls in their order on success and on every failure, the bounded wait,
// the server ending mid-wait, and the checks of the output file; and the kinds of inputs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/events/NamedEvent.h"
#include "printcom/utilities/DocumentKind.h"
#include "printcom/utilities/PrintJob.h"
#include "tests/printcom/utilities/RecordingSettings.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk::Com;
using namespace Zelk::Quaddix;
using Zelk::Events::NamedEvent;
using Zelk::Velmora::ULONG;
using ZelkTest::RecordingSettings;
using ZelkTest::ScratchFolder;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Runs RunPrintJob with settings that record every call and a print step supplied by each test.
// The fixture provides the input, the end-of-job event, the lock path and a short wait limit; the
// print step then writes the output and sets the event, or leaves something out to force one
// particular failure. The result code and the order of the recorded calls are what is compared,
// with the two lists here as the expected start and end of a job.
const std::vector<std::string> kBefore = {
    "get OpenResultingPDF",          "get ChooseFile", "put ChooseFile=0",
    "put OpenResultingPDF=0",        "put OutputFile", "SetPDFPrinterAsDefault",
    "put PrintingEndNotification=1",
};
// The same three switches that the job changes, in the order it changed them. The two flags go
// back to 1, the value read at the start; the failure test compares exactly the last three calls
// with this list.
const std::vector<std::string> kRestore = {"put ChooseFile=1", "put OpenResultingPDF=1",
                                           "put PrintingEndNotification=0"};

// The first list is taken by value, so the shared constants stay as they are.
std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The members are public because the case table's functions reach them through a PrintJobTest
// reference, which protected access would refuse from a derived test class.
class PrintJobTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // The process id separates test processes running side by side, and the clock separates
        // repeated SetUp calls within one process.
        eventName = "quaddix-test-" + std::to_string(::getpid()) + "-" +
                    std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
        event = NamedEvent::Create(eventName, true);
        ASSERT_TRUE(event);
        // A plain pointer to an event the fixture owns, so it has to be cleared before the event
        // is destroyed.
        settings.event = event.get();
        std::ofstream(Input()) << "%!PS\nshowpage\n";
        options.eventName = eventName;
        options.lockPath = (scratch / "job.lock").string();
        options.waitLimit = 2s;
    }
    void TearDown() override
    {
        // Destroying or assigning over a joinable thread ends the process, and the helper uses the
        // fixture's members. After a join the thread is no longer joinable, so a second TearDown
        // does nothing.
        if (helper.joinable())
            helper.join();
    }

    fs::path Input() const { return scratch / "in.ps"; }
    fs::path Output() const { return scratch / "out.pdf"; }

    // What the print server does after a print: writes the output, then signals the end.
    void WriteOutputAndSignal()
    {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the event is set.
        std::ofstream(Output()) << "%PDF-1.4\n";
        event->Set();
    }

    // The options are read at the time of the call, so a test sets its print step and limit first.
    HRESULT Run(bool sendMail = false)
    {
        return RunPrintJob(settings, Input().u16string(), Output().u16string(), sendMail, options);
    }

    ScratchFolder scratch{"print-job"};
    std::string eventName;
    std::unique_ptr<NamedEvent> event;
    RecordingSettings settings;
    PrintJobOptions options;
    std::thread helper;
};

} // namespace

TEST(DocumentKindTest, TheExtensionOfTheFileNameChoosesTheProgram)
{
    // Only the last extension of the last path component counts, and case matters: a.tar.docx is
    // Word, while a.DOC, my.docx/readme and "a.docx." all go to the shell.
    const std::pair<const char*, DocumentKind> cases[] = {
        {"/d/a.doc", DocumentKind::Word},        {"/d/a.docx", DocumentKind::Word},
        {"/d/a.tar.docx", DocumentKind::Word},   {"/d/a.xls", DocumentKind::Excel},
        {"/d/a.xlsx", DocumentKind::Excel},      {"/d/a.ppt", DocumentKind::PowerPoint},
        {"/d/a.pptx", DocumentKind::PowerPoint}, {"/d/a.DOC", DocumentKind::Shell},
        {"/d/README", DocumentKind::Shell},      {"/d/my.docx/readme", DocumentKind::Shell},
        {"/d/a.pdf", DocumentKind::Shell},       {"a.docx.", DocumentKind::Shell},
    };
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(DocumentKindOf(path), kind) << path;
}

TEST_F(PrintJobTest, AFreshOutputIsSuccessAndTheSettingsComeBack)
{
    options.print = [this](const std::string& input) {
        EXPECT_EQ(input, Input().string());
        // The print step returns at once and the output follows 50 ms later, so the job succeeds
        // only if it really waits for the event.
        helper = std::thread([this] {
            std::this_thread::sleep_for(50ms);
            WriteOutputAndSignal();
        });
        return S_OK;
    };
    EXPECT_EQ(Run(/*sendMail=*/true), S_OK);
    // Eleven calls in all: SendMail first, then the seven of kBefore and the three of kRestore.
    // SendMail itself is not put back.
    EXPECT_EQ(settings.Calls(), Joined(Joined({"put SendMail=1"}, kBefore), kRestore));
}

TEST_F(PrintJobTest, EveryFailureEndsTheJobWithItsResultAndRestoresTheSettings)
{
    struct Case
    {
        const char* name;
        std::function<HRESULT(PrintJobTest&)> print; // the print step; null: never reached
        const char* failingCall;                     // a settings call that fails with kServerGone
        HRESULT expected;
    };
    const Case cases[] = {
        {"print step fails", [](PrintJobTest&) { return HResultFromWin32(ERROR_NO_ASSOCIATION); }, nullptr,
         HResultFromWin32(ERROR_NO_ASSOCIATION)},
        {"event never set", [](PrintJobTest&) { return S_OK; }, nullptr, kWaitTimedOut},
        {"host ends mid-wait",
         [](PrintJobTest& test) {
             // The pointer is cleared before the event goes. This happens after 100 ms, well
             // inside the 300 ms limit, so the loss of the host must be reported and not a
             // timeout.
             test.helper = std::thread([&test] {
                 std::this_thread::sleep_for(100ms);
                 test.settings.event = nullptr;
                 test.event.reset();
             });
             return S_OK;
         },
         nullptr, kServerGone},
        {"OutputFile put fails", nullptr, "put OutputFile", kServerGone},
        {"output missing after the event",
         [](PrintJobTest& test) {
             test.event->Set();
             return S_OK;
         },
         nullptr, HResultFromWin32(ERROR_FILE_NOT_FOUND)},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The rows share one fixture object. TearDown joins the previous row's helper, and SetUp
        // creates a new event, which is needed after the row that destroyed it.
        TearDown();
        settings.Clear();
        SetUp();
        fs::remove(Output());
        // Has to follow SetUp, which sets the limit back to two seconds.
        options.waitLimit = 300ms;
        if (row.failingCall)
            settings.failures[row.failingCall] = kServerGone;
        bool printed = false;
        options.print = [&](const std::string&) {
            printed = true;
            return row.print(*this);
        };
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(Run(), row.expected);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
        // The print step must be skipped only in the row where putting OutputFile fails, since
        // that comes before printing.
        EXPECT_EQ(printed, row.print != nullptr);
        const std::vector<std::string> calls = settings.Calls();
        // Fatal on failure, because the next line steps back three elements from the end.
        ASSERT_GE(calls.size(), 3u);
        // However it ended, the last three calls put the user's settings back.
        EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()), kRestore);
    }
}

TEST_F(PrintJobTest, TheOutputMustBeFreeAndWrittenByThisJob)
{
    // Held by another program after the conversion: a sharing violation.
    int holder = -1;
    options.print = [&](const std::string&) {
        WriteOutputAndSignal();
        // An flock belongs to the open file description, so this lock conflicts with the job's own
        // check even within one process. The descriptor stays open past the print step on purpose.
        holder = ::open(Output().c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(::flock(holder, LOCK_EX), 0);
        return S_OK;
    };
    EXPECT_EQ(Run(), kSharingViolation);
    ::close(holder);

    // Left from before: the server wrote nothing for this job.
    std::ofstream(Output()) << "%PDF-1.4 old\n";
    // An hour is far beyond any file time granularity, so the old file cannot pass for one written
    // by this job. The event alone is then not enough for success.
    fs::last_write_time(Output(), fs::file_time_type::clock::now() - 1h);
    options.print = [&](const std::string&) {
        event->Set();
        return S_OK;
    };
    EXPECT_EQ(Run(), E_FAIL);
    EXPECT_EQ(settings.Calls().back(), "put PrintingEndNotification=0");
}

TEST_F(PrintJobTest, PathsAreCheckedBeforeAnySettingChanges)
{
    options.print = [](const std::string&) {
        ADD_FAILURE() << "nothing may be printed";
        return E_FAIL;
    };
    const std::u16string output = Output().u16string();
    EXPECT_EQ(RunPrintJob(settings, (scratch / "missing.ps").u16string(), output, false, options),
              HResultFromWin32(ERROR_FILE_NOT_FOUND));
    // A folder as input is treated like a missing file.
    EXPECT_EQ(RunPrintJob(settings, scratch.Path().u16string(), output, false, options),
              HResultFromWin32(ERROR_FILE_NOT_FOUND));
    // The output has to be an absolute path; a relative and an empty one are refused alike.
    EXPECT_EQ(RunPrintJob(settings, Input().u16string(), u"out.pdf", false, options), E_INVALIDARG);
    EXPECT_EQ(RunPrintJob(settings, Input().u16string(), u"", false, options), E_INVALIDARG);
    EXPECT_EQ(RunPrintJob(settings, Input().u16string(), u"/" + std::u16string(5000, u'a'), false, options),
              kPathTooLong);
    // Not even a read of the settings may have happened, so a refused job has nothing to restore.
    EXPECT_TRUE(settings.Calls().empty());
}
