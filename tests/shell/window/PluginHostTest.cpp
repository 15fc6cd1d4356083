// npapi_host as a process on the virtual screen with the PDF plug-in and the real program: a
// document served by a loopback server ends up embedded in the host's window and follows its
// size; a broken stream leaves the window empty and no file behind; leaving the page ends the
// program's instance.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>

#include "app/shell/core/InstanceLock.h"
#include "platform/process/Process.h"
#include "platform/registry/RegistryFunctions.h"
#include "tests/app/window/ProgramRun.h"
#include "tests/app/window/WindowManager.h"
#include "tests/shell/window/EmbeddedWindows.h"
#include "tests/support/Environment.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/X11Windows.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace ZelkTest;

namespace {

fs::path Built(const char* relative)
{
    return fs::path(ZELK_PROGRAM_PATH).parent_path().parent_path() / relative;
}

class PluginHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display.IsOpen()) << "no X display";
        ASSERT_TRUE(manager.IsReady()) << "openbox did not start";
        Zelk::Platform::WriteRegistryString(Zelk::Platform::RegistryRoot::CurrentUser,
                                            u"Software\\Zelk PDF\\Settings", u"",
                                            fs::path(ZELK_PROGRAM_PATH).parent_path().u16string());
        const std::string pdf = ReadFile(fs::path(ZELK_CORPUS_DIR) / "pikepdf_pikepdf/fourpages.pdf");
        server.SetReply("/fourpages.pdf",
                        "HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nContent-Length: " +
                            std::to_string(pdf.size()) + "\r\n\r\n" + pdf);
    }

    // The host started with the options; its transcript goes to a file.
    pid_t Start(std::vector<std::string> options)
    {
        std::vector<std::string> command = {"sh",
                                            "-c",
                                            "exec \"$@\" > \"$0\"",
                                            transcript.string(),
                                            Built("tests/npapi_host").string(),
                                            Built("lib/zelk-pdf/libvosslek.so").string(),
                                            server.Url("/fourpages.pdf")};
        command.insert(command.end(), options.begin(), options.end());
        return Zelk::Platform::SpawnProcess(command);
    }
    // The host's window once it has told it.
    Window HostWindow()
    {
        Window window = 0;
        WaitUntil([&] {
            const std::string text = fs::exists(transcript) ? ReadFile(transcript) : "";
            const size_t at = text.find("window ");
            if (at != std::string::npos)
                window = std::strtoul(text.c_str() + at + 7, nullptr, 10);
            return window != 0 && text.find("NPP_DestroyStream") != std::string::npos;
        });
        return window;
    }

    X11Display display;
    WindowManager manager{display};
    ProgramRun run;
    ScratchFolder scratch{"plugin-host"};
    ScopedEnvironment cache{"XDG_CACHE_HOME", (scratch / "cache").c_str()};
    fs::path transcript = scratch / "transcript";
    LoopbackHttpServer server;
};

} // namespace

TEST_F(PluginHostTest, TheDocumentIsEmbeddedFollowsTheWindowAndEndsWithThePage)
{
    Display* x = display.Get();
    const pid_t host = Start({"--size", "700x500", "--resize", "900x650", "--stay", "60"});
    ASSERT_GT(host, 0);
    const Window window = HostWindow();
    ASSERT_NE(window, 0u) << ReadFile(transcript);
    Window embedded = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<Window> children = Children(x, window);
            embedded = children.size() == 1 ? children.front() : 0;
            return embedded != 0;
        },
        60s))
        << ReadFile(transcript);
    int width = 0, height = 0;
    EXPECT_TRUE(WaitUntil([&] {
        return display.GetSize(embedded, width, height) && width == 900 && height == 650;
    })) << width
        << " x " << height;
    const std::vector<PageLine> pages = run.WaitReady();
    ASSERT_FALSE(pages.empty()) << "no page drawn";
    EXPECT_EQ(pages.front().page, 1);

    // Leaving the page: the instance is destroyed, the program's instance ends with its pipe.
    ::kill(host, SIGTERM);
    const std::optional<int> status = Zelk::Platform::WaitForExit(host, 15s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    const std::string text = ReadFile(transcript);
    EXPECT_NE(text.find("NPP_DestroyStream 0 -> 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("NPP_Destroy -> 0\nNP_Shutdown -> 0\n"), std::string::npos) << text;
    EXPECT_TRUE(WaitUntil(
        [&] {
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(Zelk::App::InstanceRuntimeFolder(), error)) {
                if (entry.path().filename().string().starts_with("pipe-") && Serves(entry.path()))
                    return false;
            }
            return true;
        },
        5s));
}

TEST_F(PluginHostTest, ABrokenStreamLeavesTheWindowEmptyAndNoFile)
{
    Display* x = display.Get();
    const pid_t host = Start({"--reason", "1", "--stay", "60"});
    ASSERT_GT(host, 0);
    const Window window = HostWindow();
    ASSERT_NE(window, 0u) << ReadFile(transcript);
    // A viewer would have been started within the stream's end; its window comes in well within a
    // second and a half here (the other test's instance takes under one), so nothing may come.
    EXPECT_FALSE(WaitUntil([&] { return !Children(x, window).empty(); }, 1500ms));
    ::kill(host, SIGTERM);
    ASSERT_TRUE(Zelk::Platform::WaitForExit(host, 15s));
    EXPECT_NE(ReadFile(transcript).find("NPP_DestroyStream 1 -> 0\n"), std::string::npos);
    std::error_code error;
    EXPECT_TRUE(fs::is_empty(scratch / "cache/zelk-pdf/downloads", error) || error);
}
