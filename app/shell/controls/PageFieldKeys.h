#pragma once

// The key handling the page fields share: each typed character judged by the field's filter
// before the edit sees it, and the field's tidy-up after each key is released. Function keys,
// arrows, the editing keys (Tab, Enter, Escape, Backspace, Delete) and the clipboard's shortcuts
// always go on to the edit and its dialog: pasted text is not filtered.
#include <string>
#include <string_view>

#include <wx/event.h>
#include <wx/textctrl.h>

#include "app/shell/core/PageRangeText.h"

namespace Zelk::App {

// Tidies the text; true when it changed.
using PageFieldTidy = bool (*)(std::u16string& text);

// Lets the key on to the field (Skip) when PageFieldKeyPasses says so.
void FilterTypedChar(wxTextCtrl& field, wxKeyEvent& event, PageFieldFilter filter);
// After the field's own handling of the key's release, puts the tidied text back (the caret at
// its end) when the tidy-up changed it.
void TidyAfterKey(wxTextCtrl& field, wxKeyEvent& event, PageFieldTidy tidy);

} // namespace Zelk::App
