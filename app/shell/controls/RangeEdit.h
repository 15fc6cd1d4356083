#pragma once

// RangeEdit: the field in which the user types a page selection such as "1-3,5". It lets through
// only the keys a page selection is made of and tidies the text after each key; dialogs check its
// text and read its page ranges. Text pasted or set by the program is not filtered.
#include <vector>

#include <wx/textctrl.h>

#include "app/shell/core/PageRangeText.h"

namespace Zelk::App {

class RangeEdit : public wxTextCtrl
{
public:
    RangeEdit(wxWindow* parent, wxWindowID id, const wxString& value = wxString(),
              const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    // Whether the text has no misplaced separator (CheckRangeText).
    static bool CheckText(const wxString& text);
    // The 0-based page ranges of the field's text (ParseRanges): false when the field is empty.
    bool GetRanges(std::vector<PageRange>& ranges, int32_t pageCount) const;

private:
    void OnChar(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
};

} // namespace Zelk::App
