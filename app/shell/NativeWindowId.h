#pragma once

// The window id that other processes know a window by: its X11 window (32 bits), 0 where there is
// none (a display other than X11, or a window not yet realised). The toolkit's GDK is already in
// the process; its X11 lookup is found at run time, so that the program needs no GTK headers.
#include <cstdint>

class wxWindow;

namespace Zelk::Gui {

uint32_t GetNativeWindowId(wxWindow* window);

} // namespace Zelk::Gui
