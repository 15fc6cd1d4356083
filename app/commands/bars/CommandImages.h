#pragma once

// The pictures of the commands by command id, 16 or 32 pixels square. Until the program carries
// pictures of its own, a command takes the desktop theme's picture where one fits and otherwise a
// tile with the first letter of its caption; this is the one place the real pictures replace.
#include <wx/bitmap.h>

#include <cstdint>

namespace Zelk::Gui {

wxBitmap GetCommandImage(uint32_t commandId, int size);

// The tile drawn for a command without picture: a coloured square with the letter in white.
wxBitmap MakeLetterTile(char16_t letter, int size);

} // namespace Zelk::Gui
