#include "app/interactive/scripting/WxScriptUi.h"

#include <wx/app.h>
#include <wx/filedlg.h>

namespace Zelk::Gui {

std::optional<std::string> WxScriptUi::ChooseFileToSubmit()
{
    wxFileDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, wxFileSelectorPromptStr, wxEmptyString,
                        wxEmptyString, "All Files(*.*)|*", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return dialog.GetPath().utf8_string();
}

} // namespace Zelk::Gui
