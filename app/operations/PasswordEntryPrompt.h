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

    // While one lives (UI thread), no box shows: every question is answered as cancelled. For
    // opens a program asked for, which must not wait for a person.
    class Silence
    {
    public:
        Silence() { ++s_silenced; }
        ~Silence() { --s_silenced; }
        Silence(const Silence&) = delete;
        Silence& operator=(const Silence&) = delete;
    };

    std::optional<std::string> AskPassword(std::u16string_view prompt, std::u16string_view notice) override;

private:
    static inline int s_silenced = 0;
};

} // namespace Zelk::Gui
