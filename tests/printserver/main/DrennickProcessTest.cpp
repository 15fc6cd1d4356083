// drennick as a process: serving the settings socket soon after its start, one server per user,
// an orderly end on SIGTERM or -unloadserver that leaves no socket behind, and the switches that
// register the classes instead of serving.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>

#include "platform/process/Process.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryFunctions.h"
#include "printserver/core/ServerClasses.h"
#include "tests/printserver/core/SettingsFixture.h"
#include "tests/support/Polling.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TestPaths.h"

using namespace ZelkTest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Starts the server program with different switches and watches it from outside: exit codes,
// output, socket files, log and registry. The environment members give each test private folders,
// which the child processes inherit and which the test uses to find the same sockets and log.
// StartServer returns once the control socket exists, and later runs of the program with
// -unloadserver then act on that server. A test that has seen its server end sets the pid back to
// -1, so TearDown kills only one that was left over.
class DrennickProcessTest : public ::testing::Test
{
protected:
    DrennickProcessTest()
    {
        for (const char* folder : {"run", "config", "home", "state"})
            fs::create_directories(scratch / folder);
    }
    void TearDown() override
    {
        if (server > 0) {
            ::kill(server, SIGKILL);
            Zelk::Platform::WaitForExit(server, 5s);
        }
    }

    // Comes before the environment members, whose values are built from its path.
    ScratchFolder scratch{"drennick"};
    ScopedEnvironment runtime{"XDG_RUNTIME_DIR", (scratch / "run").string()};
    ScopedEnvironment config{"XDG_CONFIG_HOME", (scratch / "config").string()};
    ScopedEnvironment home{"HOME", (scratch / "home").string()};
    ScopedEnvironment state{"XDG_STATE_HOME", (scratch / "state").string()};
    pid_t server = -1;

    fs::path LogFile() const { return scratch / "state/zelk-pdf/Drennick.log"; }
    std::string ControlSocket() const { return Zelk::PrintServer::ControlSocketPath(); }

    // Starts drennick with the words and waits for its control socket.
    void StartServer(std::vector<std::string> words)
    {
        // The program's path has to stand first in the command, with the switches behind it.
        words.insert(words.begin(), ZELK_DRENNICK_PATH);
        server = Zelk::Platform::SpawnProcess(words);
        ASSERT_GT(server, 0);
        ASSERT_TRUE(WaitUntil([&] { return fs::is_socket(ControlSocket()); }, 5s)) << "no server runs";
    }
};

} // namespace

TEST_F(DrennickProcessTest, ServesOneServerPerUserAndEndsCleanly)
{
    // Without a switch it does nothing at all.
    const ProcessResult bare = RunProcess({ZELK_DRENNICK_PATH}, 30);
    EXPECT_EQ(bare.exitCode, 0);
    // Joining both streams checks in one comparison that neither got a word.
    EXPECT_EQ(bare.output + bare.errorOutput, "");
    EXPECT_FALSE(fs::exists(LogFile())) << "no log is opened without a switch";

    // Taken before the spawn, so the two seconds below cover the start of the process, the
    // connection and the first answer.
    const auto start = std::chrono::steady_clock::now();
    server = Zelk::Platform::SpawnProcess({ZELK_DRENNICK_PATH, "-autorun"});
    ASSERT_GT(server, 0);
    const std::string pipe = Zelk::PrintServer::SettingsPipeServer::DefaultSocketPath();
    const fs::path folder = fs::path(pipe).parent_path();
    PipeClient client;
    ASSERT_TRUE(client.Connect(pipe, 2s));
    ASSERT_TRUE(client.Send(Hex("01 01000000 00000000")));
    EXPECT_EQ(client.Receive(2s), Hex("00 01000000 01000000 01"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    // The event has a socket file of its own beside the settings socket, named "event-" and the
    // event's name.
    const fs::path event = folder / "event-{D253E1AF-2B90-494B-B23C-4EF5A7BE9FB8}";
    EXPECT_TRUE(fs::is_socket(event));
    EXPECT_EQ(
        RunProcess({ZELK_EVENT_TOOL_PATH, "{D253E1AF-2B90-494B-B23C-4EF5A7BE9FB8}", "--query"}, 30).exitCode,
        0);

    // The first server still runs and holds its connection. A second start is no error: it says so
    // and ends with 0.
    const ProcessResult second = RunProcess({ZELK_DRENNICK_PATH, "-autorun"}, 30);
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.output, "drennick: the print server already runs for this user\n");
    // Sent on the connection opened before the second start, so an answer shows that the first
    // server was not replaced or disturbed.
    ASSERT_TRUE(client.Send(Hex("01 02000000 01000000 00")));
    EXPECT_EQ(client.Receive(2s), Hex("00 02000000 04000000 00000000")) << "the first still answers";

    const auto stop = std::chrono::steady_clock::now();
    // The client is still connected at this point, so the server has to end within the second
    // without waiting for it to leave.
    ASSERT_EQ(::kill(server, SIGTERM), 0);
    const std::optional<int> status = Zelk::Platform::WaitForExit(server, 5s);
    // The pid is given up before the checks, as a collected pid may be reused and TearDown must
    // not signal it.
    server = -1;
    EXPECT_LT(std::chrono::steady_clock::now() - stop, 1s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_FALSE(fs::exists(pipe));
    EXPECT_FALSE(fs::exists(event));
    EXPECT_FALSE(client.Receive(1s)) << "the connection is closed";
}

namespace {

// An empty name reads the default value of the key. The result of the read is not passed on, so
// callers that need to know whether a key exists use ClassesKeyExists.
std::u16string ClassesText(std::u16string_view key, std::u16string_view name = u"")
{
    std::u16string text;
    // The test reads in its own process what a child process wrote, so the values must have been
    // stored where both can see them.
    Zelk::Platform::ReadRegistryString(Zelk::Platform::HKEY_CURRENT_USER,
                                       u"Software\\Classes\\" + std::u16string(key), name, text);
    return text;
}

bool ClassesKeyExists(std::u16string_view key)
{
    return Zelk::Platform::RegistryKeyExists(Zelk::Platform::HKEY_CURRENT_USER,
                                             u"Software\\Classes\\" + std::u16string(key));
}

} // namespace

TEST_F(DrennickProcessTest, RegistersAndUnregistersTheClassesWithoutServing)
{
    // Upper case with a slash here, lower case with a dash further down: both forms of the switch
    // have to work. Exit code 0 also shows that the program ended by itself, which a serving one
    // would not.
    const ProcessResult registered = RunProcess({ZELK_DRENNICK_PATH, "/REGSERVER"}, 30);
    EXPECT_EQ(registered.exitCode, 0) << registered.errorOutput;
    EXPECT_FALSE(fs::exists(ControlSocket()));
    EXPECT_FALSE(fs::exists(Zelk::PrintServer::SettingsPipeServer::DefaultSocketPath()));

    const std::u16string printer = u"CLSID\\{7E566677-E575-4C27-BD44-E249B304C0C8}";
    const std::u16string handler = u"CLSID\\{C73BD426-BA14-4289-AC8F-1B8F069074FB}";
    const std::u16string appId = u"{F5F12AB8-9963-4A30-BBFD-1C064096166D}";
    // The registered path is the resolved one, so symbolic links and relative parts are removed
    // before comparing.
    const std::u16string program = fs::canonical(ZELK_DRENNICK_PATH).u16string();
    // Each row is a key below Software\Classes, a value name and the text expected there. The
    // first row expects "Drennick" as the default value of the AppID key.
    const struct
    {
        std::u16string key;
        std::u16string name;
        std::u16string expected;
    } values[] = {
        {u"AppID\\" + appId, u"", u"Drennick"},
        {u"AppID\\drennick", u"AppID", appId},
        {printer, u"", u"PDFPrinter Class"},
        {printer, u"AppID", appId},
        {printer + u"\\ProgID", u"", u"Drennick.PDFPrinter.1"},
        {printer + u"\\VersionIndependentProgID", u"", u"Drennick.PDFPrinter"},
        {printer + u"\\LocalServer32", u"", program},
        {printer + u"\\TypeLib", u"", u"{ACAD0F33-E55C-4EB7-ACD0-4B77C9563860}"},
        {u"Drennick.PDFPrinter.1\\CLSID", u"", u"{7E566677-E575-4C27-BD44-E249B304C0C8}"},
        {u"Drennick.PDFPrinter\\CurVer", u"", u"Drennick.PDFPrinter.1"},
        {handler, u"", u"PDFPrinterEventsHandler Class"},
        {handler + u"\\ProgID", u"", u"Drennick.PDFPrinterEventsHandl.1"},
        {handler + u"\\VersionIndependentProgID", u"", u"Drennick.PDFPrinterEventsHandler"},
        {handler + u"\\LocalServer32", u"", program},
        {handler + u"\\TypeLib", u"", u"{}"},
        {u"Drennick.PDFPrinterEventsHandler\\CLSID", u"", u"{C73BD426-BA14-4289-AC8F-1B8F069074FB}"},
    };
    // The key is turned into a narrow string so that a failure names the row it belongs to.
    for (const auto& value : values)
        EXPECT_EQ(ClassesText(value.key, value.name), value.expected) << fs::path(value.key).string();
    // The classes live in a separate server process, so no library may be registered for loading
    // into the client.
    EXPECT_FALSE(ClassesKeyExists(printer + u"\\InprocServer32"));

    // Registering with a server switch behind it still serves nothing.
    EXPECT_EQ(RunProcess({ZELK_DRENNICK_PATH, "-regserver", "-autorun"}, 30).exitCode, 0);
    EXPECT_FALSE(fs::exists(ControlSocket()));

    const ProcessResult removed = RunProcess({ZELK_DRENNICK_PATH, "-unregserver"}, 30);
    EXPECT_EQ(removed.exitCode, 0) << removed.errorOutput;
    // Looking at the class keys is enough for what lay below them, since a registry key cannot
    // exist without its parent.
    for (const std::u16string& key :
         {printer, handler, std::u16string(u"Drennick.PDFPrinter.1"),
          std::u16string(u"Drennick.PDFPrinterEventsHandler"), std::u16string(u"AppID\\drennick")})
        EXPECT_FALSE(ClassesKeyExists(key)) << fs::path(key).string();
    // Only the entry under the program's name goes. The key with the identifier keeps its text
    // after unregistering.
    EXPECT_EQ(ClassesText(u"AppID\\" + appId), u"Drennick") << "the AppID key stays";
    EXPECT_FALSE(fs::exists(ControlSocket()));
}

TEST_F(DrennickProcessTest, ServerSwitchesRunTheServer)
{
    // Any word that is no action serves, whatever its case and lead.
    StartServer({"-Embedding"});
    ASSERT_EQ(RunProcess({ZELK_DRENNICK_PATH, "-unloadserver"}, 30).exitCode, 0);
    // The first server must be gone before the next start, because a second one for the same user
    // would end at once instead of serving.
    ASSERT_TRUE(Zelk::Platform::WaitForExit(server, 5s));
    server = -1;

    StartServer({"/runAsUser"});
    // The line may be written after the control socket appears, so the log is read again until it
    // is there. The quotes are part of the logged text.
    EXPECT_TRUE(WaitUntil(
        [&] {
            return ReadFile(LogFile()).find("drennick: \"runAsUser is not used here: the print server runs "
                                            "in each user's desktop\"") != std::string::npos;
        },
        5s))
        << ReadFile(LogFile());
}

TEST_F(DrennickProcessTest, UnloadServerEndsTheRunningServer)
{
    // With nobody serving it ends without waiting for a server to appear (the bound only tells a
    // wait apart from a start of the program on a loaded machine).
    auto start = std::chrono::steady_clock::now();
    // No server has been started in this test yet, and having nothing to unload still counts as
    // success.
    const ProcessResult idle = RunProcess({ZELK_DRENNICK_PATH, "-unloadserver"}, 30);
    EXPECT_EQ(idle.exitCode, 0) << idle.errorOutput;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);

    StartServer({"-autorun"});
    // The control socket answers nothing but UnloadServer, and the server goes on.
    PipeClient control;
    ASSERT_TRUE(control.Connect(ControlSocket(), 2s));
    // Command 1 gets an answer on the settings socket, so silence here shows that the control
    // socket does not take settings commands.
    ASSERT_TRUE(control.Send(Request(1)));
    EXPECT_FALSE(control.Receive(300ms));
    control.Close();

    // Starts the clock again for a span that holds both the run of -unloadserver and the end of
    // the server.
    start = std::chrono::steady_clock::now();
    const ProcessResult unloaded = RunProcess({ZELK_DRENNICK_PATH, "-unloadserver"}, 30);
    EXPECT_EQ(unloaded.exitCode, 0) << unloaded.errorOutput;
    // The exit code of -unloadserver speaks only for that process, so the server's own end and
    // status are checked separately.
    const std::optional<int> status = Zelk::Platform::WaitForExit(server, 5s);
    server = -1;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    // Both sockets have to be gone, as a file left behind would look like a running server to
    // StartServer's check.
    EXPECT_FALSE(fs::exists(ControlSocket()));
    EXPECT_FALSE(fs::exists(Zelk::PrintServer::SettingsPipeServer::DefaultSocketPath()));
}
