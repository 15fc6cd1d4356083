#pragma once

// The rules of the fields in which the user types pages: a page selection such as "1-3,5" (page
// numbers from 1, single pages and ranges separated by commas) and, in a list's cell, one page or
// one range ("3-5"). Which keys may be typed, the tidy-up after each key, the check for misplaced
// separators and the parse into 0-based page index pairs, on UTF-16 text so that the edit
// controls (app/shell/controls) and the dialogs share them without a window.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands/core/services/PageRange.h"

namespace Zelk::App {

inline constexpr char16_t kBackspaceChar = 8;

// Whether a typed character is a key that moves or edits rather than text (Tab, Enter, Escape,
// Backspace, Delete: the control characters): the page fields let these through unjudged, so that
// Tab moves to the next control and Enter presses the dialog's default button.
bool IsEditingKeyChar(char32_t ch);

// A page field's judge of a typed character, given the text and the selection's start and end.
using PageFieldFilter = bool (*)(char16_t ch, std::u16string_view text, long selectionStart,
                                 long selectionEnd);
// Whether a key pressed in a page field goes on to the edit and its dialog. typed is the character
// the key types, 0 for a key that types none (Home, End, the arrows, the function keys); these, the
// editing keys and the shortcuts (Ctrl or Alt held) always go on; a character only when the filter
// accepts it for the field's text and selection.
bool PageFieldKeyPasses(char32_t typed, bool shortcut, PageFieldFilter filter, std::u16string_view text,
                        long selectionStart, long selectionEnd);

// A page selection's key filter: digits, comma, hyphen and backspace only; a comma, a hyphen or a
// 0 never as the first character (the caret, the start of the selection, at 0, or the text empty).
bool RangeEditAcceptsChar(char16_t ch, std::u16string_view text, long selectionStart);
// The tidy-up after a key is released: a leading hyphen or 0, or a text that is a lone comma,
// loses its first character (one per release: "00" becomes "0"). True when the text changed.
bool TidyRangeText(std::u16string& text);
// Whether the text has no misplaced separator: it does not start with a comma or a hyphen, and
// has no "--", ",," or ",-". "1-,2", "1," and "1-" pass, and so does the empty text.
bool CheckRangeText(std::u16string_view text);
// The page ranges of the text, sorted by their first page, overlapping ones merged (touching ones
// such as 1-3 and 4-6 stay apart). Each number is read as the C library reads a decimal integer
// (leading blanks and a sign skipped, reading up to the first non-digit, no digits giving 0), held
// at 2,147,483,647 when larger, then at least 1; a range's ends are swapped when reversed; an open
// range ("4-") ends at pageCount. Page numbers past pageCount stay: the caller checks them. Always
// clears ranges first; false when the text is empty.
bool ParseRanges(std::u16string_view text, int32_t pageCount, std::vector<PageRange>& ranges);

// A list cell's key filter (one page or one range): digits, hyphen and backspace only; a hyphen
// or 0 is refused with the caret at 0 and nothing selected or with the text empty, a hyphen when
// the text has one, a 0 right after a trailing hyphen.
bool InplaceEditAcceptsChar(char16_t ch, std::u16string_view text, long selectionStart, long selectionEnd);
// The cell's tidy-up after a key: a leading hyphen or 0 goes. True when the text changed.
bool TidyInplaceText(std::u16string& text);

} // namespace Zelk::App
