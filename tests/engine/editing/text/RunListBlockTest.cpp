// A text block made of a list of runs: their reading order, one orientation, one left-aligned
// paragraph cut into words at the space runs, and no spacing left on any run.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/content/text/Phrase.h"
#include "engine/editing/text/RunListBlock.h"
#include "tests/engine/content/text/TextFixtures.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

TEST(RunListBlock, RunsOnOneLineReadLeftToRightElseTheHigherFirst)
{
    // The line test's reach: 0.15 of the run boxes' height (Helvetica 10, as the runs below).
    TextPage probe("BT /F1 10 Tf (ab) Tj ET", "run-list-probe");
    const Rectangle box = probe.Runs()[0]->GetBoundingRect();
    const float d = 0.15f * (box.y2 - box.y1);
    struct Case
    {
        const char* name;
        float ax, ay, bx, by;
        bool aFirst;
    };
    const std::vector<Case> cases{
        {"one line, a further left", 20, 50, 60, 50, true},
        {"one line, a further right", 60, 50, 20, 50, false},
        {"bottoms 0.9 of the reach apart count as one line", 60, 50 + 0.9f * d, 20, 50, false},
        {"bottoms 1.1 of the reach apart: the higher first, whatever x", 60, 50 + 1.1f * d, 20, 50, true},
        {"bottoms 1.1 of the reach apart, the lower one further left", 20, 50 - 1.1f * d, 60, 50, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char content[200];
        std::snprintf(content, sizeof content, "BT /F1 10 Tf 1 0 0 1 %g %g Tm (ab) Tj 1 0 0 1 %g %g Tm (cd) Tj ET",
                      c.ax, c.ay, c.bx, c.by);
        TextPage page(content, "run-list-order");
        const std::vector<CPhrase*> runs = page.Runs();
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(RunReadsBefore(*runs[0], *runs[1]), c.aFirst);
    }
}

TEST(RunListBlock, RunsTurnToTheFirstsOrientationAndMakeOneLeftAlignedParagraph)
{
    struct Case
    {
        const char* name;
        const char* content;
        const char* text;
        bool synthetic; // the last word's space is the block's own
    };
    const std::vector<Case> cases{
        {"a turned and a mirrored run after a space, ending in a letter",
         "BT /F1 10 Tf 2 Tc 3 Tw 1 0 0 1 20 50 Tm (ab) Tj ( ) Tj 0 1 -1 0 100 20 Tm (cd) Tj "
         "1 0 0 -1 60 30 Tm (ef) Tj ET",
         "ab efcd\r\n", true},
        {"ending in a space; a space after a space is a word without parts",
         "BT /F1 10 Tf 1 Tc 1 0 0 1 20 50 Tm (ab) Tj ( ) Tj ( ) Tj ET", "ab \r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextPage page(c.content, "run-list-block");
        const std::vector<CPhrase*> runs = page.Runs();
        // Given in reverse: the block reads them in its own order.
        const TextBlock block = MakeTextBlockFromRuns(std::vector<CPhrase*>(runs.rbegin(), runs.rend()));
        EXPECT_EQ(block.GetText().ToUtf8(), c.text);
        ASSERT_EQ(block.GetParagraphCount(), 1);
        const Paragraph& paragraph = block.GetParagraph(0);
        EXPECT_EQ(paragraph.GetAttributes().alignment, 0);
        EXPECT_EQ(paragraph.GetAttributes().lineSpacingRule, 0u);
        EXPECT_EQ(block.GetAngle(), 0.0f);
        EXPECT_FALSE(block.IsMirrored());
        for (CPhrase* run : runs) {
            const MatrixDecomposition parts = run->GetState().ctm.Decompose();
            EXPECT_NEAR(parts.rotation, 0.0f, 1e-3) << run->GetText().ToUtf8();
            EXPECT_FALSE(parts.mirrored) << run->GetText().ToUtf8();
            EXPECT_EQ(run->GetTextState().GetCharacterSpacing(), 0.0f);
            EXPECT_EQ(run->GetTextState().GetWordSpacing(), 0.0f);
            // The advances were measured again without the spacing: a Helvetica space is 2.78.
            if (run->GetSymbolCount() == 1) {
                EXPECT_NEAR(run->GetWidth(), 2.78f, 0.01f);
            }
        }
        const WordTrailer& last = paragraph.GetWords().back().GetTrailer();
        EXPECT_EQ(last.HasOwner(), c.synthetic);
        if (c.synthetic) {
            EXPECT_EQ(last.GetHost(), runs[2]); // "cd", last in reading order
        }
        // Laid out on one line from the block's left.
        EXPECT_EQ(paragraph.GetLineStarts(), std::vector<int32_t>{0});
        EXPECT_NEAR(runs[0]->GetOrigin().x, block.GetOrigin().x, 1e-3);
    }
}

} // namespace
