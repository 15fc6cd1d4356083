/*
 * Filters keys and tidies text for the page fields, with the rules passed in by each field.
 */
#include "app/shell/controls/PageFieldKeys.h"

#include "app/shell/core/PageRangeText.h"
#include "app/shell/dialogs/WxText.h"

namespace Zelk::App {

void FilterTypedChar(wxTextCtrl& field, wxKeyEvent& event, PageFieldFilter filter)
{
    const wxChar key = event.GetUnicodeKey();
    long from = 0;
    long to = 0;
    field.GetSelection(&from, &to);
    // A key without a character is judged as 0. Without Skip the character never reaches the edit.
    if (PageFieldKeyPasses(key == WXK_NONE ? 0 : static_cast<char32_t>(key), event.ControlDown() || event.AltDown(),
                           filter, ToU16String(field.GetValue()), from, to))
        event.Skip();
}

void TidyAfterKey(wxTextCtrl& field, wxKeyEvent& event, PageFieldTidy tidy)
{
    event.Skip();
    std::u16string text = ToU16String(field.GetValue());
    if (tidy(text)) {
        // ChangeValue, unlike SetValue, sends no text event.
        field.ChangeValue(ToWxString(text));
        field.SetInsertionPointEnd();
    }
}

} // namespace Zelk::App
