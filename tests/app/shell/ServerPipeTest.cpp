// The viewer pipe's server in the test's process, over a real socket: a client of the test's own
// sends the requests, and a stand-in window answers the messages on a UI thread of its own (or, when
// told, never answers).
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "app/shell/core/CommandsManager.h"
#include "app/shell/core/InstanceLock.h"
#include "app/shell/core/ServerPipe.h"
#include "platform/pipes/PipeMessage.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/support/PipeClient.h"
#include "tests/support/Polling.h"

using namespace Zelk::App;
using namespace ZelkTest;
namespace fs = std::filesystem;
using Zelk::Pipes::PipeMessage;
using Zelk::Pipes::TextPayload;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kWindowId = 0x00C0FFEE;

// The main window as the server sees it: messages answered on a thread of its own.
class StandInWindow
{
public:
    StandInWindow()
    {
        messages = std::make_shared<FrameMessageDispatcher>(
            [this](uint32_t message, const MessageValue& value) { return Answer(message, value); },
            [this](std::function<void()> task) {
                std::lock_guard lock(m_mutex);
                ++m_queued;
                // A window that never answers leaves its tasks in the queue for ever.
                if (answers)
                    m_tasks.push_back(std::move(task));
                m_changed.notify_all();
            });
        m_thread = std::thread([this] { Loop(); });
    }
    ~StandInWindow()
    {
        {
            std::lock_guard lock(m_mutex);
            m_ending = true;
            m_changed.notify_all();
        }
        m_thread.join();
    }

    int Queued()
    {
        std::lock_guard lock(m_mutex);
        return m_queued;
    }
    std::vector<std::u16string> Opened()
    {
        std::lock_guard lock(m_mutex);
        return m_opened;
    }
    int Count(uint32_t message)
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(std::count(m_seen.begin(), m_seen.end(), message));
    }

    std::shared_ptr<FrameMessageDispatcher> messages;
    std::atomic<bool> answers{true};
    std::atomic<MessageResult> openAnswer{0};

private:
    MessageResult Answer(uint32_t message, const MessageValue& value)
    {
        std::lock_guard lock(m_mutex);
        m_seen.push_back(message);
        if (message != kOpenFileMessage)
            return 0;
        m_opened.push_back(std::get<std::u16string>(value));
        return openAnswer;
    }
    void Loop()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [&] { return m_ending || !m_tasks.empty(); });
            if (m_ending)
                return;
            std::function<void()> task = std::move(m_tasks.front());
            m_tasks.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_tasks;
    std::vector<uint32_t> m_seen;
    std::vector<std::u16string> m_opened;
    int m_queued = 0;
    bool m_ending = false;
    std::thread m_thread;
};

Bytes Request(int32_t command, const Bytes& payload = {})
{
    const PipeMessage message(1, command, payload);
    return Bytes(message.Raw().begin(), message.Raw().end());
}

// A request whose length field says what the payload holds, as a careless client would write it.
Bytes RawRequest(int32_t command, const Bytes& payload)
{
    Bytes bytes = Request(command);
    bytes[5] = static_cast<uint8_t>(payload.size());
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

Bytes Reply(int32_t command, uint32_t result)
{
    const PipeMessage message = PipeMessage::Result(command, static_cast<int32_t>(result));
    return Bytes(message.Raw().begin(), message.Raw().end());
}

template <typename Action> std::chrono::milliseconds Timed(Action action)
{
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

class ServerPipeTest : public ::testing::Test
{
protected:
    ShellFolders folders;
    StandInWindow window;
};

} // namespace

TEST(PipeResult, WindowAnswersBecomeFailureCodes)
{
    EXPECT_EQ(ToPipeResult(0), 0);
    EXPECT_EQ(static_cast<uint32_t>(ToPipeResult(kMessageFailed)), 0x80004005u);
    EXPECT_EQ(static_cast<uint32_t>(ToPipeResult(5)), 0x80070005u);
    EXPECT_EQ(static_cast<uint32_t>(ToPipeResult(0x12345)), 0x80072345u);
    EXPECT_EQ(ToPipeResult(-7), -7);
}

TEST_F(ServerPipeTest, AnswersEachRequestAsTheViewerExpects)
{
    ServerPipe server("\\\\.\\pipe\\t1", window.messages, kWindowId);
    ASSERT_TRUE(server.Start());
    const std::string path = server.SocketPath();
    EXPECT_EQ(path, (std::filesystem::path(InstanceRuntimeFolder()) / "pipe-t1").string());
    struct stat info
    {
    };
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    struct stat folder
    {
    };
    ASSERT_EQ(::stat(InstanceRuntimeFolder().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    PipeClient client;
    ASSERT_TRUE(client.Connect(path));
    const std::u16string pdf = u"/tmp/дом/four pages.pdf";
    Bytes noZero = TextPayload(u"/tmp/x.pdf");
    noZero.resize(noZero.size() - 2);
    Bytes odd = TextPayload(u"/tmp/x.pdf");
    odd.push_back(0);

    const struct
    {
        const char* name;
        Bytes request;
        MessageResult windowAnswer;
        std::optional<Bytes> reply;
        size_t opened;
    } cases[] = {
        {"window id", Request(14), 0, Reply(14, kWindowId), 0},
        {"open a file", Request(11, TextPayload(pdf)), 0, Reply(11, 0), 1},
        {"open refused", Request(11, TextPayload(pdf)), kMessageFailed,
         Bytes{0, 11, 0, 0, 0, 4, 0, 0, 0, 0x05, 0x40, 0x00, 0x80}, 2},
        {"positive answer", Request(11, TextPayload(pdf)), 5,
         Bytes{0, 11, 0, 0, 0, 4, 0, 0, 0, 0x05, 0x00, 0x07, 0x80}, 3},
        {"odd length", RawRequest(11, odd), 0, Reply(11, 0x80004005u), 3},
        {"path without its zero", RawRequest(11, noZero), 0, Reply(11, 0x80004005u), 3},
        {"path longer than a record", Request(11, TextPayload(std::u16string(2100, u'd'))), 0,
         Reply(11, 0x80004005u), 3},
        {"command 12", Request(12), 0, std::nullopt, 3},
        {"command 99", Request(99, Bytes{1, 2, 3}), 0, std::nullopt, 3},
        {"five bytes", Bytes{1, 14, 0, 0, 0}, 0, std::nullopt, 3},
        {"length beyond the bytes", Bytes{1, 14, 0, 0, 0, 9, 0, 0, 0, 1}, 0, std::nullopt, 3},
        {"two requests in one write",
         [] {
             Bytes two = Request(14);
             Bytes more = Request(17);
             two.insert(two.end(), more.begin(), more.end());
             return two;
         }(),
         0, Reply(14, kWindowId), 3},
        {"show maximised", Request(13), 0, Reply(13, 0), 3},
    };
    for (const auto& c : cases) {
        window.openAnswer = c.windowAnswer;
        ASSERT_TRUE(client.Send(c.request)) << c.name;
        // Requests are served in order: behind one that gets no reply, a 14's reply comes first.
        if (!c.reply) {
            ASSERT_TRUE(client.Send(Request(14))) << c.name;
        }
        EXPECT_EQ(client.Receive(), c.reply.value_or(Reply(14, kWindowId))) << c.name;
        EXPECT_EQ(window.Opened().size(), c.opened) << c.name;
    }
    EXPECT_EQ(window.Opened().front(), pdf);
    EXPECT_EQ(window.Count(kShowMaximizedMessage), 1);
    EXPECT_EQ(window.Count(kExitRequestMessage), 0) << "the second of two requests in one write was served";

    // The exit request is posted; the server reads on until the client goes.
    ASSERT_TRUE(client.Send(Request(17)));
    EXPECT_EQ(client.Receive(), Reply(17, 0));
    EXPECT_TRUE(WaitUntil([&] { return window.Count(kExitRequestMessage) == 1; }));
    ASSERT_TRUE(client.Send(Request(14)));
    EXPECT_EQ(client.Receive(), Reply(14, kWindowId));

    // The client goes: one more exit request, and the thread ends by itself.
    client.Close();
    EXPECT_TRUE(WaitUntil([&] { return !server.IsRunning(); }, std::chrono::seconds(5)));
    EXPECT_TRUE(WaitUntil([&] { return window.Count(kExitRequestMessage) == 2; }));
    server.Stop();
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ServerPipeTest, StopEndsEveryWait)
{
    {
        ServerPipe server("waiting", window.messages, kWindowId);
        ASSERT_TRUE(server.Start());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_LT(Timed([&] { server.Stop(); }), std::chrono::seconds(1));
        EXPECT_FALSE(server.IsRunning());
        EXPECT_FALSE(
            std::filesystem::exists(std::filesystem::path(InstanceRuntimeFolder()) / "pipe-waiting"));
    }
    EXPECT_EQ(window.Count(kExitRequestMessage), 0) << "a stopped server is no client that went";

    // A window that never answers an open: the request fails at the stop rather than holding it.
    StandInWindow frozen;
    frozen.answers = false;
    ServerPipe server("frozen", frozen.messages, kWindowId);
    ASSERT_TRUE(server.Start());
    PipeClient client;
    ASSERT_TRUE(client.Connect(server.SocketPath()));
    ASSERT_TRUE(client.Send(Request(11, TextPayload(u"/tmp/x.pdf"))));
    ASSERT_TRUE(WaitUntil([&] { return frozen.Queued() == 1; }));
    EXPECT_LT(Timed([&] { server.Stop(); }), std::chrono::seconds(1));
    EXPECT_FALSE(server.IsRunning());
}

TEST_F(ServerPipeTest, NamesThatAreNotPlainCreateNothingAndEndTheInstance)
{
    const std::filesystem::path runtime = folders.Path() / "run";
    for (const char* name : {"a/b", "..", "../t1", "\\\\.\\pipe\\..\\x", "", "a b"}) {
        StandInWindow hidden;
        ServerPipe server(name, hidden.messages, kWindowId);
        EXPECT_FALSE(server.Start()) << name;
        EXPECT_TRUE(server.SocketPath().empty()) << name;
        EXPECT_TRUE(WaitUntil([&] { return hidden.Count(kExitRequestMessage) == 1; })) << name;
    }
    EXPECT_TRUE(std::filesystem::is_empty(runtime)) << "something was made in the runtime folder";

    // A socket that cannot be made (a file of another kind holds its name) ends the instance too,
    // and the file stays.
    const fs::path taken = fs::path(InstanceRuntimeFolder()) / "pipe-taken";
    WriteFile(taken, "kept");
    ServerPipe server("taken", window.messages, kWindowId);
    EXPECT_FALSE(server.Start());
    EXPECT_TRUE(WaitUntil([&] { return window.Count(kExitRequestMessage) == 1; }));
    EXPECT_EQ(ReadFile(taken), "kept");
}

// Another user's process that reaches the socket (here: the folder opened to it on purpose) is
// closed unread, and the server goes on waiting for its own user. Needs root, to be another user.
TEST_F(ServerPipeTest, AnotherUsersClientIsClosedUnread)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    ServerPipe server("shared", window.messages, kWindowId);
    ASSERT_TRUE(server.Start());
    // The test's folders let others through, as a mistaken setup might.
    for (fs::path folder = InstanceRuntimeFolder(); folder != folders.Path().parent_path();
         folder = folder.parent_path())
        ASSERT_EQ(::chmod(folder.c_str(), 0711), 0) << folder;
    ASSERT_EQ(::chmod(server.SocketPath().c_str(), 0666), 0);

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, server.SocketPath().c_str(), server.SocketPath().size() + 1);
    const Bytes request = Request(14);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As nobody: 0 when the server closed the connection without a word, 1 when it answered,
        // 2 when the socket could not be reached at all.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            ::_exit(2);
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        uint8_t reply[64];
        const ssize_t got = ::recv(fd, reply, sizeof reply, 0);
        ::_exit(got > 0 ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: answered, 2: not reached, 3: could not become nobody";

    // The user's own client is still served.
    PipeClient client;
    ASSERT_TRUE(client.Connect(server.SocketPath()));
    ASSERT_TRUE(client.Send(Request(14)));
    EXPECT_EQ(client.Receive(), Reply(14, kWindowId));
    EXPECT_EQ(window.Count(kExitRequestMessage), 0);
}
