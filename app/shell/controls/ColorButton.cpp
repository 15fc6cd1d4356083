/*
 * A button that shows a colour and lets the user change it. The dialog and ChooseColour only send
 * the change event; OnChanged alone stores the colour, writes the owner's variable and repaints,
 * so both ways end alike.
 */
#include "app/shell/controls/ColorButton.h"

#include <wx/colordlg.h>

#include "app/shell/core/ControlGeometry.h"

namespace Zelk::App {

// With a null colour the button starts black and writes nothing back.
CColor_Button::CColor_Button(wxWindow* parent, wxWindowID id, uint32_t* colour, const wxPoint& position,
                             const wxSize& size)
    : DrawnButton(parent, id, wxString(), position, size), m_owner(colour),
      m_colour(colour ? wxColour(static_cast<unsigned long>(*colour)) : *wxBLACK)
{
    Bind(wxEVT_BUTTON, &CColor_Button::OnClick, this);
    Bind(wxEVT_COLOURPICKER_CHANGED, &CColor_Button::OnChanged, this);
}

void CColor_Button::ChooseColour(const wxColour& colour)
{
    wxColourPickerEvent changed(this, GetId(), colour);
    ProcessWindowEvent(changed);
}

void CColor_Button::Draw(wxDC& dc)
{
    // This clears the whole client area, so the swatch has to be drawn after it.
    DrawThemeButton(dc);
    const wxSize size = GetClientSize();
    const ControlRect swatch = ColourSwatch({0, 0, size.x, size.y});
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(m_colour));
    dc.DrawRectangle(swatch.x, swatch.y, swatch.width, swatch.height);
}

void CColor_Button::OnClick(wxCommandEvent&)
{
    wxColourData data;
    data.SetColour(m_colour);
    wxColourDialog dialog(this, &data);
    if (dialog.ShowModal() == wxID_OK)
        ChooseColour(dialog.GetColourData().GetColour());
}

void CColor_Button::OnChanged(wxColourPickerEvent& event)
{
    m_colour = event.GetColour();
    // GetRGB puts red lowest: pure red gives 0x0000FF, pure blue 0xFF0000.
    if (m_owner)
        *m_owner = m_colour.GetRGB();
    Refresh();
    event.Skip(); // the owner hears of the change too
}

} // namespace Zelk::App
