#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "app/shell/core/InstanceHandOff.h"
#include "app/shell/core/InstanceLock.h"
#include "app/shell/core/Profile.h"
#include "app/shell/core/RegistryFunctions.h"
#include "app/shell/core/WindowMessages.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TestPaths.h"

using namespace Zelk::App;
using ZelkTest::PeerProcess;
using ZelkTest::ProcessResult;
using ZelkTest::RunProcess;
using ZelkTest::ShellFolders;
namespace fs = std::filesystem;

namespace {

const std::string kPeer = ZELK_SHELL_PEER_PATH;
// Above what a second start takes, also one that waits the whole hand-off time for a window that
// never listens: a start must not hang.
constexpr double kStartLimitSeconds = 20;

// Starts the peer as the running instance; its window handle, or 0 when it did not get ready.
uint32_t StartFirst(PeerProcess& peer)
{
    std::string line = peer.ReadLine();
    if (line == "locked")
        line = peer.ReadLine();
    if (line.rfind("ready ", 0) != 0)
        return 0;
    return static_cast<uint32_t>(std::stoul(line.substr(6)));
}

// The lines "message ..." the running instance printed until it ended, sorted.
std::vector<std::string> SortedLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

ProcessResult StartSecond(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), {kPeer, "start"});
    return RunProcess(arguments, kStartLimitSeconds);
}

std::u16string StoredFile()
{
    std::u16string file = u"<none>";
    ReadStoredFile(file);
    return file;
}

} // namespace

TEST(InstanceHandOff, SecondStartHandsItsFileAsAnAbsolutePath)
{
    ShellFolders folders;
    PeerProcess first({kPeer, "first"});
    const uint32_t handle = StartFirst(first);
    ASSERT_NE(handle, 0u);
    uint32_t handler = 0;
    ASSERT_TRUE(ReadRegistryDword(HKEY_CURRENT_USER, kSettingsKey, kHandlerValue, handler));
    EXPECT_EQ(handler, handle);
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, kSettingsKey, kFileValue, u"untouched"));

    const ProcessResult second = StartSecond({"docs/../Report 1.pdf"});
    ASSERT_FALSE(second.timedOut);
    EXPECT_EQ(second.exitCode, 0) << second.errorOutput;
    EXPECT_EQ(second.output, "handed off\n");

    const std::string absolute = (fs::current_path() / "Report 1.pdf").string();
    EXPECT_EQ(StoredFile(), u"untouched") << "the path travels in the request, not through the settings";
    EXPECT_EQ(first.ReadRest(), "message 1025 " + absolute + "\n") << "the message arrives once";
    EXPECT_EQ(first.Wait(), 0);
}

// A file manager opening a selection starts the program once per file, all at once: every file
// reaches the running instance, once.
TEST(InstanceHandOff, SimultaneousStartsLoseNoFile)
{
    ShellFolders folders;
    PeerProcess first({kPeer, "first"});
    ASSERT_NE(StartFirst(first), 0u);
    constexpr int kStarts = 8;
    std::vector<std::future<ProcessResult>> starts;
    std::vector<std::string> expected;
    for (int index = 0; index < kStarts; ++index) {
        const std::string file = "/tmp/selection/file " + std::to_string(index) + ".pdf";
        expected.push_back("message 1025 " + file);
        starts.push_back(std::async(std::launch::async, [file] { return StartSecond({file}); }));
    }
    for (std::future<ProcessResult>& start : starts) {
        const ProcessResult result = start.get();
        EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
        EXPECT_EQ(result.output, "handed off\n");
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SortedLines(first.ReadRest()), expected);
}

// Connections that send nothing (another program's, or a hung start's) hold up no hand-off.
TEST(InstanceHandOff, IdleConnectionsDoNotHoldUpAHandOff)
{
    ShellFolders folders;
    PeerProcess first({kPeer, "first"});
    const uint32_t handle = StartFirst(first);
    ASSERT_NE(handle, 0u);
    std::vector<int> idle;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket = WindowSocketPath(handle);
    std::memcpy(address.sun_path, socket.c_str(), socket.size() + 1);
    for (int index = 0; index < 8; ++index) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        idle.push_back(fd);
    }
    const auto before = std::chrono::steady_clock::now();
    const ProcessResult second = StartSecond({"/tmp/a.pdf"});
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_EQ(second.output, "handed off\n") << second.errorOutput;
    EXPECT_LT(took, std::chrono::seconds(2));
    for (const int fd : idle)
        ::close(fd);
    EXPECT_EQ(first.ReadRest(), "message 1025 /tmp/a.pdf\n");
}

// A start that comes while the running instance is still starting (its window not yet listening,
// as during its first-start question) waits for the window; one whose window never listens opens
// the file itself rather than dropping it.
TEST(InstanceHandOff, AStartWaitsForAWindowStillStartingAndOpensTheFileItselfWhenNoneComes)
{
    {
        ShellFolders folders;
        PeerProcess first({kPeer, "first", "1500"});
        ASSERT_EQ(first.ReadLine(), "locked");
        const ProcessResult second = StartSecond({"/tmp/early.pdf"});
        EXPECT_EQ(second.exitCode, 0) << second.errorOutput;
        EXPECT_EQ(second.output, "handed off\n");
        // The message may come before the window's own "ready".
        const std::vector<std::string> lines = SortedLines(first.ReadRest());
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], "message 1025 /tmp/early.pdf");
        EXPECT_EQ(lines[1].rfind("ready ", 0), 0u);
    }
    ShellFolders folders;
    PeerProcess first({kPeer, "first", "60000"});
    ASSERT_EQ(first.ReadLine(), "locked");
    const ProcessResult second = StartSecond({"/tmp/late.pdf"});
    EXPECT_FALSE(second.timedOut);
    EXPECT_EQ(second.exitCode, 0) << second.errorOutput;
    EXPECT_EQ(second.output, "new instance\n");
}

TEST(InstanceHandOff, OnlyAnOpenFileIsHandedOverAndOnlyToALiveWindow)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> arguments;
        std::string role;
        int handler; // -1: as the running instance wrote it; 0: removed; else this value
        bool delivered;
    } cases[] = {
        {"no file", {}, "handed off", -1, false},
        {"file then a switch that keeps new-file", {"/tmp/a.pdf", "-hideMode"}, "handed off", -1, false},
        {"new instance", {"-newInstance", "/tmp/a.pdf"}, "new instance", -1, false},
        {"re-save", {"/tmp/a.pdf", "-cc"}, "resave", -1, false},
        {"print", {"-p", "/tmp/a.pdf"}, "print", -1, false},
        {"print to", {"-pt", "/tmp/a.pdf", "Office"}, "print", -1, false},
        // The lock file names the window too: settings that lost "Handler" lose no file.
        {"no Handler", {"/tmp/a.pdf"}, "handed off", 0, true},
        // Longer than a request may carry: opened by the start itself, at once.
        {"path too long to hand over",
         {"/" + std::string(kMaxWindowRequestData, 'p')},
         "new instance",
         -1,
         false},
        {"Handler of no window", {"/tmp/a.pdf"}, "handed off", 0x7ffffff0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShellFolders folders;
        PeerProcess first({kPeer, "first"});
        const uint32_t handle = StartFirst(first);
        ASSERT_NE(handle, 0u);
        if (c.handler == 0) {
            ASSERT_TRUE(DeleteRegistryKey(HKEY_CURRENT_USER, kSettingsKey));
        } else if (c.handler > 0) {
            ASSERT_TRUE(WriteRegistryDword(HKEY_CURRENT_USER, kSettingsKey, kHandlerValue, c.handler));
        }
        ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, kSettingsKey, kFileValue, u"untouched"));

        const ProcessResult second = StartSecond(c.arguments);
        ASSERT_FALSE(second.timedOut);
        EXPECT_EQ(second.exitCode, 0) << second.errorOutput;
        EXPECT_EQ(second.output, c.role + "\n");
        EXPECT_EQ(StoredFile(), u"untouched");
        EXPECT_EQ(first.ReadRest(), c.delivered ? "message 1025 /tmp/a.pdf\n" : "")
            << "the running instance got the message only for an open-file";
    }
}

// A damaged settings file: the file still reaches the running instance, and the damage is known.
TEST(InstanceHandOff, ADamagedSettingsFileLosesNoFile)
{
    ShellFolders folders;
    PeerProcess first({kPeer, "first"});
    ASSERT_NE(StartFirst(first), 0u);
    {
        const std::string database = Zelk::Platform::RegistryDatabasePath();
        fs::remove(database + "-wal");
        fs::remove(database + "-shm");
        std::ofstream damage(database, std::ios::binary | std::ios::trunc);
        damage << std::string(8192, 'x');
    }
    Zelk::Platform::ForgetRegistryProblem();
    uint32_t handler = 0;
    EXPECT_FALSE(ReadRegistryDword(HKEY_CURRENT_USER, kSettingsKey, kHandlerValue, handler));
    EXPECT_EQ(Zelk::Platform::GetRegistryProblem(), Zelk::Platform::RegistryProblem::Damaged);
    Zelk::Platform::ForgetRegistryProblem();

    const ProcessResult second = StartSecond({"/tmp/a.pdf"});
    EXPECT_EQ(second.exitCode, 0) << second.errorOutput;
    EXPECT_EQ(second.output, "handed off\n");
    EXPECT_EQ(first.ReadRest(), "message 1025 /tmp/a.pdf\n");
}

TEST(InstanceHandOff, WindowTakesOnlyTheOpenMessageFromOutside)
{
    ShellFolders folders;
    PeerProcess first({kPeer, "first"});
    const uint32_t handle = StartFirst(first);
    ASSERT_NE(handle, 0u);
    for (uint32_t message : {kWmUser + 2, kWmUser, kWmUser + 7, 0u, 0xffffffffu}) {
        WindowConnection window;
        ASSERT_TRUE(window.Connect(handle));
        EXPECT_EQ(window.Send(message, "/tmp/a.pdf"), -1) << message;
    }
    WindowConnection window;
    ASSERT_TRUE(window.Connect(handle));
    EXPECT_EQ(window.Send(kOpenStoredFileMessage), 0);
    // Nothing was stored in "File" and nothing carried: the window found no file to open.
    EXPECT_EQ(first.ReadRest(), "message 1025 \n") << "only the open message reached the window";
}

TEST(InstanceLock, HeldWhileTheInstanceLivesAndFreedWhenItIsKilled)
{
    ShellFolders folders;
    PeerProcess first({kPeer, "first"});
    ASSERT_NE(StartFirst(first), 0u);
    {
        InstanceLock lock;
        EXPECT_EQ(lock.Acquire(), InstanceLock::State::HeldElsewhere);
    }
    struct stat info
    {
    };
    const std::string folder = InstanceRuntimeFolder();
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((fs::path(folder) / "Zelk PDF.lock").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(WindowSocketPath(first.Pid()).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    first.Kill();
    const ProcessResult next = StartSecond({"/tmp/a.pdf"});
    EXPECT_EQ(next.exitCode, 0) << next.errorOutput;
    EXPECT_EQ(next.output, "first instance\n");
}

// Another user's process must neither receive the file nor be able to send the message. Only root
// can start a process of another user, so the test needs root.
TEST(InstanceHandOff, PeersOfAnotherUserAreRefusedBothWays)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a peer as another user";
    constexpr const char* kOtherUser = "65534";

    ShellFolders folders;
    {
        // A listener of another user in the instance's place learns nothing of the file.
        PeerProcess impostor({kPeer, "impostor", kOtherUser});
        ASSERT_NE(StartFirst(impostor), 0u);
        ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, kSettingsKey, kFileValue, u"untouched"));
        // The start waits for a window of its own user, finds none and opens the file itself.
        const ProcessResult second = RunProcess({kPeer, "start", "/tmp/secret.pdf"}, kStartLimitSeconds);
        EXPECT_EQ(second.exitCode, 0) << second.errorOutput;
        EXPECT_EQ(second.output, "new instance\n");
        EXPECT_EQ(StoredFile(), u"untouched");
        impostor.Kill();
        EXPECT_EQ(impostor.ReadRest(), "") << "no request reached the other user";
    }

    // A sender of another user gets no answer, even when the folder's protection has failed.
    PeerProcess first({kPeer, "first"});
    const uint32_t handle = StartFirst(first);
    ASSERT_NE(handle, 0u);
    const std::string socket = WindowSocketPath(handle); // (checks the folder's protection first)
    for (const fs::path& folder : {folders.Path(), folders.Path() / "run", fs::path(socket).parent_path()})
        ASSERT_EQ(::chmod(folder.c_str(), 0711), 0);
    ASSERT_EQ(::chmod(socket.c_str(), 0666), 0);
    // Connected, but the window closes the connection unanswered.
    const ProcessResult other = RunProcess({kPeer, "send", socket, "1025", kOtherUser}, kStartLimitSeconds);
    EXPECT_EQ(other.output, "no answer\n") << other.errorOutput;
    const ProcessResult own = RunProcess({kPeer, "send", socket, "1025"}, kStartLimitSeconds);
    EXPECT_EQ(own.output, "answer 0\n") << own.errorOutput;
    EXPECT_EQ(first.ReadRest(), "message 1025 untouched\n") << "only our own user's message was handled";
}
