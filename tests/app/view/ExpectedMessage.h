#pragma once

// A message box the test expects to show, with exactly this text; answered with OK.
#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <utility>

namespace ZelkTest {

class ExpectedMessage : public wxExpectModalBase<wxMessageDialog, ExpectedMessage>
{
public:
    explicit ExpectedMessage(wxString text) : m_text(std::move(text)) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetMessage(), m_text);
        return wxID_OK;
    }

private:
    wxString m_text;
};

} // namespace ZelkTest
