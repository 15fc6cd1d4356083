// PDFSettings against the real print server, drennick -autorun as a second process with private
// folders: what the class writes is what the server then holds, the end-of-job event follows the
// notification flag, the default printer changes in a private scheduler, and a server killed
// between two calls ends the object's calls at once.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/com/ClassLayer.h"
#include "platform/events/NamedEvent.h"
#include "platform/process/Process.h"
#include "printcom/settings/IPDFSettings.h"
#include "tests/printcom/settings/SettingsFixture.h"
#include "tests/printserver/core/SettingsFixture.h"
#include "tests/support/CupsScheduler.h"
#include "tests/support/PipeClient.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TestPaths.h"

using namespace Zelk::Com;
using namespace Zelk::Velmora;
using namespace ZelkTest;
using namespace std::chrono_literals;

namespace {

// The name the test opens the event by; it has to match the one the server uses.
constexpr const char* kEndOfJobEvent = "{D253E1AF-2B90-494B-B23C-4EF5A7BE9FB8}";

// A server's reply: flag 0, the command, the payload.
Bytes Reply(int32_t command, const Bytes& payload)
{
    const Zelk::Pipes::PipeMessage message(0, command, payload);
    return Bytes(message.Raw().begin(), message.Raw().end());
}

// Runs the print server as a child process and reaches it in two ways: through the class under
// test in settings and through a plain connection in raw. A test can so write with one and check
// with the other.
class DrennickSettingsTest : public PrivateFoldersTest
{
protected:
    void TearDown() override
    {
        // The object is released while its server still runs.
        settings.Reset();
        // The check matters because kill with pid -1 would signal every process the user may
        // signal. It also covers a server that was never started or that a test has already ended.
        if (server > 0) {
            ::kill(server, SIGTERM);
            Zelk::Platform::WaitForExit(server, 5s);
        }
    }

    // Starts the print server and creates the class once it serves.
    void StartServer()
    {
        server = Zelk::Platform::SpawnProcess({ZELK_DRENNICK_PATH, "-autorun"});
        // A failed ASSERT leaves only this function and not the test, which is why the tests check
        // settings before they use it.
        ASSERT_GT(server, 0);
        // Connecting here waits up to 10 s for the new process to listen. CoCreateInstance does
        // not wait: without a server it fails at once.
        ASSERT_TRUE(raw.Connect(SocketPath(), 10s)) << "drennick does not serve";
        ASSERT_EQ(CoCreateInstance(CLSID_PDFSettings, nullptr, CLSCTX_INPROC_SERVER, IID_IPDFSettings,
                                   settings.PutVoid()),
                  S_OK);
    }

    // Sends one record on the test's own connection and takes the next reply; there is no value
    // when sending fails.
    std::optional<Bytes> Ask(const Bytes& request)
    {
        if (!raw.Send(request))
            return std::nullopt;
        return raw.Receive(5s);
    }

    pid_t server = -1;
    ZelkTest::PipeClient raw;
    ComPtr<IPDFSettings> settings;
};

} // namespace

TEST_F(DrennickSettingsTest, TheServerHoldsWhatTheClassWrites)
{
    StartServer();
    ASSERT_TRUE(settings);

    EXPECT_EQ(settings->put_ChooseFile(0), S_OK);
    // Command 1 reads the field back: flag 0, command 1, a length of 1, then the byte 0.
    EXPECT_EQ(Ask(Request(1)), Hex("00 01000000 01000000 00"));
    // Starts at 9 so that the 0 read below must have been written by the call.
    ULONG value = 9;
    EXPECT_EQ(settings->get_ChooseFile(&value), S_OK);
    EXPECT_EQ(value, 0u);
    // A flag is held as 0 or 1, so 5 reads back as 1.
    EXPECT_EQ(settings->put_OpenResultingPDF(5), S_OK);
    EXPECT_EQ(settings->get_OpenResultingPDF(&value), S_OK);
    EXPECT_EQ(value, 1u);

    EXPECT_EQ(settings->put_OutputFile(u"/x/y.pdf"), S_OK);
    // The length 0x12 is 18 bytes: the 8 characters of "/x/y.pdf" and a closing NUL, two bytes
    // each.
    EXPECT_EQ(Ask(Request(5)), Hex("00 05000000 12000000 2F0078002F0079002E007000640066000000"));
    // The server refuses what it must not take, and the class passes its answer on.
    EXPECT_EQ(settings->put_OutputFile(u"/x/\ny.pdf"), E_INVALIDARG);

    // The end-of-job event follows the flag.
    EXPECT_EQ(settings->put_PrintingEndNotification(1), S_OK);
    std::unique_ptr<Zelk::Events::NamedEvent> event = Zelk::Events::NamedEvent::Open(kEndOfJobEvent);
    ASSERT_TRUE(event);
    // Turning the flag on leaves the event unset; it is turning it off again that sets it, seen
    // through the same open handle.
    EXPECT_FALSE(event->IsSet());
    EXPECT_EQ(settings->get_PrintingEndNotification(&value), S_OK);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(settings->put_PrintingEndNotification(0), S_OK);
    EXPECT_TRUE(event->IsSet());
}

TEST_F(DrennickSettingsTest, TheVirtualPrinterBecomesTheDefault)
{
    if (!CupsScheduler::IsInstalled())
        GTEST_SKIP() << "cupsd not installed";
    CupsScheduler scheduler;
    ASSERT_TRUE(scheduler.IsReady()) << scheduler.Diagnostics();
    StartServer();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->SetPDFPrinterAsDefault(), S_OK);
    // lpstat asks the scheduler from another process, so the change is seen outside the class and
    // the server.
    EXPECT_EQ(RunProcess({"lpstat", "-d"}, 10).output, "system default destination: Zelk_PDF\n");
}

TEST_F(DrennickSettingsTest, AKilledServerEndsTheCalls)
{
    StartServer();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->put_SendMail(1), S_OK);
    ASSERT_EQ(::kill(server, SIGKILL), 0);
    Zelk::Platform::WaitForExit(server, 5s);
    // The child has been waited for and its pid may be given out again, so TearDown must not
    // signal it.
    server = -1;

    const auto start = std::chrono::steady_clock::now();
    ULONG value = 4;
    // The first call that meets the lost connection reports the loss with its own code; calls
    // after it get E_FAIL. A failed read leaves the caller's value alone, here 4.
    EXPECT_EQ(settings->get_ChooseFile(&value), MakeHResult(0x8007006D));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(value, 4u);
    EXPECT_EQ(settings->put_ChooseFile(1), E_FAIL);
}

TEST_F(DrennickSettingsTest, TheToolDrivesTheClassFromAShell)
{
    // zelkpdf-settings is built beside the print server.
    const std::string tool =
        (std::filesystem::path(ZELK_DRENNICK_PATH).parent_path() / "zelkpdf-settings").string();
    // No server runs yet, so the tool has to give up at once, with its message on the error output
    // only.
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult none = RunProcess({tool, "ChooseFile"}, 30);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.output, "");
    EXPECT_EQ(none.errorOutput, "cannot create PDFSettings: 0x80070002\n");
    // Exit code 2, and not 1 as above, shows that names are checked before the object is created.
    // The valid ChooseFile in front of the unknown name prints nothing either.
    const ProcessResult unknown = RunProcess({tool, "ChooseFile", "Colour=1"}, 30);
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_EQ(unknown.output, "");

    StartServer();
    // A name with "=" writes and a bare name reads; the results come out one per line in the order
    // given.
    const ProcessResult run = RunProcess({tool, "ChooseFile=0", "OutputFile=/home/me/x.pdf", "ChooseFile",
                                          "PrintingEndNotification=1", "PrintingEndNotification"},
                                         30);
    EXPECT_EQ(run.exitCode, 0) << run.errorOutput;
    EXPECT_EQ(run.output, "ChooseFile=0 -> 0x00000000\n"
                          "OutputFile=/home/me/x.pdf -> 0x00000000\n"
                          "ChooseFile -> 0x00000000 0\n"
                          "PrintingEndNotification=1 -> 0x00000000\n"
                          "PrintingEndNotification -> 0x00000000 1\n");
    // The tool's process has ended, so the text must be held by the server.
    EXPECT_EQ(Ask(Request(5)), Reply(5, Zelk::Pipes::TextPayload(u"/home/me/x.pdf")));

    // A member that fails does not stop those after it: SendMail still succeeds, but the exit code
    // becomes 1.
    const ProcessResult partly = RunProcess({tool, "ApplicationFolder", "SendMail=1"}, 30);
    EXPECT_EQ(partly.exitCode, 1);
    EXPECT_EQ(partly.output, "ApplicationFolder -> 0x80004001\nSendMail=1 -> 0x00000000\n");
}
