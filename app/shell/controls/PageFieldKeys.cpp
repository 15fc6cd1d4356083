#include "app/shell/controls/PageFieldKeys.h"

#include "app/shell/core/PageRangeText.h"
#include "app/shell/dialogs/WxText.h"

namespace Zelk::App {

void FilterTypedChar(wxTextCtrl& field, wxKeyEvent& event, PageFieldFilter filter)
{
    const wxChar key = event.GetUnicodeKey();
    if (key == WXK_NONE || IsEditingKeyChar(static_cast<char32_t>(key)) || event.ControlDown() ||
        event.AltDown()) {
        event.Skip();
        return;
    }
    long from = 0;
    long to = 0;
    field.GetSelection(&from, &to);
    if (filter(static_cast<char16_t>(key), ToU16String(field.GetValue()), from, to))
        event.Skip();
}

void TidyAfterKey(wxTextCtrl& field, wxKeyEvent& event, PageFieldTidy tidy)
{
    event.Skip();
    std::u16string text = ToU16String(field.GetValue());
    if (tidy(text)) {
        field.ChangeValue(ToWxString(text));
        field.SetInsertionPointEnd();
    }
}

} // namespace Zelk::App
