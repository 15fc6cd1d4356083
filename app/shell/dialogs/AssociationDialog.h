#pragma once

// AssociationDialog: the offer to make the program the user's choice for PDF files, or, once it
// is, to give the choice back to the program that had it. Yes toggles the choice; No, Escape and
// the close box change nothing. The check box switches the start-up offer off (or on again) at
// once, whatever the answer. The dialog owns its controls; Run shows it and does the work.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>

#include "app/shell/dialogs/SkinDialog.h"

namespace Zelk::App {

class AssociationDialog : public SkinDialog
{
public:
    static constexpr int kTemplateId = 3300;
    static constexpr int kQuestionId = 3301;
    static constexpr int kCheckBoxId = 3302;

    // Texts, question and check box as the current state and settings have them.
    explicit AssociationDialog(wxWindow* parent = nullptr);

    // Shows the dialog modally; on Yes restores the previous choice when the program is the
    // choice, else makes it the choice. The answer (wxID_YES, wxID_NO or wxID_CANCEL).
    static int Run(wxWindow* parent = nullptr);

    wxStaticText* GetQuestion() const { return m_question; }
    wxCheckBox* GetCheckBox() const { return m_checkBox; }

private:
    void OnCheckBox(wxCommandEvent& event);

    wxStaticText* m_question = nullptr;
    wxCheckBox* m_checkBox = nullptr;
    wxButton* m_yes = nullptr;
    wxButton* m_no = nullptr;
};

} // namespace Zelk::App
