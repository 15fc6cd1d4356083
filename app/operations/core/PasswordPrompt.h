#pragma once

// PasswordPrompt: how a document asks the user for the open password of an encrypted file. The
// document decides what is tried and how often; the prompt only shows its box and answers what
// was typed. The window implementations live beside the windows; tests script their own.
#include <optional>
#include <string>
#include <string_view>

namespace Zelk::App {

class PasswordPrompt
{
public:
    virtual ~PasswordPrompt() = default;
    // Shows the prompt text with an empty password box, modally, and the notice (empty for none)
    // on a line of its own: why the box is shown again. The text typed (UTF-8), empty when the
    // user pressed OK without typing; nothing when the user cancelled.
    virtual std::optional<std::string> AskPassword(std::u16string_view prompt,
                                                   std::u16string_view notice) = 0;
};

} // namespace Zelk::App
