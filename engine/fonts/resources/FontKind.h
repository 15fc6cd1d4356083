#pragma once

// FontKind: which font dictionary a font resource stands for. It decides the Subtype a font is
// written with and which font-file entry its descriptor embeds the program under; other layers
// read it too (text drawing treats Type 3 fonts apart).
#include <cstdint>

namespace Zelk {

enum class FontKind : int32_t
{
    Type1 = 17, // also every unknown or missing Subtype
    MMType1 = 273,
    TrueType = 33,
    Type3 = 65,
    Type0 = 34,
    CIDFontType0 = 274,
    CIDFontType2 = 530,
    CIDFontUnread = 18,  // a CIDFont whose Subtype is not yet known; 274 or 530 once loaded
    StandardType1 = 529, // a simple font drawn with a built-in standard program
};

} // namespace Zelk
