#pragma once

// An OpenType font program (CFF or TrueType outlines) cut down to the glyphs a document shows, by
// HarfBuzz's subsetter, for the programs the TrueType subsetter does not take. Glyph ids stay as
// they are (the glyphs not kept are left empty), so that a CIDToGIDMap written for the whole font
// still holds.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace Zelk {

// The program holding only the glyphs given and glyph 0 (and what they are made of); nothing when
// the program does not read as a font, the subsetter is not installed or fails: the caller then
// embeds it whole.
std::optional<std::string> SubsetOpenType(std::string_view program, const std::set<uint32_t>& glyphs);

} // namespace Zelk
