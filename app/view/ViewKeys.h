#pragma once

// The toolkit's key events as the document view's key and character records, and whether the
// view's key-down lets the toolkit go on with a key. The toolkit sends no character event after a
// key-down that was not passed on, so a key that may give a character is always passed on.
#include <wx/event.h>

#include "app/view/core/KeyboardInput.h"

namespace Zelk::Gui {

// Our key code of the toolkit's key code; letters in either case give the capital; kKeyNone for
// the keys the view has no use for. Both menu keys are the context-menu key.
int32_t ViewKeyCode(int toolkitKey);

// The key of a key-down or key-up event with the modifiers the event carries.
KeyRecord ToKeyRecord(const wxKeyEvent& event);
// The character of a character event (the Unicode key, which input methods and synthesized typing
// set), with Ctrl and Alt as the event carries them.
CharRecord ToCharRecord(const wxKeyEvent& event);

// Whether key-down lets the toolkit's default processing run: the view did not consume the key,
// or the key may still give a character (it has one, neither Ctrl nor Alt is held, and it is not
// Delete, whose character would be typed).
bool KeyDownPassesOn(const wxKeyEvent& event, bool consumed);

} // namespace Zelk::Gui
