// The viewer client embedding the real program in a plain Xlib window of the test, under a window
// manager: the program's window becomes the host's child at its size, shows the document, follows
// the host's size, and leaves the host before the program ends with its pipe.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <filesystem>

#include "app/shell/core/InstanceLock.h"
#include "platform/pipes/PipeNames.h"
#include "platform/registry/RegistryFunctions.h"
#include "shell/viewerclient/ViewerClient.h"
#include "tests/app/window/ProgramRun.h"
#include "tests/app/window/WindowManager.h"
#include "tests/support/X11Windows.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace ZelkTest;

namespace {

const fs::path kFourPages = fs::path(ZELK_CORPUS_DIR) / "pikepdf_pikepdf/fourpages.pdf";
constexpr unsigned long kHostColour = 0x00ff00;

Window ParentOf(Display* display, Window window)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return 0;
    if (children)
        XFree(children);
    return parent;
}

unsigned ChildCount(Display* display, Window window)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display, window, &root, &parent, &children, &count);
    if (children)
        XFree(children);
    return count;
}

bool HasProperty(Display* display, Window window, const char* name)
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 16, False, AnyPropertyType,
                       &type, &format, &items, &after, &data);
    if (data)
        XFree(data);
    return type != None;
}

// The share of the host's pixels still in the host's own colour.
double HostColourShare(Display* display, Window host, int width, int height)
{
    XImage* image = XGetImage(display, host, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image)
        return 1.0;
    long same = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            same += (XGetPixel(image, x, y) & 0xffffff) == kHostColour;
    }
    XDestroyImage(image);
    return static_cast<double>(same) / (static_cast<double>(width) * height);
}

} // namespace

TEST(ViewerEmbedding, TheProgramShowsTheFileInsideTheHostAndEndsWithTheClient)
{
    X11Display display;
    ASSERT_TRUE(display.IsOpen()) << "no X display";
    WindowManager manager(display);
    ASSERT_TRUE(manager.IsReady()) << "openbox did not start";
    Display* x = display.Get();

    ProgramRun run; // settings, runtime folder and ready file of the test's own
    run.Place(40, 40, 900, 700);
    Zelk::Platform::WriteRegistryString(Zelk::Platform::RegistryRoot::CurrentUser,
                                        u"Software\\Zelk PDF\\Settings", u"",
                                        fs::path(ZELK_PROGRAM_PATH).parent_path().u16string());

    // The host stands where the test puts it, unframed: the window manager leaves it alone.
    XSetWindowAttributes hostAttributes{};
    hostAttributes.override_redirect = True;
    hostAttributes.background_pixel = kHostColour;
    const Window host =
        XCreateWindow(x, DefaultRootWindow(x), 50, 50, 700, 500, 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect | CWBackPixel, &hostAttributes);
    XStoreName(x, host, "viewer host");
    XMapWindow(x, host);
    XSync(x, False);
    XWindowAttributes hostState{};
    ASSERT_TRUE(WaitUntil([&] {
        return XGetWindowAttributes(x, host, &hostState) && hostState.map_state == IsViewable;
    })) << "map state "
        << hostState.map_state;

    Zelk::Shell::ViewerClient client(static_cast<uint32_t>(host), kFourPages.u16string(),
                                     std::make_unique<Zelk::Shell::DirectViewerStarter>());
    client.Start();
    Window embedded = 0;
    ASSERT_TRUE(WaitUntil(
        [&] { return (embedded = client.EmbeddedWindow()) != 0 && ParentOf(x, embedded) == host; }, 60s))
        << "the program's window did not become the host's child";
    const std::string socket = Zelk::Pipes::PipeSocketPath(Zelk::App::InstanceRuntimeFolder(),
                                                           *Zelk::Pipes::PlainPipeName(client.PipeName()));
    EXPECT_TRUE(fs::exists(socket));

    // At the host's size, shown, unframed, with page 1 drawn over the host's colour.
    int width = 0, height = 0;
    EXPECT_TRUE(WaitUntil([&] {
        return display.GetSize(embedded, width, height) && width == 700 && height == 500;
    })) << width
        << " x " << height;
    EXPECT_TRUE(WaitUntil([&] { return display.IsOnScreen(embedded); }));
    EXPECT_FALSE(HasProperty(x, embedded, "_NET_FRAME_EXTENTS")) << "the window manager framed the window";
    const std::vector<PageLine> pages = run.WaitReady();
    ASSERT_FALSE(pages.empty()) << "no page drawn";
    EXPECT_EQ(pages.front().page, 1);
    EXPECT_TRUE(WaitUntil([&] { return HostColourShare(x, host, 700, 500) < 0.01; }))
        << "the host's area does not show the program";

    // The host grows, the client follows.
    XResizeWindow(x, host, 900, 650);
    XSync(x, False);
    client.Resize(900, 650);
    EXPECT_TRUE(WaitUntil([&] {
        return display.GetSize(embedded, width, height) && width == 900 && height == 650;
    })) << width
        << " x " << height;

    // Stop: the window leaves the host, and the program ends by itself with its pipe (the client
    // would end it only after 5 s).
    const auto stopping = std::chrono::steady_clock::now();
    client.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 5s);
    EXPECT_EQ(ChildCount(x, host), 0u);
    EXPECT_FALSE(fs::exists(socket));
    XDestroyWindow(x, host);
    XSync(x, False);
}
