// The Firefox closer on a virtual screen with a window manager: stand-in browser windows started
// through links named after browsers, closed through tolvane as their close button would close
// them (the whole program runs under xvfb-run).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include "installer/core/Closers.h"
#include "platform/process/Process.h"
#include "tests/app/window/WindowManager.h"
#include "tests/installer/SetupConversation.h"

using namespace Zelk::Installer;

namespace {

int RunTolvane()
{
    const pid_t pid = Zelk::Platform::SpawnProcess({TolvanePath()});
    const std::optional<int> status =
        pid > 0 ? Zelk::Platform::WaitForExit(pid, std::chrono::seconds(20)) : std::nullopt;
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

// Whether the process's window shows within the time. A window mapped while openbox is still
// starting waits in openbox's queue until some other event wakes it; each look therefore touches a
// property of the root window, whose change openbox hears.
bool WindowShowsWithin(const ZelkTest::X11Display& display, pid_t pid, std::chrono::milliseconds limit)
{
    ::Display* x = display.Get();
    const Atom nudge = XInternAtom(x, "_ZELK_TEST_NUDGE", False);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (ZelkTest::ViewableWindow(display, pid) == 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        const long value = 1;
        XChangeProperty(x, DefaultRootWindow(x), nudge, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&value), 1);
        XFlush(x);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A stand-in browser window started through a link of the name; ended (if still running) and
// collected at the end.
class StandIn
{
public:
    StandIn(const ZelkTest::X11Display& display, const std::filesystem::path& folder, const std::string& name,
            bool takesDelete = true)
        : m_display(display)
    {
        const std::filesystem::path link = folder / name;
        std::filesystem::create_symlink(CloseStandInPath(), link);
        std::vector<std::string> arguments{link.string()};
        if (!takesDelete)
            arguments.emplace_back("--no-delete");
        m_pid = Zelk::Platform::SpawnProcess(arguments);
        m_shown = m_pid > 0 && WindowShowsWithin(display, m_pid, std::chrono::seconds(20));
    }
    ~StandIn()
    {
        if (m_pid > 0 && !m_ended) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool IsShown() const { return m_shown; }
    // Why a stand-in did not show: whether it still runs, else how it ended.
    std::string State()
    {
        int status = 0;
        const pid_t ended = ::waitpid(m_pid, &status, WNOHANG);
        if (ended != m_pid) {
            std::string windows = "running:";
            for (Window w : m_display.FindProcessWindows(m_pid))
                windows += " " + std::to_string(w) +
                           (m_display.IsOnScreen(w) ? " on screen" : " off screen") +
                           (m_display.IsManaged(w) ? " managed" : " override");
            return windows;
        }
        m_ended = true;
        return WIFEXITED(status) ? "exited " + std::to_string(WEXITSTATUS(status))
                                 : "killed by signal " + std::to_string(WTERMSIG(status));
    }
    // Whether the process ends within the time; collected then.
    bool EndsWithin(std::chrono::milliseconds limit)
    {
        m_ended = m_ended ||
                  ZelkTest::WaitUntil([&] { return ::waitpid(m_pid, nullptr, WNOHANG) == m_pid; }, limit);
        return m_ended;
    }

private:
    const ZelkTest::X11Display& m_display;
    pid_t m_pid = -1;
    bool m_shown = false;
    bool m_ended = false;
};

class FirefoxCloserTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_display.IsOpen()) << "no display";
        m_manager = std::make_unique<ZelkTest::WindowManager>(m_display);
        ASSERT_TRUE(m_manager->IsReady());
        if (!FindProcesses("firefox").empty())
            GTEST_SKIP() << "a Firefox runs on this machine";
    }

    ZelkTest::X11Display m_display;
    std::unique_ptr<ZelkTest::WindowManager> m_manager;
    ZelkTest::PrivateRuntime m_runtime;
    ZelkTest::TempFolder m_links;
};

TEST_F(FirefoxCloserTest, ClosesEveryFirefoxWindowAndNothingElse)
{
    StandIn firefox(m_display, m_links.Path(), "firefox");
    StandIn esr(m_display, m_links.Path(), "firefox-esr");
    StandIn thunderbird(m_display, m_links.Path(), "thunderbird");
    ASSERT_TRUE(firefox.IsShown() && esr.IsShown() && thunderbird.IsShown())
        << firefox.State() << ", " << esr.State() << ", " << thunderbird.State();

    int exitCode = -1;
    EXPECT_EQ(ZelkTest::Converse({"query", "400", "close", "400", "end"}, [&] { exitCode = RunTolvane(); }),
              "01000000 00040000\nclosed\n");
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(firefox.EndsWithin(std::chrono::seconds(2)));
    EXPECT_TRUE(esr.EndsWithin(std::chrono::seconds(2)));
    EXPECT_FALSE(thunderbird.EndsWithin(std::chrono::milliseconds(300)));

    EXPECT_EQ(ZelkTest::Converse({"query", "400", "end"}, [&] { exitCode = RunTolvane(); }),
              "01000000 00000000\nclosed\n");
}

// A window without WM_DELETE_WINDOW is closed by the window manager on tolvane's request.
TEST_F(FirefoxCloserTest, AsksTheWindowManagerForAWindowThatTakesNoDeleteMessage)
{
    StandIn firefox(m_display, m_links.Path(), "firefox", false);
    ASSERT_TRUE(firefox.IsShown()) << firefox.State();
    int exitCode = -1;
    EXPECT_EQ(ZelkTest::Converse({"close", "400", "end"}, [&] { exitCode = RunTolvane(); }), "closed\n");
    EXPECT_EQ(exitCode, 0);
    // Under load the window manager was once seen to let the first request go by; the setup
    // program asks again while a browser still runs, and so does this test, once.
    if (!firefox.EndsWithin(std::chrono::seconds(5))) {
        EXPECT_EQ(ZelkTest::Converse({"close", "400", "end"}, [&] { exitCode = RunTolvane(); }), "closed\n");
    }
    EXPECT_TRUE(firefox.EndsWithin(std::chrono::seconds(5)));
}

} // namespace
