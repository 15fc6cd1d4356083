/*
 * Builds the password box from fixed dialog-unit rectangles and runs it. Typing reaches the model
 * through the edit's text event, and the caller reads the password from the model after the run,
 * not from the edit. Clearing the edit around a run therefore has to avoid that event, or the
 * answer would be lost with the text.
 */
#include "app/operations/AskPasswordDialog.h"

#include <wx/button.h>

#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/DialogUnits.h"
#include "app/shell/dialogs/WxText.h"

namespace Zelk::Gui {

namespace {

constexpr uint32_t kOkText = 300;
constexpr uint32_t kCancelText = 301;
// The notice line takes this many dialog units under the password box; the buttons move down.
constexpr int kNoticeHeight = 12;

wxStaticText* Label(wxWindow* parent, int id, const wxString& text, const wxRect& rect)
{
    return new wxStaticText(parent, id, text, rect.GetPosition(), rect.GetSize());
}

} // namespace

AskPasswordDialog::AskPasswordDialog(wxWindow* parent, std::u16string_view prompt, std::u16string_view notice)
    : App::SkinDialog(parent, kTemplateId, App::ToWxString(App::LoadLocalizedCaption(kTemplateId)),
                      App::DialogRect(0, 0, 186, 90 + (notice.empty() ? 0 : kNoticeHeight)).GetSize())
{
    // Without a notice the buttons start at 70 in a box 90 high; with one they start at 82 in a
    // box 102 high, which leaves room for the line at 66 to 76.
    const int buttonsTop = 70 + (notice.empty() ? 0 : kNoticeHeight);
    App::UseLayoutFont(*this);
    const wxRect promptRect = App::DialogRect(7, 7, 172, 26);
    wxStaticText* promptLabel = Label(this, kPromptId, App::ToWxString(prompt), promptRect);
    Label(this, kLabelId, App::ToWxString(App::LoadLocalizedCaption(kLabelId)),
          App::DialogRect(7, 38, 172, 8));
    const wxRect edit = App::DialogRect(7, 48, 172, 14);
    m_edit = new wxTextCtrl(this, kEditId, wxString(), edit.GetPosition(), edit.GetSize(), wxTE_PASSWORD);
    // SetValue raises this event as typing does, while ChangeValue does not; ShowModal relies on
    // that difference.
    m_edit->Bind(wxEVT_TEXT,
                 [this](wxCommandEvent&) { m_model.OnTextChanged(App::ToU16String(m_edit->GetValue())); });
    if (!notice.empty()) {
        wxStaticText* line = Label(this, kNoticeId, App::ToWxString(notice), App::DialogRect(7, 66, 172, 10));
        line->SetForegroundColour(wxColour(192, 0, 0));
    }
    const wxRect ok = App::DialogRect(75, buttonsTop, 50, 14);
    auto* okButton = new wxButton(this, wxID_OK, App::ToWxString(App::LoadLocalizedString(kOkText)),
                                  ok.GetPosition(), ok.GetSize());
    okButton->SetDefault();
    const wxRect cancel = App::DialogRect(129, buttonsTop, 50, 14);
    new wxButton(this, wxID_CANCEL, App::ToWxString(App::LoadLocalizedString(kCancelText)),
                 cancel.GetPosition(), cancel.GetSize());
    // The fonts are updated once all the controls exist and before the prompt is wrapped, since
    // wrapping measures the text.
    UpdateFonts();
    // Broken into lines in the font it shows with.
    promptLabel->Wrap(promptRect.width);
    CentreOnParent();
}

int AskPasswordDialog::ShowModal()
{
    // Emptied without a change event: the password typed before stays the answer of an untouched box.
    m_edit->ChangeValue(wxString());
    m_edit->SetFocus();
    const int result = App::SkinDialog::ShowModal();
    // Again without an event, so GetPassword still returns the typed text after the edit has been
    // emptied.
    m_edit->ChangeValue(wxString());
    return result;
}

} // namespace Zelk::Gui
