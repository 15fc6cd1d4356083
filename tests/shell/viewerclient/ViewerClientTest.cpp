// The viewer client against a pipe server scripted by the test, in a runtime folder of its own:
// the requests byte for byte, the replies read as results, the program's argument vector, and
// every wait ending at Stop whatever the other end does.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/pipes/PipeMessage.h"
#include "platform/pipes/PipeNames.h"
#include "platform/registry/RegistryFunctions.h"
#include "platform/uuid/Guid.h"
#include "shell/viewerclient/ViewerClient.h"
#include "tests/support/Environment.h"
#include "tests/support/Polling.h"
#include "tests/support/ScratchFolder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Zelk::Shell::DirectViewerStarter;
using Zelk::Shell::ViewerClient;
using Zelk::Shell::ViewerStarter;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr const char* kGuid = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";

// Settings and runtime folder of the test's own.
class PrivateDesktop
{
public:
    PrivateDesktop()
    {
        fs::create_directories(m_scratch / "config");
        fs::create_directories(m_scratch / "runtime");
        fs::permissions(m_scratch / "runtime", fs::perms::owner_all);
    }
    // Stores the application folder as the settings key's default value.
    void StoreApplicationFolder(const std::u16string& folder) const
    {
        Zelk::Platform::WriteRegistryString(Zelk::Platform::RegistryRoot::CurrentUser,
                                            u"Software\\Zelk PDF\\Settings", u"", folder);
    }
    fs::path operator/(std::string_view name) const { return m_scratch / name; }

private:
    ZelkTest::ScratchFolder m_scratch{"viewer-client"};
    ZelkTest::ScopedEnvironment m_config{"XDG_CONFIG_HOME", (m_scratch / "config").c_str()};
    ZelkTest::ScopedEnvironment m_runtime{"XDG_RUNTIME_DIR", (m_scratch / "runtime").c_str()};
};

// A starter that starts nothing: the pipe is served by the test.
class RecordingStarter : public ViewerStarter
{
public:
    explicit RecordingStarter(std::atomic<int>& starts) : m_starts(starts) {}
    bool Start(const std::string&) override { return ++m_starts, true; }
    bool HasEnded() override { return false; }
    void Finish(std::chrono::milliseconds) override {}

private:
    std::atomic<int>& m_starts;
};

// How the scripted server answers each request.
enum class Script
{
    Answer,      // 11 → 0, 14 → the window id, 13 → 0
    NoPayload,   // every reply without a payload
    CloseAtOnce, // accepts and closes
    NeverAnswer, // reads request 11 and says nothing
};

// A viewer pipe of the test: accepts one client and records every record it reads, until the
// client closes.
class ScriptedServer
{
public:
    explicit ScriptedServer(Script script) : m_script(script)
    {
        const std::string path =
            Zelk::Pipes::PipeSocketPath(Zelk::Pipes::RuntimeFolder(), std::string("{") + kGuid + "}");
        m_listen = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        ::unlink(path.c_str());
        m_ready = ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                  ::listen(m_listen, 1) == 0;
        m_thread = std::thread([this] { Serve(); });
    }
    ~ScriptedServer()
    {
        ::shutdown(m_listen, SHUT_RDWR);
        m_thread.join();
        ::close(m_listen);
    }
    bool IsReady() const { return m_ready; }
    std::vector<Bytes> Records()
    {
        std::lock_guard lock(m_lock);
        return m_records;
    }
    bool ClientClosed() const { return m_closed; }

    static constexpr uint32_t kWindow = 0x04a00007;

private:
    void Serve()
    {
        const int client = ::accept(m_listen, nullptr, nullptr);
        if (client < 0)
            return;
        if (m_script == Script::CloseAtOnce) {
            ::close(client);
            return;
        }
        uint8_t buffer[8192];
        for (;;) {
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            const Bytes record(buffer, buffer + got);
            {
                std::lock_guard lock(m_lock);
                m_records.push_back(record);
            }
            if (m_script == Script::NeverAnswer)
                continue;
            const int32_t command = static_cast<int32_t>(record[1] | record[2] << 8);
            Bytes reply{0, record[1], record[2], record[3], record[4], 0, 0, 0, 0};
            if (m_script == Script::Answer) {
                reply[5] = 4;
                const uint32_t value = command == 14 ? kWindow : 0;
                for (int i = 0; i < 4; ++i)
                    reply.push_back(static_cast<uint8_t>(value >> (8 * i)));
            }
            ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
        }
        m_closed = true;
        ::close(client);
    }

    Script m_script;
    int m_listen = -1;
    bool m_ready = false;
    std::atomic<bool> m_closed{false};
    std::mutex m_lock;
    std::vector<Bytes> m_records;
    std::thread m_thread;
};

std::unique_ptr<ViewerClient> ScriptedClient(std::u16string path, std::atomic<int>& starts)
{
    auto client =
        std::make_unique<ViewerClient>(0, std::move(path), std::make_unique<RecordingStarter>(starts));
    client->SetGuidSource([] { return std::string(kGuid); });
    return client;
}

Bytes Header(uint8_t expectsReply, uint8_t command, uint32_t length)
{
    return {expectsReply,
            command,
            0,
            0,
            0,
            static_cast<uint8_t>(length),
            static_cast<uint8_t>(length >> 8),
            0,
            0};
}

template <typename Clock = std::chrono::steady_clock> auto Elapsed(typename Clock::time_point since)
{
    return Clock::now() - since;
}

} // namespace

TEST(ViewerClient, SendsOpenGetWindowShowInOrderAndNeverTheStopMarker)
{
    PrivateDesktop desktop;
    ScriptedServer server(Script::Answer);
    ASSERT_TRUE(server.IsReady());
    std::atomic<int> starts = 0;
    auto client = ScriptedClient(u"/d/a.pdf", starts);
    client->Start();
    ASSERT_TRUE(ZelkTest::WaitUntil([&] { return server.Records().size() == 3; }, 20s));
    EXPECT_TRUE(ZelkTest::WaitUntil([&] { return client->EmbeddedWindow() == ScriptedServer::kWindow; }, 5s));
    EXPECT_EQ(client->PipeName(), std::string("\\\\.\\pipe\\{") + kGuid + "}");

    client->Stop();
    EXPECT_TRUE(ZelkTest::WaitUntil([&] { return server.ClientClosed(); }, 5s));
    const std::vector<Bytes> records = server.Records();
    ASSERT_EQ(records.size(), 3u) << "the stop marker went out";
    Bytes open = Header(1, 11, 18);
    for (char c : std::string("/d/a.pdf")) {
        open.push_back(static_cast<uint8_t>(c));
        open.push_back(0);
    }
    open.insert(open.end(), {0, 0});
    EXPECT_EQ(records[0], open);
    EXPECT_EQ(records[1], Header(1, 14, 0));
    EXPECT_EQ(records[2], Header(1, 13, 0));
    EXPECT_EQ(starts, 1);
}

TEST(ViewerClient, RepliesWithoutPayloadGiveZeroNullAndFailure)
{
    PrivateDesktop desktop;
    ScriptedServer server(Script::NoPayload);
    ASSERT_TRUE(server.IsReady());
    std::atomic<int> starts = 0;
    auto client = ScriptedClient(u"/d/a.pdf", starts);
    client->Start();
    // The embedding thread sends 11 (0: it goes on) and 14 (no window: it stops there).
    ASSERT_TRUE(ZelkTest::WaitUntil([&] { return server.Records().size() == 2; }, 20s));
    EXPECT_EQ(client->EmbeddedWindow(), 0u);
    // The requests themselves: 0, null, E_FAIL.
    EXPECT_EQ(client->OpenFile(u"/d/b.pdf"), 0);
    EXPECT_EQ(client->GetMainWindow(), 0u);
    EXPECT_EQ(client->ShowMaximized(), Zelk::Shell::kViewerFailure);
    client->Stop();
    // No 13 from the embedding thread, which had no window to show.
    std::vector<uint8_t> commands;
    for (const Bytes& record : server.Records())
        commands.push_back(record[1]);
    EXPECT_EQ(commands, (std::vector<uint8_t>{11, 14, 11, 14, 13}));
}

TEST(ViewerClient, ThePipeNameIsAFreshBracedGuidOrTheDefaultName)
{
    const std::string name = ViewerClient::MakePipeName(&Zelk::Platform::NewGuidText);
    ASSERT_EQ(name.size(), 9u + 38u) << name;
    EXPECT_EQ(name.substr(0, 10), "\\\\.\\pipe\\{");
    EXPECT_EQ(name.back(), '}');
    for (char c : name.substr(10, 36))
        EXPECT_TRUE(c == '-' || std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'))
            << name;
    EXPECT_NE(name, ViewerClient::MakePipeName(&Zelk::Platform::NewGuidText));
    EXPECT_EQ(ViewerClient::MakePipeName([] { return std::string(); }), "\\\\.\\pipe\\DefaultPipeName");
    EXPECT_TRUE(Zelk::Pipes::PlainPipeName(name)) << "the server would refuse the name";
}

TEST(ViewerClient, TheDirectStarterSpawnsTheStoredProgramWithItsSixArguments)
{
    PrivateDesktop desktop;
    struct Case
    {
        std::u16string folder; // empty: nothing stored
        std::string program;   // empty: nothing spawned
    } cases[] = {
        {u"", ""},
        {u"/opt/zelk pdf/bin", "/opt/zelk pdf/bin/zelkpdf"},
        {u"/opt/zelk/bin/", "/opt/zelk/bin/zelkpdf"},
        {u"/" + std::u16string(258, u'a'), "/" + std::string(258, 'a') + "/zelkpdf"},
        {u"/" + std::u16string(259, u'a'), ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.program);
        if (test.folder.empty())
            Zelk::Platform::DeleteRegistryKey(Zelk::Platform::RegistryRoot::CurrentUser,
                                              u"Software\\Zelk PDF");
        else
            desktop.StoreApplicationFolder(test.folder);
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        auto starter = std::make_unique<DirectViewerStarter>(
            [&](const std::vector<std::string>& argv, const std::vector<std::string>& env) {
                arguments = argv;
                environment = env;
                return pid_t(-1);
            });
        ViewerClient client(0, u"/d/a.pdf", std::move(starter));
        client.SetGuidSource([] { return std::string(); });
        const auto started = std::chrono::steady_clock::now();
        client.Start();
        client.Stop();
        EXPECT_LT(Elapsed(started), 1s);
        if (test.program.empty()) {
            EXPECT_TRUE(arguments.empty());
            continue;
        }
        const std::vector<std::string> expected{test.program,       "-hideMode",
                                                "-empty",           "-newInstance",
                                                "-startServerPipe", "\\\\.\\pipe\\DefaultPipeName"};
        EXPECT_EQ(arguments, expected);
        EXPECT_EQ(std::count(environment.begin(), environment.end(), "GDK_BACKEND=x11"), 1);
    }
}

// The bounds: whatever the other end does, the operations and Stop return in time and nothing is
// left running.
TEST(ViewerClient, EveryWaitEndsWhateverTheOtherEndDoes)
{
    // Stand-ins for the program at the stored folder.
    struct Case
    {
        const char* name;
        const char* program; // a shell script's body; null: the scripted server serves the pipe
        Script script;
        std::chrono::milliseconds stopWithin;
    } cases[] = {
        {"never makes its socket", "exec sleep 60\n", Script::Answer, 5500ms},
        {"exits at once", "exit 0\n", Script::Answer, 500ms},
        {"accepts and closes", nullptr, Script::CloseAtOnce, 1000ms},
        {"never answers", nullptr, Script::NeverAnswer, 1000ms},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        PrivateDesktop desktop;
        std::unique_ptr<ViewerClient> client;
        std::unique_ptr<ScriptedServer> server;
        std::atomic<int> starts = 0;
        pid_t child = -1;
        if (test.program) {
            fs::create_directories(desktop / "bin");
            std::ofstream(desktop / "bin" / "zelkpdf") << "#!/bin/sh\n" << test.program;
            fs::permissions(desktop / "bin" / "zelkpdf", fs::perms::owner_all);
            desktop.StoreApplicationFolder((desktop / "bin").u16string());
            client = std::make_unique<ViewerClient>(
                0, u"/d/a.pdf", std::make_unique<DirectViewerStarter>([&](const auto& argv, const auto& env) {
                    return child = DirectViewerStarter::Spawn(argv, env);
                }));
        } else {
            server = std::make_unique<ScriptedServer>(test.script);
            ASSERT_TRUE(server->IsReady());
            client = ScriptedClient(u"/d/a.pdf", starts);
        }
        client->Start();
        if (test.script == Script::CloseAtOnce) {
            // The connection is gone: every request fails at once.
            ASSERT_TRUE(ZelkTest::WaitUntil(
                [&] { return client->OpenFile(u"/d/a.pdf") == Zelk::Shell::kViewerFailure; }, 10s));
            const auto asked = std::chrono::steady_clock::now();
            EXPECT_EQ(client->GetMainWindow(), 0u);
            EXPECT_EQ(client->ShowMaximized(), Zelk::Shell::kViewerFailure);
            EXPECT_LT(Elapsed(asked), 100ms);
        } else if (test.script == Script::NeverAnswer) {
            ASSERT_TRUE(ZelkTest::WaitUntil([&] { return server->Records().size() == 1; }, 10s));
        } else if (std::string(test.name) == "exits at once") {
            // The client gives up once the stand-in has ended: a request fails then, rather than
            // wait for a connection that can never come (Stop would end the wait after 3 s).
            const auto started = std::chrono::steady_clock::now();
            std::atomic<int32_t> result = 0;
            std::thread ask([&] { result = client->OpenFile(u"/d/a.pdf"); });
            const bool failed = ZelkTest::WaitUntil([&] { return result != 0; }, 3s);
            if (!failed)
                client->Stop();
            ask.join();
            EXPECT_TRUE(failed) << "the client still retries";
            EXPECT_LT(Elapsed(started), 1500ms);
            EXPECT_EQ(result, Zelk::Shell::kViewerFailure);
        } else {
            ASSERT_TRUE(ZelkTest::WaitUntil([&] { return child > 0; }, 5s));
        }
        const auto stopping = std::chrono::steady_clock::now();
        client->Stop();
        EXPECT_LT(Elapsed(stopping), test.stopWithin);
        client.reset(); // a thread left behind would touch freed memory here
        if (child > 0) {
            EXPECT_FALSE(fs::exists("/proc/" + std::to_string(child))) << "the stand-in was not reaped";
        }
    }
}

TEST(ViewerClient, APathTooLongForOneRequestIsNotSent)
{
    PrivateDesktop desktop;
    ScriptedServer server(Script::Answer);
    ASSERT_TRUE(server.IsReady());
    std::atomic<int> starts = 0;
    auto client = ScriptedClient(u"/" + std::u16string(2042, u'a'), starts);
    client->Start();
    // The embedding thread's request 11 is refused before it is sent, and it stops there.
    EXPECT_EQ(client->OpenFile(std::u16string(2043, u'a')), Zelk::Shell::kViewerFailure);
    EXPECT_EQ(client->OpenFile(std::u16string(2042, u'a')), 0) << "the longest path that fits is sent";
    client->Stop();
    const std::vector<Bytes> records = server.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].size(), 4096u - 1);
}
