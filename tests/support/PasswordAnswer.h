#pragma once

// Answers a password prompt of the program (a wxPasswordEntryDialog expected by wxTEST_DIALOG) with
// a text, or cancels it; when asked to, notes the prompt's message and whether its field hides what
// is typed (" [masked]" or " [plain]" after the message).
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include <string>
#include <vector>

namespace ZelkTest {

class PasswordAnswer : public wxExpectModalBase<wxPasswordEntryDialog, PasswordAnswer>
{
public:
    explicit PasswordAnswer(wxString password, bool cancel = false,
                            std::vector<std::string>* prompts = nullptr)
        : m_password(std::move(password)), m_cancel(cancel), m_prompts(prompts)
    {
    }

protected:
    int OnInvoked(wxPasswordEntryDialog* dialog) const override
    {
        if (m_prompts) {
            bool masked = false;
            std::string message;
            for (wxWindow* child : dialog->GetChildren()) {
                if (auto* field = dynamic_cast<wxTextCtrl*>(child))
                    masked = masked || field->HasFlag(wxTE_PASSWORD);
                else if (auto* label = dynamic_cast<wxStaticText*>(child))
                    message += label->GetLabel().utf8_string();
            }
            m_prompts->push_back(message + (masked ? " [masked]" : " [plain]"));
        }
        if (m_cancel)
            return wxID_CANCEL;
        dialog->SetValue(m_password);
        return wxID_OK;
    }

private:
    wxString m_password;
    bool m_cancel;
    std::vector<std::string>* m_prompts;
};

} // namespace ZelkTest
