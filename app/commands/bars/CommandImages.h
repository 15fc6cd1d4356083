#pragma once

// The pictures of the commands by command id, 16 or 32 pixels square: the program's own drawing
// (an SVG resource of the command's id) where it has one, else the desktop theme's picture where a
// freedesktop name fits the command, else a tile with the first letters of its caption's first two
// words ("Fit Page" FP), so that no command is without a picture of its own.
#include <wx/bitmap.h>

#include <cstdint>
#include <string_view>

namespace Zelk::Gui {

// The status bar's button background: a neutral tile in the desktop's button colour, lighter
// towards its top, so that it meets the bar's own colour at its foot.
inline constexpr uint32_t kStatusBarBackgroundImage = 1922;

// A picture of the theme is taken in its symbolic form, drawn in the text's ink, where the theme
// has one: the theme's full-colour pictures may be so pale that enabled and disabled look alike.
wxBitmap GetCommandImage(uint32_t commandId, int size);
// The image of a colour command with its colour bar (the strip along the picture's foot) in the
// colour given (Windows order: red in bits 0-7) instead of the drawing's own.
wxBitmap GetColourCommandImage(uint32_t commandId, int size, uint32_t colour);

// The small arrow of a drop-down, drawn in the desktop's text colour.
wxBitmap MakeDropArrow(int size);

// The tile drawn for a command without picture: a coloured square with the letters in white.
wxBitmap MakeLetterTile(std::u16string_view letters, int size);
inline wxBitmap MakeLetterTile(char16_t letter, int size)
{
    return MakeLetterTile(std::u16string_view(&letter, 1), size);
}

} // namespace Zelk::Gui
