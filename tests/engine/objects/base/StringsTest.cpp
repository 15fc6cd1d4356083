/*
 * Checks the byte string CAString and the 16-bit CUString: number formatting, searching, slicing,
 * ordering, splitting, and conversion between UTF-8, UTF-16 and PDF text strings. The tests share
 * no state and can run in any order. Many pin down results at the edges, such as null, empty,
 * reversed or out-of-range input, where the two classes do not always agree. Table-driven tests
 * print the failing input beside the mismatch.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "engine/objects/base/AString.h"
#include "engine/objects/base/UString.h"

using namespace Zelk;

// Four decimals are kept by cutting, not rounding, and trailing zeros go. 0.7f is stored as about
// 0.69999999 and gives "0.6999"; 2.0001f lies just under 2.0001 and gives "2". A tiny negative
// value keeps its sign as "-0", but -0.0f, which equals zero, gives "0".
TEST(RealFormat, WritesTruncatedFractionWithoutExponent)
{
    struct Case
    {
        float value;
        const char* text;
    } cases[] = {
        {0.0f, "0"},        {1.5f, "1.5"},         {-0.25f, "-0.25"},     {612.0f, "612"},
        {3.14159f, "3.1415"}, {0.7f, "0.6999"},    {0.9f, "0.8999"},      {0.0001f, "0"},
        {-0.00001f, "-0"},  {-0.0f, "0"},          {100.5f, "100.5"},     {-72.125f, "-72.125"},
        {1e-7f, "0"},       {16777216.0f, "16777216"}, {0.5f, "0.5"},     {2.0001f, "2"},
        {1e12f, "999999995904"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CAString::ConstructFromReal(c.value).Str(), c.text) << c.value;
}

TEST(RealFormat, HugeAndNotANumberValuesAreDefined)
{
    // Beyond 2^31 the integer part is computed in 64 bits; past that it clamps.
    EXPECT_EQ(CAString::ConstructFromReal(4294967296.0f).Str(), "4294967296");
    EXPECT_EQ(CAString::ConstructFromReal(-3e9f).Str(), "-3000000000");
    // The clamp is 2^63 - 1 for both signs, so negative infinity ends in 807, not in the 808 of
    // the smallest 64-bit integer. Not-a-number gives "0".
    EXPECT_EQ(CAString::ConstructFromReal(3e38f).Str(), "9223372036854775807");
    EXPECT_EQ(CAString::ConstructFromReal(-std::numeric_limits<float>::infinity()).Str(), "-9223372036854775807");
    EXPECT_EQ(CAString::ConstructFromReal(std::nanf("")).Str(), "0");
}

TEST(Integers, PlainDecimal)
{
    // Written as a subtraction because 2147483648 does not fit an int. This value has no positive
    // counterpart in int, so formatting must not simply negate it.
    EXPECT_EQ(CAString::ConstructFromInt(-2147483647 - 1).Str(), "-2147483648");
    EXPECT_EQ(CAString::ConstructFromInt64(-5).Str(), "-5");
    EXPECT_EQ(CAString::ConstructFromUInt64(18446744073709551615ull).Str(), "18446744073709551615");
    EXPECT_EQ(CAString::ConstructTextAndNumber("Gs", 12).Str(), "Gs12");
}

TEST(AString, FindMidAndCharAt)
{
    CAString abc("abc");
    EXPECT_EQ(abc.Find("abc"), 0);
    EXPECT_EQ(abc.Find("bc"), 1);
    EXPECT_EQ(abc.Find("c"), 2);
    EXPECT_EQ(abc.Find("abcd"), -1);
    // An empty pattern is found at the start, whereas a null one is not found at all.
    EXPECT_EQ(abc.Find(""), 0);
    EXPECT_EQ(abc.Find(nullptr), -1);

    // The arguments are a start and an exclusive end. A range that is reversed or leaves the
    // string gives an empty result and is not clamped: Mid(0, 4) on three characters is "", Mid(1,
    // 3) is "bc".
    EXPECT_EQ(abc.Mid(2, 1).Str(), "");
    EXPECT_EQ(abc.Mid(0, 4).Str(), "");
    EXPECT_EQ(abc.Mid(-1, 2).Str(), "");
    EXPECT_EQ(abc.Mid(1, 3).Str(), "bc");
    EXPECT_EQ(abc.CharAt(1), 'b');
    // An index outside the string falls back to the first character, or to zero when the string is
    // empty, so a caller cannot recognise a bad index from the result.
    EXPECT_EQ(abc.CharAt(7), 'a');
    EXPECT_EQ(abc.CharAt(-1), 'a');
    EXPECT_EQ(CAString().CharAt(0), '\0');

    // Unlike Mid, a negative start is raised to 0, so -3 to 2 gives "he".
    EXPECT_EQ(CAString::ConstructFromRange("hello", -3, 2).Str(), "he");
    EXPECT_EQ(CAString::ConstructFromRange("hello", 3, 1).Str(), "");
}

TEST(AString, HoldsZeroBytesByLength)
{
    // The length must be passed, since a plain literal would end at the zero byte.
    CAString s("a\0b", 3);
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_EQ(s.GetData()[3], '\0');
    CAString t = CAString::Concat(s, s);
    EXPECT_EQ(t.GetLength(), 6);
    // Appending a zero character leaves the string as it was, although zeros already inside it
    // count toward the length.
    EXPECT_EQ(CAString::ConcatChar(s, '\0').GetLength(), 3);
    EXPECT_EQ(CAString::ConcatChar(s, 'x').GetLength(), 4);
    EXPECT_TRUE(s == CAString("a\0b", 3));
    EXPECT_FALSE(s == CAString("a"));
    EXPECT_FALSE(s.EqualsText(nullptr));

    CAString unchanged("keep");
    unchanged.AssignText(nullptr);
    EXPECT_EQ(unchanged.Str(), "keep");
}

TEST(AString, OrderIsOverSignedBytes)
{
    EXPECT_TRUE(CAString("Type") < CAString("Width"));
    // As a signed byte 0xE9 is -23 and sorts before 'A' (65); likewise 0x80 (-128) comes before
    // 0xFF (-1). Anything sorted or searched by this order depends on it.
    EXPECT_TRUE(CAString("\xE9x") < CAString("A"));
    EXPECT_TRUE(CAString("Fo") < CAString("Font"));
    EXPECT_FALSE(CAString("Font") < CAString("Fo"));
    EXPECT_FALSE(CAString("A") < CAString("A"));
    EXPECT_TRUE(CAString("") < CAString("A"));
    EXPECT_TRUE(CAString("\x80") < CAString("\xFF"));
}

// Leading separators are skipped and a run counts as one, but separators at the end leave a final
// empty piece: "__a__b__" gives "a", "b", "". There is always at least one piece, even for "" and
// "___".
TEST(AString, Split)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a_b", {"a", "b"}}, {"_a", {"a"}},     {"a__b", {"a", "b"}}, {"a_", {"a", ""}},
        {"", {""}},          {"___", {""}},     {"abc", {"abc"}},     {"__a__b__", {"a", "b", ""}},
    };
    for (const auto& c : cases) {
        ZelkList<CAString> list;
        CAString(c.text).Split('_', list);
        std::vector<std::string> got;
        for (const auto& piece : list)
            got.push_back(piece.Str());
        EXPECT_EQ(got, c.pieces) << c.text;
    }
}

TEST(AString, MakeLower)
{
    CAString pdf("PDF");
    pdf.MakeLower();
    EXPECT_EQ(pdf.Str(), "pdf");

    // Covers every byte value, as letters above 127 change too. The range 192 to 223 moves by 32
    // without exceptions, so 215 becomes 247 and 223 becomes 255.
    for (int b = 0; b < 256; ++b) {
        int expected = b;
        if (b >= 'A' && b <= 'Z')
            expected = b + 32;
        else if (b == 168 || b == 170 || b == 175)
            expected = b + 16;
        else if (b >= 192 && b <= 223)
            expected = b + 32;
        CAString s(std::string(1, static_cast<char>(b)));
        s.MakeLower();
        // Through uint8_t because char may be signed, which would make bytes from 128 up negative.
        EXPECT_EQ(static_cast<uint8_t>(s.CharAt(0)), expected) << b;
    }
}

TEST(AString, BeforeDotRemoveCharAndWordSpaces)
{
    CAString name("Arial.Bold.x");
    int32_t pos = 0;
    // The position is read and updated: it is left on the dot that ended the piece, and the caller
    // must step over it before asking for the next. At the end it equals the length, 12, and
    // further calls give "".
    EXPECT_EQ(name.BeforeDot(pos).Str(), "Arial");
    EXPECT_EQ(pos, 5);
    ++pos;
    EXPECT_EQ(name.BeforeDot(pos).Str(), "Bold");
    EXPECT_EQ(pos, 10);
    pos = 11;
    EXPECT_EQ(name.BeforeDot(pos).Str(), "x");
    EXPECT_EQ(pos, 12);
    EXPECT_EQ(name.BeforeDot(pos).Str(), "");

    CAString spaced("a b  c");
    spaced.RemoveChar(' ');
    EXPECT_EQ(spaced.Str(), "abc");

    CAString words("TimesNewRoman");
    words.InsertWordSpaces();
    EXPECT_EQ(words.Str(), "Times New Roman");
    CAString upper("ABCdEF");
    // A space goes only between a lower-case letter and the capital after it, so runs of capitals
    // stay together: "ABCdEF" becomes "ABCd EF".
    upper.InsertWordSpaces();
    EXPECT_EQ(upper.Str(), "ABCd EF");
}

TEST(UString, OrderAndSearch)
{
    // A string sorts before its own prefixes, and the empty string comes last, the reverse of
    // CAString's order. Units compare as unsigned values.
    EXPECT_TRUE(CUString(u"ab") < CUString(u"a"));
    EXPECT_TRUE(CUString(u"a") < CUString(u"b"));
    EXPECT_TRUE(CUString(u"a") < CUString());
    EXPECT_FALSE(CUString() < CUString(u"a"));
    EXPECT_FALSE(CUString(u"a") < CUString(u"a"));
    EXPECT_FALSE(CUString() < CUString());
    EXPECT_TRUE(CUString(u"\x00e9") < CUString(u"\xfb01"));

    int32_t index = -1;
    EXPECT_TRUE(CUString(u"a/b/c").FindLast(u'/', index));
    EXPECT_EQ(index, 3);
    EXPECT_FALSE(CUString(u"abc").FindLast(u'/', index));
    EXPECT_EQ(CUString(u"abc").Mid(2, 1).GetLength(), 0);
    EXPECT_EQ(CUString(u"abc").Mid(0, 4).GetLength(), 0);
}

TEST(UString, ResizeToIntAndByteSwap)
{
    CUString s(u"abc");
    s.Resize(5);
    EXPECT_EQ(s.GetLength(), 5);
    // Growing fills the new units with zero.
    EXPECT_EQ(s[3], 0);
    s.Resize(1);
    EXPECT_TRUE(s == CUString(u"a"));

    // Leading spaces are skipped and reading stops at the first character that is no digit. Text
    // without a leading number gives 0, and a number too large is held at the int maximum.
    EXPECT_EQ(CUString(u"  -42px").ToInt(), -42);
    EXPECT_EQ(CUString(u"x1").ToInt(), 0);
    EXPECT_EQ(CUString(u"99999999999").ToInt(), 2147483647);
    EXPECT_EQ(CUString::ConstructFromInt(-7).ToInt(), -7);

    CUString swap(u"\x0102");
    swap.ToBigEndian();
    EXPECT_EQ(swap[0], 0x0201);
}

TEST(UString, ConvertsUtf8WithRealLengths)
{
    // The literal is split before the "e" because it would otherwise be read as another hex digit
    // of \x9F. Four letters, a space and an e-less count aside, the emoji takes two UTF-16 units,
    // which brings the length to 8.
    CAString utf8("Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80");
    CUString wide = CUString::ConstructFromAString(utf8);
    EXPECT_EQ(wide.GetLength(), 8);
    EXPECT_EQ(wide[2], 0x00FC);
    EXPECT_EQ(wide[6], 0xD83D);
    EXPECT_TRUE(CAString::ConstructFromWide(wide) == utf8);
    EXPECT_TRUE(utf8.ToWideAlloc() == wide);
    // A malformed byte becomes U+FFFD and the text after it survives.
    EXPECT_TRUE(CUString::FromUtf8("a\xFF" "b") == CUString(u"a\xFFFD" "b"));
}

TEST(TextString, ReadsUtf16AndPdfDocEncoding)
{
    auto read = [](std::string bytes) { return CUString::Create_Text_String(bytes); };
    EXPECT_TRUE(read(std::string("\xFE\xFF\x00\x41\x00\x42", 6)) == CUString(u"AB"));
    EXPECT_TRUE(read("\xFE\xFF") == CUString());
    // A lone last byte cannot form a unit and is dropped.
    EXPECT_TRUE(read(std::string("\xFE\xFF\x00\x41\x00", 5)) == CUString(u"A"));
    EXPECT_TRUE(read("\x80") == CUString(u"\x2022"));
    EXPECT_TRUE(read("\x16") == CUString(u"\x0017"));
    // 0xFE alone is not a byte order mark, so it is read as an ordinary PDFDocEncoding character.
    EXPECT_TRUE(read("\xFE") == CUString(u"\x00FE"));

    // Nothing after an undefined byte or a zero unit is cut off.
    CUString undefinedInside = read("a\x7F" "b\x9F" "c\xAD" "d");
    // The three undefined bytes each become a zero unit and keep their place, giving four letters
    // and three zeros.
    EXPECT_EQ(undefinedInside.GetLength(), 7);
    EXPECT_EQ(undefinedInside[1], 0);
    EXPECT_EQ(undefinedInside[6], u'd');
    CUString zeroUnit = read(std::string("\xFE\xFF\x00\x00\x00\x5A", 6));
    EXPECT_EQ(zeroUnit.GetLength(), 2);
    EXPECT_EQ(zeroUnit[1], u'Z');
}

TEST(TextString, PdfDocEncodingTable)
{
    // Lists just the codes that do not map to themselves; 0x0000 stands for an undefined code. The
    // loop checks all 256, so a wrong entry for an unlisted code fails too.
    const std::map<int, char16_t> special = {
        {0x16, 0x0017}, {0x18, 0x02D8}, {0x19, 0x02C7}, {0x1A, 0x02C6}, {0x1B, 0x02D9}, {0x1C, 0x02DD},
        {0x1D, 0x02DB}, {0x1E, 0x02DA}, {0x1F, 0x02DC}, {0x7F, 0x0000}, {0x80, 0x2022}, {0x81, 0x2020},
        {0x82, 0x2021}, {0x83, 0x2026}, {0x84, 0x2014}, {0x85, 0x2013}, {0x86, 0x0192}, {0x87, 0x2044},
        {0x88, 0x2039}, {0x89, 0x203A}, {0x8A, 0x2212}, {0x8B, 0x2030}, {0x8C, 0x201E}, {0x8D, 0x201C},
        {0x8E, 0x201D}, {0x8F, 0x2018}, {0x90, 0x2019}, {0x91, 0x201A}, {0x92, 0x2122}, {0x93, 0xFB01},
        {0x94, 0xFB02}, {0x95, 0x0141}, {0x96, 0x0152}, {0x97, 0x0160}, {0x98, 0x0178}, {0x99, 0x017D},
        {0x9A, 0x0131}, {0x9B, 0x0142}, {0x9C, 0x0153}, {0x9D, 0x0161}, {0x9E, 0x017E}, {0x9F, 0x0000},
        {0xA0, 0x20AC}, {0xAD, 0x0000},
    };
    for (int code = 0; code < 256; ++code) {
        auto it = special.find(code);
        char16_t expected = it == special.end() ? static_cast<char16_t>(code) : it->second;
        EXPECT_EQ(PdfDocEncodingToUnicode(static_cast<uint8_t>(code)), expected) << code;
    }
}

TEST(TextString, Writes)
{
    // Output is big-endian UTF-16 behind a byte order mark, but empty text gives no bytes at all,
    // not even the mark.
    EXPECT_EQ(CUString::Encode_Text_String(CUString(u"AB")).Str(), std::string("\xFE\xFF\x00\x41\x00\x42", 6));
    EXPECT_TRUE(CUString::Encode_Text_String(CUString()).IsEmpty());
    CUString roundTrip(u"\x20AC x \xD83D\xDE00");
    EXPECT_TRUE(CUString::Create_Text_String(CUString::Encode_Text_String(roundTrip).View()) == roundTrip);
}

TEST(UString, HasPdfExtension)
{
    EXPECT_TRUE(HasPdfExtension(CUString(u"a.PDF")));
    // No dot is required: the last three characters decide, in either case, and a shorter name is
    // refused.
    EXPECT_TRUE(HasPdfExtension(CUString(u"pdf")));
    EXPECT_FALSE(HasPdfExtension(CUString(u"df")));
    EXPECT_FALSE(HasPdfExtension(CUString(u"a.pdx")));
}
