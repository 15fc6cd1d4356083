/*
 * Makes the windows for a bar's edit and combo controls and keeps both sides in step.
 * MakeFieldWindow chooses the window by the control's kind and class and binds the handlers that
 * suit it, which pass on typed text, Enter, a choice or the loss of focus. ShowFieldState works
 * the other way and writes the control's state into the window without raising a text event, so
 * the two directions do not feed each other. The handlers keep a reference or pointer to the
 * control, which must therefore outlive the window.
 */
#include "app/commands/bars/FieldWindows.h"

#include <wx/bmpbuttn.h>
#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "app/commands/bars/CommandImages.h"
#include "app/commands/bars/LineWidthCombo.h"
#include "app/shell/dialogs/WxText.h"
#include "engine/objects/base/UString.h"

namespace Zelk::Gui {

namespace {

std::u16string FromWx(const wxString& text)
{
    return CUString::FromUtf8(text.utf8_string()).Str();
}

// A combo whose drop-down is a gallery: its text field and an arrow button beside it that opens the
// gallery (the toolkit's own box would open its empty list, or nothing).
class GalleryComboWindow final : public wxPanel
{
public:
    GalleryComboWindow(wxWindow* parent, App::XTPActionCombo& combo, int width,
                       std::function<void(App::XTPActionCombo&, wxWindow&)> onDropDown)
        : wxPanel(parent, wxID_ANY)
    {
        m_field = new wxTextCtrl(this, wxID_ANY, App::ToWxString(combo.GetText()));
        auto* arrow = new wxBitmapButton(this, wxID_ANY, MakeDropArrow(16), wxDefaultPosition, wxDefaultSize,
                                         wxBORDER_NONE);
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        // The field takes all spare width, while the arrow keeps its own size.
        sizer->Add(m_field, 1, wxALIGN_CENTER_VERTICAL);
        sizer->Add(arrow, 0, wxALIGN_CENTER_VERTICAL);
        SetSizer(sizer);
        SetMinSize(wxSize(width, -1));
        Fit();
        // Bound after the field has its first text, so that filling it is not reported as typing.
        m_field->Bind(wxEVT_TEXT,
                      [&combo, this](wxCommandEvent&) { combo.SetText(FromWx(m_field->GetValue())); });
        m_field->Bind(wxEVT_KILL_FOCUS, [&combo](wxFocusEvent& event) {
            // Text controls rely on focus events themselves, so this one has to go on to the
            // toolkit.
            event.Skip();
            combo.OnFocusLost();
        });
        // The handler keeps its own copy of the callback for later clicks, and passes this panel
        // along so that the gallery knows where it belongs.
        arrow->Bind(wxEVT_BUTTON, [&combo, this, onDropDown](wxCommandEvent&) { onDropDown(combo, *this); });
    }

    wxTextCtrl& GetField() const { return *m_field; }

private:
    wxTextCtrl* m_field = nullptr;
};

} // namespace

wxWindow* MakeFieldWindow(wxWindow* parent, App::BarControl& control, int defaultWidth,
                          std::function<void(App::XTPActionCombo&, wxWindow&)> onDropDown)
{
    // A width of 0 or less means none is set: with a default of 150 a control of width 0 gets 150,
    // one of width 60 keeps 60.
    const int width = control.GetWidth() > 0 ? control.GetWidth() : defaultWidth;
    if (control.GetKind() == App::ControlKind::Edit) {
        // The kind alone makes it an edit field; a control of another class simply keeps the
        // default alignment.
        const auto* edit = dynamic_cast<const App::XTPActionEdit*>(&control);
        const long align = edit && edit->IsCentred() ? wxTE_CENTRE : 0;
        // Without wxTE_PROCESS_ENTER the field would not send the Enter event bound below.
        auto* field = new wxTextCtrl(parent, wxID_ANY, App::ToWxString(control.GetText()), wxDefaultPosition,
                                     wxSize(width, -1), wxTE_PROCESS_ENTER | align);
        field->Bind(wxEVT_TEXT,
                    [&control, field](wxCommandEvent&) { control.SetText(FromWx(field->GetValue())); });
        field->Bind(wxEVT_TEXT_ENTER, [&control](wxCommandEvent&) { control.ExecuteHook(); });
        return field;
    }
    auto* combo = dynamic_cast<App::XTPActionCombo*>(&control);
    // Kind and class must both say combo. Otherwise the answer is null, which the caller has to
    // expect.
    if (control.GetKind() != App::ControlKind::Combo || !combo)
        return nullptr;
    // A line width combo keeps its own window even when a gallery callback is given.
    if (onDropDown && !dynamic_cast<App::LineWidthComboBox*>(combo))
        return new GalleryComboWindow(parent, *combo, width, std::move(onDropDown));
    wxControl* window = nullptr;
    if (auto* lineWidth = dynamic_cast<App::LineWidthComboBox*>(combo)) {
        window = new LineWidthComboWindow(parent, *lineWidth, wxSize(width, -1));
    } else {
        wxArrayString items;
        // Added in the control's order, so the index a choice reports is also the index in
        // GetItems.
        for (const std::u16string& item : combo->GetItems())
            items.Add(App::ToWxString(item));
        auto* box = new wxComboBox(parent, wxID_ANY, App::ToWxString(control.GetText()), wxDefaultPosition,
                                   wxSize(width, -1), items);
        box->Bind(wxEVT_TEXT, [combo, box](wxCommandEvent&) { combo->SetText(FromWx(box->GetValue())); });
        window = box;
    }
    window->Bind(wxEVT_COMBOBOX,
                 [combo](wxCommandEvent& event) { combo->OnSelectionChanged(event.GetSelection()); });
    window->Bind(wxEVT_KILL_FOCUS, [combo](wxFocusEvent& event) {
        event.Skip();
        combo->OnFocusLost();
    });
    return window;
}

void ShowFieldState(wxWindow& window, const App::BarControl& control, const wxString& tip)
{
    window.Enable(control.IsEnabled());
    window.SetToolTip(tip);
    auto* field = dynamic_cast<wxTextCtrl*>(&window);
    if (auto* galleryCombo = dynamic_cast<GalleryComboWindow*>(&window)) {
        // The text lives in the panel's inner field, which covers most of it and so needs the tip
        // as well.
        field = &galleryCombo->GetField();
        field->SetToolTip(tip);
    }
    if (field) {
        // Equal text is left alone. When typing "12" comes back here as the control's "12",
        // writing it again could move the caret under the user's hands.
        if (FromWx(field->GetValue()) != control.GetText())
            field->ChangeValue(App::ToWxString(control.GetText()));
    } else if (auto* box = dynamic_cast<wxComboBox*>(&window)) {
        if (FromWx(box->GetValue()) != control.GetText())
            box->ChangeValue(App::ToWxString(control.GetText()));
    }
}

} // namespace Zelk::Gui
