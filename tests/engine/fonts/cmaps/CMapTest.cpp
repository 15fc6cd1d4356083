/*
 * Exercises CMap reading from raw tokens up to maps built from a document's objects. The text
 * tests parse a literal string and query the result; a code or value without a match comes back as
 * itself, so an expectation equal to its input usually means that no entry applies. The folder
 * tests write small CMaps into a scratch folder and direct lookups there through an environment
 * variable, which is process-wide state and is put back when the override goes out of scope. One
 * fixture reads the installed poppler-data collection instead. The stream tests replace the
 * document's file with a resolver and a decoder that counts its calls.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "engine/fonts/cmaps/CMap.h"
#include "engine/fonts/cmaps/CMap_Folder.h"
#include "engine/objects/io/Input_Buffer.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "engine/objects/syntax/PDF_Objects.h"
#include "tests/support/ScratchFolder.h"

namespace Zelk {
namespace {

namespace fs = std::filesystem;

// The input buffer ends with this function, so whatever the tests query afterwards has to be held
// by the returned map itself.
CCMap Parsed(const std::string& text)
{
    CCMap cmap;
    CMemory_Input_Buffer input(text);
    cmap.Parse(input);
    return cmap;
}

// An empty list marks a code without an entry. MapCodeToCid cannot show that, because it then
// returns the code itself.
std::vector<uint32_t> ValuesOf(const CCMap& cmap, uint32_t code)
{
    std::vector<uint32_t> values;
    cmap.GetValues(code, values);
    return values;
}

// Points the CMap folder at a folder for the length of a test.
class CMapFolderOverride
{
public:
    explicit CMapFolderOverride(const std::string& folder)
    {
        // The result of getenv may stop being valid once setenv runs, so the old value is copied
        // into a string before the variable is changed.
        const char* old = std::getenv(kCMapFolderVariable);
        // Kept apart from the text so that a variable that was unset can be told from one that was
        // set to an empty value.
        m_had = old != nullptr;
        if (old)
            m_old = old;
        setenv(kCMapFolderVariable, folder.c_str(), 1);
    }
    // Puts the variable back as it was found, which includes removing it. Overrides in nested
    // scopes unwind in reverse order, so each restores the value its outer scope had set.
    ~CMapFolderOverride()
    {
        if (m_had)
            setenv(kCMapFolderVariable, m_old.c_str(), 1);
        else
            unsetenv(kCMapFolderVariable);
    }

private:
    bool m_had = false;
    std::string m_old;
};

// A private CMap folder (scratch / "CMap") with files written by the test.
class TempCMapFolder
{
public:
    std::string Folder() const { return (m_scratch / "CMap").string(); }
    std::string Root() const { return m_scratch.Path().string(); }
    // The path is relative to the scratch root, not to the CMap folder: "CMap/Flat-H" lands inside
    // the folder that lookups search, "Outside-H" lands beside it.
    void Write(const std::string& relative, const std::string& text) const
    {
        fs::path path = m_scratch / relative;
        // Nested paths such as "CMap/Adobe-Test/Nested-H" need their folders before the file can
        // be written. Folders that exist already are left as they are.
        fs::create_directories(path.parent_path());
        ZelkTest::WriteFile(path, text);
    }

private:
    ZelkTest::ScratchFolder m_scratch{"cmap"};
};

// The kind of a CMap token and what it carries, as one text for comparison.
std::string Describe(const CToken& token)
{
    // Each cast relies on the kind naming the token's concrete class, so a new kind needs its own
    // case with the matching type.
    switch (token.GetKind()) {
    case TokenKind::Comment:
        return "comment " + static_cast<const CToken_Comment&>(token).GetBytes().Str();
    case TokenKind::Name:
        return "name " + static_cast<const CToken_Name&>(token).GetBytes().Str();
    case TokenKind::Int:
        return "int " + std::to_string(static_cast<const CToken_Int&>(token).GetValue());
    case TokenKind::Hex_String:
        return "hex " + static_cast<const CToken_Hex_String&>(token).GetBytes().Str();
    case TokenKind::Array_Begin:
        return "[";
    case TokenKind::Array_End:
        return "]";
    // The trailing number is the keyword's code. Words without a code of their own, such as def,
    // give 0, while beginbfchar gives 1 and usecmap 13.
    case TokenKind::Keyword: {
        const auto& keyword = static_cast<const CToken_CMap_Keyword&>(token);
        return "keyword " + keyword.GetBytes().Str() + " " + std::to_string(keyword.GetCode());
    }
    // No expected text in the tests is "other", so a token of an unlisted kind fails the
    // comparison.
    default:
        return "other";
    }
}

TEST(CMapLexer, TokenKinds)
{
    // The input packs the edge cases side by side: 0123 is read as decimal 123 despite its leading
    // zero, white space inside a hex string is passed over, and an odd last digit is filled up
    // with 0, so 4 becomes the byte 40.
    CMemory_Input_Buffer input(
        std::string("%comment here\n/Name[ 0123 <41 42\n4> <<x>> [ ] beginbfchar (Adobe) "
                    "\f <>\t<4 x"));
    const char* const expected[] = {
        "comment comment here",
        "name Name[", // only white space ends a name
        "int 123",
        "hex AB@",     // 41 42 4(0)
        "hex ",        // "<<x>" holds no hex digit...
        "keyword > 0", // ...and the second ">" is a word
        "[",
        "]",
        "keyword beginbfchar 1",
        "keyword (Adobe) 0",
        "keyword \f 0", // form feed is not white space here
        "hex ",
        "hex @", // unclosed: runs to the end of the data, "x" passed over
    };
    // All tokens come from one buffer in turn, so each expectation also checks that the token
    // before it consumed exactly its own bytes. One misread would shift all that follow.
    for (const char* e : expected) {
        std::unique_ptr<CToken> token = CCMap::Parse_Token(input);
        // Stops the test on a null token, which Describe could not dereference.
        ASSERT_TRUE(token) << e;
        EXPECT_EQ(Describe(*token), e);
    }
    // A null token is how the end of the data is reported.
    EXPECT_FALSE(CCMap::Parse_Token(input));

    // Twenty nines do not fit in 32 bits and are held at the largest value, 4294967295, rather
    // than wrapping. The line end after def yields no further token.
    CMemory_Input_Buffer words(std::string("99999999999999999999 usecmap def\r\n"));
    EXPECT_EQ(Describe(*CCMap::Parse_Token(words)), "int 4294967295");
    EXPECT_EQ(Describe(*CCMap::Parse_Token(words)), "keyword usecmap 13");
    EXPECT_EQ(Describe(*CCMap::Parse_Token(words)), "keyword def 0");
    EXPECT_FALSE(CCMap::Parse_Token(words));
}

TEST(CMap, CodespaceRanges)
{
    CCMap oneByte = Parsed("1 begincodespacerange <00> <FF> endcodespacerange");
    for (int b = 0; b < 256; ++b)
        EXPECT_TRUE(oneByte.IsInOneByteCodespace(static_cast<uint8_t>(b)));
    // The length of a code is part of the match: the number 0x41 lies between 00 and FF, but as a
    // two-byte or three-byte code it is outside a one-byte range.
    EXPECT_FALSE(oneByte.IsInTwoByteCodespace(0x0041));
    EXPECT_FALSE(oneByte.IsInTwoByteCodespace(0x0000));
    EXPECT_FALSE(oneByte.IsInThreeByteCodespace(0x000041));

    // Six ranges follow a count of 4 and all six are expected below, so the count in front of the
    // keyword does not limit the block.
    CCMap mixed = Parsed("4 begincodespacerange <00> <80> <8140> <9FFC> <A0> <DF> <E040> <FCFC> "
                         "<00000000> <0001FFFF> <000000> <FFFFFF> endcodespacerange");
    EXPECT_TRUE(mixed.IsInOneByteCodespace(0x80));
    EXPECT_FALSE(mixed.IsInOneByteCodespace(0x81));
    // The low byte 00 is below the 40 of <8140>, yet 0x8140 <= 0x8200 <= 0x9FFC holds for the
    // whole number, so the code is inside.
    EXPECT_TRUE(mixed.IsInTwoByteCodespace(0x8200)); // compared as one number, not byte by byte
    EXPECT_FALSE(mixed.IsInTwoByteCodespace(0x9FFD));
    EXPECT_TRUE(mixed.IsInFourByteCodespace(0x0001ABCD));
    // One past the range's end, 0001FFFF.
    EXPECT_FALSE(mixed.IsInFourByteCodespace(0x00020000));
    EXPECT_EQ(mixed.GetCodespace().size(), 6u);
    // Ranges keep the order of the text, and the byte count of a bound carries the code length:
    // the last one, <000000> <FFFFFF>, has three bytes.
    EXPECT_EQ(mixed.GetCodespace()[5].high.size(), 3u);
    EXPECT_TRUE(mixed.IsInThreeByteCodespace(0x123456)); // by the three-byte range alone
    // The number lies inside the three-byte range but above 0001FFFF, the end of the four-byte
    // one, so it does not count as a four-byte code.
    EXPECT_FALSE(mixed.IsInFourByteCodespace(0x00123456));

    // The name alone gives a two-byte codespace and a mapping of each code to itself, in both
    // directions.
    CCMap identity("Identity-H");
    EXPECT_TRUE(identity.IsIdentity());
    EXPECT_FALSE(identity.IsInOneByteCodespace(0x41));
    EXPECT_TRUE(identity.IsInTwoByteCodespace(0xFFFF));
    EXPECT_FALSE(identity.IsInFourByteCodespace(0));
    EXPECT_EQ(identity.MapCodeToCid(0x1234), 0x1234u);
    EXPECT_EQ(identity.FindCodeForValue(77), 77u);

    CCMap empty;
    EXPECT_FALSE(empty.IsInOneByteCodespace(0));
    EXPECT_FALSE(empty.IsInTwoByteCodespace(0));
    // The lookup does not ask the codespace first: this map has none and still hands the code
    // back.
    EXPECT_EQ(empty.MapCodeToCid(5), 5u);
}

TEST(CMap, BfCharAndBfRange)
{
    // The names /junk and /x stand where hex strings are expected. They are passed over without
    // shifting the pairs and array elements around them.
    CCMap cmap = Parsed("2 beginbfchar <0003> <0020> <0004> <00660069> /junk <0005> <41> endbfchar\n"
                        "beginbfrange <0010> <0012> <0041> <0020> <0021> <00410042>\n"
                        "<0030> <0032> [<0061> <62> <0063> /x <0064>] <0040> <003F> <0058>\n"
                        "<0050> <0051> <004100FF> <0060> <0061> <005A00>\n"
                        "endbfrange");
    EXPECT_EQ(cmap.MapCodeToCid(3), 0x20u);
    EXPECT_EQ(cmap.MapCodeToCid(4), 0x66u); // the first of two units
    EXPECT_EQ(ValuesOf(cmap, 4), (std::vector<uint32_t>{0x66, 0x69}));
    // The reverse lookup wants a code whose whole value is the one asked for. Without one it
    // returns the value it was given, here 0x66.
    EXPECT_EQ(cmap.FindCodeForValue(0x66), 0x66u); // code 4 holds two values: no match
    EXPECT_EQ(cmap.FindCodeForValue(0x20), 3u);
    EXPECT_EQ(cmap.MapCodeToCid(5), 5u); // a destination of one byte adds nothing

    EXPECT_EQ(cmap.MapCodeToCid(0x10), 0x41u);
    EXPECT_EQ(cmap.MapCodeToCid(0x11), 0x42u);
    EXPECT_EQ(cmap.MapCodeToCid(0x12), 0x43u);
    EXPECT_EQ(cmap.MapCodeToCid(0x13), 0x13u);
    EXPECT_EQ(ValuesOf(cmap, 0x20), (std::vector<uint32_t>{0x41, 0x42}));
    // Only the last two-byte unit grows along the range: code 20 gives 0041 0042, code 21 gives
    // 0041 0043.
    EXPECT_EQ(ValuesOf(cmap, 0x21), (std::vector<uint32_t>{0x41, 0x43}));
    // An array: one code per hex string, short ones included; high plays no part.
    EXPECT_EQ(cmap.MapCodeToCid(0x30), 0x61u);
    // The one-byte <62> gives no value but still uses up code 31, while /x uses up none. So <0063>
    // belongs to code 32 and <0064> to code 33, one past the written end of the range.
    EXPECT_EQ(cmap.MapCodeToCid(0x31), 0x31u);
    EXPECT_EQ(cmap.MapCodeToCid(0x32), 0x63u);
    EXPECT_EQ(cmap.MapCodeToCid(0x33), 0x64u);
    EXPECT_EQ(cmap.MapCodeToCid(0x40), 0x40u); // high below low
    // The last unit is raised as a number, with no carry into the unit before it.
    EXPECT_EQ(ValuesOf(cmap, 0x51), (std::vector<uint32_t>{0x41, 0x100}));
    // Three bytes: the first two are the value.
    EXPECT_EQ(cmap.MapCodeToCid(0x61), 0x5Bu);

    // The array is shorter than the range here: two strings serve codes 20 and 21, and code 22 is
    // left without an entry.
    CCMap arrayCase = Parsed("beginbfrange <20> <22> [<0041> <0042>] endbfrange");
    EXPECT_EQ(arrayCase.MapCodeToCid(0x20), 0x41u);
    EXPECT_EQ(arrayCase.MapCodeToCid(0x21), 0x42u);
    EXPECT_EQ(arrayCase.MapCodeToCid(0x22), 0x22u);
}

// The first value alone, as text extraction asks for it, is the first of the whole list for
// every kind of entry: single values along a range, several units, arrays, and no entry.
TEST(CMap, FirstValueIsTheFirstOfTheValues)
{
    CCMap cmap = Parsed("2 beginbfchar <0003> <0020> <0004> <00660069> endbfchar\n"
                        "beginbfrange <0010> <0012> <0041> <0020> <0021> <00410042>\n"
                        "<0030> <0032> [<0061> <62> <0063>] <0050> <0051> <004100FF>\n"
                        "endbfrange");
    int mapped = 0;
    // The scan ends at code 5F, past the highest mapped code 51, so it meets every entry and the
    // gaps between them.
    for (uint32_t code = 0; code < 0x60; ++code) {
        const std::vector<uint32_t> values = ValuesOf(cmap, code);
        // The preset shows whether GetFirstValue leaves its output alone when a code has no entry,
        // since the comparison below then expects 0xFFFF unchanged.
        uint32_t first = 0xFFFF;
        const bool found = cmap.GetFirstValue(code, first);
        EXPECT_EQ(found, !values.empty()) << code;
        EXPECT_EQ(first, values.empty() ? 0xFFFFu : values.front()) << code;
        mapped += found ? 1 : 0;
    }
    // Two codes from the bfchar block, then 3, 2, 2 and 2 from the ranges. The array counts two
    // rather than three because its one-byte <62> gives no value. This also keeps the loop from
    // passing with nothing mapped.
    EXPECT_EQ(mapped, 11);
}

TEST(CMap, CidRangesLaterEntriesAndLongCodes)
{
    // Later blocks are laid over the first range, so the order of the text decides which entry a
    // code ends up with. Broken entries in between must leave that first range in place.
    CCMap cmap = Parsed("begincidrange <0000> <00FF> 633 endcidrange\n"
                        "begincidchar <0010> 5 <0011> x <0012> endcidchar <0013> 9\n"
                        "begincidrange <0080> <0090> 1000 <00A0> <009F> 7 <00C0> /n 8 endcidrange\n"
                        "begincidchar <0102030405> 42 endcidchar");
    // The CID grows with the code: 633 + 1 = 634.
    EXPECT_EQ(cmap.MapCodeToCid(0x0001), 634u);
    EXPECT_EQ(cmap.MapCodeToCid(0x0010), 5u);          // replaced by the later cidchar
    EXPECT_EQ(cmap.MapCodeToCid(0x0011), 633u + 0x11); // "x" is no CID: the range stands
    EXPECT_EQ(cmap.MapCodeToCid(0x0013), 633u + 0x13); // after endcidchar: not an entry
    // Code 85 is five past the start of the later range 80 to 90, so 1000 + 5.
    EXPECT_EQ(cmap.MapCodeToCid(0x0085), 1005u);
    EXPECT_EQ(cmap.MapCodeToCid(0x0091), 633u + 0x91); // the range resumes after the overlay
    EXPECT_EQ(cmap.MapCodeToCid(0x00FF), 633u + 0xFF);
    // The code is written with five bytes, 0102030405. The leading 01 is dropped and the entry is
    // stored under 02030405.
    EXPECT_EQ(cmap.MapCodeToCid(0x02030405), 42u); // only the last four bytes count
    EXPECT_EQ(cmap.FindCodeForValue(634), 1u);
    // The first range alone would give code 85 for this value. As that code was replaced, nothing
    // maps to the value any more and it is returned unchanged.
    EXPECT_EQ(cmap.FindCodeForValue(633 + 0x85), 633u + 0x85); // code 0x85 now maps to 1005
    EXPECT_EQ(cmap.FindCodeForValue(5), 0x10u);
}

TEST(CMap, WholeCodeSpaceRangesAreHeldAsRuns)
{
    // Each full range covers 2^32 codes, so neither one entry per code nor a plain 32-bit loop up
    // to the last code would work. The later blocks replace, split and trim the run that covers
    // everything.
    CCMap cmap = Parsed("begincidrange <00000000> <FFFFFFFF> 0 endcidrange\n"
                        "beginbfrange <00000000> <FFFFFFFF> <0041> endbfrange\n"
                        "begincidchar <00001000> 7 endcidchar\n"
                        "begincidrange <FFFFFFF0> <FFFFFFFF> 3 endcidrange");
    // The second full range replaces the first. Code 1000 then splits it and the last range cuts
    // off its end, leaving 0 to FFF, 1000, 1001 to FFFFFFEF and FFFFFFF0 to FFFFFFFF.
    EXPECT_LE(cmap.GetRunCount(), 4u);
    EXPECT_EQ(cmap.MapCodeToCid(0), 0x41u);
    EXPECT_EQ(cmap.MapCodeToCid(0x0FFF), 0x41u + 0x0FFF);
    EXPECT_EQ(cmap.MapCodeToCid(0x1000), 7u);
    EXPECT_EQ(cmap.MapCodeToCid(0x1001), 0x41u + 0x1001);
    // 0x41 + 0xFFFFFFEF is 0x100000030, which leaves 0x30 in 32 bits.
    EXPECT_EQ(cmap.MapCodeToCid(0xFFFFFFEF), 0x41u + 0xFFFFFFEFu); // wraps as 32-bit values do
    EXPECT_EQ(cmap.MapCodeToCid(0xFFFFFFFF), 3u + 15);
    // Three codes yield 7: 1000 by its own entry, FFFFFFC6 because 0x41 added to it wraps, and
    // FFFFFFF4 as 3 + 4. The lowest of them is expected.
    EXPECT_EQ(cmap.FindCodeForValue(7), 0x1000u);
    EXPECT_EQ(cmap.FindCodeForValue(0x41 + 0x1001), 0x1001u);
}

TEST(CMap, NamesWritingModeAndMalformedText)
{
    // The dictionary brackets, its names and the words in parentheses must pass without disturbing
    // the definitions and blocks after them.
    CCMap cmap = Parsed("/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 6 >> def\n"
                        "/CMapName /Test-H def /CMapType 1 def /WMode 1 def\n"
                        "1 begincodespacerange <00> <FF> endcodespacerange\n"
                        "begincidrange <41> <5A> 34 endcidrange");
    EXPECT_EQ(cmap.GetName(), CAString("Test-H"));
    EXPECT_EQ(cmap.GetWritingMode(), 1);
    EXPECT_EQ(cmap.MapCodeToCid(0x42), 35u);

    // A value of the wrong kind is not taken, and is read as it stands.
    CCMap odd = Parsed("/CMapName begincidchar <01> 2 endcidchar /WMode /CMapName");
    EXPECT_TRUE(odd.GetName().IsEmpty());
    EXPECT_EQ(odd.MapCodeToCid(1), 2u);
    EXPECT_EQ(odd.GetWritingMode(), 0);

    // Data ending inside a block, an entry or an array ends the reading; complete entries stay.
    struct Cut
    {
        const char* text;
        // Expected results for codes 0 and 1. A value equal to the code means that the cut text
        // added no entry for it.
        uint32_t code0;
        uint32_t code1;
    };
    // In the array case <0041> is taken for code 0 as soon as it is read, while the unclosed <00
    // is a single byte and gives code 1 nothing. A cidchar pair counts without its closing
    // keyword, but a range without its CID does not.
    const Cut cuts[] = {{"begincidrange <00> <FF>", 0, 1},
                        {"beginbfrange <00> <02> [<0041> <00", 0x41, 1},
                        {"beginbfchar <01", 0, 1},
                        {"begincodespacerange <00>", 0, 1},
                        {"/WMode", 0, 1},
                        {"begincidchar <01> 5", 0, 5},
                        {"begincidchar <01> 5 <00> <01", 0, 5}};
    for (const Cut& cut : cuts) {
        CCMap cmap = Parsed(cut.text);
        EXPECT_EQ(cmap.MapCodeToCid(0), cut.code0) << cut.text;
        EXPECT_EQ(cmap.MapCodeToCid(1), cut.code1) << cut.text;
        // Holds for the text with half a codespace range too: a low bound alone adds nothing.
        EXPECT_TRUE(cmap.GetCodespace().empty());
    }
}

TEST(CMapFolder, SafeNamesOnly)
{
    struct Case
    {
        const char* name;
        bool safe;
    };
    // The accepted names use letters, digits, hyphens, underscores and inner dots. A leading dot,
    // either kind of slash, a space, a percent sign and bytes outside ASCII each lead to refusal.
    const Case cases[] = {
        {"UniJIS-UCS2-H", true}, {"90ms-RKSJ-V", true}, {"a.b_c", true},   {"", false},
        {".hidden", false},      {"..", false},         {"../x", false},   {"a/b", false},
        {"a\\b", false},         {"a b", false},        {"%2e%2e", false}, {"Uni\xC3\xA9", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsSafeCMapName(c.name), c.safe) << c.name;
    // 255 characters is the longest name accepted; the same letters with one more are refused.
    EXPECT_FALSE(IsSafeCMapName(std::string(256, 'a')));
    EXPECT_TRUE(IsSafeCMapName(std::string(255, 'a')));
}

TEST(CMapFolder, FilesInsideTheFolderOnly)
{
    TempCMapFolder temp;
    const char* text = "begincidchar <01> 42 endcidchar";
    temp.Write("CMap/Flat-H", text);
    temp.Write("CMap/Adobe-Test/Nested-H", text);
    temp.Write("Outside-H", text);
    // A link inside the folder whose target lies outside it must not be followed, although its own
    // path looks right. The second such link sits one level down, so the search through subfolders
    // is held to the same rule.
    fs::create_symlink(fs::path(temp.Root()) / "Outside-H", fs::path(temp.Folder()) / "Link-H");
    fs::create_directories(fs::path(temp.Folder()) / "Dir-H");
    fs::create_symlink(fs::path(temp.Root()) / "Outside-H",
                       fs::path(temp.Folder()) / "Adobe-Test" / "Link2-H");
    fs::create_symlink(fs::path(temp.Folder()) / "Flat-H", fs::path(temp.Folder()) / "Alias-H");

    EXPECT_EQ(FindPredefinedCMapFile("Flat-H", temp.Folder()), temp.Folder() + "/Flat-H");
    EXPECT_EQ(FindPredefinedCMapFile("Nested-H", temp.Folder()), temp.Folder() + "/Adobe-Test/Nested-H");
    // Leaves open whether the result is the link's own path or that of its target; it must only be
    // found.
    EXPECT_NE(FindPredefinedCMapFile("Alias-H", temp.Folder()), ""); // a link that stays inside
    // Dir-H and Adobe-Test exist but are folders, so a matching name is not enough: the entry has
    // to be a file.
    for (const char* refused : {"Link-H", "Link2-H", "Dir-H", "Missing-H", "../Outside-H", "Adobe-Test"})
        EXPECT_EQ(FindPredefinedCMapFile(refused, temp.Folder()), "") << refused;
    EXPECT_EQ(FindPredefinedCMapFile("Flat-H", temp.Root() + "/none"), "");

    // From here on maps built by name search the scratch folder, as the constructor takes no
    // folder itself.
    CMapFolderOverride folder(temp.Folder());
    EXPECT_EQ(GetCMapFolder(), temp.Folder());
    EXPECT_EQ(CCMap("Nested-H").MapCodeToCid(1), 42u);
    // A refused name gives an empty map instead of an error. Had the outside file been read
    // through Link-H, code 1 would map to 42.
    for (const char* refused : {"Link-H", "../Outside-H", "/etc/passwd", "Missing-H"}) {
        CCMap cmap(refused);
        EXPECT_EQ(cmap.MapCodeToCid(1), 1u) << refused;
        EXPECT_TRUE(cmap.GetCodespace().empty());
    }
    EXPECT_TRUE(CCMap("Identity-H").IsIdentity()); // built in: no file needed
}

TEST(CMapFolder, FolderInForce)
{
    // The variable outranks the folder set by SetCMapFolder, as the inner block shows, so it has
    // to be gone before the other two sources can be seen.
    unsetenv(kCMapFolderVariable);
    EXPECT_EQ(GetCMapFolder(), kSystemCMapFolder);
    SetCMapFolder("/opt/zelk/share/zelk-pdf/CMap");
    EXPECT_EQ(GetCMapFolder(), "/opt/zelk/share/zelk-pdf/CMap");
    {
        CMapFolderOverride folder("/tmp/elsewhere");
        EXPECT_EQ(GetCMapFolder(), "/tmp/elsewhere");
    }
    // An empty folder name brings back the system default. The setting outlives the test, so this
    // also resets it for tests that run later in the same process.
    SetCMapFolder("");
    EXPECT_EQ(GetCMapFolder(), kSystemCMapFolder);
}

TEST(CMap, UseCMapIncludesTheParentAndCyclesEnd)
{
    TempCMapFolder temp;
    temp.Write("CMap/Base-H", "/CMapName /Base-H def 1 begincodespacerange <8140> <9FFC> endcodespacerange\n"
                              "begincidrange <8140> <817E> 633 endcidrange");
    temp.Write("CMap/Child-V", "/Base-H usecmap /CMapName /Child-V def /WMode 1 def\n"
                               "begincidchar <8141> 7887 endcidchar");
    // Self names itself, while Ping and Pong name each other, so following parents would never end
    // without a limit on depth.
    temp.Write("CMap/Self", "/Self usecmap begincidchar <01> 1 endcidchar");
    temp.Write("CMap/Ping", "/Pong usecmap begincidchar <02> 2 endcidchar");
    temp.Write("CMap/Pong", "/Ping usecmap begincidchar <03> 3 endcidchar");
    temp.Write("CMap/Over-H", "/Identity-H usecmap");
    CMapFolderOverride folder(temp.Folder());

    CCMap child("Child-V");
    EXPECT_EQ(child.GetName(), CAString("Child-V"));
    EXPECT_EQ(child.GetWritingMode(), 1);
    EXPECT_TRUE(child.IsInTwoByteCodespace(0x8150)); // the parent's codespace
    EXPECT_EQ(child.MapCodeToCid(0x8140), 633u);     // a code only the parent maps
    EXPECT_EQ(child.MapCodeToCid(0x8141), 7887u);    // overridden by the child
    // Two past the start of the parent's range, 633 + 2. The child's entry for 8141 replaces that
    // one code and leaves its neighbours to the parent.
    EXPECT_EQ(child.MapCodeToCid(0x8142), 635u);
    ASSERT_TRUE(child.GetParent());
    EXPECT_EQ(child.GetParent()->GetName(), CAString("Base-H"));

    for (const char* name : {"Self", "Ping"}) {
        CCMap cycle(name);
        int depth = 0;
        for (const CCMap* p = &cycle; p->GetParent(); p = p->GetParent().get())
            ++depth;
        // Counts the links above the named map. A cycle is loaded down to the limit and then cut
        // off, leaving the last map without a parent.
        EXPECT_EQ(depth, CCMap::kMaxParentDepth) << name;
    }
    EXPECT_EQ(CCMap("Ping").MapCodeToCid(3), 3u);
    EXPECT_EQ(CCMap("Ping").MapCodeToCid(2), 2u);

    // A map that adds nothing of its own to Identity-H counts as the identity itself.
    EXPECT_TRUE(CCMap("Over-H").IsIdentity());
}

// The predefined CMaps of poppler-data, installed by the setup script.
class PopplerCMaps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so absent data is reported
        // once here rather than as a string of wrong mappings.
        if (!fs::exists(std::string(kSystemCMapFolder) + "/Adobe-Japan1/UniJIS-UCS2-H"))
            FAIL() << "poppler-data's CMaps are missing; scripts/setup installs them";
    }
    // Built before SetUp runs, so a folder variable set by the caller cannot divert the lookups of
    // these tests.
    CMapFolderOverride m_folder{kSystemCMapFolder};
};

TEST_F(PopplerCMaps, EveryFileOfTheCollectionIsFoundByItsName)
{
    int files = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kSystemCMapFolder)) {
        if (!entry.is_regular_file())
            continue;
        ++files;
        const std::string name = entry.path().filename().string();
        // The lookup gets the bare name and must return the very path this walk came upon. A
        // second file of the same name elsewhere in the collection would make one of the two
        // comparisons fail.
        EXPECT_EQ(FindPredefinedCMapFile(name, kSystemCMapFolder), entry.path().string()) << name;
    }
    // Without a lower bound the loop would also pass on a folder with hardly any files in it.
    EXPECT_GT(files, 200);
}

TEST_F(PopplerCMaps, UnicodeToCidOfJapan1)
{
    CCMap cmap("UniJIS-UCS2-H");
    EXPECT_EQ(cmap.GetName(), CAString("UniJIS-UCS2-H"));
    EXPECT_EQ(cmap.GetWritingMode(), 0);
    EXPECT_TRUE(cmap.IsInTwoByteCodespace(0x3042));
    // D800 is the first UTF-16 surrogate and no character by itself, so the codespace has a gap
    // there.
    EXPECT_FALSE(cmap.IsInTwoByteCodespace(0xD800));
    EXPECT_FALSE(cmap.IsInOneByteCodespace(0x41));
    EXPECT_EQ(cmap.MapCodeToCid(0x0020), 1u);
    EXPECT_EQ(cmap.MapCodeToCid(0x005C), 97u);
    EXPECT_EQ(cmap.MapCodeToCid(0x3042), 843u); // hiragana a: <3041> <3093> 842

    CCMap vertical("UniJIS-UCS2-V"); // holds only the vertical forms and names its parent
    EXPECT_EQ(vertical.GetWritingMode(), 1);
    EXPECT_TRUE(vertical.IsInTwoByteCodespace(0x3042));
    EXPECT_EQ(vertical.MapCodeToCid(0x3001), 7887u);
    // Not a vertical form, so the answer comes from the parent and equals that of the horizontal
    // map.
    EXPECT_EQ(vertical.MapCodeToCid(0x3042), 843u);
}

TEST_F(PopplerCMaps, ShiftJisMixesOneAndTwoByteCodes)
{
    CCMap cmap("90ms-RKSJ-H");
    EXPECT_TRUE(cmap.IsInOneByteCodespace(0x41));
    EXPECT_TRUE(cmap.IsInOneByteCodespace(0xB1)); // half-width katakana
    // 82 is the first byte of two-byte codes such as 82A0. Taking it as a code by itself would
    // break the splitting of mixed text.
    EXPECT_FALSE(cmap.IsInOneByteCodespace(0x82));
    EXPECT_TRUE(cmap.IsInTwoByteCodespace(0x82A0));
    // The same CID that Unicode 3042 gives in UniJIS-UCS2-H: both codes stand for hiragana a.
    EXPECT_EQ(cmap.MapCodeToCid(0x82A0), 843u);

    CCMap vertical("90ms-RKSJ-V");
    EXPECT_TRUE(vertical.IsInOneByteCodespace(0x41));
    EXPECT_EQ(vertical.MapCodeToCid(0x82A0), 843u);
}

TEST_F(PopplerCMaps, CidToUnicodeAndIdentityV)
{
    // In this map the codes are CIDs and the values are Unicode, so MapCodeToCid runs from CID to
    // Unicode and FindCodeForValue the other way.
    CCMap toUnicode("Adobe-Japan1-UCS2");
    // CID 0 gives U+FFFD, the replacement character.
    EXPECT_EQ(toUnicode.MapCodeToCid(0), 0xFFFDu);
    EXPECT_EQ(toUnicode.MapCodeToCid(0x3D), 0xA5u);
    EXPECT_EQ(toUnicode.MapCodeToCid(843), 0x3042u);
    EXPECT_EQ(toUnicode.FindCodeForValue(0xA5), 0x3Du);

    CCMap identityV("Identity-V"); // a file that names Identity-H as its parent
    EXPECT_EQ(identityV.GetWritingMode(), 1);
    EXPECT_TRUE(identityV.IsIdentity());
    EXPECT_TRUE(identityV.IsInTwoByteCodespace(0x1234));
    EXPECT_EQ(identityV.MapCodeToCid(0x1234), 0x1234u);
}

// An embedded CMap stream holding decoded text.
std::unique_ptr<PDFObjectStream> CMapStream(const std::string& text)
{
    auto stream = std::make_unique<PDFObjectStream>(text, FilterType::None);
    // Marks the text as ready to parse. LoadStreamContent passes over data in any other state, as
    // the undecoded case below shows.
    stream->SetDataState(StreamDataState::Decoded);
    return stream;
}

TEST(CMapStream, DictionaryEntriesParentAndData)
{
    auto stream = CMapStream("/CMapName /Inner def 1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                             "1 beginbfchar <0041> <00410301> endbfchar");
    stream->Set(CAString("CMapName"), std::make_unique<PDFObjectName>("Outer"));
    stream->Set(CAString("WMode"), std::make_unique<PDFObjectInt>(1));
    auto info = std::make_unique<PDFObjectDictionary>();
    info->Set(CAString("Registry"), std::make_unique<PDFObjectLiteral>(CAString("Adobe")));
    stream->Set(CAString("CIDSystemInfo"), std::move(info));

    auto parent = std::make_shared<CCMap>(Parsed("beginbfrange <0040> <0042> <0061> endbfrange"));
    CCMap cmap;
    cmap.LoadStreamContent(*stream, parent);
    EXPECT_EQ(cmap.GetName(), CAString("Inner")); // the text's CMapName comes later and wins
    // The text sets no WMode, so the value from the dictionary stands.
    EXPECT_EQ(cmap.GetWritingMode(), 1);
    ASSERT_TRUE(cmap.GetSystemInfo());
    EXPECT_EQ(cmap.GetSystemInfo()->GetType(), EPOT_Dictionary);
    EXPECT_EQ(cmap.GetParent(), parent);
    EXPECT_EQ(cmap.MapCodeToCid(0x40), 0x61u);
    // The map's own entry hides the parent's for the same code as a whole: the parent alone would
    // give 0x62, and the two lists are not joined.
    EXPECT_EQ(ValuesOf(cmap, 0x41), (std::vector<uint32_t>{0x41, 0x301}));
    EXPECT_EQ(cmap.MapCodeToCid(0x42), 0x63u);
    EXPECT_TRUE(cmap.IsInTwoByteCodespace(0x0042));

    // Entries of other types are left out; data that is not decoded is not read.
    auto odd =
        std::make_unique<PDFObjectStream>(std::string("beginbfchar <01> <0041> endbfchar"), FilterType::None);
    odd->Set(CAString("CMapName"), std::make_unique<PDFObjectLiteral>(CAString("x")));
    odd->Set(CAString("WMode"), std::make_unique<PDFObjectReal>(1.0f));
    // The stream was never marked as decoded, so its mapping of code 01 to 0041 must not show up.
    // The string for CMapName and the real number for WMode are the wrong types and leave the
    // defaults.
    CCMap undecoded;
    undecoded.LoadStreamContent(*odd, nullptr);
    EXPECT_TRUE(undecoded.GetName().IsEmpty());
    EXPECT_EQ(undecoded.GetWritingMode(), 0);
    EXPECT_EQ(undecoded.MapCodeToCid(1), 1u);
    EXPECT_FALSE(undecoded.GetParent());
}

// A CMap over the identity (usecmap in its text, or UseCMap in its stream's dictionary) keeps
// its own codespace and entries; the identity covers only the codes they leave out.
TEST(CMapStream, AnIdentityParentLeavesTheCMapItsOwnEntriesAndCodespace)
{
    // The codespace has one-byte codes while the entries are written with two bytes, so the
    // entries must be found whether or not their codes lie in the codespace.
    const std::string own = "1 begincodespacerange <20> <7E> endcodespacerange\n"
                            "1 begincidchar <0041> 7 endcidchar 1 begincidrange <0100> <0102> 500 endcidrange";
    TempCMapFolder temp;
    temp.Write("CMap/Over-H", "/Identity-H usecmap\n" + own);
    CMapFolderOverride folder(temp.Folder());

    CCMap byText("Over-H");
    CCMap byStream;
    byStream.LoadStreamContent(*CMapStream(own), std::make_shared<CCMap>("Identity-H"));
    // Both ways of naming the parent must give the same map, so one set of checks serves the two.
    for (const CCMap* cmap : {&byText, &byStream}) {
        EXPECT_EQ(cmap->MapCodeToCid(0x0041), 7u);
        EXPECT_EQ(cmap->MapCodeToCid(0x0101), 501u);
        // Just the map's own value, without the 0x41 that the identity would give.
        EXPECT_EQ(ValuesOf(*cmap, 0x0041), std::vector<uint32_t>{7});
        EXPECT_EQ(cmap->FindCodeForValue(501), 0x0101u);
        EXPECT_EQ(cmap->MapCodeToCid(0x1234), 0x1234u); // the identity's
        EXPECT_TRUE(cmap->IsInOneByteCodespace(0x41));  // its own one-byte range
        EXPECT_FALSE(cmap->IsInOneByteCodespace(0x7F));
        EXPECT_TRUE(cmap->IsInTwoByteCodespace(0xFFFF)); // the identity's
    }
}

// Stands for the document's file: objects by number, and streams whose data is "decoded" by
// putting their text back, as the file would read it again.
class FakeFile
{
public:
    void Add(uint32_t number, std::shared_ptr<PDFObject> object) { m_objects[number] = std::move(object); }
    std::shared_ptr<PDFObjectStream> AddStream(uint32_t number, const std::string& text)
    {
        auto stream = std::make_shared<PDFObjectStream>(text, FilterType::None);
        // The text is keyed by the stream's address, which stays valid and unique because the
        // object table keeps the stream alive.
        m_texts[stream.get()] = text;
        Add(number, stream);
        return stream;
    }
    // The returned function holds a pointer to this object, so the FakeFile must outlive it.
    // Objects are found by number alone, and an unknown number gives a null object, not a null
    // pointer.
    ReferenceResolver Resolver()
    {
        return [this](const PDFObjectReference& reference) -> std::shared_ptr<PDFObject> {
            auto it = m_objects.find(reference.GetObjectNumber());
            return it == m_objects.end() ? std::make_shared<PDFObjectNull>() : it->second;
        };
    }
    // Puts the text back on each call, since a map may release the data after reading it. The
    // count lets a test see how often streams were loaded.
    StreamDecoder Decoder()
    {
        return [this](PDFObjectStream& stream) {
            ++m_decodes;
            stream.SetData(m_texts[&stream]);
            stream.SetDataState(StreamDataState::Decoded);
            return true;
        };
    }
    int Decodes() const { return m_decodes; }

private:
    std::map<uint32_t, std::shared_ptr<PDFObject>> m_objects;
    std::map<const PDFObjectStream*, std::string> m_texts;
    int m_decodes = 0;
};

TEST(CMapStream, LoadedFromObjectsOfTheFile)
{
    FakeFile file;
    auto base = file.AddStream(5, "begincodespacerange <00> <FF> endcodespacerange "
                                  "begincidrange <00> <FF> 100 endcidrange");
    auto font = file.AddStream(6, "begincidchar <41> 7 endcidchar");
    font->Set(CAString("UseCMap"), std::make_unique<PDFObjectReference>(5, 0));
    auto kept = file.AddStream(10, "begincidchar <01> 1 endcidchar");
    // Stands against the two streams above, whose data is released after loading; this one has to
    // stay decoded.
    kept->SetReleasable(false);
    auto self = file.AddStream(11, "begincidchar <01> 1 endcidchar");
    self->Set(CAString("UseCMap"), std::make_unique<PDFObjectReference>(11, 0));
    auto byName = file.AddStream(12, "");
    byName->Set(CAString("UseCMap"), std::make_unique<PDFObjectName>("Identity-H"));

    PDFObjectReference toFont(6, 0);
    CCMap cmap(&toFont, file.Resolver(), file.Decoder());
    EXPECT_TRUE(cmap.IsInOneByteCodespace(0x41));
    EXPECT_EQ(cmap.MapCodeToCid(0x41), 7u);
    // Code 42 has no entry in the map's own stream, so the parent's range answers with 100 + 0x42
    // = 166.
    EXPECT_EQ(cmap.MapCodeToCid(0x42), 166u);                  // from the parent stream
    EXPECT_EQ(font->GetDataState(), StreamDataState::NotRead); // decoded data released again
    EXPECT_EQ(base->GetDataState(), StreamDataState::NotRead);

    PDFObjectReference toKept(10, 0);
    CCMap keptMap(&toKept, file.Resolver(), file.Decoder());
    EXPECT_EQ(keptMap.MapCodeToCid(1), 1u);
    EXPECT_EQ(kept->GetDataState(), StreamDataState::Decoded);

    const int before = file.Decodes();
    PDFObjectReference toSelf(11, 0);
    CCMap selfMap(&toSelf, file.Resolver(), file.Decoder());
    // The stream names itself as its parent, so it is decoded once for the map and once for each
    // parent down to the depth limit.
    EXPECT_EQ(file.Decodes() - before, CCMap::kMaxParentDepth + 1);

    PDFObjectReference toByName(12, 0);
    EXPECT_TRUE(CCMap(&toByName, file.Resolver(), file.Decoder()).IsIdentity());

    PDFObjectName identity("Identity-H");
    EXPECT_TRUE(CCMap(&identity, file.Resolver(), file.Decoder()).IsIdentity());
    PDFObjectInt number(3);
    PDFObjectReference missing(99, 0);
    // A number, a reference that resolves to a null object and a null pointer are no CMaps. Each
    // must give an empty map, not the identity.
    for (PDFObject* other : std::initializer_list<PDFObject*>{&number, &missing, nullptr}) {
        CCMap empty(other, file.Resolver(), file.Decoder());
        EXPECT_FALSE(empty.IsIdentity());
        EXPECT_TRUE(empty.GetCodespace().empty());
        EXPECT_EQ(empty.GetRunCount(), 0u);
    }
}

} // namespace
} // namespace Zelk
