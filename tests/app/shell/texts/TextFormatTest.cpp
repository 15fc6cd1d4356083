/*
 * Pins down how arguments get into localized texts in two styles: numbered inserts such as %1,
 * which pick their argument by position, and %s and %d, which use the arguments up from left to
 * right. Both styles are tried on texts loaded by id and on literal patterns, including patterns
 * that do not fit their arguments.
 */
#include <gtest/gtest.h>

#include <limits>

#include "app/shell/core/texts/Languages.h"
#include "app/shell/core/texts/TextFormat.h"
#include "platform/codepage/CodePage.h"

using namespace Zelk::App;

TEST(TextFormat, PositionalInsertsTakeTheirArgumentWhereverTheyStand)
{
    // The loaded texts are compared with English wording, so another active language has to stop
    // the test here.
    ASSERT_EQ(GetLanguage(), kLanguageEnglish);
    EXPECT_EQ(FormatInsertText(LoadLocalizedString(2587), 3), u"New Portable Document 3");
    EXPECT_EQ(FormatInsertText(LoadLocalizedString(2588), u"Report", 3), u"New Form 3 - Report");

    // Each pattern gets the same two arguments, "Report" and -12. In "%2!d!!" the second "!"
    // closes the format and the third is plain text, hence "-12!".
    const struct
    {
        std::u16string_view pattern;
        std::u16string_view expected;
    } cases[] = {
        {u"%2 before %1", u"-12 before Report"},
        {u"%1%1 %2!d!!", u"ReportReport -12!"},
        {u"100%% and 100% of %3", u"100% and 100% of %3"}, // a missing argument stays as written
        {u"%0 %a %", u"%0 %a %"},
        {u"%1!s", u"Report!s"}, // an unclosed format is no format
        {u"%s and %d are not inserts", u"%s and %d are not inserts"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatInsertText(c.pattern, u"Report", -12), c.expected)
            << Zelk::Platform::WideToAnsi(c.pattern);
}

TEST(TextFormat, PrintfFormsTakeTheArgumentsInOrder)
{
    ASSERT_EQ(GetLanguage(), kLanguageEnglish);
    EXPECT_EQ(FormatPrintfText(LoadLocalizedString(459), u"a.pdf"), u"Document \"a.pdf\" saving");
    EXPECT_EQ(FormatPrintfText(LoadLocalizedString(5403), u"a.pdf", u"PNG"), u"Save a.pdf as PNG images");
    EXPECT_EQ(FormatPrintfText(LoadLocalizedString(6105), 300, 150),
              u"Current image resolution is 300x150 dots(pixels) per inch.");
    EXPECT_EQ(FormatPrintfText(u"%s (%d%s%d)", u"Arial", 3, u"/", 7), u"Arial (3/7)");
    EXPECT_EQ(FormatPrintfText(u"%d%%", 125), u"125%");
    // The lowest 64-bit value has no positive counterpart in its type, so negating it before
    // writing the digits would overflow.
    EXPECT_EQ(FormatPrintfText(u"%d", std::numeric_limits<int64_t>::min()), u"-9223372036854775808");
    EXPECT_EQ(FormatPrintfText(u"%d", 0), u"0");

    // A translation whose placeholders do not match its arguments never reads past them.
    EXPECT_EQ(FormatPrintfText(u"%s: %d, %s", 4), u"4: %d, %s");
    // The argument's own type decides how it is written: text given to %d comes out as text.
    EXPECT_EQ(FormatPrintfText(u"%d pages", u"four"), u"four pages");
    EXPECT_EQ(FormatPrintfText(u"100% of %x %1 %"), u"100% of %x %1 %");
}
