/*
 * Checks three word tables of the lexer. Operator keywords and CMap words give codes that start at
 * 1, with 0 for an unknown word, while calculator names are read at a moving position and coded
 * from 0. The expected codes are written out here by hand rather than taken from the tables, so a
 * changed row or number shows up as a mismatch. Order is tested as well as content: the keyword
 * rows must be sorted by byte, and the calculator names must stand so that a longer name is found
 * before its own beginning.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/syntax/Keyword_Tables.h"

using namespace Zelk;

namespace {

// The keywords written out in code order, independently of the sorted table under test.
// clang-format off
const std::vector<std::string> kKeywordsByCode = {
    "endobj", "endstream", "obj", "startxref", "stream", "trailer", "xref", // 1-7
    "w", "J", "j", "M", "d", "ri", "i", "gs",                              // 8-15
    "q", "Q", "cm",                                                        // 16-18
    "m", "l", "c", "v", "y", "h", "re",                                    // 19-25
    "S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "n",                   // 26-35
    "W", "W*",                                                             // 36-37
    "BT", "ET",                                                            // 38-39
    "Tc", "Tw", "Tz", "TL", "Tf", "Tr", "Ts",                              // 40-46
    "Td", "TD", "Tm", "T*",                                                // 47-50
    "Tj", "TJ", "'", "\"",                                                 // 51-54
    "d0", "d1",                                                            // 55-56
    "CS", "cs", "SC", "SCN", "sc", "scn", "G", "g", "RG", "rg", "K", "k",  // 57-68
    "sh",                                                                  // 69
    "BI", "ID", "EI",                                                      // 70-72
    "Do",                                                                  // 73
    "MP", "DP", "BMC", "BDC", "EMC",                                       // 74-78
    "BX", "EX",                                                            // 79-80
};
// clang-format on

size_t RowOf(std::string_view keyword)
{
    auto rows = OperatorKeywords();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].keyword == keyword)
            return i;
    }
    // A missing keyword gives the row count, one past the last row, so a caller must test the
    // result before it indexes with it.
    return rows.size();
}

} // namespace

// Index i of the list stands for code i + 1, because 0 means no keyword: "endobj" at index 0
// expects 1 and "EX" at index 79 expects 80.
TEST(OperatorKeywordTable, EveryKeywordFindsItsCode)
{
    // A word left out of the list would shift the code of each word after it, so the size is
    // settled before the loop.
    ASSERT_EQ(kKeywordsByCode.size(), 80u);
    for (size_t i = 0; i < kKeywordsByCode.size(); ++i)
        EXPECT_EQ(FindOperatorKeyword(kKeywordsByCode[i]), static_cast<int32_t>(i + 1)) << kKeywordsByCode[i];

    // The named constants are held to literal numbers too, so renumbering the enum cannot pass
    // unseen.
    EXPECT_EQ(FindOperatorKeyword("ID"), EKN_ID);
    EXPECT_EQ(EKN_ID, 71);
    EXPECT_EQ(EKN_EI, 72);
    EXPECT_EQ(EKN_quote, 53);
    EXPECT_EQ(EKN_double_quotes, 54);
    EXPECT_EQ(FindOperatorKeyword("Tj"), 51); // case matters
    EXPECT_EQ(FindOperatorKeyword("TJ"), 52);
}

// The comparison of neighbours is strict, so a duplicated row fails as well as one out of order.
TEST(OperatorKeywordTable, RowsAreInByteOrderWithPrefixesFirst)
{
    auto rows = OperatorKeywords();
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_LT(rows[i - 1].keyword, rows[i].keyword) << "row " << i;

    // B, B*, BDC, BI are neighbours in this order: the prefix first, then by byte value.
    size_t b = RowOf("B");
    // RowOf gives rows.size() when "B" is absent; stopping here keeps the three reads below inside
    // the table.
    ASSERT_LT(b + 3, rows.size());
    EXPECT_EQ(rows[b + 1].keyword, "B*");
    EXPECT_EQ(rows[b + 2].keyword, "BDC");
    EXPECT_EQ(rows[b + 3].keyword, "BI");

    // '*' is 0x2A and 'D' is 0x44, which puts "T*" first. The two quote marks, 0x22 and 0x27, sort
    // below '*' and the letters and so take rows 0 and 1.
    EXPECT_LT(RowOf("T*"), RowOf("TD"));
    EXPECT_LT(RowOf("d"), RowOf("d0"));
    EXPECT_LT(RowOf("d0"), RowOf("endobj"));
    EXPECT_EQ(RowOf("\""), 0u);
    EXPECT_EQ(RowOf("'"), 1u);
}

// The whole word has to match. "!" (0x21) sorts below the first row and "{" (0x7B) above the last,
// "y", so a search that ends at either edge of the table must still give 0.
TEST(OperatorKeywordTable, OtherWordsAreNoKeywords)
{
    // Neighbours of real keywords (one byte more, one less, other case), words the lexer reads
    // as their own tokens, and bytes that sort before or after every row.
    for (std::string word : {"BT1", "EMCx", "tj", "", "B**", "e", "endobjx", "endstrea", "SCNs", "true",
                             "false", "null", "R", "z", "\x80", "\xff", "!", "{"})
        EXPECT_EQ(FindOperatorKeyword(word), 0) << word;
}

// Case and length both count, so "BeginCMap", "begincmapx" and "begin" give 0 although "begincmap"
// is 11.
TEST(CMapKeywordTable, WordsGiveTheirRowAndOthersZero)
{
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {"beginbfchar", 1},
        {"endbfchar", 2},
        {"beginbfrange", 3},
        {"endbfrange", 4},
        {"begincidchar", 5},
        {"endcidchar", 6},
        {"begincidrange", 7},
        {"endcidrange", 8},
        {"usecmap", 13},
        {"begincodespacerange", 9},
        {"endcodespacerange", 10},
        {"begincmap", 11},
        {"endcmap", 12},
        {"def", 0},
        {"", 0},
        {"BeginCMap", 0},
        {"begincmapx", 0},
        {"begin", 0},
    };
    for (const auto& [word, code] : cases)
        EXPECT_EQ(FindCMapKeyword(word), code) << word;
}

// The first name that fits at the position wins, so "neg" (15) must come before "ne" (29) and
// "ifelse" (34) before "if" (35). A match moves the position past the name; a miss leaves it where
// it was.
TEST(CalculatorOperatorTable, FirstMatchInCodeOrder)
{
    struct Case
    {
        std::string text;
        size_t position;
        // Optional because 0 is a real code here, that of "abs", and cannot stand for no match.
        std::optional<int32_t> code;
        size_t after;
    };
    const std::vector<Case> cases = {
        {"ifelse", 0, 34, 6}, // not "if" followed by "else"
        {"if }", 0, 35, 2},
        {"neg", 0, 15, 3}, // "neg" stands before "ne"
        {"ne", 0, 29, 2},
        {"ne 1", 0, 29, 2},
        {"negx", 0, 15, 3}, // the byte after the name is not examined
        {"truncate", 0, 20, 8},
        {"true", 0, 32, 4},
        {"exch", 0, 38, 4},
        {"exp", 0, 8, 3},
        {"{ 1 add }", 4, 1, 7},
        {"xyz", 0, std::nullopt, 0},
        {"Add", 0, std::nullopt, 0},
        {"add", 3, std::nullopt, 3},
        {"", 0, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        // The reader moves its position argument, so each case works on a copy.
        size_t position = c.position;
        EXPECT_EQ(ReadCalculatorOperator(c.text, position), c.code) << c.text;
        EXPECT_EQ(position, c.after) << c.text;
    }
}

// Reading each name alone also proves that no earlier name is the beginning of a later one: with
// "if" ahead of "ifelse", the longer word would give the code of "if" and stop at position 2.
TEST(CalculatorOperatorTable, EveryNameReadsAsItsIndex)
{
    const std::vector<std::string> names = {
        "abs",      "add",    "atan",  "ceiling", "cos", "cvi",   "cvr",   "div",  "exp", "floor",    "idiv",
        "ln",       "log",    "mod",   "mul",     "neg", "round", "sin",   "sqrt", "sub", "truncate", "and",
        "bitshift", "eq",     "false", "ge",      "gt",  "le",    "lt",    "ne",   "not", "or",       "true",
        "xor",      "ifelse", "if",    "copy",    "dup", "exch",  "index", "pop",  "roll"};
    // Without equal sizes an operator added to the table would never be reached by the loop.
    ASSERT_EQ(names.size(), CalculatorOperators().size());
    for (size_t code = 0; code < names.size(); ++code) {
        size_t position = 0;
        EXPECT_EQ(ReadCalculatorOperator(names[code], position), static_cast<int32_t>(code)) << names[code];
        EXPECT_EQ(position, names[code].size());
    }
}
