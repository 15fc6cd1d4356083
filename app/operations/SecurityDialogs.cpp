/*
 * Lays out two password dialogs on a common base and keeps their wx controls in step with a model.
 * A change in a control goes into the model as its event arrives; the check boxes then have
 * ShowState read the model back, because their state decides what else is enabled. Finish
 * therefore works from the model and reads no controls. The constructors must add the common
 * controls and both password rows before ShowState or ShowModal runs, as these use the pointers
 * unchecked.
 */
#include "app/operations/SecurityDialogs.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/msgdlg.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textwrapper.h>

#include <initializer_list>
#include <span>

#include "app/shell/controls/ColorStatic.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/DialogUnits.h"
#include "app/shell/dialogs/WxText.h"

namespace Zelk::Gui {

namespace {

constexpr uint32_t kCancelText = 301;
constexpr uint32_t kFinishText = 3440;
constexpr uint32_t kCompatibilityText = 3429;
constexpr uint32_t kPasswordText = 3432;
constexpr uint32_t kConfirmText = 3433;
constexpr std::string_view kPictureType = "PNG";
// Where the controls right of the picture begin, in dialog units.
constexpr int kRightColumn = 50;
// Where an edit or list begins on its row.
constexpr int kFieldColumn = 100;
// Ends the text at 50 + 225 = 275 units, the right edge of the group boxes (7 + 268) and of Cancel
// (225 + 50). The label is both sized and wrapped with this width, so the two stay equal.
constexpr int kExplanationWidth = 225;
// The width of the permissions dialog's check boxes.
constexpr int kBoxWidth = 258;

wxString Text(uint32_t id)
{
    return App::ToWxString(App::LoadLocalizedCaption(id));
}

// The extra arguments go between the id and the position, which suits controls whose constructor
// takes a label there. The parent window owns the new control and deletes it.
template <typename Control, typename... Rest>
Control* Place(wxWindow* parent, int id, const wxRect& rect, Rest&&... rest)
{
    return new Control(parent, id, std::forward<Rest>(rest)..., rect.GetPosition(), rect.GetSize());
}

// The height in the rectangle is ignored: -1 lets the list take its natural one. Items keep the
// order of the texts, so a selection index is also an index into that array, and that index is
// what the model is given.
wxChoice* AddList(wxWindow* parent, int id, const wxRect& rect, std::span<const uint32_t> texts)
{
    auto* list = new wxChoice(parent, id, rect.GetPosition(), wxSize(rect.width, -1));
    for (const uint32_t text : texts)
        list->Append(Text(text));
    return list;
}

// The text broken at spaces into lines no wider than the width in the control's font.
class LineBreaker final : public wxTextWrapper
{
public:
    // Wrap calls the two overrides below piece by piece, and they collect the result in m_text.
    // The width is in pixels.
    wxString Break(wxWindow& control, const wxString& text, int width)
    {
        m_text.clear();
        Wrap(&control, text, width);
        return m_text;
    }

protected:
    void OnOutputLine(const wxString& line) override { m_text += line; }
    // Called between lines only, so the result has no newline at its end.
    void OnNewLine() override { m_text += '\n'; }

private:
    wxString m_text;
};

} // namespace

// The id must belong to a control that already exists, as the pointer is used unchecked. The text
// is loaded afresh rather than read from the control, so wrapping again does not pile up old
// breaks. Units become pixels before the 28 pixels for a check box come off.
void SecuritySettingsDialog::WrapLabel(int id, uint32_t text, int widthUnits)
{
    wxWindow* control = FindWindow(id);
    // A check box's own box takes the start of its width.
    const int width = App::HorizontalUnits(widthUnits) - (dynamic_cast<wxCheckBox*>(control) ? 28 : 0);
    control->SetLabel(LineBreaker().Break(*control, Text(text), width));
}

// The id is also the id of the title's text. Both dialogs are 282 units wide, so the columns are
// shared and just the height differs.
SecuritySettingsDialog::SecuritySettingsDialog(wxWindow* parent, int id, int height)
    : App::SkinDialog(parent, id, Text(id), App::DialogRect(0, 0, 282, height).GetSize()),
      m_picture(kPictureResource, kPictureType)
{
    App::UseLayoutFont(*this);
    Bind(wxEVT_PAINT, &SecuritySettingsDialog::OnPaint, this);
}

void SecuritySettingsDialog::AddCommonControls(uint32_t explanation, int explanationHeight, int buttonsTop)
{
    const wxRect text = App::DialogRect(kRightColumn, 7, kExplanationWidth, explanationHeight);
    new App::ColorStatic(this, kExplanationId, kExplanationColour, Text(explanation), text.GetPosition(),
                         text.GetSize());
    // Puts the list 4 units under the explanation: a height of 20 gives 7 + 20 + 4 = 31, and the
    // list ends at 43, above the group box at 50. With 28 it starts at 39 and ends at 51, above
    // the box at 56.
    const int top = 7 + explanationHeight + 4;
    Place<wxStaticText>(this, kCompatibilityLabelId, App::DialogRect(kRightColumn, top + 2, 60, 8),
                        Text(kCompatibilityText));
    m_compatibility =
        AddList(this, kCompatibilityId, App::DialogRect(112, top, 110, 12), App::kCompatibilityTexts);
    // Model() is pure virtual in this class, so it is called when the event comes, by which time
    // the derived dialog and its model exist.
    m_compatibility->Bind(
        wxEVT_CHOICE, [this](wxCommandEvent&) { Model().SetCompatibility(m_compatibility->GetSelection()); });

    auto* finish =
        Place<wxButton>(this, kFinishId, App::DialogRect(171, buttonsTop, 50, 14), Text(kFinishText));
    finish->SetDefault();
    finish->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFinish(); });
    Place<wxButton>(this, wxID_CANCEL, App::DialogRect(225, buttonsTop, 50, 14), Text(kCancelText));
}

wxTextCtrl* SecuritySettingsDialog::AddPasswordRow(int labelId, int editId, int top, bool confirmation)
{
    Place<wxStaticText>(this, labelId, App::DialogRect(15, top + 2, 82, 8),
                        Text(confirmation ? kConfirmText : kPasswordText));
    const wxRect rect = App::DialogRect(kFieldColumn, top, 165, 14);
    auto* edit = new wxTextCtrl(this, editId, wxString(), rect.GetPosition(), rect.GetSize(), wxTE_PASSWORD);
    edit->SetMaxLength(App::kPasswordEditLimit);
    edit->Bind(wxEVT_TEXT, [this, edit, confirmation](wxCommandEvent&) {
        std::u16string text = App::ToU16String(edit->GetValue());
        if (confirmation)
            Model().GetEdits().SetConfirmation(text);
        else
            Model().GetEdits().SetPassword(text);
        // The string's destructor would free this copy of the password without clearing it.
        App::WipeText(text);
    });
    (confirmation ? m_confirmation : m_password) = edit;
    return edit;
}

// Also runs after a check box changes, which is how the edits become enabled or disabled.
void SecuritySettingsDialog::ShowState()
{
    const App::PasswordPair& edits = Model().GetEdits();
    m_compatibility->SetSelection(Model().GetCompatibility());
    for (wxTextCtrl* edit : {m_password, m_confirmation}) {
        const std::u16string& text = edit == m_password ? edits.GetPassword() : edits.GetConfirmation();
        // An edit that already matches is left alone, so its caret and selection stay put.
        // ChangeValue, unlike SetValue, sends no text event, so the model is not set again from
        // its own state.
        if (App::ToU16String(edit->GetValue()) != text)
            edit->ChangeValue(App::ToWxString(text));
        edit->Enable(edits.IsEnabled());
    }
}

int SecuritySettingsDialog::ShowModal()
{
    const int result = App::SkinDialog::ShowModal();
    // The passwords are in the settings now, or were not wanted: no copy stays behind.
    m_password->ChangeValue(wxString());
    m_confirmation->ChangeValue(wxString());
    // Emptying the edits with ChangeValue raised no event, so the model still holds its copies
    // until this call.
    Model().GetEdits().Wipe();
    return result;
}

// A message leaves the modal loop running, so the user can correct the entry and press Finish
// again.
void SecuritySettingsDialog::OnFinish()
{
    if (const uint32_t message = Finish()) {
        wxMessageDialog box(this, Text(message), "Zelk PDF", wxOK);
        box.ShowModal();
        return;
    }
    EndModal(wxID_OK);
}

void SecuritySettingsDialog::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    m_picture.DrawAt(12, 7, dc);
}

CPassword_Security::CPassword_Security(App::SecuritySettings& settings, App::PDFDocument& document,
                                       wxWindow* parent)
    : SecuritySettingsDialog(parent, kTemplateId, 159), m_model(settings, document)
{
    // The buttons end at 138 + 14 = 152, which leaves a margin of 7 units in the height of 159. A
    // change to one of these numbers needs the others checked.
    AddCommonControls(3428, 20, 138);
    Place<wxStaticBox>(this, 3442, App::DialogRect(7, 50, 268, 80), Text(3430));
    m_require = Place<wxCheckBox>(this, kRequireId, App::DialogRect(15, 61, 252, 12), Text(3431));
    m_require->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        m_model.SetRequired(m_require->GetValue());
        ShowState();
    });
    AddPasswordRow(3443, kPasswordId, 80, false);
    AddPasswordRow(3444, kConfirmationId, 100, true);
    // The base part and m_model are complete here, so this reaches the override of this class.
    ShowState();
    UpdateFonts();
    // Must follow UpdateFonts, since the lines are measured in the control's font. The text id has
    // to be the one given to AddCommonControls, because the label's text is replaced.
    WrapLabel(kExplanationId, 3428, kExplanationWidth);
    CentreOnParent();
}

void CPassword_Security::ShowState()
{
    SecuritySettingsDialog::ShowState();
    m_require->SetValue(m_model.IsRequired());
}

CPermissions_Pswd_Dlg::CPermissions_Pswd_Dlg(App::SecuritySettings& settings, App::PDFDocument& document,
                                             wxWindow* parent)
    : SecuritySettingsDialog(parent, kTemplateId, 245), m_model(settings, document)
{
    // Here the buttons end at 224 + 14 = 238, again 7 units above the bottom at 245.
    AddCommonControls(3589, 28, 224);
    Place<wxStaticBox>(this, 3445, App::DialogRect(7, 56, 268, 160), Text(3434));
    m_restrict = Place<wxCheckBox>(this, kRestrictId, App::DialogRect(15, 66, kBoxWidth, 20), Text(3435));
    m_restrict->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        m_model.SetRestrictEnabled(m_restrict->GetValue());
        ShowState();
    });
    AddPasswordRow(3446, kPasswordId, 90, false);
    AddPasswordRow(3447, kConfirmationId, 108, true);

    Place<wxStaticText>(this, 3448, App::DialogRect(15, 129, 82, 8), Text(3436));
    m_printing = AddList(this, kPrintingId, App::DialogRect(kFieldColumn, 126, 165, 12),
                         App::PermissionsPasswordModel::kPrintingTexts);
    m_printing->Bind(wxEVT_CHOICE,
                     [this](wxCommandEvent&) { m_model.SetPrinting(m_printing->GetSelection()); });
    Place<wxStaticText>(this, 3449, App::DialogRect(15, 151, 82, 8), Text(3437));
    m_changes = AddList(this, kChangesId, App::DialogRect(kFieldColumn, 148, 165, 12),
                        App::PermissionsPasswordModel::kChangesTexts);
    m_changes->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { m_model.SetChanges(m_changes->GetSelection()); });

    m_copying = Place<wxCheckBox>(this, kCopyingId, App::DialogRect(15, 171, kBoxWidth, 12), Text(3438));
    // Reading the model back also asks it again whether the screen reader box is enabled.
    m_copying->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        m_model.SetCopying(m_copying->GetValue());
        ShowState();
    });
    m_screenReaders =
        Place<wxCheckBox>(this, kScreenReadersId, App::DialogRect(15, 186, kBoxWidth, 20), Text(3439));
    m_screenReaders->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        m_model.SetScreenReaders(m_screenReaders->GetValue());
        ShowState();
    });
    ShowState();
    UpdateFonts();
    WrapLabel(kExplanationId, 3589, kExplanationWidth);
    // This box and the screen reader box are 20 units high and get wrapped text; the copying box,
    // 12 high, keeps its label on one line.
    WrapLabel(kRestrictId, 3435, kBoxWidth);
    WrapLabel(kScreenReadersId, 3439, kBoxWidth);
    CentreOnParent();
}

void CPermissions_Pswd_Dlg::ShowState()
{
    // Setting check boxes and lists from code sends no events, so the handlers that call ShowState
    // are not entered again.
    SecuritySettingsDialog::ShowState();
    const bool restricted = m_model.IsRestricted();
    m_restrict->SetValue(restricted);
    m_printing->SetSelection(m_model.GetPrinting());
    m_changes->SetSelection(m_model.GetChanges());
    m_copying->SetValue(m_model.IsCopying());
    m_screenReaders->SetValue(m_model.IsScreenReaders());
    for (wxWindow* control : std::initializer_list<wxWindow*>{m_printing, m_changes, m_copying})
        control->Enable(restricted);
    // The model has its own rule for this box, so it is not simply switched with the three above.
    m_screenReaders->Enable(m_model.IsScreenReadersEnabled());
}

} // namespace Zelk::Gui
