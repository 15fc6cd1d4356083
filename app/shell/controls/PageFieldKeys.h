#pragma once

// The key handling the page fields share: each typed character judged by the field's filter
// before the edit sees it, and the field's tidy-up after each key is released. Function keys,
// arrows, the editing keys (Tab, Enter, Escape, Backspace, Delete) and the clipboard's shortcuts
// always go on to the edit and its dialog: pasted text is not filtered.
#include <string>
#include <string_view>

#include <wx/event.h>
#include <wx/textctrl.h>

namespace Zelk::App {

// Judges the text, selection start and end given the typed character.
using PageFieldFilter = bool (*)(char16_t ch, std::u16string_view text, long selectionStart,
                                 long selectionEnd);
// Tidies the text; true when it changed.
using PageFieldTidy = bool (*)(std::u16string& text);

// Lets the typed character on to the field (Skip) when the filter accepts it.
void FilterTypedChar(wxTextCtrl& field, wxKeyEvent& event, PageFieldFilter filter);
// After the field's own handling of the key's release, puts the tidied text back (the caret at
// its end) when the tidy-up changed it.
void TidyAfterKey(wxTextCtrl& field, wxKeyEvent& event, PageFieldTidy tidy);

} // namespace Zelk::App
