#pragma once

// A TrueType font program cut down to the glyphs a document shows, for embedding. Glyph ids stay
// as they are (the glyphs not kept are left empty), so that a CIDToGIDMap written for the whole
// font still holds; the tables a PDF reader needs stay, the rest go.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace Zelk {

// The program holding only the glyphs given, glyph 0 and the glyphs their composite glyphs are
// made of; every other glyph empty, the glyph locations written in the long format, the tables
// other than cvt, fpgm, glyf, head, hhea, hmtx, loca, maxp, name, OS/2 and prep left out (the
// character map too: the glyphs are reached by id).
// Nothing for a program that is no single TrueType font with glyf outlines (a collection, CFF
// outlines) or whose tables do not read whole: the caller then embeds the program as it is.
std::optional<std::string> SubsetTrueType(std::string_view program, const std::set<uint32_t>& glyphs);

} // namespace Zelk
