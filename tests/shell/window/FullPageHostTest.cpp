// ie_fullpage_host as a process on the virtual screen with the viewer control, the running print
// server (which starts the program) and the real program: a served document ends up embedded in
// the host's content window, follows its size, and the program's instance ends with the page.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <set>

#include "app/shell/core/InstanceLock.h"
#include "platform/process/Process.h"
#include "tests/app/window/WindowManager.h"
#include "tests/shell/window/EmbeddedWindows.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/PrintChain.h"
#include "tests/support/X11Windows.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace ZelkTest;

// Follows one document from a loopback server into a window three levels deep, then checks that
// everything is taken down again. The display, window manager, print chain and print server must
// be up before the host is spawned. From then on the test learns of the host's progress from its
// transcript file and of the windows from the X server, polling both because several processes
// work at their own pace. The content window's number, read from the transcript, is the link
// between the two. SIGTERM starts the teardown, which is judged by exit status, transcript and
// sockets.
TEST(FullPageHost, TheControlShowsTheServedDocumentThroughThePrintServer)
{
    X11Display display;
    ASSERT_TRUE(display.IsOpen()) << "no X display";
    WindowManager manager(display);
    ASSERT_TRUE(manager.IsReady()) << "openbox did not start";
    PrintChain chain("fullpage");
    if (const std::optional<std::string> skip = chain.Prepare())
        GTEST_SKIP() << *skip;
    ASSERT_EQ(chain.problem, "");
    const char* screen = std::getenv("DISPLAY");
    // The server gets the display explicitly because the program it starts has to open its window
    // on the same screen.
    ASSERT_TRUE(chain.StartServer({std::string("DISPLAY=") + (screen ? screen : "")})) << chain.ServerLog();

    const std::string pdf = ReadFile(fs::path(ZELK_CORPUS_DIR) / "pikepdf_pikepdf/fourpages.pdf");
    LoopbackHttpServer server;
    server.SetReply("/fourpages.pdf", "HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nContent-Length: " +
                                          std::to_string(pdf.size()) + "\r\n\r\n" + pdf);
    // The print server's own sockets, there before the page.
    const std::string runtime = (chain.scratch / "run/Zelk PDF-0").string();
    std::set<fs::path> before;
    std::error_code listed;
    // With the error_code overload a folder that cannot be read gives an empty loop instead of an
    // exception, and the set stays empty.
    for (const auto& entry : fs::directory_iterator(runtime, listed))
        before.insert(entry.path());
    const fs::path built = fs::path(ZELK_PROGRAM_PATH).parent_path().parent_path();
    const fs::path transcript = chain.scratch / "transcript";
    // The shell receives the transcript path as $0 and the host with its arguments as $@. Through
    // exec the host takes the shell's place, so no shell is left between the SIGTERM sent below
    // and the host.
    const pid_t host = Zelk::Platform::SpawnProcess(
        chain.As({"env", std::string("DISPLAY=") + (screen ? screen : ""),
                  "XDG_CACHE_HOME=" + (chain.scratch / "cache").string(), "sh", "-c", "exec \"$@\" > \"$0\"",
                  transcript.string(), (built / "tests/ie_fullpage_host").string(), "--register",
                  (built / "lib/zelk-pdf/liblumeth.so").string(), server.Url("/fourpages.pdf"), "--size",
                  "700x500", "--resize", "900x650", "--stay", "60"}));
    ASSERT_GT(host, 0);
    Window content = 0;
    ASSERT_TRUE(WaitUntil([&] {
        const std::string text = fs::exists(transcript) ? ReadFile(transcript) : "";
        const size_t at = text.find("content window ");
        // "content window " is 15 characters long, so the decimal number starts at at + 15. It is
        // parsed again on each poll, so a number read from a half-written line does not stick.
        if (at != std::string::npos)
            content = std::strtoul(text.c_str() + at + 15, nullptr, 10);
        return content != 0 && text.find("OnSize 900 650") != std::string::npos;
    })) << ReadFile(transcript);
    EXPECT_NE(ReadFile(transcript).find("Load -> 0x00000000\n"), std::string::npos) << ReadFile(transcript);

    // The content window holds the control's window, which holds the program's.
    Window embedded = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<Window> controls = Children(display.Get(), content);
            const std::vector<Window> inner =
                controls.size() == 1 ? Children(display.Get(), controls.front()) : std::vector<Window>{};
            // Anything but exactly one child at either level resets the result to 0 and the
            // polling goes on, so a window seen in passing is not kept.
            embedded = inner.size() == 1 ? inner.front() : 0;
            return embedded != 0;
        },
        60s))
        << ReadFile(transcript) << chain.ServerLog();
    int width = 0, height = 0;
    EXPECT_TRUE(WaitUntil([&] {
        return display.GetSize(embedded, width, height) && width == 900 && height == 650;
    })) << width
        << " x " << height;

    ::kill(host, SIGTERM);
    const std::optional<int> status = Zelk::Platform::WaitForExit(host, 15s);
    ASSERT_TRUE(status);
    // A normal exit with 0 means the host caught the signal and closed down by itself; death by
    // the signal would fail WIFEXITED.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    // The two lines must follow each other directly, with no call recorded between them.
    EXPECT_NE(ReadFile(transcript).find("OnDestroy\nRelease\n"), std::string::npos) << ReadFile(transcript);
    // The program's instance ends with its pipe (the print server's own sockets stay).
    EXPECT_TRUE(WaitUntil(
        [&] {
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(runtime, error)) {
                // Sockets listed before the page are passed over, since the print server is still
                // running and may serve them. For the others a connection is tried, so a leftover
                // socket file that nobody listens on does not count as a living instance.
                if (entry.path().filename().string().starts_with("pipe-") && !before.count(entry.path()) &&
                    Serves(entry.path()))
                    return false;
            }
            return true;
        },
        5s));
}
