#pragma once

// CustomTabDlg: the user picks the commands of the ribbon's Custom tab from all the program's
// commands and orders them. The lists and their rules are the CustomTabModel's; OK rebuilds the
// tab at once and stores its commands in the user's settings, Cancel changes nothing.
#include <wx/bmpbuttn.h>
#include <wx/listbox.h>

#include "app/operations/core/CustomTabModel.h"
#include "app/shell/dialogs/SkinDialog.h"

namespace Zelk::Gui {

class CustomTabDlg final : public App::SkinDialog
{
public:
    static constexpr int kTemplateId = 8300;
    static constexpr int kAddId = 8301;
    static constexpr int kRemoveId = 8302;
    static constexpr int kRemoveAllId = 8303;
    static constexpr int kAvailableId = 8304;
    static constexpr int kTabId = 8305;
    static constexpr int kUpId = 8306;
    static constexpr int kDownId = 8307;
    // The command that opens the dialog: "Modify Custom Tab".
    static constexpr uint32_t kModifyCustomTabCommand = 9607;

    explicit CustomTabDlg(wxWindow* parent);

    const App::CustomTabModel& GetModel() const { return m_model; }

private:
    // Shows the model's tab list, its selection and the buttons' enabling.
    void ShowTab();
    void OnAdd();
    void OnOk();

    App::CustomTabModel m_model;
    wxListBox* m_available = nullptr;
    wxListBox* m_tab = nullptr;
    wxBitmapButton* m_buttons[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
};

} // namespace Zelk::Gui
