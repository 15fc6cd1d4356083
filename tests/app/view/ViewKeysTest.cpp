// The toolkit's key events as the view's records: every key the view knows by its code, the
// modifiers, the character of a character event, and which key-downs the view lets the toolkit
// carry on with so that their character still comes.
#include <gtest/gtest.h>

#include "app/view/ViewKeys.h"

using namespace Zelk::Gui;

namespace {

// Sets the event's public fields directly, so no key has to be pressed. Key code and character are
// separate arguments because they can differ, as in Ctrl+A with code 1 and 'A', or an arrow key
// with WXK_NONE.
wxKeyEvent KeyEvent(wxEventType type, int code, wxChar unicode, bool ctrl = false, bool alt = false)
{
    wxKeyEvent event(type);
    event.m_keyCode = code;
    event.m_uniChar = unicode;
    event.SetControlDown(ctrl);
    event.SetAltDown(alt);
    return event;
}

} // namespace

TEST(ViewKeys, KeyDownsBecomeOurKeysAndPassOnWhatMayStillGiveACharacter)
{
    // One key-down and what must come of it; passesOnConsumed is the answer expected when the view
    // has already used the key.
    struct Case
    {
        int code;
        wxChar unicode;
        bool ctrl;
        bool alt;
        int32_t key;
        bool passesOnConsumed;
    };
    // A consumed key goes on only when a character may follow. Plain 'A', Enter, Tab, Back and
    // Escape do, while Ctrl+A and Alt+Q do not. Delete stays behind although it carries 127. Both
    // cases of a letter give 'A', keypad keys give the same key as their twins, and F6 gives
    // kKeyNone.
    const Case cases[] = {
        {'A', 'A', false, false, 'A', true},
        {'a', 'a', false, false, 'A', true},
        {'A', 'A', true, false, 'A', false},
        {'Q', 'Q', false, true, 'Q', false},
        {WXK_RETURN, 13, false, false, kKeyEnter, true},
        {WXK_NUMPAD_ENTER, 13, false, false, kKeyEnter, true},
        {WXK_TAB, 9, false, false, kKeyTab, true},
        {WXK_BACK, 8, false, false, kKeyBack, true},
        {WXK_DELETE, 127, false, false, kKeyDelete, false},
        {WXK_NUMPAD_DELETE, WXK_NONE, false, false, kKeyDelete, false},
        {WXK_ESCAPE, 27, false, false, kKeyEscape, true},
        {WXK_LEFT, WXK_NONE, false, false, kKeyLeft, false},
        {WXK_NUMPAD_RIGHT, WXK_NONE, false, false, kKeyRight, false},
        {WXK_UP, WXK_NONE, true, false, kKeyUp, false},
        {WXK_DOWN, WXK_NONE, false, false, kKeyDown, false},
        {WXK_HOME, WXK_NONE, false, false, kKeyHome, false},
        {WXK_END, WXK_NONE, false, false, kKeyEnd, false},
        {WXK_PAGEUP, WXK_NONE, true, false, kKeyPageUp, false},
        {WXK_NUMPAD_PAGEDOWN, WXK_NONE, false, false, kKeyPageDown, false},
        {WXK_SHIFT, WXK_NONE, false, false, kKeyShift, false},
        {WXK_MENU, WXK_NONE, false, false, kKeyMenu, false},
        {WXK_WINDOWS_MENU, WXK_NONE, false, false, kKeyMenu, false},
        {WXK_F5, WXK_NONE, false, false, kKeyF5, false},
        {WXK_F6, WXK_NONE, false, false, kKeyNone, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const wxKeyEvent event = KeyEvent(wxEVT_KEY_DOWN, c.code, c.unicode, c.ctrl, c.alt);
        const KeyRecord key = ToKeyRecord(event);
        EXPECT_EQ(key.key, c.key);
        EXPECT_EQ(key.ctrl, c.ctrl);
        EXPECT_EQ(key.alt, c.alt);
        EXPECT_EQ(KeyDownPassesOn(event, true), c.passesOnConsumed);
        // Holds for every row, also those that stop when consumed: the left arrow gives false with
        // true above, but true here.
        EXPECT_TRUE(KeyDownPassesOn(event, false)) << "what the view left goes on";
    }
}

TEST(ViewKeys, CharacterEventsGiveTheUnicodeCharacterAndTheModifiers)
{
    const CharRecord accented = ToCharRecord(KeyEvent(wxEVT_CHAR, 0xE9, 0xE9));
    EXPECT_EQ(accented.code, U'\u00E9');
    EXPECT_FALSE(accented.ctrl || accented.alt);
    // Ctrl+A arrives as 1 in the key code; the character is the letter, and Ctrl is held.
    const CharRecord control = ToCharRecord(KeyEvent(wxEVT_CHAR, 1, 'A', true));
    EXPECT_EQ(control.code, U'A');
    EXPECT_TRUE(control.ctrl);
    EXPECT_TRUE(ToCharRecord(KeyEvent(wxEVT_CHAR, 'x', 'x', false, true)).alt);
    // An arrow has no character, so the code must be zero and not the toolkit's key number, which
    // would otherwise pass for a typed character.
    EXPECT_EQ(ToCharRecord(KeyEvent(wxEVT_CHAR, WXK_LEFT, WXK_NONE)).code, U'\0');
}
