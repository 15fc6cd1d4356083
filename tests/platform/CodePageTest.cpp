/*
 * Checks text conversion between UTF-16 and UTF-8 in both directions, for well-formed text, broken
 * bytes and lone surrogates, and that joining two path parts leaves a single slash, or none when
 * the first part is empty.
 */
#include <gtest/gtest.h>

#include "platform/codepage/CodePage.h"
#include "platform/paths/Paths.h"

using namespace Zelk::Platform;

TEST(CodePage, RoundTripsEveryPlane)
{
    // Covers UTF-8 lengths from one to four bytes; the four-byte character is a surrogate pair in
    // UTF-16.
    const std::u16string text = u"A\u00e9\u20ac\U0001F600z";
    const std::string utf8 = WideToAnsi(text);
    EXPECT_EQ(utf8, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
    EXPECT_EQ(AnsiToWide(utf8), text);
}

TEST(CodePage, MalformedInputBecomesReplacementCharacters)
{
    // Each rejected byte gives its own U+FFFD, so the three bytes of an encoded surrogate give
    // three.
    struct Case
    {
        std::string utf8;
        std::u16string wide;
    } cases[] = {
        {"\xC3", u"\uFFFD"},                         // cut off
        {"\xC0\xAF", u"\uFFFD\uFFFD"},               // overlong
        {"\xED\xA0\x80x", u"\uFFFD\uFFFD\uFFFDx"},   // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // beyond U+10FFFF
        {"a\x80" "b", u"a\uFFFDb"},                  // stray continuation byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnsiToWide(c.utf8), c.wide) << c.utf8;
    EXPECT_EQ(WideToAnsi(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
    EXPECT_EQ(WideToAnsi(std::u16string(1, u'\xDC00') + u"a"), "\xEF\xBF\xBD" "a");
}

TEST(Paths, JoinUsesOneSeparator)
{
    EXPECT_EQ(JoinPath("/data/Ostvik", "Execution.log"), "/data/Ostvik/Execution.log");
    EXPECT_EQ(JoinPath("/data/Ostvik/", "/Execution.log"), "/data/Ostvik/Execution.log");
    EXPECT_EQ(JoinPath("", "CMap"), "CMap");
}
