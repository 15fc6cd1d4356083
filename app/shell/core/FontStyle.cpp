/*
 * Converts bold and italic flags to one style bit and tests style sets.
 */
#include "app/shell/core/FontStyle.h"

namespace Zelk::App {

uint8_t FontStyleFromFlags(bool bold, bool italic)
{
    if (bold && italic)
        return kFontStyleBoldItalic;
    if (bold)
        return kFontStyleBold;
    return italic ? kFontStyleItalic : kFontStyleRegular;
}

bool IsBoldStyle(uint8_t style)
{
    // Bold italic is its own bit (8, not 2 + 4), hence both masks.
    return (style & (kFontStyleBold | kFontStyleBoldItalic)) != 0;
}

bool IsItalicStyle(uint8_t style)
{
    return (style & (kFontStyleItalic | kFontStyleBoldItalic)) != 0;
}

} // namespace Zelk::App
