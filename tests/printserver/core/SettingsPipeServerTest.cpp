// The settings socket, byte for byte, with real clients: the answers of every command, requests
// that get none, the end-of-job event seen from other processes, parallel clients, another user.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <set>
#include <thread>

#include "platform/codepage/CodePage.h"
#include "platform/events/NamedEvent.h"
#include "platform/pipes/PipeNames.h"
#include "platform/process/Process.h"
#include "tests/printserver/core/SettingsFixture.h"
#include "tests/support/OtherUser.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TestPaths.h"

using namespace ZelkTest;
using namespace std::chrono_literals;
using Zelk::Events::NamedEvent;
namespace fs = std::filesystem;

namespace {

// Sends raw records to the running settings server through its Unix socket and compares the
// answers with expected bytes. Each test that is not skipped calls Serve() before it sends
// anything, and settings is then read directly where a test must see what a put left behind. A put
// of the end-of-job flag also moves a named event, so two tests compare the event with the flag.
// Threads that send requests each open their own connection.
class SettingsPipeServerTest : public SettingsFixture
{
};

// A record is one flag byte, a four-byte command and a four-byte payload length, both low byte
// first, then the payload. The put of "a.pdf" has length 0C000000, which is 12 bytes: five UTF-16
// characters and the closing NUL.
struct Exchange
{
    const char* request;
    const char* reply; // nullptr: no reply at all
    const char* note;
};

} // namespace

TEST_F(SettingsPipeServerTest, AnswersEachRequestByteForByteOnOneConnection)
{
    Serve();
    struct stat info
    {
    };
    // lstat does not follow a symbolic link, so the path itself must be the socket.
    ASSERT_EQ(::lstat(server->SocketPath().c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(fs::path(server->SocketPath()).filename(), "pipe-{6C327CF5-BBE1-4318-9AA8-6BD24951327D}");

    // A request without an answer is followed by one with an answer: an answer that should not
    // have come would arrive in its place.
    const Exchange table[] = {
        {"01 01000000 00000000", "00 01000000 01000000 01", "loaded without the printer's key: 1"},
        {"00 01000000 00000000", "00 01000000 01000000 01", "flag 0 is answered too"},
        {"01 02000000 01000000 02", "00 02000000 04000000 00000000", "put 2"},
        {"01 01000000 00000000", "00 01000000 01000000 02", "2 stays 2"},
        {"01 04000000 01000000 00", "00 04000000 04000000 00000000", "put OpenResultingPDF 0"},
        {"01 03000000 00000000", "00 03000000 01000000 00", "OpenResultingPDF"},
        {"01 05000000 00000000", "00 05000000 02000000 0000", "empty OutputFile"},
        {"01 06000000 0C000000 61002E00700064006600 0000", "00 06000000 04000000 00000000", "a.pdf"},
        {"01 05000000 00000000", "00 05000000 0C000000 61002E007000640066000000", "a.pdf back"},
        {"01 0C000000 00000000", nullptr, "command 12"},
        {"01 0B000000 00000000", nullptr, "the viewer's open command"},
        {"01 00000000 00000000", nullptr, "command 0"},
        {"01 01000000", nullptr, "5 bytes"},
        {"01 01000000 64000000 00000000", nullptr, "length 100, 4 bytes follow"},
        {"01 02000000 00000000", "00 02000000 04000000 57000780", "empty put"},
        {"01 06000000 03000000 610000", "00 06000000 04000000 57000780", "odd text"},
        {"01 06000000 04000000 61006200", "00 06000000 04000000 57000780", "text without its NUL"},
        {"01 06000000 06000000 61000A000000", "00 06000000 04000000 57000780", "line feed in a path"},
        {"01 05000000 00000000", "00 05000000 0C000000 61002E007000640066000000", "a.pdf kept"},
        {"01 07000000 01000000 01", "00 07000000 04000000 00000000", "put SendMail"},
        {"01 0A000000 00000000", "00 0A000000 01000000 00", "end notification starts clear"},
        {"01 01000000 00000000", "00 01000000 01000000 02", "the connection still serves"},
    };
    // The rows depend on their order. The 2 put by the third row is what the last row reads, and
    // "a.pdf" must survive the three refused texts that come after it.
    for (const Exchange& row : table) {
        SCOPED_TRACE(row.note);
        ASSERT_TRUE(client.Send(Hex(row.request)));
        if (row.reply) {
            EXPECT_EQ(client.Receive(), Hex(row.reply));
        }
    }
    // Read from the settings object itself, so the put is known to have been stored and not merely
    // answered.
    EXPECT_EQ(settings->SendMail(), 1);

    // A record over 4096 bytes is dropped whole, and the connection goes on.
    Bytes oversized = TextRequest(6, std::u16string(2100, u'x'));
    // 2100 characters take 4200 bytes even before the NUL and the header. The check keeps the case
    // meaningful if the text is ever shortened.
    ASSERT_GT(oversized.size(), 4096u);
    ASSERT_TRUE(client.Send(oversized));
    // One answer shows two things: the connection still works, and OutputFile holds the earlier
    // path rather than part of the long text.
    EXPECT_EQ(Ask(Hex("01 05000000 00000000")), Hex("00 05000000 0C000000 61002E007000640066000000"));
}

// The event is the opposite of the flag: command 9 with 1 resets it, and with 0 signals it.
// Command 10 reads the flag back.
TEST_F(SettingsPipeServerTest, TheEndOfJobEventFollowsTheFlagForOtherProcesses)
{
    Serve();
    ASSERT_TRUE(settings->EndOfJobEvent());
    EXPECT_EQ(fs::path(NamedEvent::SocketPath("{D253E1AF-2B90-494B-B23C-4EF5A7BE9FB8}")).parent_path(),
              fs::path(server->SocketPath()).parent_path());
    // Gives the tool's exit code, which is 0 when the wait ended with the event signalled and 1
    // when it timed out.
    const auto tool = [](std::initializer_list<std::string> action) {
        std::vector<std::string> arguments{ZELK_EVENT_TOOL_PATH, "{D253E1AF-2B90-494B-B23C-4EF5A7BE9FB8}"};
        arguments.insert(arguments.end(), action);
        return RunProcess(arguments, 30).exitCode;
    };
    // Signalled from the start.
    EXPECT_EQ(tool({"--wait", "0"}), 0);

    EXPECT_EQ(ResultOf(Ask(Request(9, {1})), 9), 0);
    EXPECT_EQ(Ask(Request(10)), Hex("00 0A000000 01000000 01"));
    EXPECT_EQ(tool({"--wait", "100"}), 1) << "a waiter in another process times out";

    // A waiter of another process, blocked while the flag is set, is released by the put of 0.
    const pid_t waiter = Zelk::Platform::SpawnProcess(
        {ZELK_EVENT_TOOL_PATH, "{D253E1AF-2B90-494B-B23C-4EF5A7BE9FB8}", "--wait", "20000"});
    ASSERT_GT(waiter, 0);
    std::unique_ptr<NamedEvent> opened = NamedEvent::Open("{D253E1AF-2B90-494B-B23C-4EF5A7BE9FB8}");
    ASSERT_TRUE(opened);
    std::promise<std::chrono::steady_clock::time_point> releasedAt;
    // The waiting thread takes the time itself as soon as Wait returns, so a late wake-up of the
    // main thread does not count as delay.
    std::thread inProcess([&] {
        EXPECT_EQ(opened->Wait(20s), NamedEvent::WaitResult::Signalled);
        releasedAt.set_value(std::chrono::steady_clock::now());
    });
    // Both wait while the flag is set: the process has not ended a while later.
    siginfo_t info{};
    std::this_thread::sleep_for(100ms);
    // With WNOHANG the call also succeeds when the child is still running, so the zeroed si_pid
    // tells the two cases apart. WNOWAIT leaves an ended child uncollected, so that WaitForExit
    // can still get its status.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(waiter), &info, WEXITED | WNOHANG | WNOWAIT), 0);
    EXPECT_EQ(info.si_pid, 0) << "the waiter ended while the event was reset";

    // Taken before the request is sent, so the 50 ms cover the request, the change of the event
    // and the wake-up of the thread.
    const auto put = std::chrono::steady_clock::now();
    EXPECT_EQ(ResultOf(Ask(Request(9, {0})), 9), 0);
    EXPECT_LT(releasedAt.get_future().get() - put, 50ms);
    inProcess.join();
    const std::optional<int> status = Zelk::Platform::WaitForExit(waiter, 5s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_EQ(Ask(Request(10)), Hex("00 0A000000 01000000 00"));
}

TEST_F(SettingsPipeServerTest, TheFlagAndTheEventAgreeAfterEveryPut)
{
    Serve();
    std::unique_ptr<NamedEvent> event = NamedEvent::Open("{D253E1AF-2B90-494B-B23C-4EF5A7BE9FB8}");
    ASSERT_TRUE(event);
    // A second client flips the flag and reads the other fields at the same time.
    std::atomic<bool> done{false};
    // This client only reads: rounds 0, 3, 6 and so on ask for the flag, the others send command
    // 1. The flips come from the loop below.
    std::thread other([&] {
        PipeClient second;
        ASSERT_TRUE(second.Connect(server->SocketPath()));
        for (int i = 0; !done; ++i) {
            ASSERT_TRUE(second.Send(Request(i % 3 == 0 ? 10 : 1)));
            ASSERT_TRUE(second.Receive());
        }
    });
    for (int i = 0; i < 1000; ++i) {
        const uint8_t value = i % 2 == 0 ? 1 : 0;
        ASSERT_EQ(ResultOf(Ask(Request(9, {value})), 9), 0);
        // Checked straight after the answer, so the server has to move the event before it
        // replies. An even round puts 1 and expects the event reset.
        ASSERT_EQ(event->IsSet(), value == 0) << "put " << i;
    }
    // Must come before the join, because the reading thread loops until it sees this.
    done = true;
    other.join();

    // Two clients flipping at once leave the flag and the event in agreement.
    std::vector<std::thread> flippers;
    for (int c = 0; c < 2; ++c)
        flippers.emplace_back([&, c] {
            PipeClient flipper;
            ASSERT_TRUE(flipper.Connect(server->SocketPath()));
            // The two clients put opposite values in the same round: in round 0 client 0 puts 0
            // and client 1 puts 1.
            for (int i = 0; i < 300; ++i)
                ASSERT_EQ(ResultOf(Ask(Request(9, {static_cast<uint8_t>((i + c) % 2)}), &flipper), 9), 0);
        });
    for (std::thread& flipper : flippers)
        flipper.join();
    // Which client puts last is left to chance, so flag and event are compared with each other and
    // not with a fixed value.
    EXPECT_EQ(event->IsSet(), settings->PrintingEndNotification() == 0);
}

TEST_F(SettingsPipeServerTest, ParallelClientsLeaveWholeValues)
{
    Serve();
    constexpr int kClients = 8;
    constexpr int kRounds = 500;
    // Client and round shape the path, so that a mixture of two writes would show. Client 2 in
    // round 6 gives "/tmp/client-C-", seven x and ".pdf".
    const auto pathOf = [](int client, int round) {
        return u"/tmp/client-" + std::u16string(1, static_cast<char16_t>(u'A' + client)) + u"-" +
               std::u16string(static_cast<size_t>(round % 40 + 1), u'x') + u".pdf";
    };
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
            PipeClient own;
            ASSERT_TRUE(own.Connect(server->SocketPath()));
            for (int round = 0; round < kRounds; ++round) {
                // Each client puts a value before it reads that value for the first time. The
                // reads may therefore insist on some client's value and never have to allow for
                // the one the server started with.
                switch (round % 4) {
                case 0:
                    ASSERT_EQ(ResultOf(Ask(Request(2, {static_cast<uint8_t>(10 + c)}), &own), 2), 0);
                    break;
                case 1: {
                    const std::optional<Bytes> reply = Ask(Request(1), &own);
                    ASSERT_TRUE(reply);
                    // Nine bytes of header and one byte of value.
                    ASSERT_EQ(reply->size(), 10u);
                    // Another client may have put its own number in between, so anything from 10
                    // to 17 is right.
                    const uint8_t value = reply->back();
                    ASSERT_TRUE(value >= 10 && value < 10 + kClients) << int(value);
                    break;
                }
                case 2:
                    ASSERT_EQ(ResultOf(Ask(TextRequest(6, pathOf(c, round)), &own), 6), 0);
                    break;
                default: {
                    const std::optional<Bytes> reply = Ask(Request(5), &own);
                    ASSERT_TRUE(reply);
                    Zelk::Pipes::PipeMessage message = Zelk::Pipes::PipeMessage::Received(*reply);
                    ASSERT_TRUE(message.Parse());
                    const std::optional<std::u16string> text = Zelk::Pipes::PayloadText(message.Payload());
                    ASSERT_TRUE(text);
                    // Some client's whole path: its letter, a run of x, ".pdf".
                    ASSERT_GE(text->size(), 19u) << Zelk::Platform::WideToAnsi(*text);
                    ASSERT_EQ(text->substr(0, 12), u"/tmp/client-");
                    ASSERT_TRUE((*text)[12] >= u'A' && (*text)[12] < u'A' + kClients);
                    ASSERT_EQ((*text)[13], u'-');
                    ASSERT_EQ(text->substr(text->size() - 4), u".pdf");
                    // The 18 characters left out are the 12 of the prefix, the letter, the dash
                    // and the 4 of ".pdf". A path of 21 characters thus leaves three x.
                    const std::u16string xs = text->substr(14, text->size() - 18);
                    ASSERT_EQ(xs, std::u16string(xs.size(), u'x'));
                    break;
                }
                }
            }
        });
    for (std::thread& thread : clients)
        thread.join();
    EXPECT_GE(settings->ChooseFile(), 10);
    EXPECT_LT(settings->ChooseFile(), 10 + kClients);
}

TEST_F(SettingsPipeServerTest, AnotherUsersClientIsClosedUnread)
{
    // Only root can take on the identity of another user.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    Serve();
    OpenFoldersTo(server->SocketPath(), scratch.Path());
    // The request would put 0 as the value of command 2. The remaining outcome, 0, means that the
    // other user reached the socket and got no answer.
    EXPECT_EQ(NobodysRequest(server->SocketPath(), Request(2, {0})), 0)
        << "1: answered, 2: not reached, 99: could not become nobody";

    // Nothing was changed, and the user's own client is still served.
    EXPECT_EQ(Ask(Request(1)), Hex("00 01000000 01000000 01"));
}
