// zelkpdf-preview as a process on the virtual screen with the real program: registered for the
// user, it shows the file inside a window it is given, follows the window's size and ends with it,
// taking its instance of the program along.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>

#include "app/shell/core/InstanceLock.h"
#include "platform/process/Process.h"
#include "platform/registry/RegistryFunctions.h"
#include "tests/app/window/ProgramRun.h"
#include "tests/app/window/WindowManager.h"
#include "tests/shell/window/EmbeddedWindows.h"
#include "tests/support/RunProcess.h"
#include "tests/support/X11Windows.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace ZelkTest;

namespace {

std::string Preview()
{
    return (fs::path(ZELK_PROGRAM_PATH).parent_path() / "zelkpdf-preview").string();
}

} // namespace

TEST(PreviewProgram, ShowsTheFileInTheGivenWindowFollowsItAndEndsWithIt)
{
    X11Display display;
    ASSERT_TRUE(display.IsOpen()) << "no X display";
    WindowManager manager(display);
    ASSERT_TRUE(manager.IsReady()) << "openbox did not start";
    Display* x = display.Get();
    ProgramRun run;
    const fs::path file = fs::path(ZELK_CORPUS_DIR) / "pikepdf_pikepdf/fourpages.pdf";

    // Not registered yet: one line, no window.
    const ProcessResult unregistered = RunProcess({Preview(), file.string()}, 30);
    EXPECT_EQ(unregistered.exitCode, 1);
    EXPECT_EQ(unregistered.errorOutput.find("zelkpdf-preview: the previewer is not registered"), 0u)
        << unregistered.errorOutput;
    EXPECT_EQ(RunProcess({Preview(), "--into"}, 30).exitCode, 2);

    const ProcessResult registered = RunProcess({Preview(), "--register"}, 60);
    ASSERT_EQ(registered.exitCode, 0) << registered.errorOutput;
    std::u16string folder;
    EXPECT_TRUE(Zelk::Platform::ReadRegistryString(Zelk::Platform::HKEY_CURRENT_USER,
                                                   u"Software\\Zelk PDF\\Settings", u"", folder));
    EXPECT_EQ(fs::path(folder), fs::path(ZELK_PROGRAM_PATH).parent_path());

    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    const Window host = XCreateWindow(x, DefaultRootWindow(x), 60, 60, 700, 500, 0, CopyFromParent,
                                      InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    XMapWindow(x, host);
    XSync(x, False);

    const pid_t preview =
        Zelk::Platform::SpawnProcess({Preview(), "--into", std::to_string(host), file.string()});
    ASSERT_GT(preview, 0);
    Window embedded = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<Window> children = Children(x, host);
            embedded = children.size() == 1 ? children.front() : 0;
            return embedded != 0;
        },
        60s))
        << "the program's window did not come into the host";
    int width = 0, height = 0;
    EXPECT_TRUE(WaitUntil([&] {
        return display.GetSize(embedded, width, height) && width == 700 && height == 500;
    })) << width
        << " x " << height;
    const std::vector<PageLine> pages = run.WaitReady();
    ASSERT_FALSE(pages.empty()) << "no page drawn";
    EXPECT_EQ(pages.front().page, 1);

    // The window grows: the preview follows it.
    XResizeWindow(x, host, 900, 650);
    XSync(x, False);
    EXPECT_TRUE(WaitUntil([&] {
        return display.GetSize(embedded, width, height) && width == 900 && height == 650;
    })) << width
        << " x " << height;

    // The window goes: the preview ends, and its instance with it.
    XDestroyWindow(x, host);
    XSync(x, False);
    const std::optional<int> status = Zelk::Platform::WaitForExit(preview, 15s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    // Nothing serves a viewer pipe any more: the instance went with its window. (A socket file it
    // could not remove on the way refuses connections and is replaced at the next start.)
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(Zelk::App::InstanceRuntimeFolder(), error)) {
        if (entry.path().filename().string().starts_with("pipe-")) {
            EXPECT_FALSE(Serves(entry.path())) << entry.path();
        }
    }

    EXPECT_EQ(RunProcess({Preview(), "--unregister"}, 60).exitCode, 0);
    EXPECT_EQ(RunProcess({Preview(), file.string()}, 30).exitCode, 1);
}
