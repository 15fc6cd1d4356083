#pragma once

// PasswordEntryPrompt: the open-password box of the windows, AskPasswordDialog ("Document
// Password") on the main window, one for each question. Stateless; one object serves every
// document.
#include "app/operations/core/PasswordPrompt.h"

namespace Zelk::Gui {

class PasswordEntryPrompt final : public App::PasswordPrompt
{
public:
    static PasswordEntryPrompt& Shared();

    std::optional<std::string> AskPassword(std::u16string_view prompt, std::u16string_view notice) override;
};

} // namespace Zelk::Gui
