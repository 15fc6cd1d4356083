// The conversation with the setup program, byte for byte: setup_server plays the setup program as
// a process over the real socket; the client is the conversation in the test's own process (where
// the Office automation is a fake) or the program tolvane itself.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>

#include "installer/core/Closers.h"
#include "installer/core/InteractionModule.h"
#include "platform/process/Process.h"
#include "tests/installer/SetupConversation.h"
#include "tests/support/OtherUser.h"

using namespace Zelk::Installer;
using ZelkTest::Converse;
using ZelkTest::FakeAutomation;

namespace {

// Runs tolvane to its end (bounded); its exit code, or -1 when it crashed or had to be killed.
int RunTolvane(std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    const pid_t pid = Zelk::Platform::SpawnProcess({TolvanePath()});
    const std::optional<int> status = pid > 0 ? Zelk::Platform::WaitForExit(pid, limit) : std::nullopt;
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

struct ConversationCase
{
    const char* name;
    std::vector<std::string> requests;
    const char* printed;
};

// Word 12 and a Publisher run (as the fake tells); no browser is asked about.
TEST(SetupPipe, AnswersTheSetupProgramByteForByte)
{
    const ConversationCase cases[] = {
        {"empty query", {"query", "0", "end"}, "01000000 00000000\nclosed\n"},
        {"bits 11 to 31 ignored", {"query", "FFFFF800", "end"}, "01000000 00000000\nclosed\n"},
        {"all Office bits", {"query", "FFFFF9FF", "end"}, "01000000 02010000\nclosed\n"},
        {"Word 12.0 asked as 11 and 12", {"query", "3", "end"}, "01000000 02000000\nclosed\n"},
        {"Publisher whatever its version", {"query", "100", "end"}, "01000000 00010000\nclosed\n"},
        // An answer to any of these would arrive before the query's and show at the end.
        {"kinds 1, 7 and -1 are not answered",
         {"raw", "0100000002000000", "raw", "0700000002000000", "raw", "FFFFFFFF02000000", "query", "2",
          "end"},
         "01000000 02000000\nclosed\n"},
        {"a query in two writes", {"split", "query", "2", "end"}, "01000000 02000000\nclosed\n"},
        {"close is not answered",
         {"close", "0", "close", "2", "query", "1", "end"},
         "01000000 00000000\nclosed\n"},
    };
    for (const ConversationCase& c : cases) {
        ZelkTest::PrivateRuntime runtime;
        FakeAutomation automation;
        automation.running[u"Word.Application"] = {u"12.0"};
        automation.running[u"Publisher.Application"] = {u"9.1"};
        SameLevelInteractionModule module(automation);
        SetupPipe pipe(module);
        const std::string printed = Converse(c.requests, [&] {
            ASSERT_TRUE(pipe.Connect(runtime.SocketPath()));
            pipe.Serve();
        });
        EXPECT_EQ(printed, c.printed) << c.name;
        EXPECT_TRUE(pipe.IsClosed()) << c.name;
        EXPECT_FALSE(pipe.IsConnected()) << c.name;
    }
}

TEST(SetupPipe, AsksTheBitsInAscendingOrderAndClosesOnlyTheFlaggedOnes)
{
    ZelkTest::PrivateRuntime runtime;
    FakeAutomation automation;
    automation.running[u"Word.Application"] = {u"12.0"};
    automation.running[u"Outlook.Application"] = {u"11.0"};
    SameLevelInteractionModule module(automation);
    SetupPipe pipe(module);
    std::vector<std::u16string> queried;
    const std::string printed = Converse({"query", "FF", "close", "22", "end"}, [&] {
        ASSERT_TRUE(pipe.Connect(runtime.SocketPath()));
        pipe.Serve();
    });
    EXPECT_EQ(printed, "01000000 12000000\nclosed\n"); // Word 12 (bit 1), Outlook 11 (bit 4)
    const std::vector<std::u16string> order{
        u"Word.Application",    u"Word.Application",    u"Excel.Application",      u"Excel.Application",
        u"Outlook.Application", u"Outlook.Application", u"PowerPoint.Application", u"PowerPoint.Application"};
    ASSERT_GE(automation.asked.size(), order.size());
    EXPECT_EQ(std::vector<std::u16string>(automation.asked.begin(), automation.asked.begin() + 8), order);
    // Close 0x22: Word 12 (runs) and Outlook 12 (the running Outlook is 11): only Word quits.
    EXPECT_THAT(automation.quits,
                testing::ElementsAre(std::pair<std::u16string, int>{u"Word.Application", 3}));
}

TEST(Tolvane, SeesAFirefoxThroughItsCommandName)
{
    if (!FindProcesses("firefox").empty())
        GTEST_SKIP() << "a Firefox runs on this machine";
    ZelkTest::PrivateRuntime runtime;
    int exitCode = -1;
    EXPECT_EQ(Converse({"query", "400", "end"}, [&] { exitCode = RunTolvane(); }),
              "01000000 00000000\nclosed\n");
    EXPECT_EQ(exitCode, 0);

    ZelkTest::TempFolder links;
    const std::filesystem::path firefox = links.Path() / "firefox";
    std::filesystem::create_symlink(Zelk::Platform::FindProgramOnPath("sleep"), firefox);
    const pid_t browser = Zelk::Platform::SpawnProcess({firefox.string(), "30"});
    ASSERT_GT(browser, 0);
    ASSERT_TRUE(
        ZelkTest::WaitUntil([] { return !FindProcesses("firefox").empty(); }, std::chrono::seconds(10)));
    EXPECT_EQ(Converse({"query", "FFFFFFFF", "end"}, [&] { exitCode = RunTolvane(); }),
              "01000000 00040000\nclosed\n");
    EXPECT_EQ(exitCode, 0);
    ::kill(browser, SIGKILL);
    Zelk::Platform::WaitForExit(browser, std::chrono::seconds(10));
}

TEST(Tolvane, EndsWithTheConversation)
{
    ZelkTest::PrivateRuntime runtime;
    int exitCode = -1;
    // Kind 3: tolvane closes its end and exits 0.
    EXPECT_EQ(Converse({"query", "0", "end"}, [&] { exitCode = RunTolvane(); }),
              "01000000 00000000\nclosed\n");
    EXPECT_EQ(exitCode, 0);

    // The setup program went away without kind 3: tolvane does not spin on the dead socket.
    std::chrono::steady_clock::duration took{};
    EXPECT_EQ(Converse({"query", "0", "hangup"},
                       [&] {
                           const auto start = std::chrono::steady_clock::now();
                           exitCode = RunTolvane();
                           took = std::chrono::steady_clock::now() - start;
                       }),
              "01000000 00000000\nhung up\n");
    EXPECT_EQ(exitCode, 0);
    EXPECT_LT(took, std::chrono::seconds(1));

    // A request cut off by the hang-up is no request.
    EXPECT_EQ(Converse({"raw", "000000", "hangup"}, [&] { exitCode = RunTolvane(); }), "hung up\n");
    EXPECT_EQ(exitCode, 0);
}

TEST(Tolvane, ExitsAtOnceWithoutASetupProgram)
{
    ZelkTest::PrivateRuntime runtime;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunTolvane(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(ZelkTest::IsSocket(runtime.SocketPath()));
}

// The test binds the pipe's socket; a child that became nobody listens and accepts on it, so that
// the credentials tolvane sees are nobody's. tolvane must neither answer nor wait.
TEST(Tolvane, RefusesASetupProgramOfAnotherUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play another user";
    ZelkTest::PrivateRuntime runtime;
    const std::string path = runtime.SocketPath();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    // The child reports 0 when tolvane closed the connection without a word, 1 when it answered.
    int childResult = -1;
    std::thread server([&] {
        childResult = ZelkTest::AsNobody([&] {
            if (::listen(listener, 1) != 0)
                return 2;
            pollfd wait{listener, POLLIN, 0};
            if (::poll(&wait, 1, 20000) != 1)
                return 3;
            const int fd = ::accept(listener, nullptr, nullptr);
            const CloseRequestBytes query = EncodeCloseRequest({kQueryRequest, 0});
            ::send(fd, query.data(), query.size(), MSG_NOSIGNAL);
            uint8_t answer[8];
            return ::recv(fd, answer, sizeof answer, 0) > 0 ? 1 : 0;
        });
    });
    // Listening happens in the child: wait until a connection would be taken.
    ASSERT_TRUE(ZelkTest::WaitUntil(
        [&] {
            int accepting = 0;
            socklen_t size = sizeof accepting;
            return ::getsockopt(listener, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &size) == 0 && accepting;
        },
        std::chrono::seconds(10)));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunTolvane(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    server.join();
    ::close(listener);
    EXPECT_EQ(childResult, 0);
}

} // namespace
