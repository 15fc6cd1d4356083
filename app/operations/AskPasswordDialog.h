#pragma once

// AskPasswordDialog: "Document Password", the masked box that asks for a document's open or owner
// password under the caller's prompt, with a notice line under the box when the caller has one (a
// password refused before). Every change of the edit is copied into the password, and the
// edit is empty whenever the box shows, so OK on a box shown again without typing answers the text
// typed before. The password lives as long as the dialog; the edit is emptied when a run ends.
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>
#include <string_view>

#include "app/operations/core/PasswordDialogModels.h"
#include "app/shell/dialogs/SkinDialog.h"

namespace Zelk::Gui {

class AskPasswordDialog final : public App::SkinDialog
{
public:
    static constexpr int kTemplateId = 3200;
    static constexpr int kPromptId = 3201;
    static constexpr int kEditId = 3202;
    static constexpr int kLabelId = 3203;
    static constexpr int kNoticeId = 3204;

    // An empty notice shows no notice line.
    AskPasswordDialog(wxWindow* parent, std::u16string_view prompt, std::u16string_view notice = {});

    // Shows the box with an empty edit; the edit is emptied again when it ends.
    int ShowModal() override;
    // The password as last typed.
    const std::u16string& GetPassword() const { return m_model.GetPassword(); }
    // The edit's text, and typing into it (as the user would: the password follows).
    wxString GetValue() const { return m_edit->GetValue(); }
    void SetValue(const wxString& text) { m_edit->SetValue(text); }
    wxTextCtrl* GetEdit() const { return m_edit; }

private:
    App::AskPasswordModel m_model;
    wxTextCtrl* m_edit = nullptr;
};

} // namespace Zelk::Gui
