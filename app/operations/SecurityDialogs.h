#pragma once

// The two dialogs that set a document's protection for its next save: "Change Password"
// (CPassword_Security: the open password and the encryption level) and "Security Settings"
// (CPermissions_Pswd_Dlg: the permissions password, the level and the permissions). Each is a thin
// window over its model: the controls carry the model's state, Finish stores through the model or
// shows the message it names, Cancel stores nothing. Both draw the shield picture at (12, 7) and
// empty their edits and the model's copies when a run ends. They borrow the settings and the
// document.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include <cstdint>

#include "app/operations/core/PasswordDialogModels.h"
#include "app/shell/dialogs/SkinDialog.h"
#include "app/shell/images/SmartBitmap.h"

namespace Zelk::Gui {

// What both dialogs share: picture, explanatory label, compatibility list, the two edits, Finish
// and Cancel.
class SecuritySettingsDialog : public App::SkinDialog
{
public:
    static constexpr int kFinishId = 3400;
    static constexpr int kPictureResource = 3401;
    static constexpr int kCompatibilityId = 3413;
    static constexpr int kCompatibilityLabelId = 3441;
    static constexpr int kExplanationId = 3451;
    // The explanatory label's colour, RGB(8, 55, 114) in Windows order.
    static constexpr uint32_t kExplanationColour = 0x723708;

    // Ends with wxID_OK after a Finish that stored (or had nothing to store), wxID_CANCEL otherwise.
    int ShowModal() override;

protected:
    SecuritySettingsDialog(wxWindow* parent, int id, int height);

    // The explanation, the compatibility list, Finish and Cancel; the buttons at the given top.
    void AddCommonControls(uint32_t explanation, int explanationHeight, int buttonsTop);
    // A label and a masked edit of 64 characters on one row; editing it sets the model's password
    // (confirmation false) or confirmation.
    wxTextCtrl* AddPasswordRow(int labelId, int editId, int top, bool confirmation);
    // Sets the text of the control broken into lines that fit the width (dialog units) in the
    // dialog's font.
    void WrapLabel(int id, uint32_t text, int widthUnits);
    // The model's state into the controls.
    virtual void ShowState();
    virtual App::SecurityDialogModel& Model() = 0;
    // The model's Finish: 0 when done, else the UI text of the message.
    virtual uint32_t Finish() = 0;

    wxTextCtrl* m_password = nullptr;
    wxTextCtrl* m_confirmation = nullptr;

private:
    void OnFinish();
    void OnPaint(wxPaintEvent& event);

    wxChoice* m_compatibility = nullptr;
    App::SmartBitmap m_picture;
};

class CPassword_Security final : public SecuritySettingsDialog
{
public:
    static constexpr int kTemplateId = 3402;
    static constexpr int kRequireId = 3409;
    static constexpr int kPasswordId = 3403;
    static constexpr int kConfirmationId = 3404;

    CPassword_Security(App::SecuritySettings& settings, App::PDFDocument& document, wxWindow* parent);

private:
    void ShowState() override;
    App::SecurityDialogModel& Model() override { return m_model; }
    uint32_t Finish() override { return m_model.Finish(); }

    App::PasswordSecurityModel m_model;
    wxCheckBox* m_require = nullptr;
};

class CPermissions_Pswd_Dlg final : public SecuritySettingsDialog
{
public:
    static constexpr int kTemplateId = 3550;
    static constexpr int kPasswordId = 3405;
    static constexpr int kConfirmationId = 3406;
    static constexpr int kPrintingId = 3407;
    static constexpr int kChangesId = 3408;
    static constexpr int kRestrictId = 3410;
    static constexpr int kCopyingId = 3411;
    static constexpr int kScreenReadersId = 3412;

    CPermissions_Pswd_Dlg(App::SecuritySettings& settings, App::PDFDocument& document, wxWindow* parent);

    int32_t ComputePermissions() const { return m_model.ComputePermissions(); }

private:
    void ShowState() override;
    App::SecurityDialogModel& Model() override { return m_model; }
    uint32_t Finish() override { return m_model.Finish(); }

    App::PermissionsPasswordModel m_model;
    wxCheckBox* m_restrict = nullptr;
    wxChoice* m_printing = nullptr;
    wxChoice* m_changes = nullptr;
    wxCheckBox* m_copying = nullptr;
    wxCheckBox* m_screenReaders = nullptr;
};

} // namespace Zelk::Gui
