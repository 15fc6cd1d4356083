#pragma once

// A small window manager (openbox) on the test's display for the life of the object, and what the
// window tests ask of the program's windows through it: the viewable top-level windows of a
// process, a window's title, and keys typed into the focused window as a user types them
// (xdotool, through the XTEST extension).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/Polling.h"
#include "tests/support/RunProcess.h"
#include "tests/support/X11Windows.h"

extern char** environ;

namespace ZelkTest {

class WindowManager
{
public:
    explicit WindowManager(const X11Display& display)
    {
        std::string program = "openbox";
        std::string option = "--sm-disable";
        char* argv[] = {program.data(), option.data(), nullptr};
        if (::posix_spawnp(&m_pid, "openbox", nullptr, nullptr, argv, environ) != 0)
            m_pid = -1;
        m_ready =
            m_pid > 0 && WaitUntil([&] { return display.HasWindowManager(); }, std::chrono::seconds(30));
        // Dialogs come and go between two questions about them: the server's "no such window"
        // answer is expected then, not a reason to end the test.
        m_previousHandler = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    }
    ~WindowManager()
    {
        XSetErrorHandler(m_previousHandler);
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    bool IsReady() const { return m_ready; }

private:
    pid_t m_pid = -1;
    bool m_ready = false;
    XErrorHandler m_previousHandler = nullptr;
};

// The process's viewable top-level windows the window manager frames (no tooltip or popup), other
// than the one given (0 for none).
inline std::vector<Window> OtherViewableWindows(const X11Display& display, pid_t pid, Window except)
{
    std::vector<Window> windows;
    for (Window window : display.FindProcessWindows(pid)) {
        if (window != except && display.IsOnScreen(window) && display.IsManaged(window))
            windows.push_back(window);
    }
    return windows;
}

// The program's viewable top-level window; 0 when it has none (yet).
inline Window ViewableWindow(const X11Display& display, pid_t pid)
{
    const std::vector<Window> windows = OtherViewableWindows(display, pid, 0);
    return windows.empty() ? 0 : windows.front();
}

// The window's title as xprop reads WM_NAME; "" when it has none.
inline std::string WindowTitle(Window window)
{
    const ProcessResult read = RunProcess({"xprop", "-id", std::to_string(window), "WM_NAME"}, 30);
    const size_t open = read.output.find('"');
    const size_t close = read.output.rfind('"');
    return open == std::string::npos || close <= open ? std::string()
                                                      : read.output.substr(open + 1, close - open - 1);
}

// Whether a window of the process of that type shows within the time (a tooltip comes after a
// delay).
inline bool WindowShows(const X11Display& display, pid_t pid, const char* type, std::chrono::milliseconds within)
{
    return WaitUntil(
        [&] {
            for (Window window : display.FindProcessWindows(pid)) {
                if (display.IsOnScreen(window) && display.HasWindowType(window, type))
                    return true;
            }
            return false;
        },
        within);
}

inline bool MenuShows(const X11Display& display, pid_t pid, std::chrono::milliseconds within)
{
    return WindowShows(display, pid, "_NET_WM_WINDOW_TYPE_POPUP_MENU", within);
}

// Makes the window the active one and types the keys ("ctrl+o") into it; whether xdotool ran.
inline bool TypeKeys(Window window, const std::string& keys)
{
    const std::string id = std::to_string(window);
    return RunProcess({"xdotool", "windowactivate", "--sync", id}, 30).exitCode == 0 &&
           RunProcess({"xdotool", "key", "--clearmodifiers", keys}, 30).exitCode == 0;
}

} // namespace ZelkTest
