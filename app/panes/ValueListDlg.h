#pragma once

// ValueListDlg: edits the options of a list or combo box. Two editable, sortable columns, "Name"
// (the export value) and "Value" (the text shown); Add takes the edit box's name, Delete the
// selected rows (the Delete key too), Delete All every row. Close writes the rows back as the
// field's options in the order they were added, whatever the sort; Enter does nothing, Escape and
// the close box apply nothing. The field and its widget are borrowed.
#include <memory>

#include "app/shell/dialogs/SkinDialog.h"

class wxDataViewListCtrl;
class wxTextCtrl;

namespace Zelk {
class ChoiceFormField;
class WidgetAnnotation;
} // namespace Zelk

namespace Zelk::Gui {

class ValueListDlg final : public App::SkinDialog
{
public:
    static constexpr int kTemplateId = 6456;
    static constexpr int kCloseId = 6450;
    static constexpr int kListId = 6451;
    static constexpr int kNameId = 6452;
    static constexpr int kAddId = 6453;
    static constexpr int kDeleteId = 6454;
    static constexpr int kDeleteAllId = 6455;

    ValueListDlg(wxWindow* parent, ChoiceFormField& field, std::shared_ptr<WidgetAnnotation> widget);

    wxDataViewListCtrl* GetList() const { return m_list; }
    wxTextCtrl* GetNameEdit() const { return m_name; }
    // The buttons' work; Add false when the name is empty (the message shown).
    bool Add();
    void DeleteSelected();
    void DeleteAll();
    // Writes the rows back and ends the dialog.
    void Close();

private:
    ChoiceFormField& m_field;
    std::shared_ptr<WidgetAnnotation> m_widget;
    wxDataViewListCtrl* m_list = nullptr;
    wxTextCtrl* m_name = nullptr;
};

} // namespace Zelk::Gui
