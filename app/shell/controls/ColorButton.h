#pragma once

// CColor_Button: a colour picker button. Its face shows the chosen colour in the client rectangle
// shrunk by 4 pixels; a click offers the colour dialog, and every change of the chosen colour
// (wxEVT_COLOURPICKER_CHANGED, which goes on to the owner) is written into the owner's colour
// variable, so that a dialog reads the choice from its own variable.
#include <cstdint>

#include <wx/clrpicker.h>

#include "app/shell/controls/DrawnButton.h"

namespace Zelk::App {

class CColor_Button : public DrawnButton
{
public:
    // colour: the owner's variable (Windows order, red in bits 0-7), which the button starts from
    // and writes; it must outlive the button.
    CColor_Button(wxWindow* parent, wxWindowID id, uint32_t* colour,
                  const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    wxColour GetColour() const { return m_colour; }
    // Chooses the colour as the user would: the change event is sent.
    void ChooseColour(const wxColour& colour);

    void Draw(wxDC& dc) override;

private:
    void OnClick(wxCommandEvent& event);
    void OnChanged(wxColourPickerEvent& event);

    uint32_t* m_owner;
    wxColour m_colour;
};

} // namespace Zelk::App
