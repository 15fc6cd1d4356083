#include "app/shell/NativeWindowId.h"

#include <dlfcn.h>

#include <wx/utils.h>
#include <wx/window.h>

namespace Zelk::Gui {

uint32_t GetNativeWindowId(wxWindow* window)
{
    if (!window || wxGetDisplayInfo().type != wxDisplayX11)
        return 0;
    GdkWindow* drawing = window->GTKGetDrawingWindow();
    if (!drawing)
        return 0;
    // gdk_x11_window_get_xid: the X11 window of a GDK window, made native when it was not.
    using XidLookup = unsigned long (*)(GdkWindow*);
    static const auto lookup = reinterpret_cast<XidLookup>(::dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
    return lookup ? static_cast<uint32_t>(lookup(drawing)) : 0;
}

} // namespace Zelk::Gui
