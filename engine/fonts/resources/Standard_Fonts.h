#pragma once

// The fourteen standard PDF fonts: how a font name is matched to one of them, and the font
// programs that draw them when a document carries none. The programs are the installed URW
// base 35 fonts, read once from disk and shared by every descriptor made over them.
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/objects/base/AString.h"

namespace Zelk {

class CFont_Descriptor;
class CFree_Type;

// The standard fonts by index, 0 Times-Roman to 13 ZapfDingbats.
constexpr int32_t kStandardFontCount = 14;
extern const std::array<std::string_view, kStandardFontCount> kStandardFontNames;

// The words of a font name and its key: a punctuation mark or a capital starts a new word,
// letters and digits are kept, everything else is dropped; the key joins the words longer than
// three characters ("Arial-BoldMT" gives "ArialBold", "ABCDEF+" gives nothing).
struct StandardFontKey
{
    std::vector<CAString> words;
    CAString key;
};
StandardFontKey MakeStandardFontKey(const CAString& fontName);

// The standard font for a name: the first alias equal to the name's key; without one, the Times
// face of the name's style (a word "Bold"; a word "Italic", "Oblique" or "It").
int32_t MatchStandardFont(const CAString& fontName);
// Whether the name's key is one of the aliases of the standard fonts.
bool IsStandardFontName(const CAString& fontName);

// The standard font's own name ("Times-Roman") for a name that spells one exactly but with
// spaces or nothing in place of its hyphen ("Times Roman", "TimesRoman"); any other name as it
// is ("Times New Roman" and "Arial" are no standard names).
CAString StandardPostScriptName(const CAString& fontName);

// The installed program of a standard font (shared, read once); null when it is not installed
// or cannot be read.
std::shared_ptr<const std::vector<uint8_t>> StandardFontProgram(int32_t index);
// A new descriptor over the program of MatchStandardFont of the name. Without a program it has
// no face.
std::unique_ptr<CFont_Descriptor> MakeStandardFontDescriptor(const CAString& fontName, CFree_Type* freeType);

} // namespace Zelk
