// close_standin [--no-delete]: a small X client that plays a browser's main window for the
// closer's tests. Started through links named after browsers, its command name is theirs. It maps
// one top-level window with _NET_WM_PID and, unless --no-delete, WM_DELETE_WINDOW among its
// protocols, prints "ready" once the window is mapped, and exits 0 when asked to close; without
// WM_DELETE_WINDOW only the window manager can end it (by dropping its connection).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    const bool takesDelete = !(argc > 1 && std::strcmp(argv[1], "--no-delete") == 0);
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 10, 200, 100, 0, 0, 0xFFFFFF);
    const unsigned long pid = static_cast<unsigned long>(::getpid());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    if (takesDelete)
        XSetWMProtocols(display, window, &deleteWindow, 1);
    XStoreName(display, window, "close stand-in");
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify) {
            std::printf("ready\n");
            std::fflush(stdout);
        } else if (event.type == ClientMessage &&
                   static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) {
            XCloseDisplay(display);
            return 0;
        }
    }
}
