#pragma once

// What the window tests ask the X server about another process's windows, and what they ask its
// window manager to do with them, as a user's clicks on the title bar would: find the top-level
// window of a process (by _NET_WM_PID), read its map state, size, frame extents and maximised
// state, and ask for a resize, a maximise or a close. Header-only; link X11.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/types.h>

#include <cstdint>
#include <vector>

namespace ZelkTest {

class X11Display
{
public:
    X11Display() : m_display(XOpenDisplay(nullptr)) {}
    ~X11Display()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    bool IsOpen() const { return m_display != nullptr; }
    ::Display* Get() const { return m_display; }

    // Whether a window manager announces itself on the root window.
    bool HasWindowManager() const { return !Cardinals(DefaultRootWindow(m_display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty(); }

    // Every window of the tree that carries the process's _NET_WM_PID (GTK puts it on its
    // top-level windows).
    std::vector<Window> FindProcessWindows(pid_t pid) const
    {
        std::vector<Window> found;
        Collect(DefaultRootWindow(m_display), pid, found);
        return found;
    }

    bool IsOnScreen(Window window) const
    {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable;
    }

    // Whether the window manager frames the window: tooltips and popup menus (override-redirect)
    // are not, and no close request reaches them.
    bool IsManaged(Window window) const
    {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(m_display, window, &attributes) && !attributes.override_redirect;
    }

    // The window's own size (without the manager's frame).
    bool GetSize(Window window, int& width, int& height) const
    {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(m_display, window, &attributes))
            return false;
        width = attributes.width;
        height = attributes.height;
        return true;
    }

    int ScreenWidth() const { return DisplayWidth(m_display, DefaultScreen(m_display)); }
    int ScreenHeight() const { return DisplayHeight(m_display, DefaultScreen(m_display)); }

    // The window's top-left corner on the screen.
    bool GetScreenPosition(Window window, int& x, int& y) const
    {
        Window child = 0;
        return XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
    }

    // left, right, top, bottom of the manager's frame; empty when it set none.
    std::vector<long> FrameExtents(Window window) const { return Cardinals(window, "_NET_FRAME_EXTENTS", XA_CARDINAL); }

    bool IsMaximised(Window window) const
    {
        const Atom vertical = Intern("_NET_WM_STATE_MAXIMIZED_VERT");
        const Atom horizontal = Intern("_NET_WM_STATE_MAXIMIZED_HORZ");
        bool v = false;
        bool h = false;
        for (long atom : Cardinals(window, "_NET_WM_STATE", XA_ATOM)) {
            v = v || static_cast<Atom>(atom) == vertical;
            h = h || static_cast<Atom>(atom) == horizontal;
        }
        return v && h;
    }

    // Asks the window manager to maximise (or restore) the window.
    void SetMaximised(Window window, bool maximised) const
    {
        SendToRoot(window, "_NET_WM_STATE",
                   {maximised ? 1L : 0L, static_cast<long>(Intern("_NET_WM_STATE_MAXIMIZED_VERT")),
                    static_cast<long>(Intern("_NET_WM_STATE_MAXIMIZED_HORZ")), 1L});
    }

    // Asks for a new size of the window itself, as a drag of its border would.
    void Resize(Window window, int width, int height) const
    {
        XResizeWindow(m_display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XFlush(m_display);
    }

    // Whether the window names the type among its types ("_NET_WM_WINDOW_TYPE_TOOLTIP": GTK names
    // its tooltips, popup menus and so on).
    bool HasWindowType(Window window, const char* type) const
    {
        const Atom wanted = Intern(type);
        for (long atom : Cardinals(window, "_NET_WM_WINDOW_TYPE", XA_ATOM)) {
            if (static_cast<Atom>(atom) == wanted)
                return true;
        }
        return false;
    }

    // Asks the window manager to close the window, as its close button does.
    void Close(Window window) const { SendToRoot(window, "_NET_CLOSE_WINDOW", {CurrentTime, 2L}); }

private:
    Atom Intern(const char* name) const { return XInternAtom(m_display, name, False); }

    std::vector<long> Cardinals(Window window, const char* property, Atom type) const
    {
        std::vector<long> values;
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_display, window, Intern(property), 0, 64, False, type, &actualType, &format,
                               &count, &after, &data) == Success &&
            data && format == 32) {
            const long* items = reinterpret_cast<const long*>(data);
            values.assign(items, items + count);
        }
        if (data)
            XFree(data);
        return values;
    }

    void Collect(Window window, pid_t pid, std::vector<Window>& found) const
    {
        const std::vector<long> owner = Cardinals(window, "_NET_WM_PID", XA_CARDINAL);
        if (!owner.empty() && owner.front() == pid)
            found.push_back(window);
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_display, window, &root, &parent, &children, &count))
            return;
        for (unsigned int i = 0; i < count; ++i)
            Collect(children[i], pid, found);
        if (children)
            XFree(children);
    }

    void SendToRoot(Window window, const char* message, std::vector<long> data) const
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = Intern(message);
        event.xclient.format = 32;
        for (size_t i = 0; i < data.size() && i < 5; ++i)
            event.xclient.data.l[i] = data[i];
        XSendEvent(m_display, DefaultRootWindow(m_display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush(m_display);
    }

    ::Display* m_display;
};

} // namespace ZelkTest
