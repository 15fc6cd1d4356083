/*
 * Turns toolkit key events into the small records the view core works with, and decides after a
 * key-down whether the toolkit may continue with it. ViewKeyCode does the mapping, ToKeyRecord
 * adds the modifiers to its result, and ToCharRecord reads the typed character instead of the key.
 * KeyDownPassesOn goes back to the raw event, because the mapped code no longer tells whether the
 * key has a character.
 */
#include "app/view/ViewKeys.h"

namespace Zelk::Gui {

int32_t ViewKeyCode(int toolkitKey)
{
    if (toolkitKey >= 'A' && toolkitKey <= 'Z')
        return toolkitKey;
    // Lower case is shifted onto the capitals: 'b' is 98, and 98 - 97 + 65 gives 66, which is 'B'.
    if (toolkitKey >= 'a' && toolkitKey <= 'z')
        return toolkitKey - 'a' + 'A';
    switch (toolkitKey) {
    case WXK_BACK:
        return kKeyBack;
    // Keypad variants share the code of the main key, so the view cannot tell them apart.
    case WXK_TAB:
    case WXK_NUMPAD_TAB:
        return kKeyTab;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        return kKeyEnter;
    case WXK_SHIFT:
        return kKeyShift;
    case WXK_CONTROL:
        return kKeyControl;
    case WXK_ALT:
        return kKeyAlt;
    case WXK_ESCAPE:
        return kKeyEscape;
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP:
        return kKeyPageUp;
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN:
        return kKeyPageDown;
    case WXK_END:
    case WXK_NUMPAD_END:
        return kKeyEnd;
    case WXK_HOME:
    case WXK_NUMPAD_HOME:
        return kKeyHome;
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
        return kKeyLeft;
    case WXK_UP:
    case WXK_NUMPAD_UP:
        return kKeyUp;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT:
        return kKeyRight;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
        return kKeyDown;
    case WXK_DELETE:
    case WXK_NUMPAD_DELETE:
        return kKeyDelete;
    case WXK_MENU:
    case WXK_WINDOWS_MENU:
        return kKeyMenu;
    case WXK_F5:
        return kKeyF5;
    // Digits, punctuation and the other function keys end here; their text can still arrive
    // through ToCharRecord.
    default:
        return kKeyNone;
    }
}

KeyRecord ToKeyRecord(const wxKeyEvent& event)
{
    KeyRecord key;
    key.key = ViewKeyCode(event.GetKeyCode());
    key.ctrl = event.ControlDown();
    key.alt = event.AltDown();
    key.shift = event.ShiftDown();
    return key;
}

CharRecord ToCharRecord(const wxKeyEvent& event)
{
    const wxChar code = event.GetUnicodeKey();
    return {code == WXK_NONE ? U'\0' : static_cast<char32_t>(code), event.ControlDown(), event.AltDown()};
}

bool KeyDownPassesOn(const wxKeyEvent& event, bool consumed)
{
    if (!consumed)
        return true;
    // For a consumed key, a plain letter still passes on, while Ctrl with a letter stops here and
    // so does an arrow key, which has no Unicode character.
    const int key = event.GetKeyCode();
    return event.GetUnicodeKey() != WXK_NONE && !event.ControlDown() && !event.AltDown() &&
           key != WXK_DELETE && key != WXK_NUMPAD_DELETE;
}

} // namespace Zelk::Gui
