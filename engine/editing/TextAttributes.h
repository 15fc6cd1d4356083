#pragma once

// TextAttributes: the text attributes of an edit, as the editing layer hands them to the resource
// dictionary of the content being edited to find or make the font of new text.
#include <cstdint>

#include "engine/objects/base/AString.h"

namespace Zelk {

struct TextAttributes
{
    // The font's name: a display name, or the path of a font file of the system's catalogue.
    CAString fontName;
    // When not empty, the name asked for instead of fontName.
    CAString secondName;
    // The id of a font resource of the document (Repository::ListFonts); 0 for none.
    int32_t fontId = 0;
};

} // namespace Zelk
