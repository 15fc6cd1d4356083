#pragma once

// The font style bit set of the system font catalogue, one bit per style a face offers: 1
// regular, 2 bold, 4 italic, 8 bold italic; and its conversion from a font's bold and italic flags.
#include <cstdint>

namespace Zelk::App {

inline constexpr uint8_t kFontStyleRegular = 1;
inline constexpr uint8_t kFontStyleBold = 2;
inline constexpr uint8_t kFontStyleItalic = 4;
inline constexpr uint8_t kFontStyleBoldItalic = 8;

// 8 for both flags, 2 for bold only, 4 for italic only, 1 for neither.
uint8_t FontStyleFromFlags(bool bold, bool italic);
// Whether the styles include a bold one (bold or bold italic).
bool IsBoldStyle(uint8_t style);
// Whether the styles include an italic one (italic or bold italic).
bool IsItalicStyle(uint8_t style);

} // namespace Zelk::App
