#include "app/operations/FileDialogs.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/printdlg.h>

#include "app/shell/core/texts/Languages.h"
#include "engine/objects/base/UString.h"

namespace Zelk::Gui {

namespace {

wxString ToWx(const std::u16string& text)
{
    return wxString::FromUTF8(CUString(text).ToUtf8());
}

wxWindow* DialogParent()
{
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

} // namespace

std::string FileDialogs::AskSavePath(const App::SaveFileRequest& request)
{
    // Everything after the proposal's last "/" is the name as it stands, with or without extension.
    const size_t slash = request.proposedName.rfind('/');
    const wxString folder =
        slash == std::string::npos ? wxString() : wxString::FromUTF8(request.proposedName.substr(0, slash));
    const wxString name = wxString::FromUTF8(
        slash == std::string::npos ? request.proposedName : request.proposedName.substr(slash + 1));
    wxFileDialog dialog(DialogParent(), wxFileSelectorPromptStr, folder, name,
                        ToWx(request.filterDescription + u"|" + request.filterPattern),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return {};
    return App::WithDefaultExtension(dialog.GetPath().utf8_string(), request.defaultExtension);
}

void FileDialogs::ShowMessage(uint32_t textId)
{
    wxMessageBox(ToWx(App::LoadLocalizedString(textId)), "Zelk PDF", wxOK | wxICON_ERROR, DialogParent());
}

void FileDialogs::RunPrintSetup()
{
    wxPrintDialogData data;
    wxPrintDialog dialog(DialogParent(), &data);
    dialog.ShowModal();
}

} // namespace Zelk::Gui
