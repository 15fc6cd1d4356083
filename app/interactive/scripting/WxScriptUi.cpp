/*
 * Carries out on wxWidgets what document scripts ask of the user interface. The dialogs are modal
 * and sit over the main window when there is one, so the asking script waits inside the call until
 * a person answers. Deferred work goes to the application's event queue instead, and its caller
 * goes on at once.
 */
#include "app/interactive/scripting/WxScriptUi.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "app/shell/dialogs/WxText.h"

namespace Zelk::Gui {

std::optional<std::string> WxScriptUi::ChooseFileToSubmit()
{
    wxFileDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, wxFileSelectorPromptStr, wxEmptyString,
                        wxEmptyString, "All Files(*.*)|*", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return dialog.GetPath().utf8_string();
}

App::AlertAnswer WxScriptUi::Alert(std::u16string_view message, std::u16string_view caption,
                                   App::AlertIcon icon, App::AlertButtons buttons)
{
    long style = 0;
    switch (buttons) {
    case App::AlertButtons::Ok:
        style = wxOK;
        break;
    case App::AlertButtons::OkCancel:
        style = wxOK | wxCANCEL;
        break;
    case App::AlertButtons::YesNo:
        style = wxYES_NO;
        break;
    case App::AlertButtons::YesNoCancel:
        style = wxYES_NO | wxCANCEL;
        break;
    }
    // The icon bits are added to the button bits already in style; wxMessageDialog takes both in
    // one value.
    switch (icon) {
    case App::AlertIcon::None:
        style |= wxICON_NONE;
        break;
    case App::AlertIcon::Warning:
        style |= wxICON_WARNING;
        break;
    case App::AlertIcon::Question:
        style |= wxICON_QUESTION;
        break;
    case App::AlertIcon::Information:
        style |= wxICON_INFORMATION;
        break;
    }
    // Over the main window: a box without a parent may open behind it.
    wxMessageDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, App::ToWxString(message),
                           App::ToWxString(caption), style);
    // wxYES_NO boxes end with wxID_YES or wxID_NO, not wxID_OK, so each id has its own answer; an
    // id not listed counts as None.
    switch (dialog.ShowModal()) {
    case wxID_OK:
        return App::AlertAnswer::Ok;
    case wxID_CANCEL:
        return App::AlertAnswer::Cancel;
    case wxID_NO:
        return App::AlertAnswer::No;
    case wxID_YES:
        return App::AlertAnswer::Yes;
    default:
        return App::AlertAnswer::None;
    }
}

void WxScriptUi::Beep()
{
    wxBell();
}

// CallAfter runs the work from a later turn of the event loop, after the present handler has
// returned. Without an application object the work is dropped unrun.
void WxScriptUi::Later(std::function<void()> work)
{
    if (wxTheApp)
        wxTheApp->CallAfter(std::move(work));
}

} // namespace Zelk::Gui
