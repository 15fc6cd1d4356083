#pragma once

// The pictures of the commands by command id, 16 or 32 pixels square. Until the program carries
// pictures of its own, a command takes the desktop theme's picture where one fits and otherwise a
// tile with the first letters of its caption's first two words ("Fit Page" FP, "Fit Width" FW), so
// that no two commands of the toolbars share a picture; this is the one place the real pictures
// replace.
#include <wx/bitmap.h>

#include <cstdint>
#include <string_view>

namespace Zelk::Gui {

// The status bar's button background: a neutral tile in the desktop's button colour, lighter
// towards its top, so that it meets the bar's own colour at its foot.
inline constexpr uint32_t kStatusBarBackgroundImage = 1922;

wxBitmap GetCommandImage(uint32_t commandId, int size);

// The tile drawn for a command without picture: a coloured square with the letters in white.
wxBitmap MakeLetterTile(std::u16string_view letters, int size);
inline wxBitmap MakeLetterTile(char16_t letter, int size)
{
    return MakeLetterTile(std::u16string_view(&letter, 1), size);
}

} // namespace Zelk::Gui
