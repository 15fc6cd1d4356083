// Closing a process's top-level windows politely, through the X server and its window manager.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "installer/core/Closers.h"

namespace Zelk::Installer {
namespace {

// A window may go away between two questions about it: the server's error is expected then.
int IgnoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

// The windows of the property (a list of windows on the root); nothing when it is absent.
std::vector<Window> WindowList(Display* display, Window root, Atom property)
{
    std::vector<Window> windows;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, root, property, 0, 1 << 16, False, XA_WINDOW, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        if (type == XA_WINDOW && format == 32) {
            const auto* ids = reinterpret_cast<const unsigned long*>(data);
            windows.assign(ids, ids + count);
        }
        XFree(data);
    }
    return windows;
}

// The top-level client windows: the window manager's client list when it keeps one, else the
// root's children.
std::vector<Window> TopLevelWindows(Display* display, Window root)
{
    std::vector<Window> windows = WindowList(display, root, XInternAtom(display, "_NET_CLIENT_LIST", False));
    if (!windows.empty())
        return windows;
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) && children) {
        windows.assign(children, children + count);
        XFree(children);
    }
    return windows;
}

// The window's _NET_WM_PID; 0 when it has none.
pid_t WindowProcess(Display* display, Window window, Atom pidAtom)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    pid_t pid = 0;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        if (type == XA_CARDINAL && format == 32 && count == 1)
            pid = static_cast<pid_t>(*reinterpret_cast<const unsigned long*>(data));
        XFree(data);
    }
    return pid;
}

bool TakesDeleteWindow(Display* display, Window window, Atom deleteWindow)
{
    Atom* protocols = nullptr;
    int count = 0;
    if (!XGetWMProtocols(display, window, &protocols, &count) || !protocols)
        return false;
    const bool takes = std::find(protocols, protocols + count, deleteWindow) != protocols + count;
    XFree(protocols);
    return takes;
}

void SendClientMessage(Display* display, Window target, Window about, Atom type, long first, long second,
                       long mask)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = about;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
    event.xclient.data.l[1] = second;
    XSendEvent(display, target, False, mask, &event);
}

} // namespace

void CloseTopLevelWindows(const std::vector<pid_t>& processes)
{
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return;
    Display* display = XOpenDisplay(name);
    if (!display)
        return;
    const XErrorHandler previous = XSetErrorHandler(IgnoreErrors);
    const Window root = DefaultRootWindow(display);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    const Atom closeWindow = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
    for (const Window window : TopLevelWindows(display, root)) {
        const pid_t pid = WindowProcess(display, window, pidAtom);
        if (pid <= 0 || std::find(processes.begin(), processes.end(), pid) == processes.end())
            continue;
        if (TakesDeleteWindow(display, window, deleteWindow)) {
            SendClientMessage(display, window, window, protocols, static_cast<long>(deleteWindow),
                              CurrentTime, NoEventMask);
        } else {
            // Source 2: a request on the user's behalf, as a pager or task bar makes it.
            SendClientMessage(display, root, window, closeWindow, CurrentTime, 2,
                              SubstructureRedirectMask | SubstructureNotifyMask);
        }
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
}

} // namespace Zelk::Installer
