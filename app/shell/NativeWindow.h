#pragma once

// What the program asks of a window's native side: the window id that other processes know it by
// (its X11 window, 32 bits; 0 where there is none: a display other than X11, or a window not yet
// realised), and a top-level window's outer rectangle on the screen as the window manager has it
// now (the toolkit's own figures trail the manager's moves and maximising). The toolkit's GDK is
// already in the process; its functions are found at run time, so that the program needs no GTK
// headers.
#include <cstdint>

class wxRect;
class wxWindow;

namespace Zelk::Gui {

// A top-level window's id is that of its own native window (the one the window manager and other
// programs know), made when the window has not been shown yet; another window's is that of its
// drawing area.
uint32_t GetNativeWindowId(wxWindow* window);
// The outer rectangle (frame included) in screen coordinates; the toolkit's rectangle when the
// native one cannot be had.
wxRect GetOuterScreenRect(wxWindow& window);
// Asks the window manager to move a top-level window's outer top-left corner to (x, y), as a
// move that the toolkit does not see as one (its own figures already say the window is there).
// Nothing without GTK.
void MoveTopLevelWindow(wxWindow& window, int x, int y);

// Hides a top-level window without ending its modal loop: the toolkit's own hiding of a modal
// dialog ends its loop with Cancel, so the native window is hidden with its modality dropped.
// ShowKeepingModalLoop shows it again, modal as before. Nothing without GTK.
void HideKeepingModalLoop(wxWindow& window);
void ShowKeepingModalLoop(wxWindow& window);

} // namespace Zelk::Gui
