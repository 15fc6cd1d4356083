#include "app/operations/PermissionPromptDialog.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/shell/core/texts/Languages.h"
#include "engine/objects/base/UString.h"

namespace Zelk::Gui {

namespace {

constexpr uint32_t kDontShowAgainText = 244;

wxString Text(uint32_t id)
{
    return wxString::FromUTF8(CUString(App::LoadLocalizedString(id)).ToUtf8());
}

} // namespace

PermissionPromptDialog& PermissionPromptDialog::Shared()
{
    static PermissionPromptDialog prompt;
    return prompt;
}

bool PermissionPromptDialog::ShowRefusal(int32_t, const App::PermissionRefusal& refusal)
{
    wxDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, wxID_ANY, "Zelk PDF");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(&dialog, wxID_ANY, Text(refusal.textId)), 0, wxALL, 12);
    auto* off = new wxCheckBox(&dialog, wxID_ANY, Text(kDontShowAgainText));
    sizer->Add(off, 0, wxLEFT | wxRIGHT, 12);
    sizer->Add(dialog.CreateButtonSizer(wxOK), 0, wxALL | wxALIGN_RIGHT, 12);
    dialog.SetSizerAndFit(sizer);
    dialog.CentreOnParent();
    dialog.ShowModal();
    return !off->GetValue();
}

} // namespace Zelk::Gui
