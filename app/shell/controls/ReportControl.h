#pragma once

// ReportControl: a list in report view (rows and columns) that shows the UI text "There are no
// items to show." in the current language while it has no rows, and whose cells are edited with
// CInplace_Edit, the field for one page or one page range ("3-5"). The owning dialog adds the
// columns and rows.
#include <wx/listctrl.h>
#include <wx/textctrl.h>

namespace Zelk::App {

class CInplace_Edit : public wxTextCtrl
{
public:
    CInplace_Edit();

private:
    void OnChar(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);

    wxDECLARE_DYNAMIC_CLASS(CInplace_Edit);
};

class ReportControl : public wxListCtrl
{
public:
    ReportControl(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = 0);

    // The text shown while the list is empty: UI text 507 in the current language.
    static wxString GetEmptyText();
    // Starts editing the row's first cell in a CInplace_Edit; null when the row does not exist.
    wxTextCtrl* EditCell(long row);

private:
    void OnBeginEdit(wxListEvent& event);
    void OnPaintList(wxPaintEvent& event);

    bool m_editing = false;
};

} // namespace Zelk::App
