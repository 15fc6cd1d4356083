/*
 * Asks for a document's password in a modal box on the application's top window, giving the typed
 * text as UTF-8, or nothing on cancel.
 */
#include "app/operations/PasswordEntryPrompt.h"

#include <wx/app.h>

#include "app/operations/AskPasswordDialog.h"
#include "engine/objects/base/UString.h"

namespace Zelk::Gui {

PasswordEntryPrompt& PasswordEntryPrompt::Shared()
{
    static PasswordEntryPrompt prompt;
    return prompt;
}

std::optional<std::string> PasswordEntryPrompt::AskPassword(std::u16string_view prompt,
                                                            std::u16string_view notice)
{
    // A counter, so that Silence objects may nest: with two alive it is 2, and boxes show again
    // only once both are gone.
    if (s_silenced > 0)
        return std::nullopt;
    AskPasswordDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, prompt, notice);
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return CUString(dialog.GetPassword()).ToUtf8();
}

} // namespace Zelk::Gui
