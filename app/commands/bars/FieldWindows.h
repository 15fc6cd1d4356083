#pragma once

// The windows of a bar's fields, shared by the toolbars and the ribbon: an edit field that hands
// its text to its control and executes on Enter, a combo box (or the line-width combo) that hands
// its text, choice and focus loss to its control, and the display of a control's state in such a
// window. The window belongs to its parent; it refers to the control, which outlives it.
#include <wx/control.h>

#include <functional>

#include "app/commands/core/controls/ActionFields.h"

namespace Zelk::Gui {

// The window of an edit or combo control, at the control's width (the default without one); null
// for other kinds. With a callback, a combo (but the line-width one) is a text field with an arrow
// button that asks the callback for its drop-down.
wxWindow* MakeFieldWindow(wxWindow* parent, App::BarControl& control, int defaultWidth,
                          std::function<void(App::XTPActionCombo&, wxWindow&)> onDropDown = {});
// Shows the control's enabled state, tooltip and text in its field window.
void ShowFieldState(wxWindow& window, const App::BarControl& control, const wxString& tip);

} // namespace Zelk::Gui
