/*
 * Builds the refusal box at fixed places, paints its two pictures and decides which keys may end
 * it. The constructor binds all handlers; the check box is only read, through GetShowAgain, once
 * the modal loop is over.
 */
#include "app/operations/PermissionDialog.h"

#include <wx/button.h>
#include <wx/dcclient.h>

#include "app/shell/core/ProgressBarState.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/WxText.h"

namespace Zelk::Gui {

namespace {

constexpr uint32_t kTitleText = 2410;
constexpr uint32_t kDontShowAgainText = 244;
constexpr std::string_view kPictureType = "PNG";

// The layout in dialog units of the 8-point dialog font (an average character of 6 by 13 pixels).
wxRect Units(int x, int y, int width, int height)
{
    // Across, 4 units make one average character, down 8 do: the dialog's width of 186 units
    // becomes 186 * 6 / 4 = 279 pixels.
    return wxRect(App::MultiplyDivide(x, 6, 4), App::MultiplyDivide(y, 13, 8),
                  App::MultiplyDivide(width, 6, 4), App::MultiplyDivide(height, 13, 8));
}

} // namespace

PermissionDialog::PermissionDialog(wxWindow* parent, const wxString& message, uint16_t picture)
    : App::SkinDialog(parent, kTemplateId, App::ToWxString(App::LoadLocalizedCaption(kTitleText)),
                      Units(0, 0, 186, 87).GetSize()),
      m_background(kBackgroundPicture, kPictureType), m_picture(picture, kPictureType)
{
    const wxRect text = Units(66, 8, 113, 40);
    m_message = new wxStaticText(this, kMessageId, message, text.GetPosition(), text.GetSize());
    m_message->Wrap(text.width);
    const wxRect box = Units(7, 55, 172, 10);
    m_checkBox =
        new wxCheckBox(this, kCheckBoxId, App::ToWxString(App::LoadLocalizedString(kDontShowAgainText)),
                       box.GetPosition(), box.GetSize());
    const wxRect ok = Units(129, 68, 50, 14);
    auto* button = new wxButton(this, kOkId, "OK", ok.GetPosition(), ok.GetSize());
    button->SetDefault();

    // The button's id is kOkId, not wxID_OK, so the handler itself ends the dialog with the
    // standard result.
    button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_OK); });
    // The hook sees a key before the focused control does, which is what keeps Enter from reaching
    // the default button.
    Bind(wxEVT_CHAR_HOOK, &PermissionDialog::OnCharHook, this);
    Bind(wxEVT_PAINT, &PermissionDialog::OnPaint, this);
    UpdateFonts();
    CentreOnParent();
}

void PermissionDialog::OnCharHook(wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
    case WXK_ESCAPE:
        EndModal(wxID_CANCEL);
        return;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        return; // taken: it neither presses OK nor ends the dialog
    default:
        // Without Skip the other keys, such as Tab and Space, would never reach the controls.
        event.Skip();
    }
}

void PermissionDialog::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    m_background.DrawAt(23, 8, dc);
    m_picture.DrawAt(52, 28, dc);
}

} // namespace Zelk::Gui
