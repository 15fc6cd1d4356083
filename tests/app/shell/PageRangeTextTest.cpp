// The page fields' rules as the user meets them: keys typed one by one into a model of the edit
// (each key's filter, then the tidy-up when it is released), texts checked, and texts parsed into
// the page ranges the dialogs work on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/core/PageRangeText.h"
#include "engine/objects/base/UString.h"

using namespace Zelk;
using namespace Zelk::App;

namespace {

// An edit: its text and selection; the caret is the selection's end.
struct Edit
{
    std::u16string text;
    long selectionStart = 0;
    long selectionEnd = 0;
};

enum class Field
{
    PageSelection,
    ListCell
};

// Types the keys as a person does: each key filtered, then put in place of the selection (a
// backspace removes the selection or the character before the caret), then the key released.
void Type(Edit& edit, std::u16string_view keys, Field field)
{
    for (char16_t key : keys) {
        const bool accepted =
            field == Field::PageSelection
                ? RangeEditAcceptsChar(key, edit.text, edit.selectionStart)
                : InplaceEditAcceptsChar(key, edit.text, edit.selectionStart, edit.selectionEnd);
        if (accepted) {
            long from = edit.selectionStart;
            if (key == kBackspaceChar && from == edit.selectionEnd && from > 0)
                --from;
            edit.text.erase(from, edit.selectionEnd - from);
            if (key != kBackspaceChar)
                edit.text.insert(edit.text.begin() + from++, key);
            edit.selectionStart = edit.selectionEnd = from;
        }
        const bool tidied =
            field == Field::PageSelection ? TidyRangeText(edit.text) : TidyInplaceText(edit.text);
        if (tidied) // the text is set anew, the caret at its end
            edit.selectionStart = edit.selectionEnd = static_cast<long>(edit.text.size());
    }
}

TEST(PageFields, KeysTypedGiveTheseTexts)
{
    struct Case
    {
        Field field;
        std::u16string before; // all of it selected when selectAll
        bool selectAll;
        std::u16string keys;
        std::u16string after;
    };
    const Case kCases[] = {
        {Field::PageSelection, u"", false, u"0", u""},
        {Field::PageSelection, u"", false, u",-", u""},
        {Field::PageSelection, u"", false, u"10", u"10"},
        {Field::PageSelection, u"", false, u"1,", u"1,"},
        {Field::PageSelection, u"", false, u"1-3,5", u"1-3,5"},
        {Field::PageSelection, u"", false, u"a1 b;2.", u"12"},
        {Field::PageSelection, u"", false, u"12\b\b0", u""},
        {Field::PageSelection, u"7", true, u"0", u"7"}, // the caret at 0 refuses the 0 at once
        {Field::ListCell, u"", false, u"3--05", u"3-5"},
        {Field::ListCell, u"", false, u"3,4", u"34"},
        {Field::ListCell, u"", false, u"-0", u""},
        {Field::ListCell, u"12", true, u"0", u""}, // the 0 replaces the text, then goes on release
        {Field::ListCell, u"12", true, u"4", u"4"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(CUString(c.before).ToUtf8() + " + " + CUString(c.keys).ToUtf8());
        Edit edit{c.before, 0, c.selectAll ? static_cast<long>(c.before.size()) : 0};
        if (!c.selectAll)
            edit.selectionStart = edit.selectionEnd = static_cast<long>(c.before.size());
        Type(edit, c.keys, c.field);
        EXPECT_EQ(CUString(edit.text).ToUtf8(), CUString(c.after).ToUtf8());
    }
}

// The keys that move or edit reach the field and its dialog whatever the text; letters, signs and
// blanks are the filters' to judge.
TEST(PageFields, EditingKeysPassUnjudged)
{
    for (const char32_t key : {U'\t', U'\r', U'\n', U'\x1b', U'\b', U'\x7f'})
        EXPECT_TRUE(IsEditingKeyChar(key)) << static_cast<int>(key);
    for (const char32_t key : {U' ', U'0', U'9', U'-', U',', U'a', U'\u00e9', U'\u3042'})
        EXPECT_FALSE(IsEditingKeyChar(key)) << static_cast<int>(key);
}

// Every key a person presses in the page selection field, as the field's key handler sees it: the
// character it types (none for the moving keys) and whether Ctrl or Alt is held. The moving and
// editing keys and the shortcuts reach the edit and the dialog (Tab its next control, Enter its
// default button) whatever the text; the characters are the filter's.
TEST(PageFields, KeysPressedInTheSelectionFieldThatReachIt)
{
    const PageFieldFilter selection = [](char16_t ch, std::u16string_view text, long start, long) {
        return RangeEditAcceptsChar(ch, text, start);
    };
    struct Case
    {
        const char* key;
        char32_t typed;
        bool shortcut;
        std::u16string text;
        long caret;
        bool passes;
    };
    const Case kCases[] = {
        {"Tab", U'\t', false, u"2-3", 3, true},
        {"Shift+Tab", U'\t', false, u"", 0, true},
        {"Enter", U'\r', false, u"2-3", 3, true},
        {"keypad Enter", U'\n', false, u"2-3", 1, true},
        {"Escape", U'\x1b', false, u"2", 1, true},
        {"Backspace", U'\b', false, u"2-3", 3, true},
        {"Delete", U'\x7f', false, u"2-3", 0, true},
        {"Home", 0, false, u"2-3", 3, true},
        {"End", 0, false, u"2-3", 0, true},
        {"Left", 0, false, u"2-3", 3, true},
        {"Right", 0, false, u"2-3", 0, true},
        {"Up", 0, false, u"2-3", 3, true},
        {"Down", 0, false, u"2-3", 3, true},
        {"2", U'2', false, u"", 0, true},
        {"0 after a digit", U'0', false, u"1", 1, true},
        {"0 first", U'0', false, u"", 0, false},
        {"hyphen after a digit", U'-', false, u"2", 1, true},
        {"hyphen first", U'-', false, u"2", 0, false},
        {"comma after a range", U',', false, u"2-3", 3, true},
        {"comma in an empty field", U',', false, u"", 0, false},
        {"letter", U'a', false, u"2", 1, false},
        {"blank", U' ', false, u"2", 1, false},
        {"character past the first plane", U'\U0001F600', false, u"2", 1, false},
        {"Ctrl+V", U'v', true, u"2", 1, true},
        {"Ctrl+A", U'a', true, u"", 0, true},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(PageFieldKeyPasses(c.typed, c.shortcut, selection, c.text, c.caret, c.caret), c.passes) << c.key;
}

TEST(PageFields, TidyUpRemovesOneLeadingCharacterPerRelease)
{
    std::u16string text = u"00";
    EXPECT_TRUE(TidyRangeText(text));
    EXPECT_EQ(text, u"0");
    EXPECT_TRUE(TidyRangeText(text));
    EXPECT_EQ(text, u"");
    EXPECT_FALSE(TidyRangeText(text));
    text = u",";
    EXPECT_TRUE(TidyRangeText(text));
    EXPECT_EQ(text, u"");
    text = u",5"; // only a lone comma goes
    EXPECT_FALSE(TidyRangeText(text));
    text = u",";
    EXPECT_FALSE(TidyInplaceText(text));
}

TEST(PageFields, CheckFindsMisplacedSeparators)
{
    for (const char16_t* refused : {u",1", u"-1", u"1--2", u"1,,2", u"1,-2", u","})
        EXPECT_FALSE(CheckRangeText(refused)) << CUString(refused).ToUtf8();
    for (const char16_t* accepted : {u"1-,2", u"1,", u"1-", u"", u"1-3,5", u"3-5-7"})
        EXPECT_TRUE(CheckRangeText(accepted)) << CUString(accepted).ToUtf8();
}

TEST(PageFields, TextsParseIntoSortedMergedRanges)
{
    struct Case
    {
        std::u16string text;
        int32_t pageCount;
        bool result;
        std::vector<PageRange> ranges;
    };
    constexpr int32_t kMax = 2147483647;
    const Case kCases[] = {
        {u"1-3,5", 10, true, {{0, 2}, {4, 4}}},
        {u"5,3", 10, true, {{2, 2}, {4, 4}}},
        {u"3,3", 10, true, {{2, 2}}},
        {u"1-5,3", 10, true, {{0, 4}}},
        {u"1-3,3-5", 10, true, {{0, 4}}},
        {u"1-3,4-6", 10, true, {{0, 2}, {3, 5}}},
        {u"3-1", 10, true, {{0, 2}}},
        {u"4-", 10, true, {{3, 9}}},
        {u"-", 10, true, {{0, 9}}},
        {u"0", 10, true, {{0, 0}}},
        {u",,", 10, true, {}},
        {u"", 10, false, {}},
        {u"7,2-3,1", 10, true, {{0, 0}, {1, 2}, {6, 6}}},
        {u"10-", 5, true, {{4, 9}}},
        {u"3-5-7", 10, true, {{2, 4}}},
        {u"-4", 10, true, {{0, 3}}},
        {u" 2x,+6", 10, true, {{1, 1}, {5, 5}}},
        {u"5-6,1-2,3-4,2-5", 10, true, {{0, 5}}}, // the merged range takes in what it passed
        {u"99999999999", 10, true, {{kMax - 1, kMax - 1}}},
        {u"2-99999999999", 10, true, {{1, kMax - 1}}},
        {u"3--99999999999", 10, true, {{0, 2}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(CUString(c.text).ToUtf8());
        std::vector<PageRange> ranges = {{7, 7}};
        EXPECT_EQ(ParseRanges(c.text, c.pageCount, ranges), c.result);
        ASSERT_EQ(ranges.size(), c.ranges.size());
        for (size_t i = 0; i < ranges.size(); ++i) {
            EXPECT_EQ(ranges[i].first, c.ranges[i].first) << i;
            EXPECT_EQ(ranges[i].last, c.ranges[i].last) << i;
        }
    }
}

} // namespace
