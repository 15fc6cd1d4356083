// The pieces of the copy writers that need no page: document text escaped for RTF, intervals
// merged into columns, and the screen's pixel size of a point size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/editing/copy/RtfWriter.h"
#include "engine/editing/copy/SelectedRuns.h"
#include "engine/editing/copy/TextMeasurer.h"

using namespace Zelk;

namespace {

TEST(RtfText, DocumentTextCannotWriteControlWordsOrGroups)
{
    struct Case
    {
        std::u16string text;
        std::u16string rtf;
    };
    const std::vector<Case> cases{
        {u"Plain text 123", u"Plain text 123"},
        {u"a\\b", u"a\\\\b"},
        {u"{}", u"\\{\\}"},
        {u"\\object", u"\\\\object"},
        {u"\u00E9", u"\\u233?"},
        {u"\uFFFD", u"\\u-3?"},   // above 0x7FFF: a signed 16-bit number
        {u"a\tb\r\n\x7F", u"ab"}, // control characters dropped
        {u"\\par}{\\rtf1", u"\\\\par\\}\\{\\\\rtf1"},
    };
    for (const Case& c : cases) {
        std::u16string out;
        AppendRtfText(out, c.text);
        EXPECT_EQ(out, c.rtf);
    }
}

TEST(IntervalList, MergesOverlappingAndTouchingIntervalsInAnyOrder)
{
    struct Case
    {
        std::vector<std::pair<float, float>> added;
        std::vector<std::pair<float, float>> sorted;
    };
    const std::vector<Case> cases{
        {{{0, 10}, {20, 30}}, {{0, 10}, {20, 30}}},
        {{{0, 10}, {10, 20}}, {{0, 20}}},          // touching
        {{{20, 30}, {0, 10}, {5, 25}}, {{0, 30}}}, // one that bridges two
        {{{5, 25}, {20, 30}, {0, 10}}, {{0, 30}}}, // the same in another order
        {{{40, 50}, {0, 1}, {1.2f, 2}}, {{0, 1}, {1.2f, 2}, {40, 50}}},
        {{{0, 10}, {2, 3}}, {{0, 10}}}, // inside
    };
    for (const Case& c : cases) {
        IntervalList list;
        for (const auto& [start, end] : c.added)
            list.Add(start, end);
        list.Sort();
        std::vector<std::pair<float, float>> sorted;
        for (const IntervalList::Interval& interval : list.GetIntervals())
            sorted.emplace_back(interval.start, interval.end);
        EXPECT_EQ(sorted, c.sorted);
    }
    // No runs, one column.
    std::vector<SelectedGroup> none;
    EXPECT_EQ(IntervalList().AssignColumns(none), 1);
}

TEST(TextMeasurer, PixelHeightRoundsAsMulDiv)
{
    EXPECT_EQ(TextMeasurer::PixelHeight(12), 16);
    EXPECT_EQ(TextMeasurer::PixelHeight(10), 13); // 13.33
    EXPECT_EQ(TextMeasurer::PixelHeight(9), 12);
    EXPECT_EQ(TextMeasurer::PixelHeight(0), 0);
    // A face: fontconfig always finds one for a family it lacks.
    const auto width = TextMeasurer::Shared().MeasurePixels("No Such Family Anywhere", 12, u"abc");
    ASSERT_TRUE(width);
    EXPECT_GT(*width, 0.0);
}

} // namespace
