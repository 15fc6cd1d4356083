#pragma once

// ColorStatic: a label in one fixed colour. It stands where a link could: no link, no underline,
// no tooltip, and a click, Enter or Space does nothing; it looks the same whether the mouse is
// over it or not. The owning dialog sets its text.
#include <cstdint>

#include <wx/stattext.h>

namespace Zelk::App {

class ColorStatic : public wxStaticText
{
public:
    // colour: Windows order (red in bits 0-7).
    ColorStatic(wxWindow* parent, wxWindowID id, uint32_t colour, const wxString& label = wxString(),
                const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);
};

} // namespace Zelk::App
