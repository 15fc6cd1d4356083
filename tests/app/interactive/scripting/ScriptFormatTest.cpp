// The util object's formatting engines as plain functions: printf's directives, printx's masks,
// and the date tokens of printd and scand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/interactive/scripting/core/ScriptFormat.h"
#include "engine/objects/base/UString.h"

using namespace Zelk::App::Scripting;

namespace {

// Script values as printf sees them: a number with its text, or a text with the number it reads as.
struct Value
{
    double number;
    std::u16string text;
};

// The text is passed in rather than derived from the number, so a row fixes exactly what %s will
// write, as in Num(5, u"5").
Value Num(double number, std::u16string text)
{
    return {number, std::move(text)};
}

// The number is NaN, as for text that does not read as a number. The rows with Str(u"abc") rely on
// this: %d and %x must both turn it into 0.
Value Str(std::u16string text)
{
    return {std::numeric_limits<double>::quiet_NaN(), std::move(text)};
}

// Hands a row's values to FormatPrintf through the interface it reads from. The indices are
// checked by at(), so a formatter that reads past Count() throws std::out_of_range and fails the
// test instead of reading stray memory.
class Values final : public PrintfValues
{
public:
    explicit Values(std::vector<Value> values) : m_values(std::move(values)) {}
    size_t Count() const override { return m_values.size(); }
    double Number(size_t index) const override { return m_values.at(index).number; }
    std::u16string Text(size_t index) const override { return m_values.at(index).text; }

private:
    std::vector<Value> m_values;
};

// Brings results to the narrow strings the tables expect, and makes formats and masks readable in
// failure messages.
std::string Utf8(const std::u16string& text)
{
    return Zelk::CUString(text).ToUtf8();
}

// The temporary Values lives until the whole return expression is done, so the formatter may read
// it throughout the call, but nothing may hold on to it afterwards.
std::string Printf(const std::u16string& format, std::vector<Value> values)
{
    return Utf8(FormatPrintf(format, Values(std::move(values))));
}

} // namespace

// Each row is one format with its values and the exact text expected. Rows with fewer values than
// directives are deliberate: "%d and %d" with the single value 1 gives "1 and d", the second
// directive losing its percent sign and keeping its letter.
TEST(ScriptFormat, PrintfFormatsAsReadersDo)
{
    struct Case
    {
        std::u16string format;
        std::vector<Value> values;
        std::string expected;
    };
    // Some rows that are easy to misread: 4294967297 is 2^32 + 1, so %d wraps it to 1, and %x
    // shows -1 as the 32-bit FFFFFFFF. In "%+05d" the sign counts towards the width, so -42
    // becomes "-0042", five characters. Rounding 9.96 to one decimal carries into a new digit,
    // "10.0". "%5s" leaves "ab" unpadded, as the width has no effect on text.
    const Case cases[] = {
        // Separator styles.
        {u"%,0.2f", {Num(1234567.891, u"1234567.891")}, "1,234,567.89"},
        {u"%,1.2f", {Num(1234567.891, u"1234567.891")}, "1234567.89"},
        {u"%,2.2f", {Num(1234567.891, u"1234567.891")}, "1.234.567,89"},
        {u"%,3.2f", {Num(1234567.891, u"1234567.891")}, "1234567,89"},
        {u"%,4.2f", {Num(1234567.891, u"1234567.891")}, "1'234'567.89"},
        {u"%,0.2f", {Num(-1234.5, u"-1234.5")}, "-1,234.50"},
        {u"%,0d", {Num(-1234567, u"-1234567")}, "-1,234,567"},
        // An exact half rounds away from zero, not to the even neighbour.
        {u"%,0.0f", {Num(1234.5, u"1234.5")}, "1,235"},
        {u"%.0f", {Num(2.5, u"2.5")}, "3"},
        {u"%.0f", {Num(-0.5, u"-0.5")}, "-1"},
        // 1.005 is a little less than itself in binary: it rounds down, as toFixed does.
        {u"%.2f", {Num(1.005, u"1.005")}, "1.00"},
        {u"%.1f", {Num(9.96, u"9.96")}, "10.0"},
        // Precision, flags and width.
        {u"%.0f", {Num(2, u"2")}, "2"},
        {u"%#.0f", {Num(2, u"2")}, "2."},
        {u"%f", {Num(2, u"2")}, "2.000000"},
        {u"%.2f", {Num(3.14159, u"3.14159")}, "3.14"},
        {u"%05d", {Num(42, u"42")}, "00042"},
        {u"%+05d", {Num(-42, u"-42")}, "-0042"},
        {u"%+d", {Num(5, u"5")}, "+5"},
        {u"% d", {Num(5, u"5")}, " 5"},
        {u"%5d", {Num(42, u"42")}, "   42"},
        {u"%8.2f", {Num(-3.14159, u"-3.14159")}, "   -3.14"},
        // Integers and hexadecimal.
        {u"%x", {Num(255, u"255")}, "FF"},
        {u"%x", {Num(-1, u"-1")}, "FFFFFFFF"},
        {u"%d", {Num(3.9, u"3.9")}, "3"},
        {u"%d", {Num(-3.9, u"-3.9")}, "-3"},
        {u"%d", {Num(4294967297.0, u"4294967297")}, "1"},
        {u"%d", {Str(u"abc")}, "0"},
        {u"%x", {Str(u"abc")}, "0"},
        {u"%s", {Num(5, u"5")}, "5"},
        {u"%5s", {Str(u"ab")}, "ab"},
        {u"%f", {Num(std::numeric_limits<double>::infinity(), u"Infinity")}, "Infinity"},
        // The scan: percent signs, missing values, letters inside words.
        {u"no directive", {}, "no directive"},
        {u"100%%", {}, "100"},
        {u"%%%d", {Num(5, u"5")}, "%5"},
        {u"%%d", {Num(5, u"5")}, "%d"},
        {u"%d and %d", {Num(1, u"1")}, "1 and d"},
        {u"%q", {Num(1, u"1")}, "q"},
        {u"50% off", {Num(1, u"1")}, "50% off"},
        {u"%s-%s", {Str(u"a"), Str(u"b")}, "a-b"},
        // What is no directive is written as it stands, its value used up, never a C format.
        {u"%5nd", {Num(1, u"1")}, "%5nd"},
        {u"%*d|%d", {Num(1, u"1"), Num(2, u"2")}, "%*d|2"},
        {u"%-5d", {Num(1, u"1")}, "%-5d"},
        {u"%,9d", {Num(1, u"1")}, "%,9d"},
        {u"%,d", {Num(1, u"1")}, "%,d"},
        {u"%.2.2f", {Num(1, u"1")}, "%.2.2f"},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch; the format streamed
    // at the end tells which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(Printf(c.format, c.values), c.expected) << Utf8(c.format);
}

TEST(ScriptFormat, PrintfBoundsWidthAndPrecision)
{
    // A width of 999 is cut to 100: 99 characters of padding, then the 1.
    const std::string wide = Printf(u"%999d", {Num(1, u"1")});
    EXPECT_EQ(wide.size(), 100u);
    EXPECT_EQ(wide.back(), '1');
    // This width has too many digits for a 64-bit integer, so it must end at the same limit of 100
    // rather than wrap while being read.
    EXPECT_EQ(Printf(u"%99999999999999999999d", {Num(1, u"1")}).size(), 100u);
    // Twenty decimals at most; the largest double is written whole.
    EXPECT_EQ(Printf(u"%.99f", {Num(0.5, u"0.5")}), "0.50000000000000000000");
    // The length is 309 integer digits, the point and 20 decimals, 330 characters in all, so no
    // fixed buffer sized for ordinary numbers would do.
    const std::string huge = Printf(u"%.20f", {Num(1.7976931348623157e308, u"")});
    EXPECT_EQ(huge.size(), 309u + 21u);
    EXPECT_EQ(huge.substr(0, 6), "179769");
    // The smallest positive double must come out as plain zeros, without an exponent.
    EXPECT_EQ(Printf(u"%.3f", {Num(4.9e-324, u"")}), "0.000");
}

// For "9-99" over "(1) 2-3", the first 9 skips the bracket and takes 1, the dash is written from
// the mask, and the next two skip what is no digit to take 2 and 3: "1-23". Source left over at
// the end of the mask is dropped, so "99" over "123" gives "12". The case switches > and < also
// apply to the mask's own letters, as ">ab<CD" shows, but not to what * copies.
TEST(ScriptFormat, PrintxPushesTheSourceThroughTheMask)
{
    struct Case
    {
        std::u16string mask;
        std::u16string source;
        std::string expected;
    };
    const Case cases[] = {
        {u"9-99", u"123", "1-23"},
        {u"9-99", u"(1) 2-3", "1-23"},
        {u">ab<CD", u"", "ABcd"},
        {u">*", u"ab", "ab"},
        {u"9*", u"1rest", "1rest"},
        {u"\\9", u"7", "7"},
        {u"\\*\\>9", u"5", "*>5"},
        {u"9\\", u"5", "5"},
        {u"(999) 999-9999", u"5551234567", "(555) 123-4567"},
        {u"99999-9999", u"123456789", "12345-6789"},
        {u"A9A 9A9", u"k1a0b1", "k1a 0b1"},
        {u">A9A 9A9", u"k1a0b1", "K1A 0B1"},
        {u"X?X", u"a-b", "a-b"},
        {u"A", u"12z", "z"},
        {u">AA", u"\u00e9t", "\u00c9T"},
        {u"99", u"123", "12"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(ApplyPrintxMask(c.mask, c.source)), c.expected) << Utf8(c.mask);

    // Sources that run out before the mask is satisfied: "9-99" over "12" lacks its third digit,
    // and even ? needs one character. The first element names the pair type so that the others can
    // be plain braces.
    for (const auto& [mask, source] : {std::pair<std::u16string, std::u16string>{u"9-99", u"12"},
                                       {u"A", u"123"},
                                       {u"X", u"--"},
                                       {u"?", u""}}) {
        try {
            ApplyPrintxMask(mask, source);
            // Reached only when the call returned without throwing, which is the failure here.
            ADD_FAILURE() << Utf8(mask) << " took " << Utf8(source);
        } catch (const MaskMismatch& error) {
            EXPECT_STREQ(error.what(), "ppc");
        }
    }
}

TEST(ScriptFormat, DatesFormatByTheirTokens)
{
    // Tuesday 5 March 2024, 14:07:09.
    const DateParts date{2024, 3, 5, 14, 7, 9, 2};
    struct Case
    {
        std::u16string format;
        std::string expected;
    };
    // Case matters: mm is the month and MM the minutes, HH the 24-hour clock and hh the 12-hour
    // one. Runs of a letter are split into known tokens: "yyy" is yy followed by a lone y, which
    // is no token and is written as it stands, giving "24y". A backslash makes the next letter
    // literal.
    const Case cases[] = {
        {u"mm/dd/yyyy", "03/05/2024"},
        {u"mmmm d, yyyy", "March 5, 2024"},
        {u"dddd, mmm dd yy HH:MM tt", "Tuesday, Mar 05 24 14:07 pm"},
        {u"ddd h:MM t", "Tue 2:07 p"},
        {u"hh:M:s", "02:7:9"},
        {u"\\m m", "m 3"},
        {u"yyy", "24y"},
        {u"Q:y", "Q:y"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(FormatDate(c.format, date)), c.expected) << Utf8(c.format);
    // Numbers 0 to 2 name a ready-made format and may be dereferenced; 3 yields nothing, which is
    // checked below without touching a value.
    EXPECT_EQ(Utf8(FormatDate(*NamedDateFormat(0), date)), "D:20240305140709");
    EXPECT_EQ(Utf8(FormatDate(*NamedDateFormat(1), date)), "2024.03.05 14:07:09");
    EXPECT_EQ(Utf8(FormatDate(*NamedDateFormat(2), date)), "3/5/24 2:07:09 pm");
    EXPECT_FALSE(NamedDateFormat(3));
    // Midnight and noon on the 12-hour clock.
    EXPECT_EQ(Utf8(FormatDate(u"h tt", DateParts{2024, 1, 1, 0, 0, 0, 1})), "12 am");
    // Hour 12 stays 12 and only the suffix changes, while hour 0 above must also become 12.
    EXPECT_EQ(Utf8(FormatDate(u"h tt", DateParts{2024, 1, 1, 12, 0, 0, 1})), "12 pm");
}

// The weekday in the expected parts is worked out from the date, since most formats here do not
// read one: 15 March 2024 gives 5, a Friday. The text must match the format to its end, so
// "03/15/2024 and more" is rejected, as are impossible dates such as 29 February 2023.
TEST(ScriptFormat, DatesAreReadByTheSameTokens)
{
    struct Case
    {
        std::u16string format;
        std::u16string text;
        std::optional<DateParts> expected;
    };
    const Case cases[] = {
        {u"mm/dd/yyyy", u"03/15/2024", DateParts{2024, 3, 15, 0, 0, 0, 5}},
        {u"mmmm d, yyyy", u"March 5, 2024", DateParts{2024, 3, 5, 0, 0, 0, 2}},
        {u"mmm d, yyyy", u"mar 5, 2024", DateParts{2024, 3, 5, 0, 0, 0, 2}},
        {u"dddd, mmm d yy", u"Friday, Feb 29 80", DateParts{1980, 2, 29, 0, 0, 0, 5}},
        {u"d/m/yy h:MM tt", u"1/2/03 12:30 am", DateParts{2003, 2, 1, 0, 30, 0, 6}},
        {u"d/m/yy h:MM tt", u"1/2/03 1:30 PM", DateParts{2003, 2, 1, 13, 30, 0, 6}},
        {u"HH:MM", u"23:59", DateParts{2030, 1, 1, 23, 59, 0, 2}},
        {u"mm/dd/yyyy", u"13/45/2024", std::nullopt},
        {u"mm/dd/yyyy", u"02/30/2024", std::nullopt},
        {u"mm/dd/yyyy", u"02/29/2023", std::nullopt},
        {u"mm/dd/yyyy", u"03/15/2024 and more", std::nullopt},
        {u"mm/dd/yyyy", u"03-15-2024", std::nullopt},
        {u"mmmm d", u"Smarch 5", std::nullopt},
        {u"HH:MM", u"24:00", std::nullopt},
        {u"h:MM", u"0:10", std::nullopt},
        {u"mm/dd/yyyy", u"", std::nullopt},
    };
    for (const Case& c : cases) {
        // 2030 is the year used when the format has none: "HH:MM" over "23:59" gives 1 January
        // 2030, a Tuesday. Two-digit years do not depend on it in these rows, 80 being read as
        // 1980 and 03 as 2003.
        const std::optional<DateParts> read = ParseDate(c.format, c.text, 2030);
        EXPECT_EQ(read, c.expected) << Utf8(c.format) << " / " << Utf8(c.text);
    }
}
