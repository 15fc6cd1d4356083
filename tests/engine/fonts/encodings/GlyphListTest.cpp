/*
 * Checks the constant tables behind the encodings and the lookups built on them. The vectors and
 * glyph lists hold offsets into one shared block of name text, so the tests compare sampled codes,
 * the sort order and the counts, then walk that block entry by entry and match it against the
 * offsets in use. The remaining tests cover turning a glyph name into Unicode values, finding
 * names for a value, and finding a glyph's Mac OS Roman code.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "engine/fonts/encodings/Encoding_Vectors.h"
#include "engine/fonts/encodings/Glyph_List.h"

namespace Zelk {
namespace {

// Adds 1 for each code whose name is non-empty, so a name that occurs at two codes counts twice.
int NamedCodes(const EncodingVector& vector)
{
    int named = 0;
    for (size_t code = 0; code < 256; ++code)
        named += !vector[code].empty();
    return named;
}

// The totals catch a lost or added entry anywhere in a vector, and the samples catch names shifted
// to a wrong code. MacOSRoman has 223 names against MacRoman's 208: fifteen codes are added, while
// 219 only changes from "currency" to "Euro".
TEST(EncodingVectors, CountsAndCodesOfEveryVector)
{
    EXPECT_EQ(NamedCodes(StandardEncodingTable), 149);
    EXPECT_EQ(NamedCodes(MacRomanEncodingTable), 208);
    EXPECT_EQ(NamedCodes(MacExpertEncodingTable), 165);
    EXPECT_EQ(NamedCodes(WinAnsiEncodingTable), 224);
    EXPECT_EQ(NamedCodes(MacOSRomanTable), 223);

    struct Case
    {
        const EncodingVector& vector;
        int code;
        std::string_view name;
    };
    // The samples favour codes where the vectors disagree or repeat a name: 39 differs between
    // Standard and WinAnsi, WinAnsi gives "bullet" to several codes besides 149, and 160 and 173
    // repeat "space" and "hyphen".
    const Case cases[] = {
        {StandardEncodingTable, 39, "quoteright"},
        {StandardEncodingTable, 96, "quoteleft"},
        {StandardEncodingTable, 164, "fraction"},
        {StandardEncodingTable, 225, "AE"},
        {StandardEncodingTable, 127, ""},
        {StandardEncodingTable, 160, ""},
        {WinAnsiEncodingTable, 31, ""},
        {WinAnsiEncodingTable, 39, "quotesingle"},
        {WinAnsiEncodingTable, 128, "Euro"},
        {WinAnsiEncodingTable, 127, "bullet"},
        {WinAnsiEncodingTable, 129, "bullet"},
        {WinAnsiEncodingTable, 141, "bullet"},
        {WinAnsiEncodingTable, 143, "bullet"},
        {WinAnsiEncodingTable, 144, "bullet"},
        {WinAnsiEncodingTable, 157, "bullet"},
        {WinAnsiEncodingTable, 149, "bullet"},
        {WinAnsiEncodingTable, 160, "space"},
        {WinAnsiEncodingTable, 173, "hyphen"},
        {WinAnsiEncodingTable, 142, "Zcaron"},
        {WinAnsiEncodingTable, 255, "ydieresis"},
        {MacRomanEncodingTable, 128, "Adieresis"},
        {MacRomanEncodingTable, 202, "space"},
        {MacRomanEncodingTable, 219, "currency"},
        {MacRomanEncodingTable, 173, ""},
        {MacRomanEncodingTable, 240, ""},
        {MacRomanEncodingTable, 255, "caron"},
        {MacOSRomanTable, 219, "Euro"},
        {MacOSRomanTable, 173, "notequal"},
        {MacOSRomanTable, 189, "Omega"},
        {MacOSRomanTable, 240, "apple"},
        {MacOSRomanTable, 202, "space"},
        {MacOSRomanTable, 128, "Adieresis"},
        {MacExpertEncodingTable, 32, "space"},
        {MacExpertEncodingTable, 97, "Asmall"},
        {MacExpertEncodingTable, 86, "ff"},
        {MacExpertEncodingTable, 255, ""},
        {MacExpertEncodingTable, 247, "msuperior"},
        {MacExpertEncodingTable, 65, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.vector[c.code], c.name) << "code " << c.code;
    // Mac OS Roman differs from MacRomanEncoding exactly at the fifteen added codes and 219.
    int differing = 0;
    for (int code = 0; code < 256; ++code)
        differing += MacOSRomanTable[code] != MacRomanEncodingTable[code];
    EXPECT_EQ(differing, 16);
}

TEST(GlyphListTable, SortedDisjointAndComplete)
{
    auto byName = [](const auto& a, const auto& b) { return a.Name() < b.Name(); };
    // is_sorted accepts equal neighbours, so a repeated name would pass here; the set below counts
    // distinct names.
    EXPECT_TRUE(std::is_sorted(GlyphList.begin(), GlyphList.end(), byName));
    EXPECT_TRUE(std::is_sorted(GlyphListMulti.begin(), GlyphListMulti.end(), byName));
    std::set<std::string_view> names;
    for (const auto& row : GlyphList)
        names.insert(row.Name());
    for (const auto& row : GlyphListMulti) {
        names.insert(row.Name());
        // A zero in the second place would mean a single value, and such a name belongs in the
        // plain list.
        EXPECT_NE(row.unicode[1], 0) << row.Name(); // at least two values
    }
    EXPECT_EQ(names.size(), 4281u);
    EXPECT_EQ(GlyphList.front().Name(), "A");
    EXPECT_EQ(GlyphList.back().Name(), "zukatakana");
    // Every vector name has a glyph-list value, so text extraction never loses a named code.
    for (const auto* vector : {&StandardEncodingTable, &WinAnsiEncodingTable, &MacOSRomanTable}) {
        for (size_t code = 0; code < 256; ++code) {
            const std::string_view name = (*vector)[code];
            if (!name.empty()) {
                EXPECT_TRUE(names.count(name)) << name;
            }
        }
    }
}

// The tables name glyphs by offsets in one block of text: each offset any of them holds starts an
// entry (a length byte, the name, a zero), each name is there once, and the block holds nothing
// else.
TEST(GlyphNameText, EveryOffsetStartsAnEntryAndEachNameIsThereOnce)
{
    std::map<uint32_t, std::string_view> entries; // by offset
    std::set<std::string_view> names;
    uint32_t offset = 0;
    // The smallest entry, the empty name, takes two bytes: its length and the zero. With fewer
    // bytes left no entry can start, and the check after the loop reports any remainder.
    while (offset + 2 <= GlyphNameTextSize) {
        // Read as unsigned because a plain char may be signed, and a length above 127 would turn
        // negative.
        const auto length = static_cast<unsigned char>(GlyphNameText[offset]);
        // Fatal, because a wrong length would make the reads below run past the end of the block.
        ASSERT_LE(offset + length + 2, GlyphNameTextSize) << offset;
        const std::string_view name(GlyphNameText + offset + 1, length);
        EXPECT_EQ(GlyphNameText[offset + length + 1], '\0') << name;
        EXPECT_EQ(name.find('\0'), std::string_view::npos) << offset;
        EXPECT_TRUE(names.insert(name).second) << name << " is there twice";
        entries.emplace(offset, name);
        // Steps over the length byte, the name and the zero: the empty name at 0 puts the next
        // entry at 2, and a one-letter name there would put the following one at 5.
        offset += length + 2;
    }
    // Ending exactly at the size shows that no stray bytes follow the last entry.
    EXPECT_EQ(offset, GlyphNameTextSize);
    EXPECT_EQ(entries.at(0), "");   // the empty name, and no other
    EXPECT_EQ(names.size(), 4483u); // "", the glyph list's 4,281 names and ZapfDingbats' 201

    std::set<uint32_t> used;
    // Checks that an offset is the start of an entry, not somewhere inside one, and records it for
    // the count of used entries at the end.
    auto expectEntry = [&](uint16_t at, const std::string& table) {
        EXPECT_TRUE(entries.count(at)) << table << " holds " << at;
        used.insert(at);
    };
    for (const auto& row : GlyphList)
        expectEntry(row.nameOffset, "GlyphList");
    for (const auto& row : GlyphListMulti)
        expectEntry(row.nameOffset, "GlyphListMulti");
    for (const auto& row : DingbatsGlyphList)
        expectEntry(row.nameOffset, "DingbatsGlyphList");
    const std::pair<const EncodingVector*, const char*> vectors[] = {
        {&StandardEncodingTable, "Standard"},         {&WinAnsiEncodingTable, "WinAnsi"},
        {&MacRomanEncodingTable, "MacRoman"},         {&MacOSRomanTable, "MacOSRoman"},
        {&MacExpertEncodingTable, "MacExpert"},       {&SymbolEncodingTable, "Symbol"},
        {&ZapfDingbatsEncodingTable, "ZapfDingbats"},
    };
    for (const auto& [vector, table] : vectors) {
        for (size_t code = 0; code < 256; ++code) {
            expectEntry(vector->nameOffsets[code], table);
            // Names are handed to C interfaces as they are.
            const std::string_view name = (*vector)[code];
            // Reads one byte past the view, which is within the block because a zero follows the
            // name in its entry.
            EXPECT_EQ(name.data()[name.size()], '\0');
        }
    }
    // The recorded offsets were checked to be entries, so equal counts mean that no entry is left
    // without a user.
    EXPECT_EQ(used.size(), entries.size()); // no entry unused
    EXPECT_TRUE(std::is_sorted(DingbatsGlyphList.begin(), DingbatsGlyphList.end(),
                               [](const auto& a, const auto& b) { return a.Name() < b.Name(); }));
    EXPECT_EQ(DingbatsGlyphList.front().Name(), "a1");
    EXPECT_EQ(SymbolEncodingTable[0x61], "alpha");
    EXPECT_EQ(ZapfDingbatsEncodingTable[0x21], "a1");
}

// A name is cut at its first dot, split at underscores, and each part is looked up in the glyph
// list or read as "uni" or "u" with hexadecimal digits. Parts without a value add nothing.
TEST(GlyphNameToUnicode, NamingRules)
{
    struct Case
    {
        std::string_view name;
        std::vector<int32_t> values;
    };
    // "f_i.liga" loses ".liga" and gives 0x66 and 0x69. "uni" reads groups of four digits, so
    // "uni00410042" gives two values, and the short "uni004" gives 4. Surrogate halves stay two
    // separate values. In "Q_gXYZ_R" the unknown middle part is skipped, and ".notdef" has nothing
    // before its dot.
    const Case cases[] = {
        {"A", {0x41}},
        {"a.sc", {0x61}},
        {"f_i", {0x66, 0x69}},
        {"f_i.liga", {0x66, 0x69}},
        {"uni00410042", {0x41, 0x42}},
        {"uni0041", {0x41}},
        {"uni0041.sc", {0x41}},
        {"uni004", {0x04}},
        {"uniD835DC00", {0xD835, 0xDC00}},
        {"u1F600", {0x1F600}},
        {"u0041_u0042", {0x41, 0x42}},
        {"Asmall", {0xF761}},
        {"lamedholamdagesh", {0x05DC, 0x05B9, 0x05BC}},
        {"rehyehaleflamarabic", {0x0631, 0xFEF3, 0xFE8E, 0x0644}},
        {"dalethatafpatah", {0x05D3, 0x05B2}},
        {"union", {0x222A}}, // a glyph-list name, not a "uni" name
        {"space_A.alt", {0x20, 0x41}},
        {"gXYZ", {}},
        {".notdef", {}},
        {"", {}},
        {"uni", {}},
        {"unix", {}}, // four bytes: no group is read
        {"Q_gXYZ_R", {0x51, 0x52}},
    };
    for (const Case& c : cases) {
        // Filled beforehand to show that the call replaces the old contents, also when it fails
        // and leaves the list empty.
        std::vector<int32_t> values{7, 7};
        EXPECT_EQ(GlyphNameToUnicode(c.name, values), !c.values.empty()) << c.name;
        EXPECT_EQ(values, c.values) << c.name;
    }
}

// Overlong input has to stay bounded: twenty hexadecimal digits stop at INT32_MAX instead of
// overflowing, and 300 parts of one value each are cut to kMaxGlyphNameValues.
TEST(GlyphNameToUnicode, HexReadingSaturatesAndValuesAreCapped)
{
    std::vector<int32_t> values;
    ASSERT_TRUE(GlyphNameToUnicode("uFFFFFFFFFFFFFFFFFFFF", values));
    EXPECT_EQ(values, std::vector<int32_t>{INT32_MAX});

    std::string many;
    for (int i = 0; i < 300; ++i)
        many += "A_";
    ASSERT_TRUE(GlyphNameToUnicode(many, values));
    EXPECT_EQ(values.size(), kMaxGlyphNameValues);
}

TEST(GlyphListLookups, ByUnicodeAndMacCode)
{
    EXPECT_EQ(GetGlyphNameForUnicode(0x20), CAString("space"));
    EXPECT_EQ(GetGlyphNameForUnicode(0x10041), CAString("A")); // low 16 bits
    EXPECT_EQ(GetGlyphNameForUnicode(0xE000), CAString(""));

    // One value can have several names. Their order matters to callers that take the first, and
    // the count is asserted before the list is indexed.
    ZelkList<CAString> spaces = FindGlyphNamesForUnicode(0x20);
    ASSERT_EQ(spaces.Count(), 2);
    EXPECT_EQ(spaces[0], CAString("space"));
    EXPECT_EQ(spaces[1], CAString("spacehackarabic"));
    ZelkList<CAString> ohms = FindGlyphNamesForUnicode(0x2126);
    ASSERT_EQ(ohms.Count(), 2);
    EXPECT_EQ(ohms[0], CAString("Ohm"));
    EXPECT_EQ(ohms[1], CAString("Omega"));
    EXPECT_EQ(spaces.Count(), 2); // a later call leaves an earlier result alone
    EXPECT_TRUE(FindGlyphNamesForUnicode(0xE000).IsEmpty());

    // Starts at a value that none of the lookups should give, so a call that leaves the output
    // alone is noticed.
    uint8_t code = 99;
    EXPECT_TRUE(FindMacGlyphCode("space", code));
    EXPECT_EQ(code, 32); // not 202
    EXPECT_TRUE(FindMacGlyphCode("apple", code));
    EXPECT_EQ(code, 240);
    EXPECT_TRUE(FindMacGlyphCode("Euro", code));
    EXPECT_EQ(code, 219);
    // Mac OS Roman has "Euro" at 219 where MacRomanEncoding has "currency", so this name isn't
    // found. A failed lookup also resets the output to 0 instead of leaving the 219 from the call
    // before.
    EXPECT_FALSE(FindMacGlyphCode("currency", code));
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(FindMacGlyphCode("", code));
}

} // namespace
} // namespace Zelk
