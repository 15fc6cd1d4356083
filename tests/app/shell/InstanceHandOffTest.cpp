#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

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
// Far above what a second start takes: a start that waits for nothing must not hang.
constexpr double kStartLimitSeconds = 10;

// Starts the peer as the running instance; its window handle, or 0 when it did not get ready.
uint32_t StartFirst(PeerProcess& peer)
{
    const std::string line = peer.ReadLine();
    if (line.rfind("ready ", 0) != 0)
        return 0;
    return static_cast<uint32_t>(std::stoul(line.substr(6)));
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

std::u16string Wide(const std::string& text)
{
    return Zelk::CUString::FromUtf8(text).Str();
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

    const ProcessResult second = StartSecond({"docs/../Report 1.pdf"});
    ASSERT_FALSE(second.timedOut);
    EXPECT_EQ(second.exitCode, 0) << second.errorOutput;
    EXPECT_EQ(second.output, "handed off\n");

    const std::string absolute = (fs::current_path() / "Report 1.pdf").string();
    EXPECT_EQ(StoredFile(), Wide(absolute));
    EXPECT_EQ(first.ReadRest(), "message 1025 0 " + absolute + "\n") << "the message arrives once";
    EXPECT_EQ(first.Wait(), 0);
}

TEST(InstanceHandOff, OnlyAnOpenFileIsHandedOverAndOnlyToALiveWindow)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> arguments;
        std::string role;
        int handler; // -1: as the running instance wrote it; 0: removed; else this value
    } cases[] = {
        {"no file", {}, "handed off", -1},
        {"file then a switch that keeps new-file", {"/tmp/a.pdf", "-hideMode"}, "handed off", -1},
        {"new instance", {"-newInstance", "/tmp/a.pdf"}, "new instance", -1},
        {"re-save", {"/tmp/a.pdf", "-cc"}, "resave", -1},
        {"print", {"-p", "/tmp/a.pdf"}, "print", -1},
        {"print to", {"-pt", "/tmp/a.pdf", "Office"}, "print", -1},
        {"no Handler", {"/tmp/a.pdf"}, "handed off", 0},
        {"Handler of no window", {"/tmp/a.pdf"}, "handed off", 0x7ffffff0},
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
        EXPECT_EQ(first.ReadRest(), "") << "the running instance got no message";
    }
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
        EXPECT_EQ(window.Send(message, 12345), -1) << message;
    }
    WindowConnection window;
    ASSERT_TRUE(window.Connect(handle));
    EXPECT_EQ(window.Send(kOpenStoredFileMessage, 0), 0);
    // Nothing was stored in "File": the window found no file to open.
    EXPECT_EQ(first.ReadRest(), "message 1025 0 \n") << "only the open message reached the window";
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
        const ProcessResult second = StartSecond({"/tmp/secret.pdf"});
        EXPECT_EQ(second.exitCode, 0) << second.errorOutput;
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
    EXPECT_EQ(first.ReadRest(), "message 1025 0 untouched\n") << "only our own user's message was handled";
}
