// Record sockets between real processes' ends: whole records, the connection limit, stopping
// under load, refused and foreign peers.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/com/Errors.h"
#include "platform/pipes/RecordSocket.h"
#include "tests/support/OtherUser.h"
#include "tests/support/PipeClient.h"
#include "tests/support/Polling.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk::Pipes;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// A server that answers every request with its payload's size and remembers what it saw.
class EchoServer
{
public:
    // The result of Listen is stored, not asserted, because one test expects it to fail. The
    // handler uses this object, so it must not be moved or copied while the server runs.
    explicit EchoServer(const std::string& path)
    {
        listening = server.Listen(path, [this](const PipeMessage& request, const RecordPeer&) {
            // Requests are handled outside the test's thread, which reads the list through Seen,
            // so both sides take the lock.
            std::lock_guard hold(lock);
            seen.push_back(request.Raw().size());
            // The answer repeats the command and gives the payload's length, which lets a test
            // match a reply to its request.
            return std::optional(PipeMessage::Result(request.Command(), request.Length()));
        });
    }
    std::vector<size_t> Seen()
    {
        std::lock_guard hold(lock);
        return seen;
    }

    RecordSocketServer server;
    bool listening = false;
    std::mutex lock;
    std::vector<size_t> seen;
};

// A record of the given total size, header included. Its length field counts what follows, but
// never more than fits one transfer: a record cut to 4096 bytes would still parse, so only the
// server's own check drops it.
std::vector<uint8_t> RecordOfSize(size_t size, int32_t command)
{
    std::vector<uint8_t> bytes(size, 0x5A);
    if (size >= 9) {
        // For 4097 bytes the length field says 4087 and not 4088; the last byte is plain filler
        // behind the payload. Below nine bytes there is no room for a header and the record is
        // filler only.
        const PipeMessage header(1, command, std::vector<uint8_t>(std::min(size - 9, kMaxPayloadSize), 0x5A));
        std::copy(header.Raw().begin(), header.Raw().end(), bytes.begin());
    }
    return bytes;
}

// The socket's path lies in the scratch folder, so the folder has to be declared first.
class RecordSocketTest : public ::testing::Test
{
protected:
    ZelkTest::ScratchFolder folder{"records"};
    std::string path = (folder / "pipe-test").string();
};

} // namespace

TEST_F(RecordSocketTest, RecordsArriveWholeOrNotAtAll)
{
    EchoServer echo(path);
    ASSERT_TRUE(echo.listening);
    struct stat info
    {
    };
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // Only the owner may connect through the file's mode.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    ZelkTest::PipeClient client;
    ASSERT_TRUE(client.Connect(path, 2s));
    // 8 bytes: no header; 4097: over one transfer. Neither gets an answer, and the connection
    // stays open for the records after them.
    const struct
    {
        size_t size;
        bool answered;
    } cases[] = {{8, false}, {9, true}, {4096, true}, {4097, false}};
    for (const auto& c : cases) {
        // The command is the record's own size, so a late answer to a dropped record could not
        // pass as the answer to the next one.
        ASSERT_TRUE(client.Send(RecordOfSize(c.size, static_cast<int32_t>(c.size)))) << c.size;
        // An expected answer gets plenty of time, while expected silence is only watched for 150ms
        // to keep the test short.
        const auto reply = client.Receive(c.answered ? 5000ms : 150ms);
        ASSERT_EQ(reply.has_value(), c.answered) << c.size;
        if (reply) {
            PipeMessage parsed = PipeMessage::Received(*reply);
            ASSERT_TRUE(parsed.Parse());
            EXPECT_EQ(parsed.Command(), static_cast<int32_t>(c.size));
            // The payload without its header: 0 for the record of 9 bytes, 4087 for the one of
            // 4096.
            EXPECT_EQ(parsed.ResultValue(), static_cast<int32_t>(c.size - 9));
        }
    }
    ASSERT_TRUE(client.Send(PipeMessage(1, 6, TextPayload(u"x")).Raw()));
    const auto last = client.Receive(5000ms);
    ASSERT_TRUE(last);
    EXPECT_EQ(PipeMessage::Received(*last).Raw()[1], 6);
    // The handler saw neither 8 nor 4097. The 13 is the last request: nine bytes of header and
    // four for "x" with its zero.
    EXPECT_EQ(echo.Seen(), (std::vector<size_t>{9, 4096, 13}));
}

TEST_F(RecordSocketTest, TurnsAwayThe256thConnectionAndServesTheOthers)
{
    EchoServer echo(path);
    ASSERT_TRUE(echo.listening);
    std::vector<std::unique_ptr<RecordSocketClient>> clients;
    for (size_t index = 0; index < RecordSocketServer::kMaxConnections; ++index) {
        clients.push_back(std::make_unique<RecordSocketClient>());
        ASSERT_EQ(clients.back()->Connect(path, 2s), 0u) << index;
    }
    // Connect can succeed before the server has taken the connection in, so the test waits for all
    // 255 to be counted. Only then is the next one surely over the limit.
    ASSERT_TRUE(ZelkTest::WaitUntil([&] { return echo.server.ConnectionCount() == 255; }, 10s));
    RecordSocketClient extra;
    // The connection itself still succeeds; being turned away shows only afterwards, when the
    // server closes it.
    ASSERT_EQ(extra.Connect(path, 2s), 0u);
    // The result is not checked, as the server may have closed the connection already.
    extra.Send(PipeMessage(1, 3, {}));
    EXPECT_FALSE(extra.Receive(5s));
    EXPECT_TRUE(extra.IsClosed());
    // The first, a middle and the last connection still work after the refusal.
    for (size_t index : {size_t(0), size_t(127), size_t(254)}) {
        ASSERT_TRUE(clients[index]->Send(PipeMessage(1, 3, FlagPayload(true))));
        const auto reply = clients[index]->Receive(5s);
        ASSERT_TRUE(reply) << index;
        EXPECT_EQ(reply->ResultValue(), 1);
    }
}

TEST_F(RecordSocketTest, StopEndsEveryConnectionWithoutWaitingOnClients)
{
    // Held by pointer, separate from the clients, which stay connected while the server is
    // stopped.
    auto echo = std::make_unique<EchoServer>(path);
    ASSERT_TRUE(echo->listening);
    RecordSocketClient idle[3];
    for (RecordSocketClient& client : idle)
        ASSERT_EQ(client.Connect(path, 2s), 0u);
    RecordSocketClient blocked;
    ASSERT_EQ(blocked.Connect(path, 2s), 0u);
    std::atomic<bool> closedSeen{false};
    std::thread reader([&] {
        EXPECT_FALSE(blocked.Receive(30s));
        closedSeen = blocked.IsClosed();
    });
    // Three idle clients and the blocked one must all be known to the server before it is stopped.
    ASSERT_TRUE(ZelkTest::WaitUntil([&] { return echo->server.ConnectionCount() == 4; }, 5s));

    const auto start = std::chrono::steady_clock::now();
    echo->server.Stop();
    // Far below the 30s the reader may wait, so Stop cannot have waited for a client to leave.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    reader.join();
    EXPECT_TRUE(closedSeen);
    // A client that was not receiving during the stop learns of it at its next Receive.
    EXPECT_FALSE(idle[0].Receive(1s));
    EXPECT_TRUE(idle[0].IsClosed());
}

TEST_F(RecordSocketTest, ConnectTellsWhyItFailed)
{
    RecordSocketClient client;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.Connect(path, 5s), Zelk::Com::ERROR_FILE_NOT_FOUND);
    // A missing socket is reported at once; the 5s are not spent waiting for a server to appear.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);

    // A socket an ended server left behind: refused, which reads as no server.
    {
        // The file is moved aside while the server lives, so the server's end does not remove it.
        // Moved back, it is a socket that nobody listens on.
        RecordSocketServer ended;
        ASSERT_TRUE(ended.Listen(path, [](const PipeMessage&, const RecordPeer&) { return std::nullopt; }));
        // Leave the file behind as a crashed server would.
        fs::rename(path, path + ".kept");
    }
    fs::rename(path + ".kept", path);
    EXPECT_EQ(client.Connect(path, 5s), Zelk::Com::ERROR_FILE_NOT_FOUND);
    // A new server takes the stale socket's place.
    {
        EchoServer echo(path);
        EXPECT_TRUE(echo.listening);
        EXPECT_EQ(client.Connect(path, 1s), 0u);
    }

    // A server that takes no connection in time: its backlog (one here) stays full.
    const int busy = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The extra byte copies the closing zero of the path.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(busy, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // With a backlog of 0 Linux still queues one connection. The client "waiting" takes that
    // place, so the next one finds it full.
    ASSERT_EQ(::listen(busy, 0), 0);
    RecordSocketClient waiting;
    ASSERT_EQ(waiting.Connect(path, 1s), 0u);
    RecordSocketClient refused;
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(refused.Connect(path, 100ms), Zelk::Com::ERROR_PIPE_BUSY);
    // Unlike a missing server, a busy one is waited for until the limit is used up.
    EXPECT_GE(std::chrono::steady_clock::now() - before, 100ms);
    ::close(busy);
}

TEST_F(RecordSocketTest, ASecondServerNeverTakesALiveServersSocket)
{
    EchoServer first(path);
    ASSERT_TRUE(first.listening);
    RecordSocketClient client;
    ASSERT_EQ(client.Connect(path, 1s), 0u);
    {
        // The second server ends with this block. Neither its failed Listen nor its destruction
        // may remove the first one's socket file.
        EchoServer second(path);
        EXPECT_FALSE(second.listening);
    }
    ASSERT_TRUE(fs::exists(fs::symlink_status(path)));
    ASSERT_TRUE(client.Send(PipeMessage(1, 5, FlagPayload(false))));
    EXPECT_TRUE(client.Receive(5s));
    // The old connection would work even if the path were gone or taken over, so a new one checks
    // that the path still leads to the first server.
    RecordSocketClient later;
    ASSERT_EQ(later.Connect(path, 1s), 0u);
    ASSERT_TRUE(later.Send(PipeMessage(1, 5, {})));
    EXPECT_TRUE(later.Receive(5s));
    // Both requests reached the first server.
    EXPECT_EQ(first.Seen().size(), 2u);
}

TEST_F(RecordSocketTest, ShutdownWakesABlockedReceive)
{
    // The client sends nothing and the handler would not answer, so only Shutdown can end the
    // Receive before its 30s.
    RecordSocketServer silent;
    ASSERT_TRUE(silent.Listen(path, [](const PipeMessage&, const RecordPeer&) { return std::nullopt; }));
    RecordSocketClient client;
    ASSERT_EQ(client.Connect(path, 1s), 0u);
    std::thread reader([&] { EXPECT_FALSE(client.Receive(30s)); });
    // Time for the reader to block, since waking a Receive already under way is the point here.
    std::this_thread::sleep_for(20ms);
    const auto start = std::chrono::steady_clock::now();
    client.Shutdown();
    reader.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST_F(RecordSocketTest, AnotherUsersClientIsClosedUnread)
{
    // Only root can take on another user's id.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    EchoServer echo(path);
    ASSERT_TRUE(echo.listening);
    // The other user must be able to get as far as the socket, or the outcome would be 2 and say
    // nothing about the server's own check.
    ZelkTest::OpenFoldersTo(path, folder.Path());
    // Nine bytes are a valid record that the server answers for its own user, so its size cannot
    // be the reason for the refusal.
    const std::vector<uint8_t> request = RecordOfSize(9, 4);
    // 0: closed without a word; 1: answered; 2: not reached at all.
    const int outcome = ZelkTest::NobodysRequest(path, request);
    EXPECT_EQ(outcome, 0);
    // The request never came to the handler.
    EXPECT_TRUE(echo.Seen().empty());

    // Turning the other user away leaves the server working for its own.
    RecordSocketClient own;
    ASSERT_EQ(own.Connect(path, 1s), 0u);
    ASSERT_TRUE(own.Send(PipeMessage(1, 4, {})));
    EXPECT_TRUE(own.Receive(5s));
}

TEST_F(RecordSocketTest, AServerOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to serve as another user";
    // The folder belongs to nobody, who serves in it; this process (root) then connects.
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
    // Every folder above needs search permission for the other user. The walk stops before /tmp or
    // the root, whose modes are not the test's to change.
    for (fs::path up = folder.Path().parent_path(); up != up.root_path() && up != "/tmp";
         up = up.parent_path())
        ::chmod(up.c_str(), 0711);
    // Made before the fork so that both processes hold it: the child reports through it once it
    // listens, and the parent does not connect earlier.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves only through _exit or a signal. A normal return would run the rest of the
    // test and the fixture's clean-up a second time, in the copy.
    if (child == 0) {
        ::close(ready[0]);
        // The group has to change first: once the user id is given up, the process may no longer
        // change its group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(99);
        RecordSocketServer server;
        const bool listening = server.Listen(path, [](const PipeMessage& r, const RecordPeer&) {
            return PipeMessage::Result(r.Command(), 0);
        });
        ::chmod(path.c_str(), 0666);
        // An assertion failing in the child would not reach the parent's test result, so the
        // outcome is sent as a byte.
        const char byte = listening ? 1 : 0;
        [[maybe_unused]] auto wrote = ::write(ready[1], &byte, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    // The parent has closed its own writing end, so a child that dies early makes this read return
    // 0 instead of blocking for good.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(byte, 1);
    RecordSocketClient client;
    // Root may open the socket whatever its mode, so the refusal comes from the client looking at
    // who serves it.
    EXPECT_EQ(client.Connect(path, 1s), Zelk::Com::ERROR_ACCESS_DENIED);
    EXPECT_FALSE(client.IsConnected());
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}
