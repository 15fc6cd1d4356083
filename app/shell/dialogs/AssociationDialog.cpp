/*
 * Asks one yes-or-no question, worded by whether PDF files already belong to the program, and acts
 * on the answer after the modal run. The constructor reads the association and the stored setting;
 * Run shows the dialog and toggles the association on Yes. The check box takes a separate path:
 * OnCheckBox writes the setting at each click, so the change stays even after No.
 */
#include "app/shell/dialogs/AssociationDialog.h"

#include <wx/statbmp.h>

#include "app/shell/core/PdfAssociation.h"
#include "app/shell/core/Profile.h"
#include "app/shell/core/RegistryFunctions.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/DialogUnits.h"
#include "app/shell/dialogs/WxText.h"
#include "app/shell/images/SmartBitmap.h"

namespace Zelk::App {

namespace {

constexpr uint32_t kCaptionText = 2329;
constexpr uint32_t kYesText = 302;
constexpr uint32_t kNoText = 303;
constexpr uint32_t kCheckBoxText = 244;
constexpr uint32_t kAssociateQuestion = 3303;
constexpr uint32_t kRestoreQuestion = 3304;
constexpr uint16_t kProductPicture = 302;
constexpr int kIconSize = 32;

wxString Text(uint32_t id)
{
    return ToWxString(LoadLocalizedString(id));
}

} // namespace

AssociationDialog::AssociationDialog(wxWindow* parent)
    : SkinDialog(parent, kTemplateId, ToWxString(LoadLocalizedCaption(kCaptionText)),
                 DialogRect(0, 0, 250, 83).GetSize(), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    UseLayoutFont(*this);
    const bool associated = IsPdfAssociated();

    const wxRect question = DialogRect(42, 9, 198, 30);
    m_question = new wxStaticText(this, kQuestionId, Text(associated ? kRestoreQuestion : kAssociateQuestion),
                                  question.GetPosition(), question.GetSize());
    m_question->Wrap(question.width);

    // The product's picture stands in for the application icon.
    SmartBitmap picture(kProductPicture, "PNG");
    if (!picture.IsEmpty()) {
        // Scale returns a new image, so the control's bitmap does not depend on the local picture.
        // Both sides become 32 pixels, whatever the picture's proportions.
        const wxImage icon = picture.GetImage()->Scale(kIconSize, kIconSize, wxIMAGE_QUALITY_HIGH);
        new wxStaticBitmap(this, wxID_ANY, wxBitmap(icon), DialogRect(11, 7, 0, 0).GetPosition());
    }

    const wxRect box = DialogRect(40, 45, 200, 10);
    // As high as the toolkit draws its box, which is more than the layout's 10 units.
    m_checkBox =
        new wxCheckBox(this, kCheckBoxId, Text(kCheckBoxText), box.GetPosition(), wxSize(box.width, -1));
    uint32_t show = 1;
    // Without a readable value the offer counts as switched on, whatever the failed read left in
    // show.
    if (!ReadRegistryDword(HKEY_CURRENT_USER, kSettingsKey, kShowAssociationDialogValue, show))
        show = 1;
    // The tick means the opposite of the stored value: 0 ticks the box, 1 leaves it clear.
    // SetValue sends no check box event, so opening the dialog writes nothing back.
    m_checkBox->SetValue(show == 0);

    const wxRect yes = DialogRect(124, 60, 54, 14);
    m_yes = new wxButton(this, wxID_YES, Text(kYesText), yes.GetPosition(), yes.GetSize());
    const wxRect no = DialogRect(186, 60, 54, 14);
    m_no = new wxButton(this, wxID_NO, Text(kNoText), no.GetPosition(), no.GetSize());
    m_yes->SetDefault();
    SetEscapeId(wxID_NO);

    Bind(wxEVT_CHECKBOX, &AssociationDialog::OnCheckBox, this, kCheckBoxId);
    // wxDialog has no built-in ending for a Yes button, so this handler ends the modal run with
    // the id that Run compares.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_YES); }, wxID_YES);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_NO); }, wxID_NO);
    UpdateFonts();
}

int AssociationDialog::Run(wxWindow* parent)
{
    AssociationDialog dialog(parent);
    const int answer = dialog.ShowModal();
    if (answer == wxID_YES)
        TogglePdfAssociation();
    return answer;
}

void AssociationDialog::OnCheckBox(wxCommandEvent& event)
{
    WriteRegistryDword(HKEY_CURRENT_USER, kSettingsKey, kShowAssociationDialogValue,
                       event.IsChecked() ? 0 : 1);
}

} // namespace Zelk::App
