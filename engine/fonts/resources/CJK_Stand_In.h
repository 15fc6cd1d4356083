#pragma once

// The stand-in for a Chinese, Japanese or Korean CID font that a document names but does not
// carry: the character collection tells the language (its Ordering, else the font's name), an
// installed font of that language gives the glyphs, and the collection's predefined CID-to-Unicode
// CMap ("Adobe-Japan1-UCS2" ...) finds each CID's glyph through the face's Unicode character map.
// Plain functions over constant tables; the CMaps are the process's shared ones.
#include <memory>
#include <optional>
#include <string_view>

#include "engine/fonts/glyphs/Free_Type.h"

namespace Zelk {

class CCMap;

struct CjkCollection
{
    std::string_view ordering;     // "Japan1", "GB1", "CNS1" or "Korea1"
    std::string_view language;     // the language tag fontconfig matches ("ja", "zh-cn" ...)
    std::u32string_view sample;    // characters every stand-in must have
    std::string_view cidToUnicode; // the predefined CMap from CIDs to UTF-16
};

// The collection of an Adobe Ordering ("Japan1", "GB1", "CNS1", "Korea1", also "KR"); nothing for
// any other.
std::optional<CjkCollection> CjkCollectionOfOrdering(std::string_view ordering);
// The collection whose language a font name belongs to, by the names of the common Chinese,
// Japanese and Korean fonts ("MS-Mincho", "SimSun", "MingLiU", "Batang" ...); nothing for others.
std::optional<CjkCollection> CjkCollectionOfName(std::string_view fontName);

// A face of the installed font that stands in for the collection's language; empty when none is
// installed.
FreeTypeFace OpenCjkStandInFace(const CFree_Type* holder, const CjkCollection& collection);

// The collection's CMap from CIDs to UTF-16 (shared; empty when the CMap folder lacks it).
std::shared_ptr<const CCMap> CjkCidToUnicode(const CjkCollection& collection);

// The Unicode value of a code through a CMap to UTF-16 (a surrogate pair joined); 0 when the CMap
// has no entry for the code.
uint32_t UnicodeOfCode(const CCMap& map, uint32_t code);

} // namespace Zelk
