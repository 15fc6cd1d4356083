// Where the window goes, across two runs of the program on a virtual screen with a small window
// manager (openbox), driven as a user drives it through the manager: a resize below the smallest
// size stops there, a window closed maximised comes back maximised, and start-up forgets that
// once it has used it, and a window moved and resized comes back where it was closed (onto the
// screen when its place is off it). Also a start in hide mode, which never puts the window on the
// screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <thread>

#include "app/shell/core/Profile.h"
#include "app/shell/core/WindowMessages.h"
#include "tests/app/window/ProgramRun.h"
#include "tests/app/window/WindowManager.h"
#include "tests/support/Polling.h"
#include "tests/support/X11Windows.h"
#include "tests/support/TestPaths.h"

namespace fs = std::filesystem;
using namespace ZelkTest;
using Zelk::App::GetProfileInt;
using Zelk::App::kSettingsSection;

namespace {

const fs::path kFourPages = fs::path(ZELK_CORPUS_DIR) / "pikepdf_pikepdf/fourpages.pdf";

// The outer size: the window's own plus the manager's frame around it.
bool OuterSize(const X11Display& display, Window window, int& width, int& height)
{
    const std::vector<long> extents = display.FrameExtents(window);
    if (extents.size() != 4 || !display.GetSize(window, width, height))
        return false;
    width += static_cast<int>(extents[0] + extents[1]);
    height += static_cast<int>(extents[2] + extents[3]);
    return true;
}

struct Rectangle
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rectangle&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rectangle& r)
{
    return out << r.left << "," << r.top << " " << r.width << " x " << r.height;
}

// The outer rectangle on the screen, as the window manager has it.
Rectangle OuterRectangle(const X11Display& display, Window window)
{
    Rectangle outer;
    const std::vector<long> extents = display.FrameExtents(window);
    if (extents.size() != 4 || !OuterSize(display, window, outer.width, outer.height) ||
        !display.GetScreenPosition(window, outer.left, outer.top))
        return Rectangle{};
    outer.left -= static_cast<int>(extents[0]);
    outer.top -= static_cast<int>(extents[2]);
    return outer;
}

// The outer rectangle once the manager has finished with it: the same on two reads in a row
// (the manager sets the window's state, size and frame one after the other).
Rectangle SettledOuterRectangle(const X11Display& display, Window window)
{
    Rectangle last = OuterRectangle(display, window);
    WaitUntil([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const Rectangle now = OuterRectangle(display, window);
        const bool same = now == last;
        last = now;
        return same;
    });
    return last;
}

// The same, once the rectangle is the expected one or that never comes: a busy machine may show
// the window at the toolkit's first size for a while before the stored placement reaches it.
Rectangle SettledOuterRectangle(const X11Display& display, Window window, const Rectangle& expected)
{
    WaitUntil([&] { return OuterRectangle(display, window) == expected; });
    return SettledOuterRectangle(display, window);
}

// Closes the window through the manager and follows its outer rectangle until the window leaves
// the screen: the last one read is where the window was when the program stored its placement.
// (After a restore, the toolkit may still resize the window once it learns the manager's frame;
// on a busy machine that comes late, so no fixed wait can tell that the rectangle is final.)
Rectangle CloseAndFollow(const X11Display& display, Window window)
{
    // The window goes away between two questions about it: the server's "no such window" answer
    // is expected then, not a reason to end the test.
    const auto previous = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    Rectangle last = OuterRectangle(display, window);
    display.Close(window);
    WaitUntil([&] {
        if (!display.IsOnScreen(window))
            return true;
        const Rectangle now = OuterRectangle(display, window);
        if (now.width > 0)
            last = now;
        return false;
    });
    XSync(display.Get(), False);
    XSetErrorHandler(previous);
    return last;
}

// What closing the window stored.
Rectangle StoredRectangle()
{
    return Rectangle{GetProfileInt(kSettingsSection, u"Left", -1), GetProfileInt(kSettingsSection, u"Top", -1),
                     GetProfileInt(kSettingsSection, u"Width", -1), GetProfileInt(kSettingsSection, u"Height", -1)};
}

// Starts the program on the four-page file and waits for its window on the screen; 0 when it does
// not come.
Window StartShown(ProgramRun& run, const X11Display& display)
{
    fs::remove(run.ReadyPath());
    Window window = 0;
    if (run.Start({"-newInstance", kFourPages.string()}) && !run.WaitReady().empty())
        WaitUntil([&] { return (window = ViewableWindow(display, run.Pid())) != 0; });
    return window;
}

} // namespace

TEST(Placement, ResizeStopsAtTheSmallestSizeAndAMaximisedCloseComesBackMaximisedOnce)
{
    X11Display display;
    ASSERT_TRUE(display.IsOpen()) << "no X display";
    WindowManager manager(display);
    ASSERT_TRUE(manager.IsReady()) << "openbox did not start";

    ProgramRun run;
    run.Place(60, 40, 900, 700);
    Window window = StartShown(run, display);
    ASSERT_NE(window, 0u);
    EXPECT_FALSE(display.IsMaximised(window));
    int width = 0;
    int height = 0;
    ASSERT_TRUE(WaitUntil([&] { return OuterSize(display, window, width, height) && width == 900; }))
        << width << " x " << height;
    EXPECT_EQ(height, 700);

    // Dragged smaller than 650 x 300: the window stops there.
    display.Resize(window, 400, 200);
    EXPECT_TRUE(WaitUntil([&] { return OuterSize(display, window, width, height) && width < 900; }));
    EXPECT_EQ(width, 650);
    EXPECT_EQ(height, 300);

    // Maximised and closed (once the program has drawn its pages at the new size): the next
    // start is maximised, and the outer rectangle on the screen is stored.
    std::string before = run.LastReadyText();
    display.SetMaximised(window, true);
    const Rectangle screen{0, 0, display.ScreenWidth(), display.ScreenHeight()};
    ASSERT_TRUE(WaitUntil([&] { return display.IsMaximised(window) && OuterRectangle(display, window) == screen; }))
        << OuterRectangle(display, window);
    ASSERT_FALSE(run.WaitReady(before).empty());
    const Rectangle maximised = screen;
    display.Close(window);
    ASSERT_TRUE(run.WaitEnded()) << "the program did not end when its window closed";
    EXPECT_EQ(GetProfileInt(kSettingsSection, u"FullScreen", -1), 1);
    EXPECT_EQ(StoredRectangle(), maximised);

    fs::remove(run.ReadyPath());
    ASSERT_TRUE(run.Start({"-newInstance", kFourPages.string()}));
    ASSERT_FALSE(run.WaitReady().empty());
    ASSERT_TRUE(WaitUntil([&] { return (window = ViewableWindow(display, run.Pid())) != 0; }));
    EXPECT_TRUE(WaitUntil([&] { return display.IsMaximised(window); }));
    // Start-up used the value and reset it: a window closed unmaximised next time comes back as
    // it was.
    EXPECT_EQ(GetProfileInt(kSettingsSection, u"FullScreen", -1), 0);
    before = run.LastReadyText();
    display.SetMaximised(window, false);
    ASSERT_TRUE(WaitUntil([&] { return !display.IsMaximised(window); }));
    ASSERT_FALSE(run.WaitReady(before).empty());
    EXPECT_LT(SettledOuterRectangle(display, window).width, maximised.width);
    const Rectangle restored = CloseAndFollow(display, window);
    ASSERT_TRUE(run.WaitEnded());
    EXPECT_EQ(GetProfileInt(kSettingsSection, u"FullScreen", -1), 0);
    EXPECT_EQ(StoredRectangle(), restored);
}

// Moved and resized through the manager, then closed: the next start shows the window where it
// was, position and size; a position no screen holds any more comes back onto the screen.
TEST(Placement, TheWindowComesBackWhereItWasClosed)
{
    X11Display display;
    ASSERT_TRUE(display.IsOpen()) << "no X display";
    WindowManager manager(display);
    ASSERT_TRUE(manager.IsReady()) << "openbox did not start";

    ProgramRun run;
    run.Place(60, 40, 900, 700);
    Window window = StartShown(run, display);
    ASSERT_NE(window, 0u);
    const Rectangle placed{60, 40, 900, 700};
    EXPECT_EQ(SettledOuterRectangle(display, window, placed), placed);

    ASSERT_EQ(RunProcess({"xdotool", "windowmove", std::to_string(window), "300", "200"}, 30).exitCode, 0);
    ASSERT_TRUE(WaitUntil([&] { return OuterRectangle(display, window).left == 300; }))
        << OuterRectangle(display, window);
    display.Resize(window, 1000, 750);
    ASSERT_TRUE(WaitUntil([&] { return OuterRectangle(display, window).width > 900; }));
    const Rectangle closed = CloseAndFollow(display, window);
    ASSERT_TRUE(run.WaitEnded());
    EXPECT_EQ(closed.left, 300);
    EXPECT_EQ(closed.top, 200);
    EXPECT_EQ(StoredRectangle(), closed);

    window = StartShown(run, display);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(SettledOuterRectangle(display, window, closed), closed);
    display.Close(window);
    ASSERT_TRUE(run.WaitEnded());

    // Stored on a screen to the right that is gone now: as far right as this screen allows.
    run.Place(display.ScreenWidth() + 500, 200, 900, 700);
    window = StartShown(run, display);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(SettledOuterRectangle(display, window),
              (Rectangle{display.ScreenWidth() - 900, 200, 900, 700}));
}

// Nor is the offer to become the PDF viewer, even at the first start.
TEST(HideMode, TheWindowIsNeverOnTheScreen)
{
    X11Display display;
    ASSERT_TRUE(display.IsOpen()) << "no X display";
    ProgramRun run;
    run.FreshProfile();
    run.Place(60, 40, 900, 700);
    ASSERT_TRUE(run.Start({"-hideMode", kFourPages.string()})) << "the program did not start";

    // The running window answers the open-stored-file message from its UI thread; with no file
    // stored it opens nothing and stays where it is. Its answer shows start-up is over.
    uint32_t handle = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            return Zelk::App::ReadRegistryDword(Zelk::App::RegistryRoot::CurrentUser, Zelk::App::kSettingsKey,
                                                u"Handler", handle);
        },
        std::chrono::seconds(60)));
    std::optional<int32_t> answer;
    ASSERT_TRUE(WaitUntil(
        [&] {
            Zelk::App::WindowConnection connection;
            if (!connection.Connect(handle))
                return false;
            answer = connection.Send(Zelk::App::kOpenStoredFileMessage);
            return answer.has_value();
        },
        std::chrono::seconds(60)));
    EXPECT_EQ(answer, -1);
    EXPECT_TRUE(run.IsRunning());
    for (Window window : display.FindProcessWindows(run.Pid()))
        EXPECT_FALSE(display.IsOnScreen(window)) << "window " << window << " is on the screen";
    EXPECT_EQ(ViewableWindow(display, run.Pid()), 0u);
}
