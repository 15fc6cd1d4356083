#include "app/shell/controls/ReportControl.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include "app/shell/controls/PageFieldKeys.h"
#include "app/shell/core/PageRangeText.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/WxText.h"

namespace Zelk::App {
namespace {

constexpr uint32_t kNoItemsText = 507;
constexpr int kEmptyTextTop = 8;

} // namespace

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
    Bind(wxEVT_LIST_BEGIN_LABEL_EDIT, &ReportControl::OnBeginEdit, this);
    // The rows are drawn by the list's own window inside the control.
    if (wxWindow* rows = GetTargetWindow(); rows && rows != this)
        rows->Bind(wxEVT_PAINT, &ReportControl::OnPaintList, this);
}

wxString ReportControl::GetEmptyText()
{
    return ToWxString(LoadLocalizedString(kNoItemsText));
}

wxTextCtrl* ReportControl::EditCell(long row)
{
    if (row < 0 || row >= GetItemCount())
        return nullptr;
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
    CallAfter([this, row] { EditCell(row); });
}

void ReportControl::OnPaintList(wxPaintEvent& event)
{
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
