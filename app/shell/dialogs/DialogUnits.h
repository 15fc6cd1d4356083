#pragma once

// The dialogs' layouts are given in dialog units of an 8-point dialog font whose average character
// is 6 by 13 pixels: a horizontal unit is a quarter, a vertical one an eighth of that.
#include <wx/font.h>
#include <wx/fontutil.h>
#include <wx/gdicmn.h>
#include <wx/window.h>

#include "app/shell/core/ProgressBarState.h"

namespace Zelk::App {

inline int HorizontalUnits(int units)
{
    return MultiplyDivide(units, 6, 4);
}

inline int VerticalUnits(int units)
{
    return MultiplyDivide(units, 13, 8);
}

inline wxRect DialogRect(int x, int y, int width, int height)
{
    return wxRect(HorizontalUnits(x), VerticalUnits(y), HorizontalUnits(width), VerticalUnits(height));
}

// Gives the window the layout's font: 8 points, in the system's face until the fonts are updated.
inline void UseLayoutFont(wxWindow& window)
{
    wxNativeFontInfo font;
    if (window.GetFont().IsOk() && window.GetFont().GetNativeFontInfo())
        font = *window.GetFont().GetNativeFontInfo();
    font.SetFractionalPointSize(8);
    window.SetFont(wxFont(font));
}

} // namespace Zelk::App
