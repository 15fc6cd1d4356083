/*
 * Turns bare words into small integer codes for three vocabularies: operator keywords, CMap words
 * and calculator operators. An operator word of up to three bytes is looked up in a hash table
 * that the compiler builds from the sorted keyword rows, and a longer one by binary search over
 * those same rows. The other two lists are scanned in order, and there the index is the code. The
 * tables are constants and the lookups keep no state, so no call has to come before another. The
 * static assertions check order, codes and lengths, so a bad edit to the operator rows stops the
 * build.
 */
#include "engine/objects/syntax/Keyword_Tables.h"

#include <array>
#include <cstdint>

namespace Zelk {
namespace {

// Sorted by the keyword bytes; the binary search below depends on it (checked at compile time).
constexpr std::array<OperatorKeyword, kOperatorKeywordCount> kOperatorKeywords = {{
    {"\"", EKN_double_quotes},
    {"'", EKN_quote},
    {"B", EKN_B},
    {"B*", EKN_B_star},
    {"BDC", EKN_BDC},
    {"BI", EKN_BI},
    {"BMC", EKN_BMC},
    {"BT", EKN_BT},
    {"BX", EKN_BX},
    {"CS", EKN_CS},
    {"DP", EKN_DP},
    {"Do", EKN_Do},
    {"EI", EKN_EI},
    {"EMC", EKN_EMC},
    {"ET", EKN_ET},
    {"EX", EKN_EX},
    {"F", EKN_F},
    {"G", EKN_G},
    {"ID", EKN_ID},
    {"J", EKN_J},
    {"K", EKN_K},
    {"M", EKN_M},
    {"MP", EKN_MP},
    {"Q", EKN_Q},
    {"RG", EKN_RG},
    {"S", EKN_S},
    {"SC", EKN_SC},
    {"SCN", EKN_SCN},
    {"T*", EKN_T_star},
    {"TD", EKN_TD},
    {"TJ", EKN_TJ},
    {"TL", EKN_TL},
    {"Tc", EKN_Tc},
    {"Td", EKN_Td},
    {"Tf", EKN_Tf},
    {"Tj", EKN_Tj},
    {"Tm", EKN_Tm},
    {"Tr", EKN_Tr},
    {"Ts", EKN_Ts},
    {"Tw", EKN_Tw},
    {"Tz", EKN_Tz},
    {"W", EKN_W},
    {"W*", EKN_W_star},
    {"b", EKN_b},
    {"b*", EKN_b_star},
    {"c", EKN_c},
    {"cm", EKN_cm},
    {"cs", EKN_cs},
    {"d", EKN_d},
    {"d0", EKN_d0},
    {"d1", EKN_d1},
    {"endobj", EKN_endobj},
    {"endstream", EKN_endstream},
    {"f", EKN_f},
    {"f*", EKN_f_star},
    {"g", EKN_g},
    {"gs", EKN_gs},
    {"h", EKN_h},
    {"i", EKN_i},
    {"j", EKN_j},
    {"k", EKN_k},
    {"l", EKN_l},
    {"m", EKN_m},
    {"n", EKN_n},
    {"obj", EKN_obj},
    {"q", EKN_q},
    {"re", EKN_re},
    {"rg", EKN_rg},
    {"ri", EKN_ri},
    {"s", EKN_s},
    {"sc", EKN_sc},
    {"scn", EKN_scn},
    {"sh", EKN_sh},
    {"startxref", EKN_startxref},
    {"stream", EKN_stream},
    {"trailer", EKN_trailer},
    {"v", EKN_v},
    {"w", EKN_w},
    {"xref", EKN_xref},
    {"y", EKN_y},
}};

// Inserting or moving a word renumbers those after it, because the code is nothing but the
// position.
constexpr std::array<std::string_view, kCMapKeywordCount> kCMapKeywords = {
    "",                    // 0: every word that is not listed
    "beginbfchar",         // 1
    "endbfchar",           // 2
    "beginbfrange",        // 3
    "endbfrange",          // 4
    "begincidchar",        // 5
    "endcidchar",          // 6
    "begincidrange",       // 7
    "endcidrange",         // 8
    "begincodespacerange", // 9
    "endcodespacerange",   // 10
    "begincmap",           // 11
    "endcmap",             // 12
    "usecmap",             // 13
};

// The order of the PDF standard's table of calculator operators, except that "ifelse" stands
// before "if" so that the first-match reading takes the longer name.
constexpr std::array<std::string_view, kCalculatorOperatorCount> kCalculatorOperators = {
    "abs", "add",      "atan",  "ceiling", "cos",   "cvi", "cvr",      // 0-6
    "div", "exp",      "floor", "idiv",    "ln",    "log", "mod",      // 7-13
    "mul", "neg",      "round", "sin",     "sqrt",  "sub", "truncate", // 14-20
    "and", "bitshift", "eq",    "false",   "ge",    "gt",  "le",       // 21-27
    "lt",  "ne",       "not",   "or",      "true",  "xor", "ifelse",   // 28-34
    "if",  "copy",     "dup",   "exch",    "index", "pop", "roll",     // 35-41
};

// Byte order with the bytes taken as signed values; a proper prefix sorts first.
constexpr int CompareSigned(std::string_view a, std::string_view b)
{
    size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i) {
        // Bytes from 0x80 up become negative and sort before ASCII. The rows are plain ASCII, so
        // this matters only for the searched text.
        auto x = static_cast<signed char>(a[i]);
        auto y = static_cast<signed char>(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Equal neighbours fail as well, so a keyword entered twice is caught here.
constexpr bool IsStrictlySorted()
{
    for (size_t i = 1; i < kOperatorKeywords.size(); ++i) {
        if (CompareSigned(kOperatorKeywords[i - 1].keyword, kOperatorKeywords[i].keyword) >= 0)
            return false;
    }
    return true;
}

// With as many rows as codes, no code out of range and none repeated, none can be missing either.
// The range test must come before seen[row.code], which it keeps inside the array.
constexpr bool HasEveryCodeOnce()
{
    std::array<bool, kOperatorKeywordCount + 1> seen{};
    for (const OperatorKeyword& row : kOperatorKeywords) {
        if (row.code < 1 || row.code > static_cast<int32_t>(kOperatorKeywordCount) || seen[row.code])
            return false;
        seen[row.code] = true;
    }
    return true;
}

static_assert(IsStrictlySorted(), "the operator keywords must stay sorted for the binary search");
static_assert(HasEveryCodeOnce(), "every code 1 to 80 must name exactly one keyword");
constexpr size_t LongestKeyword()
{
    size_t longest = 0;
    for (const OperatorKeyword& row : kOperatorKeywords)
        longest = row.keyword.size() > longest ? row.keyword.size() : longest;
    return longest;
}

// EX is the last enumerator, so a code added to or removed from the enum breaks the build until
// the table and its count follow.
static_assert(EKN_EX == 80);
static_assert(LongestKeyword() == kLongestOperatorKeyword);

// The operators a content stream is made of are one to three bytes long: those are found in a
// small open-addressed table by their bytes packed with their length, without comparing texts
// (the content reader looks up every operator it reads). Longer keywords take the binary search.
constexpr size_t kShortKeywordLength = 3;
// Must stay 256 as long as the slot is the top 8 bits of a 32-bit product. The 74 short keywords
// leave free slots, which is what ends every probe.
constexpr size_t kShortKeywordSlots = 256;

// Takes at most three bytes: a fourth would push the length out of the 32 bits. "Tj" packs to
// 0x02546A, length 2 and then the bytes 0x54 and 0x6A. The length keeps "B" (0x0142) apart from a
// zero byte followed by "B" (0x020042), and makes the key of a non-empty text non-zero.
constexpr uint32_t PackShortKeyword(std::string_view text)
{
    auto key = static_cast<uint32_t>(text.size());
    for (char c : text)
        key = key << 8 | static_cast<uint8_t>(c);
    return key;
}

constexpr size_t ShortKeywordSlot(uint32_t key)
{
    // The unsigned product wraps, and its top byte is a slot from 0 to 255. The key 0x0142 of "B"
    // gives slot 1.
    return (key * 0x9E3779B1u) >> 24;
}

// The two arrays run in parallel by slot. Key 0 marks a free slot, so both must start zeroed.
struct ShortKeywordTable
{
    std::array<uint32_t, kShortKeywordSlots> keys{};
    std::array<int32_t, kShortKeywordSlots> codes{};
};

constexpr ShortKeywordTable MakeShortKeywordTable()
{
    ShortKeywordTable table;
    for (const OperatorKeyword& row : kOperatorKeywords) {
        if (row.keyword.size() > kShortKeywordLength)
            continue;
        const uint32_t key = PackShortKeyword(row.keyword);
        size_t slot = ShortKeywordSlot(key);
        // On a collision the keyword moves to the next free slot, wrapping from 255 to 0.
        // FindShortKeyword has to step in the same way.
        while (table.keys[slot] != 0)
            slot = (slot + 1) % kShortKeywordSlots;
        table.keys[slot] = key;
        table.codes[slot] = row.code;
    }
    return table;
}

constexpr ShortKeywordTable kShortKeywords = MakeShortKeywordTable();

constexpr int32_t FindShortKeyword(std::string_view text)
{
    const uint32_t key = PackShortKeyword(text);
    for (size_t slot = ShortKeywordSlot(key);; slot = (slot + 1) % kShortKeywordSlots) {
        if (kShortKeywords.keys[slot] == key)
            return kShortKeywords.codes[slot];
        // A free slot proves the word absent, since insertion would have used it.
        if (kShortKeywords.keys[slot] == 0)
            return 0;
    }
}

// Runs the real lookup on each short row at compile time, which tests packing, hashing and probing
// together.
constexpr bool FindsEveryShortKeyword()
{
    for (const OperatorKeyword& row : kOperatorKeywords)
        if (row.keyword.size() <= kShortKeywordLength && FindShortKeyword(row.keyword) != row.code)
            return false;
    return true;
}

static_assert(FindsEveryShortKeyword(), "every short operator keyword must be in the packed table");

} // namespace

std::span<const OperatorKeyword, kOperatorKeywordCount> OperatorKeywords()
{
    return kOperatorKeywords;
}

int32_t FindOperatorKeyword(std::string_view text)
{
    if (text.empty())
        return 0;
    if (text.size() <= kShortKeywordLength)
        return FindShortKeyword(text);
    // The indices are signed because high falls to -1 when the text sorts before the first row.
    // "endobj" probes rows 39, 59, 49, 54 and 51, where it matches and gives code 1.
    int32_t low = 0;
    int32_t high = static_cast<int32_t>(kOperatorKeywordCount) - 1;
    while (low <= high) {
        int32_t middle = (low + high) / 2;
        int order = CompareSigned(text, kOperatorKeywords[middle].keyword);
        if (order == 0)
            return kOperatorKeywords[middle].code;
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return 0;
}

std::span<const std::string_view, kCMapKeywordCount> CMapKeywords()
{
    return kCMapKeywords;
}

int32_t FindCMapKeyword(std::string_view word)
{
    // Starts at 1 because row 0 stands for "not listed"; the whole word must match, not just its
    // beginning.
    for (size_t code = 1; code < kCMapKeywords.size(); ++code) {
        if (kCMapKeywords[code] == word)
            return static_cast<int32_t>(code);
    }
    return 0;
}

std::span<const std::string_view, kCalculatorOperatorCount> CalculatorOperators()
{
    return kCalculatorOperators;
}

std::optional<int32_t> ReadCalculatorOperator(std::string_view text, size_t& position)
{
    // Must come before substr, which throws when the position is beyond the end.
    if (position >= text.size())
        return std::nullopt;
    std::string_view rest = text.substr(position);
    // A new name must stand before any shorter name that begins it, or it can never be read. For
    // "2 copy" at position 2 the scan stops at code 36 and moves the position to 6.
    for (size_t code = 0; code < kCalculatorOperators.size(); ++code) {
        if (rest.starts_with(kCalculatorOperators[code])) {
            position += kCalculatorOperators[code].size();
            return static_cast<int32_t>(code);
        }
    }
    return std::nullopt;
}

} // namespace Zelk
