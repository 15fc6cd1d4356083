#pragma once

// PermissionDialog: tells the user that the document forbids an operation. The refusal text
// beside two pictures (the lock of every refusal and the operation's own), a check box that
// switches the message off, and OK. Only OK and Escape end it: Enter alone does nothing, so that
// a key meant for the document does not dismiss the message unread.
#include <cstdint>

#include <wx/checkbox.h>
#include <wx/stattext.h>

#include "app/shell/dialogs/SkinDialog.h"
#include "app/shell/images/SmartBitmap.h"

namespace Zelk::Gui {

class PermissionDialog final : public App::SkinDialog
{
public:
    static constexpr int kTemplateId = 3551;
    static constexpr int kOkId = 3455;
    static constexpr int kMessageId = 3454;
    static constexpr int kCheckBoxId = 3453;
    static constexpr uint16_t kBackgroundPicture = 3573;

    // message: the refusal text; picture: the operation's PNG resource; parent: the main window.
    PermissionDialog(wxWindow* parent, const wxString& message, uint16_t picture);

    // Whether the message is to be shown again: the opposite of the check box's state (read when
    // the dialog has ended, whoever set the box).
    bool GetShowAgain() const { return !m_checkBox->GetValue(); }
    wxCheckBox* GetCheckBox() const { return m_checkBox; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnCharHook(wxKeyEvent& event);

    wxCheckBox* m_checkBox = nullptr;
    wxStaticText* m_message = nullptr;
    App::SmartBitmap m_background;
    App::SmartBitmap m_picture;
};

} // namespace Zelk::Gui
