/*
 * A report list with two kinds of editing. EditCell uses the list's own label edit for the first
 * column, with CInplace_Edit as its field; EditSubItem lays a text field over a cell of another
 * column and keeps it, with its row, column and callback, until EndSubItemEdit. The control also
 * shows tooltips by cell, passes header clicks to a callback and paints a text when it has no
 * rows.
 */
#include "app/shell/controls/ReportControl.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/settings.h>

#include <algorithm>

#include "app/shell/controls/PageFieldKeys.h"
#include "app/shell/core/PageRangeText.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/WxText.h"

namespace Zelk::App {
namespace {

constexpr uint32_t kNoItemsText = 507;
constexpr int kEmptyTextTop = 8;

} // namespace

// EditLabel creates the field from its class info, which needs this macro and the default
// constructor.
wxIMPLEMENT_DYNAMIC_CLASS(CInplace_Edit, wxTextCtrl);

CInplace_Edit::CInplace_Edit()
{
    Bind(wxEVT_CHAR, &CInplace_Edit::OnChar, this);
    Bind(wxEVT_KEY_UP, &CInplace_Edit::OnKeyUp, this);
}

void CInplace_Edit::OnChar(wxKeyEvent& event)
{
    FilterTypedChar(*this, event, InplaceEditAcceptsChar);
}

void CInplace_Edit::OnKeyUp(wxKeyEvent& event)
{
    TidyAfterKey(*this, event, TidyInplaceText);
}

ReportControl::ReportControl(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                             long style)
    : wxListCtrl(parent, id, position, size, style | wxLC_REPORT | wxLC_EDIT_LABELS)
{
    // Catches label edits from both sources, EditCell and the list itself; m_editing tells them
    // apart.
    Bind(wxEVT_LIST_BEGIN_LABEL_EDIT, &ReportControl::OnBeginEdit, this);
    // The rows are drawn by the list's own window inside the control.
    if (wxWindow* rows = GetTargetWindow(); rows && rows != this) {
        rows->Bind(wxEVT_PAINT, &ReportControl::OnPaintList, this);
        rows->Bind(wxEVT_MOTION, &ReportControl::OnRowsMotion, this);
    }
    Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& event) {
        // Tested at each click, so the callback may be set later or not at all.
        if (m_headerClick)
            m_headerClick(event.GetColumn());
    });
}

bool ReportControl::HitCell(const wxPoint& point, long& row, int& column)
{
    int flags = 0;
    long sub = -1;
    row = HitTest(point, flags, &sub);
    if (row < 0)
        return false;
    // The column from the widths, as the rows are laid out (the toolkit does not always tell).
    int left = -GetScrollPos(wxHORIZONTAL);
    // With widths 100 and 50 and no scrolling, x = 120 is past the first column (0 to 99) and
    // falls in the second (100 to 149), so column is 1. To the right of the last column the result
    // is false, with row already set but column untouched.
    for (int i = 0; i < GetColumnCount(); ++i) {
        const int width = GetColumnWidth(i);
        if (point.x >= left && point.x < left + width) {
            column = i;
            return true;
        }
        left += width;
    }
    return false;
}

void ReportControl::OnRowsMotion(wxMouseEvent& event)
{
    // Skipped first, so that the list still handles the motion itself.
    event.Skip();
    if (!m_tooltips)
        return;
    long row = -1;
    int column = -1;
    const wxString tip = HitCell(event.GetPosition(), row, column) ? m_tooltips(row, column) : wxString();
    // Motion events come in streams; the tooltip is touched only when its text changes.
    if (tip == m_shownTooltip)
        return;
    m_shownTooltip = tip;
    auto* rows = static_cast<wxWindow*>(event.GetEventObject());
    if (tip.empty())
        rows->UnsetToolTip();
    else
        rows->SetToolTip(tip);
}

wxTextCtrl* ReportControl::MakeCellEditor(wxWindow* parent, int)
{
    return new wxTextCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
}

wxTextCtrl* ReportControl::EditSubItem(long row, int column, CellCommit commit)
{
    // An edit still open is ended first and its text kept, even if the new cell is then refused.
    // Its callback may change the list, so the range checks follow.
    EndSubItemEdit(true);
    // Column 0 is refused: it is the label, which EditCell edits.
    if (row < 0 || row >= GetItemCount() || column <= 0 || column >= GetColumnCount())
        return nullptr;
    wxRect cell;
    if (!GetSubItemRect(row, column, cell))
        return nullptr;
    wxWindow* rows = GetTargetWindow() ? GetTargetWindow() : this;
    m_cellEditor = MakeCellEditor(rows, column);
    m_cellRow = row;
    m_cellColumn = column;
    m_cellCommit = std::move(commit);
    m_cellEditor->SetValue(GetItemText(row, column));
    // The cell's rectangle is the control's; the field lies in the rows' window, below the header.
    const wxPoint at = rows->ScreenToClient(ClientToScreen(cell.GetPosition()));
    // A field taller than the cell is centred over it: cell height 20 and best height 30 move it
    // up by 5.
    const int height = std::max(cell.height, m_cellEditor->GetBestSize().y);
    m_cellEditor->SetSize(at.x, at.y - (height - cell.height) / 2, cell.width, height);
    // The hook sees these keys before the dialog does, so Enter or Escape ends the edit and does
    // not also close the dialog.
    m_cellEditor->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER)
            EndSubItemEdit(true);
        else if (event.GetKeyCode() == WXK_ESCAPE)
            EndSubItemEdit(false);
        else
            event.Skip();
    });
    wxTextCtrl* editor = m_cellEditor;
    m_cellEditor->Bind(wxEVT_KILL_FOCUS, [this, editor](wxFocusEvent& event) {
        event.Skip();
        // After the toolkit has finished moving the focus away; an edit begun since is left alone.
        CallAfter([this, editor] {
            // The pointer is only compared, never followed, as the field may be destroyed by now.
            // After Enter or Escape it no longer matches, so the edit is not committed twice.
            if (m_cellEditor == editor)
                EndSubItemEdit(true);
        });
    });
    m_cellEditor->SetFocus();
    m_cellEditor->SelectAll();
    return m_cellEditor;
}

void ReportControl::EndSubItemEdit(bool keep)
{
    if (!m_cellEditor)
        return;
    // The state is moved into locals and cleared before anything else runs: hiding the field can
    // take its focus away, and the callback may begin a new edit. A nested call then finds no
    // editor and returns.
    wxTextCtrl* editor = m_cellEditor;
    const wxString text = editor->GetValue();
    const long row = m_cellRow;
    const int column = m_cellColumn;
    CellCommit commit = std::move(m_cellCommit);
    m_cellEditor = nullptr;
    m_cellCommit = nullptr;
    editor->Hide();
    // The field may be handling its own key: it goes once the event is over.
    if (wxTheApp)
        wxTheApp->ScheduleForDestruction(editor);
    else
        editor->Destroy();
    // The row may have been removed while the field was open.
    if (keep && row < GetItemCount())
        SetItem(row, column, text);
    // The callback hears of a cancelled edit too, with the typed text and keep false.
    if (commit)
        commit(row, column, text, keep);
}

wxString ReportControl::GetEmptyText()
{
    return ToWxString(LoadLocalizedString(kNoItemsText));
}

wxTextCtrl* ReportControl::EditCell(long row)
{
    if (row < 0 || row >= GetItemCount())
        return nullptr;
    // EditLabel sends the begin event before it returns, so the flag is needed only around this
    // call.
    m_editing = true;
    wxTextCtrl* edit = EditLabel(row, wxCLASSINFO(CInplace_Edit));
    m_editing = false;
    return edit;
}

void ReportControl::OnBeginEdit(wxListEvent& event)
{
    if (m_editing) {
        event.Skip();
        return;
    }
    // An edit the list starts itself (a click on the selected row) takes the page field too.
    event.Veto();
    const long row = event.GetIndex();
    // Deferred until the vetoed event is over. EditCell checks the row again, since it may be gone
    // by then.
    CallAfter([this, row] { EditCell(row); });
}

void ReportControl::OnPaintList(wxPaintEvent& event)
{
    // With rows present the list paints itself; only the empty list is painted here.
    if (GetItemCount() != 0) {
        event.Skip();
        return;
    }
    auto* rows = static_cast<wxWindow*>(event.GetEventObject());
    wxPaintDC dc(rows);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    dc.SetFont(GetFont());
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    const wxSize size = rows->GetClientSize();
    dc.DrawLabel(GetEmptyText(), wxRect(0, kEmptyTextTop, size.x, size.y - kEmptyTextTop),
                 wxALIGN_CENTRE_HORIZONTAL | wxALIGN_TOP);
}

} // namespace Zelk::App
