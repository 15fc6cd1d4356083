/*
 * Copies a choice field's options into a two-column list, where the user adds, edits and deletes
 * rows. The list is the working copy: the field stays as it was until Close() empties it and fills
 * it again from the rows, so leaving the dialog any other way has nothing to undo. Where a widget
 * was passed in, Close() also has its appearance built once the new options are in place.
 */
#include "app/panes/ValueListDlg.h"

#include <wx/button.h>
#include <wx/dataview.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <vector>

#include "app/shell/dialogs/WxText.h"
#include "engine/interactive/forms/ChoiceFormField.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"

namespace Zelk::Gui {

ValueListDlg::ValueListDlg(wxWindow* parent, ChoiceFormField& field, std::shared_ptr<WidgetAnnotation> widget)
    : SkinDialog(parent, kTemplateId, "Values", wxDefaultSize), m_field(field), m_widget(std::move(widget))
{
    m_name = new wxTextCtrl(this, kNameId);
    m_list = new wxDataViewListCtrl(this, kListId, wxDefaultPosition, FromDIP(wxSize(250, 240)),
                                    wxDV_MULTIPLE | wxDV_ROW_LINES);
    for (const char* caption : {"Name", "Value"})
        m_list->AppendTextColumn(caption, wxDATAVIEW_CELL_EDITABLE, FromDIP(90), wxALIGN_LEFT,
                                 wxDATAVIEW_COL_SORTABLE | wxDATAVIEW_COL_RESIZABLE);
    for (int32_t i = 0; i < m_field.GetOptionCount(); ++i) {
        const auto& [exportValue, shown] = m_field.GetOption(i);
        wxVector<wxVariant> row;
        row.push_back(wxVariant(App::ToWxString(exportValue.Str())));
        // An option with no shown text displays its export value in both columns. Close() reads
        // the cells, so an option ("FR", "") comes back as ("FR", "FR").
        row.push_back(wxVariant(App::ToWxString(shown.IsEmpty() ? exportValue.Str() : shown.Str())));
        m_list->AppendItem(row);
    }

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    // The sizer stacks the buttons in the order of these calls, so the stretch spacer added before
    // the last one pushes Close to the bottom edge.
    auto button = [&](int id, const char* text) {
        auto* made = new wxButton(this, id, text);
        buttons->Add(made, 0, wxEXPAND | wxBOTTOM, FromDIP(6));
        return made;
    };
    button(kAddId, "Add")->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Add(); });
    button(kDeleteId, "Delete")->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { DeleteSelected(); });
    button(kDeleteAllId, "Delete All")->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { DeleteAll(); });
    buttons->AddStretchSpacer();
    button(kCloseId, "Close")->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });

    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(m_name, 0, wxEXPAND | wxBOTTOM, FromDIP(6));
    left->Add(m_list, 1, wxEXPAND);
    auto* all = new wxBoxSizer(wxHORIZONTAL);
    all->Add(left, 1, wxEXPAND | wxALL, FromDIP(10));
    all->Add(buttons, 0, wxEXPAND | wxTOP | wxBOTTOM | wxRIGHT, FromDIP(10));
    SetSizerAndFit(all);

    // Enter does nothing; Escape ends without applying.
    SetAffirmativeId(wxID_NONE);
    SetEscapeId(wxID_CANCEL);
    // The Delete key anywhere in the dialog deletes the selected rows first.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_DELETE)
            DeleteSelected();
        // Skip() passes every key on, Delete included, so the control with the focus still handles
        // it.
        event.Skip();
    });
    UpdateFonts();
}

bool ValueListDlg::Add()
{
    const wxString name = m_name->GetValue();
    if (name.empty()) {
        wxMessageBox("Enter name, please", "Zelk PDF", wxOK, this);
        return false;
    }
    // The name fills both cells, and the user can then edit either in place. Names are not
    // compared with the rows already there, so adding "A" twice gives two rows.
    wxVector<wxVariant> row;
    row.push_back(wxVariant(name));
    row.push_back(wxVariant(name));
    m_list->AppendItem(row);
    return true;
}

void ValueListDlg::DeleteSelected()
{
    wxDataViewItemArray selected;
    m_list->GetSelections(selected);
    std::vector<int> rows;
    for (const wxDataViewItem& item : selected)
        rows.push_back(m_list->ItemToRow(item));
    // Sorting through reverse iterators puts the highest row first. With rows 1 and 3 selected, 3
    // goes before 1; the other way round, deleting 1 would move the old row 3 to 2 and the next
    // call would hit the wrong row.
    std::sort(rows.rbegin(), rows.rend());
    for (int row : rows)
        if (row != wxNOT_FOUND)
            m_list->DeleteItem(static_cast<unsigned>(row));
}

void ValueListDlg::DeleteAll()
{
    m_list->DeleteAllItems();
}

// Hides wxWindow::Close(), so the Close button's handler lands here. It ends in EndModal(), so the
// dialog must be running modally.
void ValueListDlg::Close()
{
    // Removing from the end keeps the remaining indexes valid until the field is empty.
    while (m_field.GetOptionCount() > 0)
        m_field.RemoveOption(m_field.GetOptionCount() - 1);
    // The store keeps the rows in the order they were added; a sort only orders the view.
    wxDataViewListStore* store = m_list->GetStore();
    for (unsigned row = 0; row < store->GetItemCount(); ++row) {
        wxVariant name;
        wxVariant shown;
        store->GetValueByRow(name, row, 0);
        store->GetValueByRow(shown, row, 1);
        m_field.AddOption(
            {CUString(App::ToU16String(name.GetString())), CUString(App::ToU16String(shown.GetString()))});
    }
    // The widget may be null. The appearance is built only after the field holds its final
    // options.
    if (m_widget) {
        m_widget->BuildAppearance();
        m_widget->SetModified(true);
    }
    EndModal(0);
}

} // namespace Zelk::Gui
