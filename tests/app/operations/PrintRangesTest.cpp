// The print dialog's page choices without its window: the ranges of each mode, what choosing a
// mode does to the controls beside it, and the preview's counter.
#include <gtest/gtest.h>

#include "app/operations/core/PrintRanges.h"

namespace {

using namespace Zelk::App;
using Ranges = std::vector<PageRange>;

// Page numbers in the text and in currentPage count from one, while the collected ranges count
// from zero and include both ends: "2-4,9" gives {1, 3} and {8, 8}.
TEST(PrintRanges, EachModeCollectsItsPages)
{
    struct Case
    {
        const char* name;
        PrintRangeMode mode;
        std::u16string text;
        int32_t pageCount;
        int32_t currentPage;
        // The expected return value: false when the mode and text select no existing page.
        bool collected;
        Ranges expected;
    };
    // No case has 42 pages, so this range can't come from a successful call. Finding it afterwards
    // shows that a failed call left the caller's ranges alone.
    const Ranges untouched{{42, 42}};
    // Text is normalised against the page count. "9,4-2" has its reversed part turned round and
    // its parts sorted; with 4 pages, "1-42,3" is cut to 1-4, which absorbs the 3, and "2,5-7,4"
    // loses its middle part but still succeeds.
    const Case cases[] = {
        {"all", PrintRangeMode::All, u"2-4", 9, 5, true, {{0, 8}}},
        {"current view", PrintRangeMode::CurrentView, u"", 9, 5, true, {{4, 4}}},
        {"current page", PrintRangeMode::CurrentPage, u"2-4", 9, 5, true, {{4, 4}}},
        {"pages", PrintRangeMode::Pages, u"2-4,9", 9, 5, true, {{1, 3}, {8, 8}}},
        {"pages out of order", PrintRangeMode::Pages, u"9,4-2", 9, 5, true, {{1, 3}, {8, 8}}},
        {"pages, open end", PrintRangeMode::Pages, u"7-", 9, 5, true, {{6, 8}}},
        {"pages past the last", PrintRangeMode::Pages, u"1-42,3", 4, 1, true, {{0, 3}}},
        {"pages, one past the last", PrintRangeMode::Pages, u"2,5-7,4", 4, 1, true, {{1, 1}, {3, 3}}},
        {"pages, all past the last", PrintRangeMode::Pages, u"5-9", 4, 1, false, untouched},
        {"pages, empty text", PrintRangeMode::Pages, u"", 9, 5, false, untouched},
        {"pages, only separators", PrintRangeMode::Pages, u",", 9, 5, false, untouched},
        {"no document", PrintRangeMode::All, u"", 0, 1, false, untouched},
        {"no document, pages", PrintRangeMode::Pages, u"1", 0, 1, false, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that one case's result can't pass for the next one's.
        Ranges ranges = untouched;
        EXPECT_EQ(CollectPageRanges(c.mode, c.text, c.pageCount, c.currentPage, ranges), c.collected);
        EXPECT_EQ(ranges, c.expected);
    }
}

TEST(PrintRanges, ChoosingAModeSetsTheControls)
{
    struct Case
    {
        const char* name;
        PrintRangeMode mode;
        std::u16string text;
        int32_t pageCount;
        // In Pages mode this count, not pageCount, decides whether order is enabled: text "3" in a
        // nine-page document has 1 here and expects it off.
        int32_t rangesPageCount;
        bool rangeBox;
        bool order;
        // Holds text only when Pages is chosen with an empty box; nullopt means there is nothing
        // to fill in, so typed text stays.
        std::optional<std::u16string> filled;
    };
    const Case cases[] = {
        {"all", PrintRangeMode::All, u"2-4", 9, 3, false, true, std::nullopt},
        {"all, one page", PrintRangeMode::All, u"", 1, 1, false, false, std::nullopt},
        {"current page", PrintRangeMode::CurrentPage, u"", 9, 1, false, false, std::nullopt},
        {"current view", PrintRangeMode::CurrentView, u"", 9, 9, false, false, std::nullopt},
        {"pages, empty box", PrintRangeMode::Pages, u"", 9, 9, true, true, u"1-9"},
        {"pages, typed", PrintRangeMode::Pages, u"3", 9, 9, true, true, std::nullopt},
        {"pages, one page previewed", PrintRangeMode::Pages, u"3", 9, 1, true, false, std::nullopt},
        {"pages, one-page document", PrintRangeMode::Pages, u"", 1, 1, true, false, u"1-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RangeModeControls controls = ChooseRangeMode(c.mode, c.text, c.pageCount, c.rangesPageCount);
        EXPECT_EQ(controls.rangeBoxEnabled, c.rangeBox);
        EXPECT_EQ(controls.orderEnabled, c.order);
        EXPECT_EQ(controls.filledRangeText, c.filled);
    }
}

TEST(PrintRanges, SwitchingFromPagesToAllDropsTheTypedRanges)
{
    Ranges ranges;
    ASSERT_TRUE(CollectPageRanges(PrintRangeMode::Pages, u"2-4,9", 9, 1, ranges));
    // The vector still holds {1, 3} and {8, 8} here, so the call must replace its contents rather
    // than append, and All must ignore the text.
    ASSERT_TRUE(CollectPageRanges(PrintRangeMode::All, u"2-4,9", 9, 1, ranges));
    EXPECT_EQ(ranges, (Ranges{{0, 8}}));
}

TEST(PrintRanges, EmptyBoxFilledByPagesCollectsEveryPage)
{
    const RangeModeControls controls = ChooseRangeMode(PrintRangeMode::Pages, u"", 9, 9);
    // Must be an ASSERT: the optional is dereferenced below, which is undefined behaviour when it
    // is empty.
    ASSERT_TRUE(controls.filledRangeText.has_value());
    Ranges ranges;
    ASSERT_TRUE(CollectPageRanges(PrintRangeMode::Pages, *controls.filledRangeText, 9, 1, ranges));
    EXPECT_EQ(ranges, (Ranges{{0, 8}}));
}

// An empty label falls back to the first number in quotes; otherwise the label replaces it. The
// position and total follow in brackets, worded by the caller's strings.
TEST(PreviewCounter, LabelOrQuotedNumber)
{
    EXPECT_EQ(FormatPreviewCounter("", 3, 1, 5, "Page ", " of "), "\"3\" (Page 1 of 5)");
    EXPECT_EQ(FormatPreviewCounter("iii", 3, 1, 5, "Page ", " of "), "iii (Page 1 of 5)");
    EXPECT_EQ(FormatPreviewCounter("", 12, 10, 10, "Seite ", " von "), "\"12\" (Seite 10 von 10)");
}

} // namespace
