// PDFSettings against a scripted server: the records each member sends, how replies become
// results, lost connections, the size of one record, creation and release, calls from several
// threads, and the class library's registration.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/codepage/CodePage.h"
#include "platform/com/ClassLayer.h"
#include "printcom/settings/IPDFSettings.h"
#include "printcom/settings/PDFSettings.h"
#include "tests/printcom/settings/ScriptedServer.h"
#include "tests/printcom/settings/SettingsFixture.h"
#include "tests/printserver/core/SettingsFixture.h"
#include "tests/support/Polling.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TestPaths.h"
#include "tests/support/com/RegistryDump.h"

using namespace Zelk::Com;
using namespace Zelk::Velmora;
using namespace ZelkTest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// Each thread of this process has an entry in /proc/self/task, those of the scripted server
// included. The tests therefore compare with a count taken earlier and not with a fixed number.
size_t ThreadCount()
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// EXPECT_EQ does not end the test, so a failed creation gives a null pointer that the caller has
// to check.
ComPtr<IPDFSettings> CreateByClass()
{
    ComPtr<IPDFSettings> settings;
    EXPECT_EQ(CoCreateInstance(CLSID_PDFSettings, nullptr, CLSCTX_INPROC_SERVER, IID_IPDFSettings,
                               settings.PutVoid()),
              S_OK);
    return settings;
}

// An outer object that counts the references its aggregated part hands it.
class Outer final : public IUnknown
{
public:
    // Refuses every interface and clears the caller's pointer, so nothing can be obtained from the
    // outer object.
    HRESULT QueryInterface(const IID&, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++references; }
    // Only counts and never deletes, since the object lives on the test's stack.
    uint32_t Release() override { return --references; }
    // The 1 stands for the test's own hold on the object.
    uint32_t references = 1;
};

// The settings objects are locals of the tests, so they are released before the fixture destroys
// the server they talk to.
class PDFSettingsTest : public PrivateFoldersTest
{
protected:
    // Serves the settings socket with the script (by default: every request answered i32 0).
    void Serve(ScriptedServer::Script script = {})
    {
        // An empty std::function counts as false, which is how the default argument is told from a
        // real script.
        if (!script)
            script = [](const Bytes& request) { return ScriptedServer::Result(request, 0); };
        // The new server is built before the old one held here is destroyed, and a server's
        // destructor unlinks the socket path. A test that serves twice must reset the pointer
        // first, or the new socket's name would vanish.
        server = std::make_unique<ScriptedServer>(SocketPath(), std::move(script));
        ASSERT_TRUE(server->IsListening());
    }

    std::unique_ptr<ScriptedServer> server;
};

} // namespace

TEST_F(PDFSettingsTest, EachMemberSendsItsRecord)
{
    Serve();
    ComPtr<IPDFSettings> settings = CreateByClass();
    ASSERT_TRUE(settings);
    // The length of 10 is given so that the text keeps its NUL and the "tail" behind it; without
    // it the text would end at the NUL and the cut would not be tested.
    const std::u16string withNul(u"a.pdf\0tail", 10);
    // A request is the flag byte 1, the command and the payload length as little-endian 32-bit
    // numbers, then the payload. "01 06000000 0C000000" starts command 6 with 12 bytes: the five
    // characters of "a.pdf" and a NUL, two bytes each. Numbers other than 0 go out as the byte 1,
    // even 0x100, whose low byte is 0.
    const struct
    {
        const char* name;
        std::function<HRESULT(IPDFSettings&)> call;
        const char* request; // nullptr: nothing is sent
        HRESULT result;
    } cases[] = {
        {"ChooseFile put 7", [](IPDFSettings& s) { return s.put_ChooseFile(7); }, "01 02000000 01000000 01",
         S_OK},
        {"ChooseFile put 0", [](IPDFSettings& s) { return s.put_ChooseFile(0); }, "01 02000000 01000000 00",
         S_OK},
        {"OpenResultingPDF put 2", [](IPDFSettings& s) { return s.put_OpenResultingPDF(2); },
         "01 04000000 01000000 01", S_OK},
        {"SendMail put 0x100", [](IPDFSettings& s) { return s.put_SendMail(0x100); },
         "01 07000000 01000000 01", S_OK},
        {"OutputFile put null", [](IPDFSettings& s) { return s.put_OutputFile({}); },
         "01 06000000 02000000 0000", S_OK},
        {"OutputFile put a.pdf, cut at its NUL", [&](IPDFSettings& s) { return s.put_OutputFile(withNul); },
         "01 06000000 0C000000 61002E007000640066000000", S_OK},
        {"SetPDFPrinterAsDefault", [](IPDFSettings& s) { return s.SetPDFPrinterAsDefault(); },
         "01 08000000 12000000 5A0065006C006B0020005000440046000000", S_OK},
        {"PrintingEndNotification put 1", [](IPDFSettings& s) { return s.put_PrintingEndNotification(1); },
         "01 09000000 01000000 01", S_OK},
        {"PrintingEndNotification get",
         [](IPDFSettings& s) {
             // Only the record sent matters here, so the value read is dropped.
             ULONG value = 9;
             return s.get_PrintingEndNotification(&value);
         },
         "01 0A000000 00000000", S_OK},
        {"ShellExecute empty", [](IPDFSettings& s) { return s.ShellExecute(u""); },
         "01 0F000000 02000000 0000", S_OK},
        {"ShellPrint /p", [](IPDFSettings& s) { return s.ShellPrint(u"/p"); },
         "01 10000000 06000000 2F0070000000", S_OK},
        {"ChooseFile get with no place", [](IPDFSettings& s) { return s.get_ChooseFile(nullptr); }, nullptr,
         E_POINTER},
        {"OpenResultingPDF get with no place",
         [](IPDFSettings& s) { return s.get_OpenResultingPDF(nullptr); }, nullptr, E_POINTER},
        {"PrintingEndNotification get with no place",
         [](IPDFSettings& s) { return s.get_PrintingEndNotification(nullptr); }, nullptr, E_POINTER},
    };
    for (const auto& c : cases) {
        const size_t before = server->RequestCount();
        EXPECT_EQ(c.call(*settings.Get()), c.result) << c.name;
        // The server stores a request before it answers it, so once the call has returned its
        // record is already in this list.
        const std::vector<Bytes> requests = server->Requests();
        if (!c.request) {
            EXPECT_EQ(requests.size(), before) << c.name;
            continue;
        }
        // Exactly one new record is asked for, which also makes sure that back() below has
        // something to give.
        ASSERT_EQ(requests.size(), before + 1) << c.name;
        EXPECT_EQ(requests.back(), Hex(c.request)) << c.name;
    }

    // The two text reads are not served: nothing is sent and the caller's text stays.
    const size_t before = server->RequestCount();
    // Starts with text so that clearing it would be noticed.
    std::u16string value = u"kept";
    EXPECT_EQ(settings->get_ApplicationFolder(&value), E_NOTIMPL);
    EXPECT_EQ(settings->get_OutputFile(&value), E_NOTIMPL);
    EXPECT_EQ(value, u"kept");
    EXPECT_EQ(server->RequestCount(), before);
}

TEST_F(PDFSettingsTest, RepliesBecomeResults)
{
    Bytes reply;
    std::mutex lock;
    // The script runs on the server's thread while the test changes reply between calls, so both
    // sides take the lock. Reply and lock are locals held by reference: no request may arrive
    // after they have gone.
    Serve([&](const Bytes&) {
        const std::lock_guard hold(lock);
        return ScriptedServer::Answer{ScriptedServer::Action::Reply, reply};
    });
    ComPtr<IPDFSettings> settings = CreateByClass();
    ASSERT_TRUE(settings);
    // A put needs a 32-bit result: 0 is S_OK, a positive 5 becomes 0x80070005, a negative number
    // is passed on as it is, and a payload of none or one byte gives E_FAIL. A get takes the first
    // payload byte and succeeds, with 0 when there is none. So "05400080", which is 0x80004005 in
    // little-endian order, fails the put with that code but reads as 5.
    const struct
    {
        const char* reply;
        HRESULT put; // the result of a ChooseFile put
        HRESULT get; // the result of a ChooseFile get
        ULONG value; // and the value it reads
    } cases[] = {
        {"00 02000000 04000000 00000000", S_OK, S_OK, 0},
        {"00 02000000 04000000 05000000", MakeHResult(0x80070005), S_OK, 5},
        {"00 02000000 04000000 05400080", MakeHResult(0x80004005), S_OK, 5},
        {"00 02000000 04000000 FFFFFFFF", -1, S_OK, 0xFF},
        {"00 02000000 00000000", E_FAIL, S_OK, 0},
        {"00 01000000 01000000 01", E_FAIL, S_OK, 1},
        // Replies are matched by order alone: another command's reply still answers.
        {"00 07000000 01000000 02", E_FAIL, S_OK, 2},
    };
    for (const auto& c : cases) {
        {
            const std::lock_guard hold(lock);
            reply = Hex(c.reply);
        }
        EXPECT_EQ(settings->put_ChooseFile(1), c.put) << c.reply;
        // 77 is none of the values expected, so each get has to write its result.
        ULONG value = 77;
        EXPECT_EQ(settings->get_ChooseFile(&value), c.get) << c.reply;
        EXPECT_EQ(value, c.value) << c.reply;
    }
}

TEST_F(PDFSettingsTest, ALostConnectionEndsTheObjectsCalls)
{
    const struct
    {
        const char* name;
        ScriptedServer::Action action;
        HRESULT result;
    } cases[] = {
        {"closed without a reply", ScriptedServer::Action::Close, MakeHResult(0x8007006D)},
        {"no reply in time", ScriptedServer::Action::Silence, MakeHResult(0x800705B4)},
    };
    for (const auto& c : cases) {
        // The first request is answered; the second gets the case's treatment.
        std::atomic<int> seen{0};
        // The count goes up with every request, so the put below is answered and the get after it
        // meets the case's action.
        Serve([&](const Bytes& request) {
            if (seen++ == 0)
                return ScriptedServer::Result(request, 0);
            return ScriptedServer::Answer{c.action, {}};
        });
        PipeClientOptions options;
        // Kept short so that the silent case ends well within the 1 s allowed below.
        options.replyTimeout = 200ms;
        ComPtr<IPDFSettings> settings;
        // Creates the object directly because CoCreateInstance has no parameter for the options.
        ASSERT_EQ(CreatePDFSettings(nullptr, IID_IPDFSettings, settings.PutVoid(), options), S_OK) << c.name;
        EXPECT_EQ(settings->put_ChooseFile(1), S_OK) << c.name;

        const auto start = std::chrono::steady_clock::now();
        ULONG value = 42;
        // A closed connection and a reply that does not come in time have different codes, and
        // neither touches the caller's value.
        EXPECT_EQ(settings->get_ChooseFile(&value), c.result) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << c.name;
        EXPECT_EQ(value, 42u) << c.name;
        // The connection is never used again, even for a reply that comes late.
        EXPECT_EQ(settings->get_ChooseFile(&value), E_FAIL) << c.name;
        EXPECT_EQ(settings->put_OutputFile(u"x"), E_FAIL) << c.name;
        EXPECT_EQ(value, 42u) << c.name;
        // Still the first put and the first get: the calls after the loss failed without sending
        // anything.
        EXPECT_EQ(server->RequestCount(), 2u) << c.name;
        // The object goes first, then the server, whose destructor joins its threads. That has to
        // happen before this round ends, since the script refers to seen and c, and before the
        // next Serve binds the same path.
        settings.Reset();
        server.reset();
    }
}

TEST_F(PDFSettingsTest, ATextMustFitOneRecord)
{
    Serve();
    ComPtr<IPDFSettings> settings = CreateByClass();
    ASSERT_TRUE(settings);
    // The longest text that fits: 2042 characters and a NUL make 2043 * 2 = 4086 bytes, or 0x0FF6,
    // which the header shows as F60F0000. With the 9 header bytes the record is 4095 bytes long;
    // one more character would make it 4097.
    const std::u16string longest(2042, u'a');
    EXPECT_EQ(settings->put_OutputFile(longest), S_OK);
    ASSERT_EQ(server->RequestCount(), 1u);
    const Bytes sent = server->Requests().back();
    EXPECT_EQ(sent.size(), 4095u);
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 9), Hex("01 06000000 F60F0000"));

    // Every member that sends a text keeps to the same limit, whether it is passed by one
    // character or by far.
    for (const auto& call : std::vector<std::function<HRESULT()>>{
             [&] { return settings->put_OutputFile(longest + u"b"); },
             [&] { return settings->ShellExecute(longest + u"b"); },
             [&] { return settings->ShellPrint(std::u16string(100000, u'c')); },
         })
        EXPECT_EQ(call(), E_INVALIDARG);
    EXPECT_EQ(server->RequestCount(), 1u) << "nothing over the limit is sent";
    // A text that is too long is refused before the connection is used, so unlike a lost
    // connection it does not end the object's calls.
    EXPECT_EQ(settings->put_SendMail(1), S_OK) << "the connection goes on";
    EXPECT_EQ(server->RequestCount(), 2u);
}

TEST_F(PDFSettingsTest, CreationNeedsARunningServerOfTheUsersOwn)
{
    // Counted before creation, so that a thread left behind by a failed attempt would show.
    const size_t threads = ThreadCount();
    const auto start = std::chrono::steady_clock::now();
    // Starts as a non-null pointer to prove that a failed creation clears it.
    void* object = this;
    EXPECT_EQ(CoCreateInstance(CLSID_PDFSettings, nullptr, CLSCTX_INPROC_SERVER, IID_IPDFSettings, &object),
              MakeHResult(0x80070002));
    // Creation must not wait for a server to appear.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(ThreadCount(), threads);

    // A socket whose server has ended is no server either.
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, SocketPath().c_str());
        const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        // Binding makes the socket's file, and closing the descriptor does not remove it. The path
        // therefore exists while nobody listens on it, and creation has to give the same code as
        // for a missing path.
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    EXPECT_EQ(CreatePDFSettings(nullptr, IID_IUnknown, &object), MakeHResult(0x80070002));
    EXPECT_EQ(ThreadCount(), threads);

    // Root is needed because the child below has to change to another user.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to serve as another user";
    // A server of another user, reached through folders opened on purpose.
    const fs::path folder = scratch / "open";
    fs::create_directories(folder);
    // The modes are set with chmod because folders are created with the umask applied. The other
    // user needs to pass through the scratch folder and to write in the inner one to bind a socket
    // there.
    ASSERT_EQ(::chmod(scratch.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    const fs::path path = folder / "pipe-other";
    // The child writes to this pipe once it listens, so the parent does not connect too early.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        // The group has to change first: after setuid the child would no longer be allowed to
        // change it.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(99);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd, 4) != 0)
            ::_exit(98);
        ::chmod(path.c_str(), 0666);
        // Written after listen and after the socket's mode is opened, so from here on a connection
        // can succeed.
        [[maybe_unused]] auto told = ::write(ready[1], "r", 1);
        ::close(ready[1]);
        ::sleep(20);
        ::_exit(0);
    }
    ::close(ready[1]);
    // The parent has closed its write end, so if the child ends early the read returns 0 instead
    // of blocking.
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the other user's server did not start";
    ::close(ready[0]);
    PipeClientOptions options;
    options.socketPath = path.string();
    // The server listens and its socket is open to all, so what is refused here is its owner. The
    // code differs from the one for a missing server.
    EXPECT_EQ(CreatePDFSettings(nullptr, IID_IUnknown, &object, options), MakeHResult(0x80070005));
    EXPECT_EQ(object, nullptr);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

TEST_F(PDFSettingsTest, EachObjectHasItsOwnConnectionAndLetsGoAtOnce)
{
    // Read on the server's threads and switched by the test, hence atomic. While it is false every
    // request is answered.
    std::atomic<bool> holdBack{false};
    const size_t threads = ThreadCount();
    Serve([&](const Bytes& request) {
        if (holdBack)
            return ScriptedServer::Answer{ScriptedServer::Action::Silence, {}};
        return ScriptedServer::Result(request, 0);
    });
    ComPtr<IPDFSettings> first = CreateByClass();
    ComPtr<IPDFSettings> second = CreateByClass();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->put_ChooseFile(1), S_OK);
    EXPECT_EQ(second->put_ChooseFile(1), S_OK);
    EXPECT_EQ(server->Connections(), 2);
    // The server's listener and its two connections, and one writer per object.
    EXPECT_EQ(ThreadCount(), threads + 5);
    first.Reset();
    // Releasing the object ends its writer and the server's thread for that connection, 5 - 2 = 3.
    // The server's thread ends a little later, when it sees the connection close, so the count is
    // polled.
    EXPECT_TRUE(WaitUntil([&] { return ThreadCount() == threads + 3; }, 5s)) << ThreadCount();

    // Released while a call on another thread waits for a reply the server holds back.
    holdBack = true;
    HRESULT waited = S_OK;
    std::thread caller([&] {
        ULONG value = 3;
        waited = second->get_OpenResultingPDF(&value);
    });
    // Two puts were sent before, so the third request is the held-back get; seeing it proves that
    // the other thread is inside its call.
    ASSERT_TRUE(WaitUntil([&] { return server->RequestCount() == 3; }, 5s));
    const auto start = std::chrono::steady_clock::now();
    // Detach empties the smart pointer without releasing, so the Release below gives up the one
    // reference there is.
    IPDFSettings* raw = second.Detach();
    raw->Release();
    // Release must not sit out the wait for the reply.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    // The join comes before the check because waited is a plain variable written by the other
    // thread.
    caller.join();
    // The waiting call is woken and gets the same code as when the server closes the connection.
    EXPECT_EQ(waited, MakeHResult(0x8007006D));
    // The server's destructor joins its threads, after which the count must be back where it
    // started.
    server.reset();
    EXPECT_EQ(ThreadCount(), threads);
}

TEST_F(PDFSettingsTest, CallsFromSeveralThreadsTakeTurns)
{
    // Each field answers its own value.
    Serve([](const Bytes& request) {
        // This is the lowest byte of the little-endian command, enough to tell the commands used
        // here apart. A record too short to have one counts as 0.
        const uint8_t command = request.size() > 1 ? request[1] : 0;
        switch (command) {
        case 1:
            return ScriptedServer::Answer{ScriptedServer::Action::Reply, Hex("00 01000000 01000000 0B")};
        case 3:
            return ScriptedServer::Answer{ScriptedServer::Action::Reply, Hex("00 03000000 01000000 21")};
        case 10:
            return ScriptedServer::Answer{ScriptedServer::Action::Reply, Hex("00 0A000000 01000000 64")};
        default:
            // The put gets the result 7, which the class turns into 0x80070007.
            return ScriptedServer::Result(request, 7);
        }
    });
    ComPtr<IPDFSettings> settings = CreateByClass();
    ASSERT_TRUE(settings);
    // All threads use this one object and so its one connection, where replies are matched to
    // requests by order alone.
    IPDFSettings& shared = *settings.Get();
    const std::function<HRESULT(ULONG&)> calls[] = {
        [&](ULONG& value) { return shared.get_ChooseFile(&value); },
        [&](ULONG& value) { return shared.get_OpenResultingPDF(&value); },
        [&](ULONG& value) { return shared.get_PrintingEndNotification(&value); },
        [&](ULONG& value) {
            // A put reads nothing, so the value is set to the 0 that the common comparison
            // expects.
            value = 0;
            return shared.put_SendMail(1);
        },
    };
    // The bytes 0B, 21 and 64 from the script in decimal. If two threads' calls were mixed up,
    // ChooseFile could read 33 where 11 is expected.
    const ULONG expected[] = {11, 33, 100, 0};
    const HRESULT results[] = {S_OK, S_OK, S_OK, MakeHResult(0x80070007)};
    // The threads count their mismatches here and the test checks the sum once they have been
    // joined.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (size_t index = 0; index < 4; ++index)
        threads.emplace_back([&, index] {
            for (int round = 0; round < 200; ++round) {
                // 999 is none of the expected values, so one left unwritten counts as wrong.
                ULONG value = 999;
                if (calls[index](value) != results[index] || value != expected[index])
                    ++wrong;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
    // Four threads with 200 rounds each, so no request was lost or sent twice.
    EXPECT_EQ(server->RequestCount(), 800u);
}

TEST_F(PDFSettingsTest, TheLibraryRegistersItsClass)
{
    // Registration does not need the server, but the objects created further down do.
    Serve();
    // The full path is needed because the registry is expected to hold it under InprocServer32.
    const std::string library = fs::canonical(BuiltInClassLibrary(CLSID_PDFSettings)).string();
    const ProcessResult registered = RunProcess({ZELK_REGSVR_PATH, library}, 60);
    EXPECT_EQ(registered.exitCode, 0) << registered.errorOutput;
    EXPECT_EQ(registered.output, "0x00000000\n");

    const std::string clsid = "{1E4DA66E-D5D9-4334-9913-253723C456CC}";
    const std::string appId = "{28969D0C-6F44-487A-8133-F69D564849F3}";
    const std::string key = "CLSID\\" + clsid;
    // What is still there after the class has been unregistered: the two parent keys and the
    // application's own key with its name.
    const std::set<std::string> kept = {
        "AppID",
        "AppID\\" + appId,
        "AppID\\" + appId + " |  = Velmora",
        "CLSID",
    };
    std::set<std::string> expected = kept;
    // An entry is either a key alone or "key | name = value". A key's default value has an empty
    // name, which leaves two spaces before the "=".
    expected.insert({
        "AppID\\velmora.so",
        "AppID\\velmora.so | AppID = " + appId,
        "Velmora.PDFSettings.1",
        "Velmora.PDFSettings.1 |  = PDFSettings Class",
        "Velmora.PDFSettings.1\\CLSID",
        "Velmora.PDFSettings.1\\CLSID |  = " + clsid,
        "Velmora.PDFSettings",
        "Velmora.PDFSettings |  = PDFSettings Class",
        "Velmora.PDFSettings\\CLSID",
        "Velmora.PDFSettings\\CLSID |  = " + clsid,
        "Velmora.PDFSettings\\CurVer",
        "Velmora.PDFSettings\\CurVer |  = Velmora.PDFSettings.1",
        key,
        key + " |  = PDFSettings Class",
        key + " | AppID = " + appId,
        key + "\\ProgID",
        key + "\\ProgID |  = Velmora.PDFSettings.1",
        key + "\\VersionIndependentProgID",
        key + "\\VersionIndependentProgID |  = Velmora.PDFSettings",
        key + "\\Programmable",
        key + "\\InprocServer32",
        key + "\\InprocServer32 |  = " + library,
        key + "\\InprocServer32 | ThreadingModel = Apartment",
        key + "\\TypeLib",
        key + "\\TypeLib |  = {92C34BA0-840F-43A2-B8CC-11018FFFF6CD}",
    });
    EXPECT_EQ(DumpClasses(), expected);

    // Created by its ProgID, through the registered library.
    CLSID byName;
    ASSERT_EQ(CLSIDFromProgID(u"Velmora.PDFSettings", &byName), S_OK);
    EXPECT_EQ(byName, CLSID_PDFSettings);
    ComPtr<IPDFSettings> settings;
    // Uses the class id just looked up, so name lookup and creation are tested as one chain.
    ASSERT_EQ(CoCreateInstance(byName, nullptr, CLSCTX_ALL, IID_IPDFSettings, settings.PutVoid()), S_OK);
    EXPECT_EQ(settings->put_SendMail(1), S_OK);

    // Its interfaces, and no others.
    for (const IID& iid : {IID_IUnknown, IID_IDispatch, IID_IPDFSettings}) {
        ComPtr<IUnknown> face;
        EXPECT_EQ(settings->QueryInterface(iid, face.PutVoid()), S_OK);
        EXPECT_TRUE(face);
    }
    // Starts non-null to show that a refused interface clears the pointer.
    void* none = this;
    EXPECT_EQ(settings->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    uint32_t count = 5;
    // The object answers to IID_IDispatch but offers no type information, so the 5 must be
    // replaced by 0.
    EXPECT_EQ(settings->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);

    // Aggregated: its interfaces count their references on the outer object.
    Outer outer;
    ComPtr<IUnknown> inner;
    // An aggregated object can only be asked for IID_IUnknown at creation; the same call with
    // IID_IPDFSettings is refused below.
    ASSERT_EQ(CoCreateInstance(CLSID_PDFSettings, &outer, CLSCTX_ALL, IID_IUnknown, inner.PutVoid()), S_OK);
    {
        ComPtr<IPDFSettings> part = inner.As<IPDFSettings>(IID_IPDFSettings);
        ASSERT_TRUE(part);
        // The starting 1 and one for part. The inner IUnknown keeps its own count and does not
        // show here.
        EXPECT_EQ(outer.references, 2u);
        EXPECT_EQ(part->put_ChooseFile(0), S_OK);
    }
    // Leaving the block released part, and that release reached the outer object too.
    EXPECT_EQ(outer.references, 1u);
    void* refused = this;
    EXPECT_EQ(CoCreateInstance(CLSID_PDFSettings, &outer, CLSCTX_ALL, IID_IPDFSettings, &refused),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(refused, nullptr);
    inner.Reset();
    settings.Reset();

    const ProcessResult unregistered = RunProcess({ZELK_REGSVR_PATH, "-u", library}, 60);
    EXPECT_EQ(unregistered.exitCode, 0);
    // Compared with the whole set, so neither a leftover of the class nor a missing shared key
    // passes.
    EXPECT_EQ(DumpClasses(), kept);
}
