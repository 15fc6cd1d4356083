// paint_watch: when a viewer's page is on the screen, told from the screen alone, so that any
// viewer is measured the same way. scripts/bench-view runs it on zelkpdf and on its peers.
//
//   paint_watch first-paint COMMAND [ARGUMENT...]
//   paint_watch scroll PRESSES COMMAND [ARGUMENT...]
//
// The command is started, its window found by its process id (_NET_CLIENT_LIST, _NET_WM_PID, else
// the first new window), and
// the page area (the middle half of the window in both directions, where every viewer puts the
// top page) is taken from the screen every 10 ms. The page is painted at the first picture of the
// area that is the one the area then keeps (no change for 1.5 s) and is not of one colour: the
// time from the start to that picture is printed as "painted SECONDS". With "scroll" Page Down is
// then pressed (xdotool) up to PRESSES times; after each press the area is watched until it stays
// the same for 0.3 s, and "press N SECONDS" gives the time from the press to the first picture of
// what stayed. A press that changes nothing is the end of the document and ends the presses.
// "rss-start KIB" before the presses and "rss KIB" after them give the resident set of the
// command's process. The command is then ended.
// Exit status 1, with a line on standard error, when the window never showed a page or the first
// press changed nothing: a bench that measured nothing says so.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPoll = std::chrono::milliseconds(10);
constexpr auto kSettledAtStart = std::chrono::milliseconds(1500);
constexpr auto kSettledAfterPress = std::chrono::milliseconds(300);
constexpr auto kStartLimit = std::chrono::seconds(30);
constexpr auto kPressLimit = std::chrono::seconds(5);

double Seconds(Clock::duration span)
{
    return std::chrono::duration<double>(span).count();
}

struct Picture
{
    uint64_t hash = 0;
    bool blank = true;
    bool operator==(const Picture& other) const { return hash == other.hash && blank == other.blank; }
};

class ScreenArea
{
public:
    ScreenArea() : m_display(XOpenDisplay(nullptr))
    {
        if (!m_display) {
            std::fprintf(stderr, "paint_watch: no display\n");
            std::exit(2);
        }
    }
    ~ScreenArea() { XCloseDisplay(m_display); }

    // The windows the window manager lists now.
    std::vector<Window> ListWindows()
    {
        return WindowProperty(DefaultRootWindow(m_display),
                              XInternAtom(m_display, "_NET_CLIENT_LIST", False));
    }

    // The top-level window of the process, once the window manager lists it; for a program that
    // names no process on its windows (mupdf), the first window listed that was not there before.
    std::optional<Window> FindWindow(pid_t pid, const std::vector<Window>& before)
    {
        const Atom clients = XInternAtom(m_display, "_NET_CLIENT_LIST", False);
        const Atom pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
        std::vector<Window> windows = WindowProperty(DefaultRootWindow(m_display), clients);
        std::optional<Window> unnamed;
        for (Window window : windows) {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(m_display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                                   &count, &after, &data) == Success &&
                data) {
                const long owner = count == 1 ? *reinterpret_cast<long*>(data) : 0;
                XFree(data);
                if (owner == pid)
                    return window;
            } else if (!unnamed && std::find(before.begin(), before.end(), window) == before.end()) {
                unnamed = window;
            }
        }
        return unnamed;
    }

    // The middle of the window as it shows now; nothing while the window is not viewable.
    std::optional<Picture> Take(Window window)
    {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(m_display, window, &attributes) || attributes.map_state != IsViewable)
            return std::nullopt;
        int x = 0;
        int y = 0;
        Window child = 0;
        XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
        const int width = attributes.width / 2;
        const int height = attributes.height / 2;
        x += attributes.width / 4;
        y += attributes.height / 4;
        const int screenWidth = DisplayWidth(m_display, DefaultScreen(m_display));
        const int screenHeight = DisplayHeight(m_display, DefaultScreen(m_display));
        if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > screenWidth ||
            y + height > screenHeight)
            return std::nullopt;
        // The screen's own pixels, as the viewer left them (the root shows every window).
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), x, y, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (!image)
            return std::nullopt;
        Picture picture;
        picture.hash = 1469598103934665603ull;
        const unsigned long first = XGetPixel(image, 0, 0);
        for (int row = 0; row < height; ++row) {
            const auto* bytes =
                reinterpret_cast<const unsigned char*>(image->data + row * image->bytes_per_line);
            for (int column = 0; column < width * image->bits_per_pixel / 8; ++column)
                picture.hash = (picture.hash ^ bytes[column]) * 1099511628211ull;
        }
        for (int row = 0; row < height && picture.blank; row += 2) {
            for (int column = 0; column < width; column += 2) {
                if (XGetPixel(image, column, row) != first) {
                    picture.blank = false;
                    break;
                }
            }
        }
        XDestroyImage(image);
        return picture;
    }

private:
    std::vector<Window> WindowProperty(Window window, Atom property)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::vector<Window> windows;
        if (XGetWindowProperty(m_display, window, property, 0, 4096, False, XA_WINDOW, &type, &format, &count,
                               &after, &data) == Success &&
            data) {
            const auto* list = reinterpret_cast<const Window*>(data);
            windows.assign(list, list + count);
            XFree(data);
        }
        return windows;
    }

    Display* m_display;
};

struct Frame
{
    Clock::time_point at;
    Picture picture;
};

// Pictures every 10 ms from now until one has stayed for the settling time (or the limit), a
// picture of one colour never counting as settled when ink is asked for; the time of the first
// picture of the one that stayed, and that picture.
std::optional<Frame> WatchUntilSettled(ScreenArea& screen, Window window, Clock::duration settled,
                                       Clock::duration limit, bool ink)
{
    const Clock::time_point begin = Clock::now();
    std::optional<Frame> since;
    while (Clock::now() - begin < limit) {
        const Clock::time_point at = Clock::now();
        if (const std::optional<Picture> picture = screen.Take(window)) {
            if (!since || !(since->picture == *picture))
                since = Frame{at, *picture};
            else if (at - since->at >= settled && (!ink || !since->picture.blank))
                return since;
        }
        std::this_thread::sleep_until(at + kPoll);
    }
    return since;
}

long ResidentKib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: paint_watch first-paint COMMAND [ARG...] | scroll PRESSES COMMAND [ARG...]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string mode = argv[1];
    int presses = 0;
    int first = 2;
    if (mode == "scroll") {
        if (argc < 4)
            return Usage();
        presses = std::atoi(argv[2]);
        first = 3;
    } else if (mode != "first-paint") {
        return Usage();
    }
    ScreenArea screen;
    const std::vector<Window> before = screen.ListWindows();
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[first], nullptr, nullptr, argv + first, environ) != 0) {
        std::fprintf(stderr, "paint_watch: cannot start %s\n", argv[first]);
        return 1;
    }
    const auto end = [pid](int status) {
        ::kill(pid, SIGTERM);
        int ignored = 0;
        ::waitpid(pid, &ignored, 0);
        return status;
    };
    std::optional<Window> window;
    while (!window && Clock::now() - start < kStartLimit) {
        window = screen.FindWindow(pid, before);
        if (!window)
            std::this_thread::sleep_for(kPoll);
    }
    if (!window) {
        std::fprintf(stderr, "paint_watch: %s showed no window\n", argv[first]);
        return end(1);
    }
    const std::optional<Frame> painted =
        WatchUntilSettled(screen, *window, kSettledAtStart, kStartLimit, true);
    if (!painted || painted->picture.blank) {
        std::fprintf(stderr, "paint_watch: %s showed no page\n", argv[first]);
        return end(1);
    }
    std::printf("painted %.3f\n", Seconds(painted->at - start));
    std::fflush(stdout);
    if (mode == "first-paint")
        return end(0);

    std::printf("rss-start %ld\n", ResidentKib(pid));
    const std::string activate =
        "xdotool windowactivate --sync " + std::to_string(*window) + " >/dev/null 2>&1";
    if (std::system(activate.c_str()) != 0)
        std::fprintf(stderr, "paint_watch: the window could not be activated\n");
    Picture shown = painted->picture;
    int done = 0;
    for (; done < presses; ++done) {
        const Clock::time_point pressed = Clock::now();
        if (std::system("xdotool key --clearmodifiers Next") != 0) {
            std::fprintf(stderr, "paint_watch: xdotool failed\n");
            return end(1);
        }
        const std::optional<Frame> after =
            WatchUntilSettled(screen, *window, kSettledAfterPress, kPressLimit, false);
        if (!after || after->picture == shown)
            break;
        std::printf("press %d %.3f\n", done + 1, Seconds(after->at - pressed));
        std::fflush(stdout);
        shown = after->picture;
    }
    std::printf("rss %ld\n", ResidentKib(pid));
    if (done == 0) {
        std::fprintf(stderr, "paint_watch: Page Down changed nothing on the screen\n");
        return end(1);
    }
    return end(0);
}
