#pragma once

// Answers a password prompt of the program (an AskPasswordDialog expected by wxTEST_DIALOG) with a
// text typed into its edit, or cancels it; when asked to, notes the prompt's message and whether
// its field hides what is typed (" [masked]" or " [plain]" after the message) and, when the box
// shows a notice line, that line (" / " and the notice after it).
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include "app/operations/AskPasswordDialog.h"

#include <algorithm>
#include <string>
#include <vector>

namespace ZelkTest {

class PasswordAnswer : public wxExpectModalBase<Zelk::Gui::AskPasswordDialog, PasswordAnswer>
{
public:
    explicit PasswordAnswer(wxString password, bool cancel = false,
                            std::vector<std::string>* prompts = nullptr)
        : m_password(std::move(password)), m_cancel(cancel), m_prompts(prompts)
    {
    }

protected:
    int OnInvoked(Zelk::Gui::AskPasswordDialog* dialog) const override
    {
        if (m_prompts) {
            const bool masked = dialog->GetEdit()->HasFlag(wxTE_PASSWORD);
            std::string message;
            // The prompt is wrapped to its box: read as one line.
            if (auto* label = dynamic_cast<wxStaticText*>(dialog->FindWindow(dialog->kPromptId)))
                message = label->GetLabel().utf8_string();
            std::replace(message.begin(), message.end(), '\n', ' ');
            message += masked ? " [masked]" : " [plain]";
            if (auto* notice = dynamic_cast<wxStaticText*>(dialog->FindWindow(dialog->kNoticeId)))
                message += " / " + notice->GetLabel().utf8_string();
            m_prompts->push_back(message);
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
