#pragma once

// The main frame's keyboard shortcuts: one table from keys to command ids, made into the frame's
// accelerator table. A key runs its command as a click on the command's button does, so the keys
// work whatever bars show the commands (the classic toolbars now, the ribbon later) and with no
// document open. Exit has no command of its own: its id closes the frame.
#include <wx/accel.h>
#include <wx/textentry.h>

#include <cstdint>
#include <span>

namespace Zelk::Gui {

// The exit command's id; the frame answers it by closing, as its window's close box does.
inline constexpr uint32_t kExitCommand = 57665;
// The tab keys: the next and the previous document tab, in the order of the tabs and round. Ctrl+Tab
// and Ctrl+Shift+Tab always switch; Ctrl+PageDown and Ctrl+PageUp (the page-key ids) switch unless
// the active view is editing text, where they move the caret to the page's text end and start.
inline constexpr uint32_t kNextTabCommand = 57680;
inline constexpr uint32_t kPreviousTabCommand = 57681;
inline constexpr uint32_t kNextTabPageKey = 57682;
inline constexpr uint32_t kPreviousTabPageKey = 57683;

struct FrameShortcut
{
    int flags = 0; // wxACCEL_CTRL, wxACCEL_SHIFT
    int key = 0;   // a capital letter, a digit or punctuation as the key gives it, or a WXK_ code
    uint32_t commandId = 0;
};

// Every key the frame takes, in no particular order; a command may have several (Ctrl+plus is
// Ctrl+Shift+= on most keyboards, and the keypad's keys count too).
std::span<const FrameShortcut> GetFrameShortcuts();

// The accelerator table of the shortcuts, each entry's command the command id.
wxAcceleratorTable MakeFrameAccelerators();

// The toolkit looks at the frame's table before a focused text field sees its keys: an editable
// field that has the keyboard (a ribbon field, the find bar) cuts, copies and pastes its own text
// instead of the document's. Whether the command was one of those three and the field did it.
bool RunFieldShortcut(wxTextEntry& field, uint32_t commandId);

} // namespace Zelk::Gui
