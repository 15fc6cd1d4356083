#include "app/operations/PasswordEntryPrompt.h"

#include <wx/app.h>
#include <wx/textdlg.h>

#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/WxText.h"

namespace Zelk::Gui {

namespace {

constexpr uint32_t kPasswordTitleText = 3200;

} // namespace

PasswordEntryPrompt& PasswordEntryPrompt::Shared()
{
    static PasswordEntryPrompt prompt;
    return prompt;
}

std::optional<std::string> PasswordEntryPrompt::AskPassword(std::u16string_view prompt)
{
    wxPasswordEntryDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, App::ToWxString(prompt),
                                 App::ToWxString(App::LoadLocalizedString(kPasswordTitleText)));
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return dialog.GetValue().utf8_string();
}

} // namespace Zelk::Gui
