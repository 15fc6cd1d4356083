/*
 * Goes past wxWidgets to the GTK widget behind a window. Its GTK and GDK functions are looked up
 * by name on first use, and the result, null included, stays in a function-local static. Where a
 * function or a handle is missing, the caller gets 0, the toolkit's own rectangle or no action.
 */
#include "app/shell/NativeWindow.h"

#include <dlfcn.h>

#include <wx/dialog.h>
#include <wx/utils.h>
#include <wx/window.h>

namespace Zelk::Gui {

namespace {

// A function of the toolkit's GDK or GTK, by name; null when the process has none.
template <typename Function> Function Lookup(const char* name)
{
    // Searches what the process has loaded already and loads nothing. The cast is unchecked, so
    // the template argument must match the C signature.
    return reinterpret_cast<Function>(::dlsym(RTLD_DEFAULT, name));
}

// GDK's rectangle: four ints, as its interface describes it.
struct NativeRectangle
{
    int x;
    int y;
    int width;
    int height;
};

} // namespace

uint32_t GetNativeWindowId(wxWindow* window)
{
    // On another display, such as Wayland, a GDK window has no X11 window for the xid call to
    // return.
    if (!window || wxGetDisplayInfo().type != wxDisplayX11)
        return 0;
    GdkWindow* native = nullptr;
    if (window->IsTopLevel()) {
        static const auto realize = Lookup<void (*)(void*)>("gtk_widget_realize");
        static const auto gdkWindow = Lookup<GdkWindow* (*)(void*)>("gtk_widget_get_window");
        if (!realize || !gdkWindow || !window->GetHandle())
            return 0;
        // A widget has no GDK window until it is realised, so this must come before the query.
        realize(window->GetHandle());
        native = gdkWindow(window->GetHandle());
    } else {
        native = window->GTKGetDrawingWindow();
    }
    if (!native)
        return 0;
    // The X11 window of a GDK window, made native when it was not.
    static const auto xid = Lookup<unsigned long (*)(GdkWindow*)>("gdk_x11_window_get_xid");
    return xid ? static_cast<uint32_t>(xid(native)) : 0;
}

wxRect GetOuterScreenRect(wxWindow& window)
{
    static const auto gdkWindow = Lookup<GdkWindow* (*)(void*)>("gtk_widget_get_window");
    static const auto frameExtents =
        Lookup<void (*)(GdkWindow*, NativeRectangle*)>("gdk_window_get_frame_extents");
    GdkWindow* native = gdkWindow && window.GetHandle() ? gdkWindow(window.GetHandle()) : nullptr;
    if (!native || !frameExtents)
        return window.GetRect();
    NativeRectangle outer{};
    frameExtents(native, &outer);
    if (outer.width <= 0 || outer.height <= 0)
        return window.GetRect();
    return wxRect(outer.x, outer.y, outer.width, outer.height);
}

void MoveTopLevelWindow(wxWindow& window, int x, int y)
{
    static const auto move = Lookup<void (*)(void*, int, int)>("gtk_window_move");
    if (move && window.GetHandle())
        move(window.GetHandle(), x, y);
}

void HideKeepingModalLoop(wxWindow& window)
{
    static const auto setModal = Lookup<void (*)(void*, int)>("gtk_window_set_modal");
    static const auto hide = Lookup<void (*)(void*)>("gtk_widget_hide");
    if (!setModal || !hide || !window.GetHandle())
        return;
    // wx is not told of the hiding, so the dialog's IsModal() stays true, which is what
    // ShowKeepingModalLoop goes by.
    setModal(window.GetHandle(), 0);
    hide(window.GetHandle());
}

void ShowKeepingModalLoop(wxWindow& window)
{
    static const auto setModal = Lookup<void (*)(void*, int)>("gtk_window_set_modal");
    static const auto show = Lookup<void (*)(void*)>("gtk_widget_show");
    if (!setModal || !show || !window.GetHandle())
        return;
    show(window.GetHandle());
    // Only a dialog still in its modal loop gets modality back; a frame or a modeless dialog is
    // just shown.
    if (auto* dialog = dynamic_cast<wxDialog*>(&window); dialog && dialog->IsModal())
        setModal(window.GetHandle(), 1);
}

} // namespace Zelk::Gui
