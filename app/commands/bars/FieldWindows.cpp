#include "app/commands/bars/FieldWindows.h"

#include <wx/combobox.h>
#include <wx/textctrl.h>

#include "app/commands/bars/LineWidthCombo.h"
#include "app/shell/dialogs/WxText.h"
#include "engine/objects/base/UString.h"

namespace Zelk::Gui {

namespace {

std::u16string FromWx(const wxString& text)
{
    return CUString::FromUtf8(text.utf8_string()).Str();
}

} // namespace

wxControl* MakeFieldWindow(wxWindow* parent, App::BarControl& control, int defaultWidth,
                           std::function<void(App::XTPActionCombo&, wxWindow&)> onDropDown)
{
    const int width = control.GetWidth() > 0 ? control.GetWidth() : defaultWidth;
    if (control.GetKind() == App::ControlKind::Edit) {
        const auto* edit = dynamic_cast<const App::XTPActionEdit*>(&control);
        const long align = edit && edit->IsCentred() ? wxTE_CENTRE : 0;
        auto* field = new wxTextCtrl(parent, wxID_ANY, App::ToWxString(control.GetText()), wxDefaultPosition,
                                     wxSize(width, -1), wxTE_PROCESS_ENTER | align);
        field->Bind(wxEVT_TEXT,
                    [&control, field](wxCommandEvent&) { control.SetText(FromWx(field->GetValue())); });
        field->Bind(wxEVT_TEXT_ENTER, [&control](wxCommandEvent&) { control.ExecuteHook(); });
        return field;
    }
    auto* combo = dynamic_cast<App::XTPActionCombo*>(&control);
    if (control.GetKind() != App::ControlKind::Combo || !combo)
        return nullptr;
    wxControl* window = nullptr;
    if (auto* lineWidth = dynamic_cast<App::LineWidthComboBox*>(combo)) {
        window = new LineWidthComboWindow(parent, *lineWidth, wxSize(width, -1));
    } else {
        wxArrayString items;
        for (const std::u16string& item : combo->GetItems())
            items.Add(App::ToWxString(item));
        auto* box = new wxComboBox(parent, wxID_ANY, App::ToWxString(control.GetText()), wxDefaultPosition,
                                   wxSize(width, -1), items);
        box->Bind(wxEVT_TEXT, [combo, box](wxCommandEvent&) { combo->SetText(FromWx(box->GetValue())); });
        if (onDropDown) {
            // The gallery stands in for the box's own (empty) list, which closes again at once.
            box->Bind(wxEVT_COMBOBOX_DROPDOWN, [combo, box, onDropDown](wxCommandEvent& event) {
                event.Skip();
                box->CallAfter([combo, box, onDropDown] {
                    box->Dismiss();
                    onDropDown(*combo, *box);
                });
            });
        }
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
    if (auto* field = dynamic_cast<wxTextCtrl*>(&window)) {
        if (FromWx(field->GetValue()) != control.GetText())
            field->ChangeValue(App::ToWxString(control.GetText()));
    } else if (auto* box = dynamic_cast<wxComboBox*>(&window)) {
        if (FromWx(box->GetValue()) != control.GetText())
            box->ChangeValue(App::ToWxString(control.GetText()));
    }
}

} // namespace Zelk::Gui
