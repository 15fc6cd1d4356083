#pragma once

// What the window-free operations ask the user or tell them: a question answered Yes or No (No
// when the user just closes it), and a warning. The program shows message boxes captioned
// "Zelk PDF"; tests answer from a script.
#include <string_view>

namespace Zelk::App {

class UserPrompter
{
public:
    virtual ~UserPrompter() = default;
    // A warning question with Yes and No, No the default; whether the answer was Yes.
    virtual bool AskYesNo(std::u16string_view question) = 0;
    // A warning with an OK button.
    virtual void ShowWarning(std::u16string_view text) = 0;
};

} // namespace Zelk::App
