/*
 * Finds the character collection of a Chinese, Japanese or Korean font by its ordering or by the
 * beginning of its name, opens an installed font for the collection's language, and reads Unicode
 * values out of a CMap. The collection found first carries the keys of the later steps: language
 * and sample for the font search, a CMap name for the way from CIDs to Unicode. A lookup by name
 * ends in the lookup by ordering, so both give entries of the same table.
 */
#include "engine/fonts/resources/CJK_Stand_In.h"

#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "engine/fonts/cmaps/CMap.h"
#include "engine/fonts/cmaps/Predefined_CMaps.h"
#include "platform/fonts/SystemFonts.h"

namespace Zelk {
namespace {

// The views point at string literals, so a collection returned by value stays valid for as long as
// the process runs.
constexpr std::array<CjkCollection, 4> kCollections = {{
    {"Japan1", "ja", U"\u3042\u65E5", "Adobe-Japan1-UCS2"},
    {"GB1", "zh-cn", U"\u4E2D\u56FD", "Adobe-GB1-UCS2"},
    {"CNS1", "zh-tw", U"\u4E2D\u570B", "Adobe-CNS1-UCS2"},
    {"Korea1", "ko", U"\uAC00", "Adobe-Korea1-UCS2"},
}};

// Name beginnings of the fonts documents commonly name without embedding them, in lower case
// without hyphens, blanks and underscores, by the ordering of their language.
struct NamePrefix
{
    std::string_view prefix;
    std::string_view ordering;
};
// Entries must be spelled as Normalised leaves a name, or they cannot match. Only the beginning of
// a name is compared, which is why "nsimsun" stands beside "simsun" and "pmingliu" beside
// "mingliu".
constexpr NamePrefix kNamePrefixes[] = {
    {"msmincho", "Japan1"},
    {"mspmincho", "Japan1"},
    {"msgothic", "Japan1"},
    {"mspgothic", "Japan1"},
    {"msuigothic", "Japan1"},
    {"meiryo", "Japan1"},
    {"heiseimin", "Japan1"},
    {"heiseikakugo", "Japan1"},
    {"kozmin", "Japan1"},
    {"kozgo", "Japan1"},
    {"ryumin", "Japan1"},
    {"gothicbbb", "Japan1"},
    {"midashi", "Japan1"},
    {"hiragino", "Japan1"},
    {"yugothic", "Japan1"},
    {"yumincho", "Japan1"},
    {"ipamincho", "Japan1"},
    {"ipagothic", "Japan1"},
    {"simsun", "GB1"},
    {"nsimsun", "GB1"},
    {"simhei", "GB1"},
    {"simkai", "GB1"},
    {"simfang", "GB1"},
    {"kaiti", "GB1"},
    {"fangsong", "GB1"},
    {"stsong", "GB1"},
    {"stheiti", "GB1"},
    {"stkaiti", "GB1"},
    {"stfangsong", "GB1"},
    {"adobesongstd", "GB1"},
    {"adobeheitistd", "GB1"},
    {"adobekaitistd", "GB1"},
    {"adobefangsongstd", "GB1"},
    {"microsoftyahei", "GB1"},
    {"mingliu", "CNS1"},
    {"pmingliu", "CNS1"},
    {"msung", "CNS1"},
    {"mhei", "CNS1"},
    {"dfkai", "CNS1"},
    {"adobemingstd", "CNS1"},
    {"microsoftjhenghei", "CNS1"},
    {"batang", "Korea1"},
    {"gulim", "Korea1"},
    {"dotum", "Korea1"},
    {"gungsuh", "Korea1"},
    {"hysmyeongjo", "Korea1"},
    {"hygothic", "Korea1"},
    {"malgun", "Korea1"},
    {"adobemyungjostd", "Korea1"},
    {"adobegothicstd", "Korea1"},
};

// "ABCDEF+MS-Mincho" gives "msmincho". The tag is recognised by the place of its "+" alone. The
// cast to an unsigned byte is needed because tolower is undefined for negative values.
std::string Normalised(std::string_view name)
{
    std::string out;
    // A subset font's tag ("ABCDEF+") is no part of the name.
    if (name.size() > 7 && name[6] == '+')
        name.remove_prefix(7);
    for (char c : name) {
        if (c == '-' || c == ' ' || c == '_')
            continue;
        out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return out;
}

} // namespace

std::optional<CjkCollection> CjkCollectionOfOrdering(std::string_view ordering)
{
    if (ordering == "KR")
        ordering = "Korea1";
    for (const CjkCollection& collection : kCollections)
        if (collection.ordering == ordering)
            return collection;
    return std::nullopt;
}

std::optional<CjkCollection> CjkCollectionOfName(std::string_view fontName)
{
    const std::string name = Normalised(fontName);
    // "MS-Mincho,Bold" arrives as "msmincho,bold" and matches "msmincho". A name shorter than the
    // prefix simply compares unequal.
    for (const NamePrefix& entry : kNamePrefixes)
        if (name.compare(0, entry.prefix.size(), entry.prefix) == 0)
            return CjkCollectionOfOrdering(entry.ordering);
    return std::nullopt;
}

FreeTypeFace OpenCjkStandInFace(const CFree_Type* holder, const CjkCollection& collection)
{
    if (!holder || !holder->GetLibrary())
        return {};
    const std::optional<Platform::SystemFontFile> file =
        Platform::FindSystemFontForLanguage(collection.language, collection.sample);
    if (!file)
        return {};
    // The file may be a collection, so the face index found with it has to go along; without it
    // the first face would open, perhaps that of another font.
    return holder->NewFace(CAString(file->path), file->faceIndex);
}

std::shared_ptr<const CCMap> CjkCidToUnicode(const CjkCollection& collection)
{
    return SharedPredefinedCMap(collection.cidToUnicode);
}

uint32_t UnicodeOfCode(const CCMap& map, uint32_t code)
{
    std::vector<uint32_t> units;
    if (!map.GetValues(code, units) || units.empty())
        return 0;
    // UTF-16 writes characters above U+FFFF as a high and a low surrogate, each carrying ten bits:
    // 0xD842 0xDFB7 gives 0x10000 + (0x42 << 10) + 0x3B7 = 0x20BB7.
    if (units.size() >= 2 && units[0] >= 0xD800 && units[0] <= 0xDBFF && units[1] >= 0xDC00 &&
        units[1] <= 0xDFFF)
        return 0x10000 + ((units[0] - 0xD800) << 10) + (units[1] - 0xDC00);
    // Where a code maps to several characters, only the first is given.
    return units[0];
}

} // namespace Zelk
