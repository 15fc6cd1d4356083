/*
 * A static text whose look is settled once, in the constructor: the given colour, its font without
 * underline, and no tooltip.
 */
#include "app/shell/controls/ColorStatic.h"

namespace Zelk::App {

ColorStatic::ColorStatic(wxWindow* parent, wxWindowID id, uint32_t colour, const wxString& label,
                         const wxPoint& position, const wxSize& size)
    : wxStaticText(parent, id, label, position, size)
{
    SetForegroundColour(wxColour(static_cast<unsigned long>(colour)));
    wxFont font = GetFont();
    font.SetUnderlined(false);
    SetFont(font);
    UnsetToolTip();
}

} // namespace Zelk::App
