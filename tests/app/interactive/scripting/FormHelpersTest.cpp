// The form helpers of the program's start-up script, run by the real V8 host over test forms
// whose fields name them and over real forms: what a field stores and shows after a person
// typed into it, its text colour, and whether a beep or a message came.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/interactive/annotations/Annotation.h"
#include "engine/interactive/forms/FormField.h"
#include "tests/app/interactive/scripting/FormFill.h"
#include "tests/support/TestPaths.h"

using namespace ZelkTest;

namespace {

// Joins the source directory compiled in as ZELK_TEST_SOURCE_DIR with a name relative to the
// corpus folder, so the name carries its collection's subfolder, as in
// "mozilla_pdf.js/issue15096.pdf".
std::string CorpusFile(const std::string& name)
{
    return std::string(ZELK_TEST_SOURCE_DIR) + "/corpus/files/" + name;
}

// One person's entry into a field and what comes of it. commitOnly: the text arrives whole, as a
// paste the keystrokes did not judge. colour: the field's textColor afterwards ("" not checked).
struct Entry
{
    const char* field;
    const char* typed;
    // Picks the route: true goes through CommitText, where only the committing Keystroke sees the
    // text; false goes through Type, where each character is judged first and may be dropped or
    // changed.
    bool commitOnly;
    // What Type or CommitText returns. It can be true although characters were refused: "1a2" in
    // "usd" loses its letter and the remaining "12" is still taken.
    bool taken;
    // The field's value afterwards, unformatted. A refused row expects "" here because its
    // document is fresh and the field had nothing before.
    const char* stored;
    const char* shown;
    // The exact number of beeps, one for each refused character in these tables. A refusal at
    // commit brings a message and no beep, so "1234a" in "zip" counts one of each.
    int beeps;
    const char* message; // a part of the one message shown; null: none shown
    // Must not be null, unlike message: its first character is read to decide whether the colour
    // is checked.
    const char* colour;
};

// Plays each row as one person's entry and compares everything it leaves behind: the result, the
// stored value, the shown text, the beeps, the message and, where given, the colour. The form name
// goes to FormPath, and each row's field must exist in that form.
void RunEntries(const std::string& form, const std::vector<Entry>& entries)
{
    for (const Entry& entry : entries) {
        // Each entry into a fresh document, so that no row depends on the one before.
        ScriptedDocument document(ScriptHostForTests(), FormPath(form));
        // Declared after the document, so it is destroyed first: the recorder is taken off the
        // host and the filler's reference to the document never outlives it.
        FormFill fill(document);
        // The checks below are shared by all rows, so a failure is only traceable through this
        // label of field and typed text.
        SCOPED_TRACE(std::string(entry.field) + " <- \"" + entry.typed + "\"");
        const bool taken = entry.commitOnly ? fill.CommitText(entry.field, entry.typed)
                                            : fill.Type(entry.field, entry.typed);
        EXPECT_EQ(taken, entry.taken);
        EXPECT_EQ(document.Value(entry.field), entry.stored);
        EXPECT_EQ(fill.Shown(entry.field), entry.shown);
        EXPECT_EQ(fill.ui.beeps, entry.beeps);
        if (entry.message) {
            // Guards the index below. A failed ASSERT leaves RunEntries at once, so the remaining
            // rows of the table do not run.
            ASSERT_EQ(fill.ui.alerts.size(), 1u);
            EXPECT_NE(Zelk::CUString(fill.ui.alerts[0].message).ToUtf8().find(entry.message),
                      std::string::npos)
                << Zelk::CUString(fill.ui.alerts[0].message).ToUtf8();
            EXPECT_EQ(Zelk::CUString(fill.ui.alerts[0].caption).ToUtf8(), "JavaScript - ");
        } else {
            // A row without a message demands that no dialog came at all, so the rows that only
            // beep also show that a refused character raises no alert.
            EXPECT_TRUE(fill.ui.alerts.empty());
        }
        // The colour is read back through a script as the joined colour array, for example
        // "RGB,1,0,0" for the red of a negative amount.
        if (entry.colour[0]) {
            EXPECT_EQ(Eval(document, "getField('" + std::string(entry.field) + "').textColor.join()"),
                      entry.colour);
        }
    }
}

} // namespace

// Checks the start-up script's names by kind first, then a sample of them by value. The names are
// looked up from a document's script, as a form's own scripts would find them.
TEST(FormHelpers, EveryGlobalNameIsDefinedWithItsValue)
{
    // Declared before the document, so that opening it already falls under the bound.
    const ShortBudget bound;
    ScriptedDocument document(ScriptHostForTests(), FormPath("af-total"));
    // The start-up script runs well inside even the short bound.
    EXPECT_EQ(ScriptHostForTests().GetStoppedCount(document.Core()), 0);
    const char* const functions[] = {
        "ColorConvert",        "ColorEqual",         "AFBuildRegExps",         "AFExactMatch",
        "AFExtractNums",       "AFMakeNumber",       "AFExtractRegExp",        "AFMakeArrayFromList",
        "AFExtractTime",       "AFGetMonthIndex",    "AFMatchMonth",           "AFGetMonthString",
        "AFParseTime",         "AFDateFromYMD",      "AFParseDateEx",          "AFDateHorizon",
        "AFParseDate",         "AFParseDateWithPDF", "AFMergeChange",          "AFRange_Validate",
        "AFSimpleInit",        "AFSimple",           "AFSimple_Calculate",     "AFNumber_Keystroke",
        "AFPercent_Keystroke", "isNumber",           "isAlphabetic",           "isAlphaNumeric",
        "isReservedMaskChar",  "maskSatisfied",      "indexOfNextEssential",   "AFSpecial_KeystrokeEx",
        "AFSpecial_Keystroke", "AFDate_KeystrokeEx", "AFDate_Keystroke",       "AFTime_Keystroke",
        "AFNumber_Format",     "AFPercent_Format",   "AFSpecial_Format",       "AFParseDateYCount",
        "AFParseDateOrder",    "AFDate_FormatEx",    "AFDate_Format",          "AFTime_Format",
        "AFTime_FormatEx",     "AFSignatureLock",    "AFSignature_Format",     "AFStringReplace",
        "SearchBuildURL",      "LookUpWordEnable",   "LookUpWordDefinitionURL"};
    // typeof gives "undefined" for a name that does not exist instead of throwing, so a missing
    // helper fails with a readable result and its name.
    for (const char* name : functions)
        EXPECT_EQ(Eval(document, std::string("typeof ") + name), "function") << name;
    const char* const regExps[] = {"AFDigitsRegExp",   "AFPMRegExp",        "AFAMRegExp",
                                   "AFTimeLongRegExp", "AFTimeShortRegExp", "AFTimeGarbageRegExp"};
    for (const char* name : regExps)
        EXPECT_EQ(Eval(document, std::string(name) + " instanceof RegExp"), "true") << name;
    const char* const tables[] = {"RE_NUMBER_ENTRY_DOT_SEP",
                                  "RE_NUMBER_COMMIT_DOT_SEP",
                                  "RE_NUMBER_ENTRY_COMMA_SEP",
                                  "RE_NUMBER_COMMIT_COMMA_SEP",
                                  "RE_ZIP_ENTRY",
                                  "RE_ZIP_COMMIT",
                                  "RE_ZIP4_ENTRY",
                                  "RE_ZIP4_COMMIT",
                                  "RE_PHONE_ENTRY",
                                  "RE_PHONE_COMMIT",
                                  "RE_SSN_ENTRY",
                                  "RE_SSN_COMMIT"};
    // The && keeps every() from being called on something that is no array; a table with a single
    // entry that is not a string gives "false".
    for (const char* name : tables)
        EXPECT_EQ(Eval(document, std::string("Array.isArray(") + name + ") && " + name +
                                     ".every(function (s) { return typeof s == 'string'; })"),
                  "true")
            << name;
    const char* const objects[] = {"color",    "font",    "border",    "style",    "highlight",
                                   "zoomtype", "cursor",  "trans",     "position", "scaleWhen",
                                   "scaleHow", "display", "permission"};
    for (const char* name : objects)
        EXPECT_EQ(Eval(document, std::string("typeof ") + name), "object") << name;
    // The texts are the program's own, not placeholders.
    const char* const texts[] = {
        "IDS_GREATER_THAN", "IDS_GT_AND_LT",     "IDS_LESS_THAN",          "IDS_INVALID_MONTH",
        "IDS_INVALID_DATE", "IDS_INVALID_DATE2", "IDS_INVALID_VALUE",      "IDS_AM",
        "IDS_PM",           "IDS_MONTH_INFO",    "IDS_STARTUP_CONSOLE_MSG"};
    // The type is tested first, so a missing text gives "false" and the comparison with the
    // placeholder is not reached.
    for (const char* name : texts)
        EXPECT_EQ(Eval(document, std::string("typeof ") + name + " == 'string' && " + name + " != '!!!'"),
                  "true")
            << name;

    // Expressions with the text they must evaluate to. Arrays go through JSON.stringify so that
    // the colour space and each component show: gray 0.25 becomes CMYK with black 1 - 0.25 = 0.75.
    // The concatenated row checks three constants at once: "underline", "push" and "circle".
    const struct
    {
        const char* expression;
        const char* value;
    } values[] = {
        {"JSON.stringify(color.red)", "[\"RGB\",1,0,0]"},
        {"JSON.stringify(color.dkGray)", "[\"G\",0.25]"},
        {"JSON.stringify(color.transparent)", "[\"T\"]"},
        {"JSON.stringify(color.yellow)", "[\"CMYK\",0,0,1,0]"},
        {"display.noView", "3"},
        {"display.noPrint", "2"},
        {"IDS_AM", "am"},
        {"border.u + highlight.p + style.ci", "underlinepushcircle"},
        {"font.HelvB", "Helvetica-Bold"},
        {"scaleWhen.tooSmall", "3"},
        {"JSON.stringify(ColorConvert(color.cyan, 'RGB'))", "[\"RGB\",0,1,1]"},
        {"JSON.stringify(ColorConvert(['RGB', 1, 1, 1], 'G'))", "[\"G\",1]"},
        {"JSON.stringify(ColorConvert(['G', 0.25], 'CMYK'))", "[\"CMYK\",0,0,0,0.75]"},
        {"ColorEqual(['G', 0.5], ['RGB', 0.5, 0.5, 0.5])", "true"},
        {"ColorEqual(color.red, color.magenta)", "false"},
        {"ColorEqual(color.transparent, color.white)", "false"},
        {"LookUpWordEnable('ENU') + ',' + LookUpWordEnable('DEU')", "true,false"},
        {"SearchBuildURL('x', 0, 'ENU') + LookUpWordDefinitionURL('x', 'ENU')", ""},
        {"AFStringReplace('a-b-c', '-', '+')", "a+b+c"},
        {"AFMakeArrayFromList(' a, b ,c').join('|')", "a|b|c"},
    };
    for (const auto& row : values)
        EXPECT_EQ(Eval(document, row.expression), row.value) << row.expression;
}

// Calls the parsers directly, without a field or an event, so a failure here points at the reading
// of the text and not at the keystroke or commit handling of the field tests. A text the parsers
// refuse comes back as null, which Eval gives as "null".
TEST(FormHelpers, ValuesReadAsNumbersAndDates)
{
    ScriptedDocument document(ScriptHostForTests(), FormPath("af-total"));
    // Parsed dates are printed back in one fixed format, so that each row compares plain text. The
    // two-digit years fall on both sides of the limit: "24" gives 2024 and "75" gives 1975. The
    // half-day rows cover both shifts: 2:07 pm is 14:07 and 12:30 am is 00:30.
    const struct
    {
        const char* expression;
        const char* value;
    } rows[] = {
        {"AFMakeNumber('12.5')", "12.5"},
        {"AFMakeNumber(' 1234,5 ')", "1234.5"},
        {"AFMakeNumber('-.5')", "-0.5"},
        {"AFMakeNumber('')", "null"},
        {"AFMakeNumber('12abc')", "null"},
        {"AFMakeNumber('1,234.5')", "null"},
        // Year, month and day in the format's order; a two-digit year below 50 in the 2000s.
        {"util.printd('yyyy-mm-dd', AFParseDateEx('3/15/24', 'mm/dd/yyyy'))", "2024-03-15"},
        {"util.printd('yyyy-mm-dd', AFParseDateEx('15.3.75', 'dd.mm.yy'))", "1975-03-15"},
        {"util.printd('yyyy-mm-dd', AFParseDateEx('2024-03-15', 'yyyy-mm-dd'))", "2024-03-15"},
        {"util.printd('yyyy-mm-dd', AFParseDateEx('5 Mar 2024', 'mm/dd/yyyy'))", "2024-03-05"},
        {"util.printd('yyyy-mm-dd', AFParseDateEx('march 5, 2024', 'mmmm d, yyyy'))", "2024-03-05"},
        {"util.printd('yyyy-mm-dd', AFParseDateEx('03152024', 'mm/dd/yyyy'))", "2024-03-15"},
        {"util.printd('yyyy-mm-dd HH:MM', AFParseDateEx('3/5/24 2:07 pm', 'm/d/yy h:MM tt'))",
         "2024-03-05 14:07"},
        {"util.printd('yyyy-mm-dd HH:MM', AFParseDateEx('3/5/24 12:30 am', 'm/d/yy h:MM tt'))",
         "2024-03-05 00:30"},
        // Impossible dates and times are refused.
        {"AFParseDateEx('13/45/2024', 'mm/dd/yyyy')", "null"},
        {"AFParseDateEx('2/30/2024', 'mm/dd/yyyy')", "null"},
        {"AFParseDateEx('2/29/2023', 'mm/dd/yyyy')", "null"},
        {"AFParseDateEx('hello', 'mm/dd/yyyy')", "null"},
        {"AFParseDateEx('1/2/3/4', 'mm/dd/yyyy')", "null"},
        {"AFParseTime('25:00', null)", "null"},
        {"AFParseTime('13:00 pm', null)", "null"},
        {"util.printd('HH:MM:ss', AFParseTime('7:05:09 pm', null))", "19:05:09"},
        {"AFGetMonthString(11) + AFMatchMonth('sep')", "November9"},
        {"AFParseDateOrder('dddd, d mmmm yyyy')", "dmy"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Eval(document, row.expression), row.value) << row.expression;
}

// Covers separators, signs, colours and rounding of the number formats, and both places where a
// bad text is stopped: while typing and at commit.
TEST(FormHelpers, NumberAndPercentFields)
{
    // In "1a2" the "a" is refused with a beep and Type goes on from the same caret, so "2" lands
    // after "1" and "12" is committed. In "euro" the comma is the decimal separator, so the dot of
    // "12.5" is dropped and 125 is left. The stored value keeps the typed form ("1234,5") and only
    // the shown text gains grouping and currency. "red" shows a negative amount without a minus,
    // so there the colour alone tells the sign.
    RunEntries("af-number",
               {
                   {"usd", "1234.5", false, true, "1234.5", "$1,234.50", 0, nullptr, ""},
                   {"usd", "-1234.5", false, true, "-1234.5", "-$1,234.50", 0, nullptr, ""},
                   {"red", "-1234.5", false, true, "-1234.5", "$1,234.50", 0, nullptr, "RGB,1,0,0"},
                   {"red", "5", false, true, "5", "$5.00", 0, nullptr, "RGB,0,0,0"},
                   {"paren", "-1234.5", false, true, "-1234.5", "($1,234.50)", 0, nullptr, "RGB,0,0,0"},
                   {"parenred", "-1234.5", false, true, "-1234.5", "($1,234.50)", 0, nullptr, "RGB,1,0,0"},
                   {"euro", "1234,5", false, true, "1234,5", "1.234,50 \u20ac", 0, nullptr, ""},
                   {"whole", "1234.5", false, true, "1234.5", "1,235", 0, nullptr, ""},
                   {"usd", "-0.001", false, true, "-0.001", "$0.00", 0, nullptr, ""},
                   {"pct", "0.125", false, true, "0.125", "12.5%", 0, nullptr, ""},
                   // Letters and a second separator are refused as they are typed.
                   {"usd", "1a2", false, true, "12", "$12.00", 1, nullptr, ""},
                   {"usd", "1.2.3", false, true, "1.23", "$1.23", 1, nullptr, ""},
                   {"euro", "12.5", false, true, "125", "125,00 \u20ac", 1, nullptr, ""},
                   {"pct", "x", false, true, "", "", 1, nullptr, ""},
                   // A whole text that is no number is refused at commit with the field's name.
                   {"usd", "12.3.4", true, false, "", "", 0, "[ usd ]", ""},
                   {"usd", "1,234", true, false, "", "", 0, "The value does not match the format", ""},
                   {"usd", ".5", true, true, ".5", "$0.50", 0, nullptr, ""},
                   {"usd", "", true, true, "", "", 0, nullptr, ""},
               });
}

// Covers a value that no Keystroke ever judged, such as one set from elsewhere: the Format script
// must cope with it by itself.
TEST(FormHelpers, AStoredTextThatIsNoNumberShowsEmpty)
{
    ScriptedDocument document(ScriptHostForTests(), FormPath("af-number"));
    FormFill fill(document);
    // Writes the value directly, past the Keystroke and Validate scripts, which would refuse
    // "abc". No Format runs by itself here, so the next line asks for it.
    document.Field("usd").SetValueFrom(Zelk::CUString(u"abc"), nullptr);
    document.Core().RunFormat(document.Field("usd"));
    EXPECT_EQ(fill.Shown("usd"), "");
    // Formatting changes what the widget shows and not what the field holds.
    EXPECT_EQ(document.Value("usd"), "abc");
}

// Dates are judged as a whole at commit: the refused rows expect no beep, since a half-typed date
// cannot be told from a wrong one, and one message instead.
TEST(FormHelpers, DateAndTimeFields)
{
    // The stored text stays as typed while the shown one is rebuilt from the parsed date:
    // "3/15/24" is kept and shows "03/15/2024", and "14:07" shows 14 - 12 = 2, "2:07 pm". The two
    // refused dates look for different parts of the message, the field's name and the expected
    // format.
    RunEntries("af-date",
               {
                   {"date", "3/15/2024", false, true, "3/15/2024", "03/15/2024", 0, nullptr, ""},
                   {"date", "3/15/24", false, true, "3/15/24", "03/15/2024", 0, nullptr, ""},
                   {"date", "13/45/2024", false, false, "", "", 0, "[ date ]", ""},
                   {"date", "2/30/2024", false, false, "", "", 0, "mm/dd/yyyy", ""},
                   {"long", "3/5/24", false, true, "3/5/24", "March 5, 2024", 0, nullptr, ""},
                   {"long", "Mar 5, 2024", false, true, "Mar 5, 2024", "March 5, 2024", 0, nullptr, ""},
                   {"short", "3/5/2024", false, true, "3/5/2024", "03/05/24", 0, nullptr, ""},
                   {"time", "14:07", false, true, "14:07", "2:07 pm", 0, nullptr, ""},
                   {"time", "9:30 am", false, true, "9:30 am", "9:30 am", 0, nullptr, ""},
                   {"time", "25:61", false, false, "", "", 0, "[ time ]", ""},
               });
}

// Here the keystrokes check the shape as it grows and the commit checks that it is complete, so
// one entry can fail at both: "1234a" beeps for the letter, and the four digits left are then
// refused with a message.
TEST(FormHelpers, SpecialFormatsAndMasks)
{
    // "123456" in "zip" loses only its sixth digit and "12345" is taken. In "mask" the "a" after
    // "123" comes back from the Keystroke script as "-a"; Type inserts that change and moves the
    // caret from 3 to 5, so "123abc" ends as "123-abc". "123-45-678" in "ssn" has nothing wrong in
    // it as typed and is refused only for being one digit short.
    RunEntries(
        "af-special",
        {
            {"zip", "12345", false, true, "12345", "12345", 0, nullptr, ""},
            {"zip", "1234a", false, false, "", "", 1, "[ zip ]", ""},
            {"zip", "123456", false, true, "12345", "12345", 1, nullptr, ""},
            {"zip4", "123456789", false, true, "123456789", "12345-6789", 0, nullptr, ""},
            {"zip4", "12345-6789", false, true, "12345-6789", "12345-6789", 0, nullptr, ""},
            {"phone", "5551234567", false, true, "5551234567", "(555) 123-4567", 0, nullptr, ""},
            {"phone", "(555) 123-4567", false, true, "(555) 123-4567", "(555) 123-4567", 0, nullptr, ""},
            {"phone", "5551234", false, true, "5551234", "555-1234", 0, nullptr, ""},
            {"phone", "555x", false, false, "", "", 1, "[ phone ]", ""},
            {"ssn", "123456789", false, true, "123456789", "123-45-6789", 0, nullptr, ""},
            {"ssn", "123-45-678", false, false, "", "", 0, "[ ssn ]", ""},
            // The mask's literal is put in as the person types past it.
            {"mask", "123abc", false, true, "123-abc", "123-abc", 0, nullptr, ""},
            {"mask", "12a", false, false, "", "", 1, "[ mask ]", ""},
            {"mask", "123-ab", true, false, "", "", 0, "[ mask ]", ""},
        });
}

// The range is judged by the Validate script, which sees the value only after the committing
// Keystroke has passed it.
TEST(FormHelpers, RangeChecks)
{
    // Both limits are inclusive: 10 passes "atleast" and 5 passes "atmost". An empty field passes
    // too, so a range does not make an entry mandatory. The full stop in "at least 10." and "at
    // most 5." shows that a range with one limit names no second one.
    RunEntries("af-range", {
                               {"age", "130", false, false, "", "", 0, "at least 0 and at most 120", ""},
                               {"age", "-1", false, false, "", "", 0, "at least 0 and at most 120", ""},
                               {"age", "42", false, true, "42", "42", 0, nullptr, ""},
                               {"age", "", false, true, "", "", 0, nullptr, ""},
                               {"atleast", "5", false, false, "", "", 0, "at least 10.", ""},
                               {"atleast", "10", false, true, "10", "10", 0, nullptr, ""},
                               {"atmost", "6", false, false, "", "", 0, "at most 5.", ""},
                               {"atmost", "5", false, true, "5", "5", 0, nullptr, ""},
                           });
    // A refused value leaves the one before.
    ScriptedDocument document(ScriptHostForTests(), FormPath("af-range"));
    // Made only after RunEntries has returned: the host holds one ScriptUi at a time, and the
    // destructor of an overlapping filler would take this one's recorder away.
    FormFill fill(document);
    ASSERT_TRUE(fill.Type("age", "42"));
    // Type starts with the whole "42" selected, so the first character replaces it and "130"
    // reaches Validate, not "42130".
    EXPECT_FALSE(fill.Type("age", "130"));
    EXPECT_EQ(document.Value("age"), "42");
    // Commit formats the field even after a refusal, so the widget goes back to the kept value
    // instead of showing the rejected text.
    EXPECT_EQ(fill.Shown("age"), "42");
    ASSERT_EQ(fill.ui.alerts.size(), 1u);
    EXPECT_EQ(fill.ui.alerts[0].icon, Zelk::App::AlertIcon::None);
}

// One document is used throughout, so each step builds on the values typed before it. Commit runs
// the calculations before it returns, so the totals can be read right after each Type.
TEST(FormHelpers, TotalsFollowTheirFieldsInTheCalculationOrder)
{
    ScriptedDocument document(ScriptHostForTests(), FormPath("af-total"));
    FormFill fill(document);
    // "grand" sums "sum", which comes before it in the order: one pass is enough.
    ASSERT_TRUE(fill.Type("a", "2"));
    EXPECT_EQ(document.Value("sum"), "2");
    // "grand" already has the new sum in the same pass; calculated before "sum", it would lag one
    // entry behind.
    EXPECT_EQ(fill.Shown("grand"), "2.00");
    ASSERT_TRUE(fill.Type("b", "3.25"));
    // "c" is still empty and counts as zero, not as absent: the average is 5.25 / 3 = 1.75, and
    // the product and the minimum are 0.
    const struct
    {
        const char* field;
        const char* value;
    } rows[] = {{"sum", "5.25"}, {"avg", "1.75"}, {"prd", "0"},
                {"min", "0"},    {"max", "3.25"}, {"grand", "5.25"}};
    for (const auto& row : rows)
        EXPECT_EQ(document.Value(row.field), row.value) << row.field;
    // A parent's kids each count.
    ASSERT_TRUE(fill.Type("items.x", "1"));
    // Only the parent's kids have changed, by 1 + 2.5 = 3.5, so "grand" goes from 5.25 to 8.75.
    ASSERT_TRUE(fill.Type("items.y", "2.5"));
    EXPECT_EQ(document.Value("grand"), "8.75");
    EXPECT_EQ(fill.Shown("grand"), "8.75");
    ASSERT_TRUE(fill.Type("c", "4"));
    // With all three filled, 2 * 3.25 * 4 = 26 and the average is 9.25 / 3, cut to 3.083333 by the
    // six decimals. "grand" is 9.25 + 3.5 = 12.75.
    EXPECT_EQ(document.Value("prd"), "26");
    EXPECT_EQ(document.Value("min"), "2");
    EXPECT_EQ(document.Value("avg"), "3.083333");
    EXPECT_EQ(fill.Shown("grand"), "12.75");
    // Sums are rounded to six decimals, so that binary fractions do not show.
    ASSERT_TRUE(fill.Type("a", "0.1"));
    ASSERT_TRUE(fill.Type("b", "0.2"));
    // Emptying needs CommitText: Type with no characters would run no keystroke and commit the
    // field's old "4" again.
    ASSERT_TRUE(fill.CommitText("c", ""));
    // In binary floating point 0.1 + 0.2 gives 0.30000000000000004.
    EXPECT_EQ(document.Value("sum"), "0.3");
    EXPECT_TRUE(fill.ui.alerts.empty());
    EXPECT_EQ(fill.ui.beeps, 0);
}

// The three calls act on the same document one after another, so each expectation also depends on
// the flags the earlier calls left.
TEST(FormHelpers, TheLockHelpersSetFieldsReadOnly)
{
    ScriptedDocument document(ScriptHostForTests(), FormPath("af-total"));
    // Reads the engine's own flag afresh on each call, so the test sees what the script did to the
    // field and not merely what the script reports.
    const auto readOnly = [&](const char* name) {
        return (document.Field(name).GetFlags() & Zelk::FieldFlags::kReadOnly) != 0;
    };
    // The document's terminal fields, by full name, in the field tree's order.
    EXPECT_EQ(Eval(document, "numFields + ' ' + getNthFieldName(8) + ' ' + getNthFieldName(12)"),
              "12 items.x undefined");
    Eval(document, "AFSignatureLock(this, 'THESE', 'a, b', true)");
    EXPECT_TRUE(readOnly("a"));
    EXPECT_TRUE(readOnly("b"));
    EXPECT_FALSE(readOnly("c"));
    // The same state seen from a script: the readonly property must agree with the engine's flag.
    EXPECT_EQ(Eval(document, "getField('a').readonly + ',' + getField('c').readonly"), "true,false");
    // The last argument is the state to set, here false, on every field but those named. "a" keeps
    // the lock from the call before, while "b" loses its own.
    Eval(document, "AFSignatureLock(this, 'EXCEPT', 'a', false)");
    EXPECT_TRUE(readOnly("a"));
    EXPECT_FALSE(readOnly("b"));
    Eval(document, "AFSignatureLock(this, 'ALL', '', true)");
    EXPECT_TRUE(readOnly("c"));
    // Calculated fields are locked along with those a person fills.
    EXPECT_TRUE(readOnly("grand"));
}

// Checks that a value written by a calculation goes through the target field's own Validate and
// Format, as a typed one does.
TEST(FormHelpers, ACalculatedValuePassesItsValidateAndShowsFormatted)
{
    ScriptedDocument document(ScriptHostForTests(), FormPath("af-total"));
    FormFill fill(document);
    ASSERT_TRUE(fill.Type("a", "2"));
    ASSERT_TRUE(fill.Type("b", "3.25"));
    ASSERT_TRUE(fill.Type("c", "4"));
    // 2 + 3.25 + 4 = 9.25 stays within the limit of 10, so this is the value the later refusal
    // must leave in place.
    EXPECT_EQ(document.Value("capped"), "9.25");
    EXPECT_EQ(fill.Shown("capped"), "9.25");
    EXPECT_TRUE(fill.ui.alerts.empty());
    // "capped" refuses more than 10: the computed 15.25 is refused with the range message and the
    // field keeps what it had, while the other totals follow.
    ASSERT_TRUE(fill.Type("c", "10"));
    // "c" itself was taken, so Type returned true and "sum" shows 2 + 3.25 + 10 = 15.25: the
    // refusal of one total neither undoes the entry nor stops the pass.
    EXPECT_EQ(document.Value("sum"), "15.25");
    EXPECT_EQ(document.Value("capped"), "9.25");
    EXPECT_EQ(fill.Shown("capped"), "9.25");
    // Exactly one alert: the entry runs the calculation once, and "capped" is judged once in it.
    ASSERT_EQ(fill.ui.alerts.size(), 1u);
    EXPECT_NE(Zelk::CUString(fill.ui.alerts[0].message).ToUtf8().find("at most 10"), std::string::npos);
}

// Real forms filled as a person would.
TEST(FormHelpers, RealFormsBehaveAsTheirAuthorsMeant)
{
    {
        // Each form has its own block, so its filler and document are gone before the next filler
        // sets its recorder on the host; otherwise the older destructor would clear the newer
        // recorder.
        ScriptedDocument document(ScriptHostForTests(), CorpusFile("mozilla_pdf.js/issue15096.pdf"));
        FormFill fill(document);
        ASSERT_TRUE(fill.Type("value1", "2"));
        ASSERT_TRUE(fill.Type("value2", "3.25"));
        EXPECT_EQ(fill.Shown("value2"), "3.25");
        EXPECT_EQ(document.Value("total"), "5.25");
        EXPECT_EQ(fill.Shown("total"), "5.25");
        // Letters are refused as they are typed: the field keeps its number.
        EXPECT_TRUE(fill.Type("value1", "abc"));
        // One beep for each letter. As nothing replaced the selected text, Type commits the old
        // "2" again, which is why it returns true.
        EXPECT_EQ(fill.ui.beeps, 3);
        EXPECT_EQ(document.Value("value1"), "2");
    }
    {
        ScriptedDocument document(ScriptHostForTests(), CorpusFile("mozilla_pdf.js/160F-2019.pdf"));
        FormFill fill(document);
        // Looks at the first widget's flags on each call, so a change made by a script in between
        // is seen.
        const auto hidden = [&](const char* name) {
            return (document.Field(name).GetFirstWidget()->GetFlags() & Zelk::Annotation::kFlagHidden) != 0;
        };
        // The check after the entries means something only if the total starts out hidden, so the
        // test stops here if it does not.
        ASSERT_TRUE(hidden("T.TOTREM"));
        ASSERT_TRUE(fill.Type("N.REM1", "1234.5"));
        EXPECT_EQ(fill.Shown("N.REM1"), "1.234,50");
        ASSERT_TRUE(fill.Type("N.REM2", "10"));
        // The stored total keeps a dot as its decimal separator, 1234.5 + 10 = 1244.5, while the
        // form's format shows it with a comma and grouped by dots.
        EXPECT_EQ(document.Value("T.TOTREM"), "1244.5");
        EXPECT_EQ(fill.Shown("T.TOTREM"), "1.244,50");
        // The total's Validate script shows it once amounts are entered.
        EXPECT_FALSE(hidden("T.TOTREM"));
        EXPECT_TRUE(fill.ui.alerts.empty());
    }
    {
        ScriptedDocument document(ScriptHostForTests(), CorpusFile("Hopding_pdf-lib/sample_form.pdf"));
        FormFill fill(document);
        ASSERT_TRUE(fill.Type("Telephone_Home", "5551234567"));
        EXPECT_EQ(fill.Shown("Telephone_Home"), "(555) 123-4567");
        ASSERT_TRUE(fill.Type("SSN", "123456789"));
        EXPECT_EQ(fill.Shown("SSN"), "123-45-6789");
        ASSERT_TRUE(fill.Type("Birthdate", "3/15/2024"));
        EXPECT_EQ(fill.Shown("Birthdate"), "03/15/2024");
        // The recorder gathers over the whole block, so it must be empty here for the count of one
        // below to belong to the refused date.
        EXPECT_TRUE(fill.ui.alerts.empty());
        EXPECT_FALSE(fill.Type("Birthdate", "13/45/2024"));
        EXPECT_EQ(fill.ui.alerts.size(), 1u);
        // The refused text was never written to the field, so the earlier entry stays in its typed
        // form and is shown formatted again.
        EXPECT_EQ(document.Value("Birthdate"), "3/15/2024");
        EXPECT_EQ(fill.Shown("Birthdate"), "03/15/2024");
    }
}
