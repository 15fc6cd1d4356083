/*
 * A text field that passes its typed characters and key releases to the shared page field handlers
 * with the rules for ranges, and hands its text to the range functions when asked.
 */
#include "app/shell/controls/RangeEdit.h"

#include "app/shell/controls/PageFieldKeys.h"
#include "app/shell/dialogs/WxText.h"

namespace Zelk::App {

RangeEdit::RangeEdit(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& position,
                     const wxSize& size)
    : wxTextCtrl(parent, id, value, position, size)
{
    Bind(wxEVT_CHAR, &RangeEdit::OnChar, this);
    Bind(wxEVT_KEY_UP, &RangeEdit::OnKeyUp, this);
}

bool RangeEdit::CheckText(const wxString& text)
{
    return CheckRangeText(ToU16String(text));
}

bool RangeEdit::GetRanges(std::vector<PageRange>& ranges, int32_t pageCount) const
{
    return ParseRanges(ToU16String(GetValue()), pageCount, ranges);
}

void RangeEdit::OnChar(wxKeyEvent& event)
{
    // The shared filter also passes the selection's end, which the range rule does not use.
    FilterTypedChar(*this, event, [](char16_t ch, std::u16string_view text, long selectionStart, long) {
        return RangeEditAcceptsChar(ch, text, selectionStart);
    });
}

void RangeEdit::OnKeyUp(wxKeyEvent& event)
{
    // The text is replaced only when TidyRangeText reports a change.
    TidyAfterKey(*this, event, TidyRangeText);
}

} // namespace Zelk::App
