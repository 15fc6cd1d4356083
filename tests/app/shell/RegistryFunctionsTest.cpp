/*
 * Pins down what the registry functions do when a stored value's size or type does not suit the
 * read, how a key tree is deleted, and how font style bits map to bold and italic. The registry
 * tests create their own ShellFolders first, write values and read them back, often storing raw
 * bytes that are then read as a number or as text. Output variables start with marker values,
 * which tells a reader that resets its output on failure from one that leaves it untouched.
 */
#include <gtest/gtest.h>

#include "app/shell/core/FontStyle.h"
#include "app/shell/core/RegistryFunctions.h"
#include "tests/app/shell/ShellTestSupport.h"

using namespace Zelk::App;

namespace {

constexpr std::u16string_view kKey = u"Software\\Zelk PDF\\Tests";

// Gives the text as stored, low byte first, so u"a" becomes 0x61 0x00. Leaving out the terminator
// allows a value that WriteRegistryString would not produce.
std::vector<uint8_t> Utf16Bytes(std::u16string_view text, bool terminated)
{
    std::vector<uint8_t> bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<uint8_t>(unit));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    if (terminated)
        bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

} // namespace

TEST(RegistryFunctions, DwordReadsSetZeroFirstAndTakeAtMostFourBytes)
{
    ZelkTest::ShellFolders folders;
    ASSERT_TRUE(WriteRegistryDword(HKEY_CURRENT_USER, kKey, u"Number", 0x12345678));
    // Two bytes fill only the low half of the number. The result is 0x1234 because the upper half
    // was set to zero before the read.
    ASSERT_TRUE(WriteRegistryBinary(HKEY_CURRENT_USER, kKey, u"Short", std::vector<uint8_t>{0x34, 0x12}));
    ASSERT_TRUE(WriteRegistryBinary(HKEY_CURRENT_USER, kKey, u"Long", std::vector<uint8_t>(8, 0xff)));

    struct Case
    {
        std::u16string_view key;
        std::u16string_view name;
        bool read;
        uint32_t value;
    } cases[] = {
        {kKey, u"Number", true, 0x12345678},
        {kKey, u"Short", true, 0x1234}, // the stored type is not checked
        {kKey, u"Long", false, 0},
        {kKey, u"Missing", false, 0},
        {u"Software\\Zelk PDF\\Nowhere", u"Number", false, 0},
    };
    for (const Case& c : cases) {
        // No case expects 77, so a failed read that left the variable alone would show up. The
        // eight-byte value must also give 0, not its first four bytes.
        uint32_t value = 77;
        EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, c.key, c.name, value), c.read)
            << std::string(c.name.begin(), c.name.end());
        EXPECT_EQ(value, c.value);
    }
}

TEST(RegistryFunctions, TextReadsFollowTheirSizeRules)
{
    ZelkTest::ShellFolders folders;
    // These two lengths sit on either side of ReadRegistryText's limit: 511 units and the
    // terminator make 512 units, or 1024 bytes, and still fit, while one unit more fails.
    // ReadRegistryString has to return both, and the 5000 units as well.
    const std::u16string fits(511, u'x');
    const std::u16string tooLong(512, u'y');
    const std::u16string huge(5000, u'z');
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, kKey, u"Fits", fits));
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, kKey, u"TooLong", tooLong));
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, kKey, u"Huge", huge));
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, kKey, u"Empty", u""));
    ASSERT_TRUE(WriteRegistryBinary(HKEY_CURRENT_USER, kKey, u"NoBytes", {}));
    ASSERT_TRUE(WriteRegistryBinary(HKEY_CURRENT_USER, kKey, u"Unterminated", Utf16Bytes(u"abc", false)));
    ASSERT_TRUE(WriteRegistryBinary(HKEY_CURRENT_USER, kKey, u"TwoTexts", Utf16Bytes(u"ab\0cd", true)));

    // The empty text is its terminator alone.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadRegistryBinary(HKEY_CURRENT_USER, kKey, u"Empty", bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0}));

    // The two readers differ in two places. Over-long text fails only in ReadRegistryText, and a
    // value of no bytes at all is an empty text to ReadRegistryText but a failure to
    // ReadRegistryString. "Empty" succeeds in both because it holds a terminator.
    struct Case
    {
        std::u16string_view name;
        bool text;                // ReadRegistryText's result
        bool string;              // ReadRegistryString's result
        std::u16string_view read; // what both give when they succeed
    } cases[] = {
        {u"Fits", true, true, fits},      {u"TooLong", false, true, tooLong},
        {u"Huge", false, true, huge},     {u"Empty", true, true, u""},
        {u"NoBytes", true, false, u""},   {u"Unterminated", true, true, u"abc"},
        {u"TwoTexts", true, true, u"ab"}, {u"Missing", false, false, u""},
    };
    for (const Case& c : cases) {
        // The names are plain ASCII, so narrowing each unit to a char loses nothing.
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        std::u16string text;
        EXPECT_EQ(ReadRegistryText(HKEY_CURRENT_USER, kKey, c.name, text), c.text);
        EXPECT_EQ(text, c.text ? c.read : u"") << "a failed read leaves the empty string empty";
        // Unlike the number read, a failed ReadRegistryString keeps the caller's text, so a
        // default can be set before the call.
        std::u16string string = u"untouched";
        EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kKey, c.name, string), c.string);
        EXPECT_EQ(string, c.string ? c.read : u"untouched");
    }
}

TEST(RegistryFunctions, BinaryAndDataReadsFollowTheirSizeRules)
{
    ZelkTest::ShellFolders folders;
    const std::vector<uint8_t> ids = {1, 0, 0, 0, 0x2a, 0x09, 0, 0};
    ASSERT_TRUE(WriteRegistryBinary(HKEY_CURRENT_USER, kKey, u"Custom Tab", ids));
    ASSERT_TRUE(WriteRegistryBinary(HKEY_CURRENT_USER, kKey, u"Nothing", {}));

    std::vector<uint8_t> bytes = {9};
    EXPECT_TRUE(ReadRegistryBinary(HKEY_CURRENT_USER, kKey, u"Custom Tab", bytes));
    EXPECT_EQ(bytes, ids);
    // The successful read replaced the marker, so it is set again. A value without bytes fails
    // just like a missing one, and neither may clear the vector.
    bytes = {9};
    EXPECT_FALSE(ReadRegistryBinary(HKEY_CURRENT_USER, kKey, u"Nothing", bytes));
    EXPECT_FALSE(ReadRegistryBinary(HKEY_CURRENT_USER, kKey, u"Missing", bytes));
    EXPECT_EQ(bytes, std::vector<uint8_t>{9});

    // ReadRegistryData fills a buffer whose size the caller has chosen, where ReadRegistryBinary
    // resizes the vector to fit the value.
    std::vector<uint8_t> exact(8, 0xee);
    EXPECT_TRUE(ReadRegistryData(HKEY_CURRENT_USER, kKey, u"Custom Tab", exact));
    EXPECT_EQ(exact, ids);
    std::vector<uint8_t> larger(10, 0xee);
    EXPECT_TRUE(ReadRegistryData(HKEY_CURRENT_USER, kKey, u"Custom Tab", larger));
    EXPECT_EQ(std::vector<uint8_t>(larger.begin(), larger.begin() + 8), ids);
    // The buffer keeps its size, and the bytes after the value's eight are not written.
    EXPECT_EQ(larger[8], 0xee);
    // One byte too few fails as a whole: no part of the value may be copied.
    std::vector<uint8_t> smaller(7, 0xee);
    EXPECT_FALSE(ReadRegistryData(HKEY_CURRENT_USER, kKey, u"Custom Tab", smaller));
    EXPECT_EQ(smaller, std::vector<uint8_t>(7, 0xee));
}

TEST(RegistryFunctions, DeleteRemovesTheWholeTreeAndNothingBeside)
{
    ZelkTest::ShellFolders folders;
    // Builds a path 40 levels below Tree, from LevelA to LevelZ and then LevelA to LevelN, so that
    // the delete has to reach far down.
    std::u16string deep = u"Software\\Tree";
    for (int level = 0; level < 40; ++level)
        deep += u"\\Level" + std::u16string(1, static_cast<char16_t>(u'A' + level % 26));
    ASSERT_TRUE(WriteRegistryDword(HKEY_CURRENT_USER, deep, u"Leaf", 1));
    // Only C is given a value here, under the empty name. A and B exist merely as the path to it.
    ASSERT_TRUE(WriteRegistryDword(HKEY_CURRENT_USER, u"Software\\Tree\\A\\B\\C", u"", 2));
    ASSERT_TRUE(WriteRegistryDword(HKEY_CURRENT_USER, u"Software\\Tree", u"Own", 3));
    // Keys whose names merely begin like the deleted one stay.
    ASSERT_TRUE(WriteRegistryDword(HKEY_CURRENT_USER, u"Software\\Treetop", u"Kept", 4));
    ASSERT_TRUE(WriteRegistryDword(HKEY_CURRENT_USER, u"Software", u"Kept", 5));

    EXPECT_TRUE(DeleteRegistryKey(HKEY_CURRENT_USER, u"software\\TREE\\")); // any case, trailing "\"
    uint32_t value = 0;
    EXPECT_FALSE(ReadRegistryDword(HKEY_CURRENT_USER, deep, u"Leaf", value));
    EXPECT_FALSE(ReadRegistryDword(HKEY_CURRENT_USER, u"Software\\Tree\\A\\B\\C", u"", value));
    EXPECT_FALSE(ReadRegistryDword(HKEY_CURRENT_USER, u"Software\\Tree", u"Own", value));
    // A never held a value, so a failed read would prove nothing about it and the key itself is
    // looked up.
    EXPECT_FALSE(Zelk::Platform::RegistryKeyExists(HKEY_CURRENT_USER, u"Software\\Tree\\A"));
    EXPECT_TRUE(ReadRegistryDword(HKEY_CURRENT_USER, u"Software\\Treetop", u"Kept", value));
    EXPECT_TRUE(ReadRegistryDword(HKEY_CURRENT_USER, u"Software", u"Kept", value));

    // Deleting a key that does not exist counts as success, under either root, so callers need not
    // check for it first.
    EXPECT_TRUE(DeleteRegistryKey(HKEY_CURRENT_USER, u"Software\\Never There"));
    EXPECT_TRUE(DeleteRegistryKey(HKEY_LOCAL_MACHINE, u"Software\\Never There"));
}

// Each pair of flags gives exactly one bit: 1 for neither, 2 for bold, 4 for italic and 8 for
// both. In the other direction several bits may be set together. Bold is true when 2 or 8 is
// present and italic when 4 or 8 is, so 1 | 4 counts as italic although the plain bit is set too.
// The high bits in 0xf0 mean neither.
TEST(FontStyle, FlagsAndStyleBits)
{
    EXPECT_EQ(FontStyleFromFlags(false, false), 1);
    EXPECT_EQ(FontStyleFromFlags(true, false), 2);
    EXPECT_EQ(FontStyleFromFlags(false, true), 4);
    EXPECT_EQ(FontStyleFromFlags(true, true), 8);
    // style bits -> {bold, italic}; a face's bit set may hold several styles.
    struct Case
    {
        uint8_t style;
        bool bold;
        bool italic;
    } cases[] = {{1, false, false},    {2, true, false},     {4, false, true},  {8, true, true},
                 {1 | 4, false, true}, {1 | 2, true, false}, {0, false, false}, {0xf0, false, false}};
    for (const Case& c : cases) {
        // The cast makes a failure print the number, since a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(IsBoldStyle(c.style), c.bold) << int(c.style);
        EXPECT_EQ(IsItalicStyle(c.style), c.italic) << int(c.style);
    }
}
