#pragma once

// ReportControl: a list in report view (rows and columns) that shows the UI text "There are no
// items to show." in the current language while it has no rows, and whose first cells are edited
// with CInplace_Edit, the field for one page or one page range ("3-5"). A cell of any other
// column is edited in a plain field the subclass may choose (MakeCellEditor), placed over the
// cell; a click on a header and the pointer over a cell reach handlers the owner sets. The owning
// dialog adds the columns and rows.
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include <functional>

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

    // The text of an ended cell edit and whether it is kept (Return or the focus leaving) or
    // dropped (Escape).
    using CellCommit = std::function<void(long row, int column, const wxString& text, bool keep)>;
    // Edits the cell of a column other than the first in a field over it, holding the cell's text;
    // the commit is called once when the edit ends. Null when the cell does not exist.
    wxTextCtrl* EditSubItem(long row, int column, CellCommit commit);
    // Ends a running cell edit as Return or Escape would.
    void EndSubItemEdit(bool keep);
    wxTextCtrl* GetSubItemEditor() const { return m_cellEditor; }
    // A click on a column's header.
    void SetHeaderClickHandler(std::function<void(int column)> handler)
    {
        m_headerClick = std::move(handler);
    }
    // The tooltip of a cell; empty shows none.
    void SetCellTooltips(std::function<wxString(long row, int column)> tooltips)
    {
        m_tooltips = std::move(tooltips);
    }
    // The row and column under the point of the rows' window; false on no cell.
    bool HitCell(const wxPoint& point, long& row, int& column);

protected:
    // The field a cell of the column is edited in, made as a child of the parent.
    virtual wxTextCtrl* MakeCellEditor(wxWindow* parent, int column);

private:
    void OnBeginEdit(wxListEvent& event);
    void OnPaintList(wxPaintEvent& event);
    void OnRowsMotion(wxMouseEvent& event);

    bool m_editing = false;
    wxTextCtrl* m_cellEditor = nullptr;
    long m_cellRow = -1;
    int m_cellColumn = -1;
    CellCommit m_cellCommit;
    std::function<void(int)> m_headerClick;
    std::function<wxString(long, int)> m_tooltips;
    wxString m_shownTooltip;
};

} // namespace Zelk::App
