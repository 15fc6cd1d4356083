/*
 * Matches a font name to one of the fourteen standard fonts and supplies the bytes of the program
 * installed for it. The name is cut into words, the longer ones are joined into a key, and the key
 * is looked up among the aliases; a name without an alias falls back on a Times face picked by its
 * style words. The resulting index selects a program that is read on first request and then kept
 * for the life of the process. Names, aliases and programs are parallel tables, so one order of
 * fonts holds for all of them.
 */
#include "engine/fonts/resources/Standard_Fonts.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>

#include "engine/fonts/resources/Font_Descriptor.h"
#include "platform/fonts/StandardFontFiles.h"

namespace Zelk {

// Each text family runs regular, italic, bold, bold italic, and MatchStandardFont computes its
// Times fallback from that order. A change of order must be carried into kAliases, kProgramNames
// and the index tested in ReadProgram.
const std::array<std::string_view, kStandardFontCount> kStandardFontNames = {
    "Times-Roman", "Times-Italic",      "Times-Bold",     "Times-BoldItalic",
    "Helvetica",   "Helvetica-Oblique", "Helvetica-Bold", "Helvetica-BoldOblique",
    "Courier",     "Courier-Oblique",   "Courier-Bold",   "Courier-BoldOblique",
    "Symbol",      "ZapfDingbats",
};

namespace {

// Three groups of aliases; within a group the position is the standard font's index.
constexpr std::array<std::string_view, 3 * kStandardFontCount> kAliases = {
    "TimesRoman",
    "TimesOblique",
    "TimesBold",
    "TimesBoldOblique",
    "Helvetica",
    "HelveticaOblique",
    "HelveticaBold",
    "HelveticaBoldOblique",
    "Courier",
    "CourierOblique",
    "CourierBold",
    "CourierBoldOblique",
    "Symbol",
    "ZapfDingbats",
    "TimesNewRoman",
    "TimesNewRomanItalic",
    "TimesNewRomanBold",
    "TimesNewRomanBoldItalic",
    "Arial",
    "ArialItalic",
    "ArialBold",
    "ArialBoldItalic",
    "CourierNew",
    "CourierNewItalic",
    "CourierNewBold",
    "CourierNewBoldItalic",
    "Symbol",
    "Dingbats",
    "TimesRoman",
    "TimesItalic",
    "TimesBold",
    "TimesBoldItalic",
    "Helvetica",
    "HelveticaItalic",
    "HelveticaBold",
    "HelveticaBoldItalic",
    "Courier",
    "CourierItalic",
    "CourierBold",
    "CourierBoldItalic",
    "Symbol",
    "ZapfDingbats",
};

// The PostScript names of the installed programs, by standard font index.
constexpr std::array<std::string_view, kStandardFontCount> kProgramNames = {
    "NimbusRoman-Regular",  "NimbusRoman-Italic",
    "NimbusRoman-Bold",     "NimbusRoman-BoldItalic",
    "NimbusSans-Regular",   "NimbusSans-Italic",
    "NimbusSans-Bold",      "NimbusSans-BoldItalic",
    "NimbusMonoPS-Regular", "NimbusMonoPS-Italic",
    "NimbusMonoPS-Bold",    "NimbusMonoPS-BoldItalic",
    "StandardSymbolsPS",    "D050000L",
};

// Classified as in the C locale, whatever the process's locale is.
bool IsUpper(unsigned char c)
{
    return c >= 'A' && c <= 'Z';
}
bool IsLower(unsigned char c)
{
    return c >= 'a' && c <= 'z';
}
bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}
bool IsAlnum(unsigned char c)
{
    return IsUpper(c) || IsLower(c) || IsDigit(c);
}
bool IsPunct(unsigned char c)
{
    // A space, a control byte or a byte from 127 up is no mark: it is dropped from a name without
    // starting a word.
    return c > 32 && c < 127 && !IsAlnum(c);
}

std::optional<int32_t> FindAlias(const CAString& key)
{
    // "ArialBoldItalic" stands at position 21, and 21 % 14 gives 7, Helvetica-BoldOblique. The
    // comparison is exact, case included.
    for (size_t i = 0; i < kAliases.size(); ++i)
        if (key.View() == kAliases[i])
            return static_cast<int32_t>(i % kStandardFontCount);
    return std::nullopt;
}

// The index must lie in 0 to 13, which StandardFontProgram checks before calling.
std::shared_ptr<const std::vector<uint8_t>> ReadProgram(int32_t index)
{
    // The OpenType build of the symbol font carries an empty built-in encoding, and the symbol
    // fonts draw through their built-in encodings: that one font comes from its Type 1 file.
    const Platform::StandardFontFormat format =
        index == 12 ? Platform::StandardFontFormat::Type1 : Platform::StandardFontFormat::OpenType;
    const std::optional<std::string> path = Platform::FindStandardFontFile(kProgramNames[index], format);
    if (!path)
        return nullptr;
    std::ifstream in(*path, std::ios::binary);
    if (!in)
        return nullptr;
    auto bytes = std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                        std::istreambuf_iterator<char>());
    if (in.bad() || bytes->empty())
        return nullptr;
    return bytes;
}

} // namespace

StandardFontKey MakeStandardFontKey(const CAString& fontName)
{
    StandardFontKey result;
    // One empty word to begin with keeps back() valid from the first byte on.
    result.words.emplace_back();
    for (const char byte : fontName.View()) {
        const auto c = static_cast<unsigned char>(byte);
        // A mark after a word opens the next one, and a capital right behind it fills that still
        // empty word, so "Arial-Bold" gives two words, not three.
        if ((IsPunct(c) || IsUpper(c)) && !result.words.back().IsEmpty())
            result.words.emplace_back();
        if (IsAlnum(c))
            result.words.back().AppendChar(byte);
    }
    // "ABCDEF+Arial" loses its six one-letter words and keys as "Arial"; "Times New Roman" loses
    // "New" and keys as "TimesRoman".
    for (const CAString& word : result.words)
        if (word.GetLength() > 3)
            result.key += word;
    return result;
}

int32_t MatchStandardFont(const CAString& fontName)
{
    const StandardFontKey key = MakeStandardFontKey(fontName);
    if (const std::optional<int32_t> index = FindAlias(key.key))
        return *index;
    // "TimesNewRomanPS-BoldMT" keys as "TimesRomanBold", which is no alias, so its word "Bold"
    // gives 2, Times-Bold. The words are searched, not the key, because the key has lost "It".
    bool bold = false;
    bool italic = false;
    for (const CAString& word : key.words) {
        const std::string_view text = word.View();
        bold = bold || text == "Bold";
        italic = italic || text == "Italic" || text == "Oblique" || text == "It";
    }
    return (bold ? 2 : 0) + (italic ? 1 : 0);
}

bool IsStandardFontName(const CAString& fontName)
{
    return FindAlias(MakeStandardFontKey(fontName).key).has_value();
}

CAString StandardPostScriptName(const CAString& fontName)
{
    std::string compact(fontName.View());
    std::erase_if(compact, [](char c) { return c == ' ' || c == '-'; });
    // A hyphen left in place, or spaces alone, still spell the standard name.
    for (std::string_view standard : kStandardFontNames) {
        std::string joined(standard);
        std::erase(joined, '-');
        if (compact == joined)
            return CAString(standard);
    }
    return fontName;
}

std::shared_ptr<const std::vector<uint8_t>> StandardFontProgram(int32_t index)
{
    if (index < 0 || index >= kStandardFontCount)
        return nullptr;
    static std::mutex mutex;
    // The outer optional records that a read was tried, so a null program is remembered too and a
    // missing font is not searched for again.
    static std::array<std::optional<std::shared_ptr<const std::vector<uint8_t>>>, kStandardFontCount>
        programs;
    // Held during the read as well, so two threads asking for the same font cause one read.
    std::lock_guard lock(mutex);
    auto& program = programs[static_cast<size_t>(index)];
    if (!program)
        program = ReadProgram(index);
    return *program;
}

std::unique_ptr<CFont_Descriptor> MakeStandardFontDescriptor(const CAString& fontName, CFree_Type* freeType)
{
    std::shared_ptr<const std::vector<uint8_t>> program = StandardFontProgram(MatchStandardFont(fontName));
    if (!program)
        return std::make_unique<CFont_Descriptor>(freeType, std::span<const uint8_t>());
    // The span does not own the bytes, so the shared pointer is passed along with it.
    return std::make_unique<CFont_Descriptor>(freeType, std::span<const uint8_t>(*program), program);
}

} // namespace Zelk
