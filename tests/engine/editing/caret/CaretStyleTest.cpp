// Text style through the caret over pages of Courier 10 text: the attributes of ranges and of a
// collapsed caret, and restyling that splits exactly the runs at the range's ends, lays out every
// block it touches, and undoes and redoes as one entry with the selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextAttributes.h"
#include "engine/editing/text/Word.h"
#include "tests/engine/editing/caret/CaretEditFixture.h"
#include "tests/engine/editing/caret/CaretFixtures.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// A run's size as the expectations write it: 10, 20, 14.5.
std::string Points(float size)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(size));
    return text;
}

// Page 1: "abcdefg xyz" and, far below, "second block".
const std::vector<std::vector<CourierLine>> kStylePages{
    {{20.0f, 700.0f, "abcdefg xyz"}, {20.0f, 400.0f, "second block"}},
};

class StylePages : public EditedPages
{
public:
    StylePages() : EditedPages("caret-style", kStylePages) {}

    float SizeAt(const TextIndices& at) const { return TextAttributes::FromRun(*Pos(at).GetPhrase()).size; }
    // The texts of the word's parts, each followed by its run's size.
    std::string Parts(const TextIndices& at) const
    {
        std::string out;
        for (const WordPart& part : Pos(at).GetWord().GetParts())
            out += part.GetPhrase()->GetText().ToUtf8() + ":" +
                   Points(TextAttributes::FromRun(*part.GetPhrase()).size) + " ";
        return out;
    }
};

TextAttributes Size(float size)
{
    TextAttributes attributes;
    attributes.size = size;
    return attributes;
}

TEST(CaretStyle, TheMiddleOfAWordBecomesARunOfItsOwnAndOneUndoJoinsItAgain)
{
    StylePages t;
    const std::string before = t.DumpAll();
    t.Select(Ix(0, 0, 0, 0, 0, 2), Ix(0, 0, 0, 0, 0, 5));
    const int32_t top = t.history.GetTop();
    ASSERT_TRUE(t.caret.ApplyStyle(Size(20.0f)));
    EXPECT_EQ(t.Parts(Ix(0, 0, 0, 0, 0, 0)), "ab:10 cde:20 fg:10 ");
    EXPECT_EQ(t.history.GetTop(), top + 1);
    // The selection is the restyled run.
    EXPECT_EQ(t.caret.GetState().anchor, Ix(0, 0, 0, 0, 1, 0));
    EXPECT_EQ(t.caret.GetState().caret, Ix(0, 0, 0, 0, 2, 0));
    EXPECT_TRUE(MarksMatchSelection(t.caret, *t.list));
    const std::string after = t.DumpAll();

    t.history.Undo(&t.document);
    EXPECT_EQ(t.Parts(Ix(0, 0, 0, 0, 0, 0)), "abcdefg:10 ");
    EXPECT_EQ(t.DumpAll(), before);
    EXPECT_EQ(t.caret.GetState().anchor, Ix(0, 0, 0, 0, 0, 2));
    EXPECT_EQ(t.caret.GetState().caret, Ix(0, 0, 0, 0, 0, 5));
    EXPECT_TRUE(MarksMatchSelection(t.caret, *t.list));
    t.history.Redo(&t.document);
    EXPECT_EQ(t.DumpAll(), after);
}

TEST(CaretStyle, RangesRestyleTheirRunsAndTheBlocksTheyTouch)
{
    struct Case
    {
        const char* name;
        TextIndices anchor;
        TextIndices caret;
        std::vector<std::pair<TextIndices, float>> sizes; // a run's size afterwards
    };
    const Case cases[] = {
        {"a paragraph's last word restyles its space",
         Ix(0, 0, 0, 1, 0, 0),
         Ix(0, 0, 0, 1, 1, 0),
         {{Ix(0, 0, 0, 1, 0, 0), 20.0f}, {Ix(0, 0, 0, 1, 1, 0), 20.0f}, {Ix(0, 0, 0, 0, 1, 0), 10.0f}}},
        {"another word's space stays",
         Ix(0, 0, 0, 0, 0, 0),
         Ix(0, 0, 0, 0, 1, 0),
         {{Ix(0, 0, 0, 0, 0, 0), 20.0f}, {Ix(0, 0, 0, 0, 1, 0), 10.0f}, {Ix(0, 0, 0, 1, 0, 0), 10.0f}}},
        {"two blocks",
         Ix(0, 0, 0, 1, 0, 0),
         Ix(0, 1, 0, 0, 1, 0),
         {{Ix(0, 0, 0, 1, 0, 0), 20.0f}, {Ix(0, 1, 0, 0, 0, 0), 20.0f}, {Ix(0, 1, 0, 1, 0, 0), 10.0f}}},
        {"the same range given backwards",
         Ix(0, 1, 0, 0, 1, 0),
         Ix(0, 0, 0, 1, 0, 0),
         {{Ix(0, 0, 0, 1, 0, 0), 20.0f}, {Ix(0, 1, 0, 0, 0, 0), 20.0f}, {Ix(0, 1, 0, 1, 0, 0), 10.0f}}},
    };
    std::string forwards;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StylePages t;
        const float heights[] = {t.Block(0, 0).GetSize().height, t.Block(0, 1).GetSize().height};
        t.Select(c.anchor, c.caret);
        ASSERT_TRUE(t.caret.ApplyStyle(Size(20.0f)));
        for (const auto& [at, size] : c.sizes)
            EXPECT_NEAR(t.SizeAt(at), size, 0.01f) << ::testing::PrintToString(at);
        // Anchor and caret keep their order.
        EXPECT_EQ(t.caret.GetState().anchor, c.anchor);
        EXPECT_EQ(t.caret.GetState().caret, c.caret);
        // Each block touched is laid out anew: its line grows with the font.
        for (int32_t block = std::min(c.anchor.block, c.caret.block);
             block <= std::max(c.anchor.block, c.caret.block); ++block)
            EXPECT_GT(t.Block(0, block).GetSize().height, heights[block]) << "block " << block;
        if (std::string(c.name) == "two blocks")
            forwards = t.DumpAll();
        if (std::string(c.name) == "the same range given backwards") {
            EXPECT_EQ(t.DumpAll(), forwards);
        }
    }
}

TEST(CaretStyle, TheAttributesOfRangesAndOfACollapsedCaret)
{
    StylePages t;
    // "g", the last letter of the first word, in 20 points and red.
    TextAttributes red = Size(20.0f);
    red.color = 0xFFFF0000u;
    t.Select(Ix(0, 0, 0, 0, 0, 6), Ix(0, 0, 0, 0, 1, 0));
    ASSERT_TRUE(t.caret.ApplyStyle(red));
    ASSERT_EQ(t.Parts(Ix(0, 0, 0, 0, 0, 0)), "abcdef:10 g:20 ");

    using Range = CCaret::TextRange;
    auto attributesOf = [&](const std::vector<std::pair<TextIndices, TextIndices>>& ranges) {
        std::vector<Range> positions;
        for (const auto& [from, to] : ranges)
            positions.emplace_back(t.Pos(from), t.Pos(to));
        return t.caret.GetRangesAttributes(positions);
    };
    // After the word's last letter: that letter's run, not the space's.
    const TextAttributes afterG = attributesOf({{Ix(0, 0, 0, 0, 2, 0), Ix(0, 0, 0, 0, 2, 0)}});
    EXPECT_NEAR(afterG.size, 20.0f, 0.01f);
    EXPECT_EQ(afterG.color, 0xFFFF0000u);
    EXPECT_EQ(afterG.fontName.Str(), "Courier");
    // At a paragraph's start: the run there.
    EXPECT_NEAR(attributesOf({{Ix(0, 0, 0, 0, 0, 0), Ix(0, 0, 0, 0, 0, 0)}}).size, 10.0f, 0.01f);
    // Over both runs, backwards: the size and colour are mixed, the font is common.
    const TextAttributes both = attributesOf({{Ix(0, 0, 0, 0, 2, 0), Ix(0, 0, 0, 0, 0, 4)}});
    EXPECT_LT(both.size, 0.0f);
    EXPECT_EQ(both.color, 0u);
    EXPECT_EQ(both.fontName.Str(), "Courier");
    // Two ranges that agree with each other.
    const TextAttributes two = attributesOf(
        {{Ix(0, 0, 0, 0, 0, 0), Ix(0, 0, 0, 0, 0, 3)}, {Ix(0, 1, 0, 0, 0, 0), Ix(0, 1, 0, 1, 0, 2)}});
    EXPECT_NEAR(two.size, 10.0f, 0.01f);
}

TEST(CaretStyle, ListsOfRangesAreOneEntryWithoutCaretActions)
{
    StylePages t;
    const std::string before = t.DumpAll();
    const std::vector<CCaret::TextRange> ranges{{t.Pos(Ix(0, 0, 0, 0, 0, 0)), t.Pos(Ix(0, 0, 0, 0, 0, 3))},
                                                {t.Pos(Ix(0, 1, 0, 1, 0, 0)), t.Pos(Ix(0, 1, 0, 1, 1, 0))}};
    t.caret.CollapseSelection();
    const int32_t top = t.history.GetTop();
    ASSERT_TRUE(t.caret.ApplyStyleToRanges(Size(14.0f), *t.list, ranges));
    EXPECT_EQ(t.history.GetTop(), top + 1);
    EXPECT_EQ(t.Parts(Ix(0, 0, 0, 0, 0, 0)), "abc:14 defg:10 ");
    EXPECT_NEAR(t.SizeAt(Ix(0, 1, 0, 1, 0, 0)), 14.0f, 0.01f);
    EXPECT_NEAR(t.SizeAt(Ix(0, 1, 0, 0, 0, 0)), 10.0f, 0.01f);
    // The caret is left on the last range.
    EXPECT_EQ(t.caret.GetState().anchor, Ix(0, 1, 0, 1, 0, 0));
    t.history.Undo(&t.document);
    EXPECT_EQ(t.DumpAll(), before);

    // Nothing while a search runs, nor without a range or a selection.
    t.caret.SetBusy(true);
    EXPECT_FALSE(t.caret.ApplyStyleToRanges(Size(14.0f), *t.list, ranges));
    t.Select(Ix(0, 0, 0, 0, 0, 0), Ix(0, 0, 0, 0, 0, 3));
    EXPECT_FALSE(t.caret.ApplyStyle(Size(14.0f)));
    t.caret.SetBusy(false);
    EXPECT_FALSE(t.caret.ApplyStyleToRanges(Size(14.0f), *t.list, {}));
    t.caret.CollapseSelection();
    EXPECT_FALSE(t.caret.ApplyStyle(Size(14.0f)));
    EXPECT_EQ(t.DumpAll(), before);
    // Nothing recorded: the one entry is still there to redo.
    EXPECT_EQ(t.history.GetTop(), top + 1);
    EXPECT_EQ(t.history.GetCurrent(), top);
}

} // namespace
