/*
 * Builds a small fixed-layout dialog with a message, a tick box and an OK button, and reports how
 * it ended to the warning state it was given. Callers use DoModal rather than ShowModal, because
 * DoModal checks beforehand whether the warning may show and passes the outcome on afterwards.
 */
#include "app/operations/AbsentProperSysFontDlg.h"

#include <wx/button.h>
#include <wx/stattext.h>

#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/DialogUnits.h"
#include "app/shell/dialogs/WxText.h"

namespace Zelk::Gui {

namespace {

wxString Text(uint32_t id)
{
    return App::ToWxString(App::LoadLocalizedString(id));
}

} // namespace

AbsentProperSysFontDlg::AbsentProperSysFontDlg(wxWindow* parent, App::MissingGlyphWarning& warning)
    : App::SkinDialog(parent, kTemplateId, Text(kTemplateId), App::DialogRect(0, 0, 230, 74).GetSize()),
      m_warning(warning)
{
    App::UseLayoutFont(*this);
    const wxRect message = App::DialogRect(7, 7, 216, 26);
    auto* label = new wxStaticText(this, kMessageId, Text(kMessageId), message.GetPosition(),
                                   message.GetSize(), wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    const wxRect box = App::DialogRect(7, 38, 216, 12);
    m_checkBox = new wxCheckBox(this, kCheckBoxId, Text(kCheckBoxId), box.GetPosition(), box.GetSize());
    const wxRect ok = App::DialogRect(90, 54, 50, 14);
    auto* button = new wxButton(this, wxID_OK, "OK", ok.GetPosition(), ok.GetSize());
    button->SetDefault();
    // Escape and the close box end the warning as a cancel, never as the only button, OK.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        // Other keys are skipped on, so Enter still reaches the default button and Space the tick
        // box.
        if (event.GetKeyCode() == WXK_ESCAPE)
            EndModal(wxID_CANCEL);
        else
            event.Skip();
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndModal(wxID_CANCEL); });
    UpdateFonts();
    // Broken into lines in the font it shows with.
    label->SetLabel(Text(kMessageId));
    // Wrap puts line breaks into the label itself, so the label is set afresh just before it and
    // measured after UpdateFonts.
    label->Wrap(message.width);
    CentreOnParent();
}

int AbsentProperSysFontDlg::DoModal()
{
    if (!m_warning.IsShown())
        return -1;
    const int result = ShowModal();
    // The box can still be read here, because ending the modal loop hides the window without
    // destroying it. The tick is passed on for a cancel too, with the first argument telling the
    // two apart.
    m_warning.OnEnded(result == wxID_OK, m_checkBox->GetValue());
    return result;
}

} // namespace Zelk::Gui
