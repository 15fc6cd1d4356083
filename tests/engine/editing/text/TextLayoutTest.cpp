// Laying words out: measuring and placing lines by width, indents, spacing and alignment, the
// records' measures and edits, the block operations, and the hit tests that turn a page point
// into a text position.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"
#include "engine/editing/text/TextIterator.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "tests/engine/content/text/TextFixtures.h"
#include "tests/engine/editing/text/TextModelFixtures.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// Three words of the same width from a page of runs "aa", " ", "aa", " ", "aa", " " in Helvetica
// 10: each word one part, its page space after it.
struct ThreeWords
{
    // The runs come back in page order, so even indexes are words and odd ones the spaces after
    // them. Both widths are measured here, before a layout has moved anything.
    explicit ThreeWords(const char* font = "/F1")
        : page(std::string("BT ") + font + " 10 Tf 0 50 Td (aa) Tj ( ) Tj (aa) Tj ( ) Tj (aa) Tj ( ) Tj ET",
               "text-layout")
    {
        runs = page.Runs();
        word = runs[0]->GetSize().width;
        space = runs[1]->GetSize().width;
    }
    // Builds a paragraph over the fixture's own runs, so two paragraphs made from one fixture move
    // the same runs when laid out. The loop steps by two and stops while a following run remains:
    // with six runs, k is 0, 2 and 4, pairing each word with the space at k + 1.
    Paragraph Make(const ParagraphAttributes& attributes) const
    {
        Paragraph paragraph(attributes);
        for (size_t k = 0; k + 1 < runs.size(); k += 2) {
            WordTrailer trailer;
            trailer.InitSimple(runs[k + 1], 0.0f);
            paragraph.InsertWord(paragraph.GetWordCount(), Word({WordPart(0.0f, runs[k])}, trailer));
        }
        return paragraph;
    }

    // Holds the content that the raw pointers in runs point into, so the fixture must outlive the
    // paragraphs made from it.
    TextPage page;
    std::vector<CPhrase*> runs;
    float word = 0.0f;
    float space = 0.0f;
};

TEST(TextLayout, ARunsDescentBelowTheBaselineIsNegative)
{
    TextPage page("BT /F1 10 Tf 10 50 Td (Hx) Tj ET", "text-descent");
    const CPhrase& run = *page.Text().At(0);
    FontResource& font = *run.GetTextState().GetFont().GetFont();
    EXPECT_GT(run.GetAscent(), 0.0f);
    EXPECT_LT(run.GetDescent(), 0.0f);
    // The font's box is measured at size 1, so its height is multiplied by the run's size of 10.
    // Ascent less descent gives the full height only because the descent is negative.
    EXPECT_NEAR(run.GetAscent() - run.GetDescent(), (font.GetBBoxTop() - font.GetBBoxBottom()) * 10.0f, 1e-4);
    EXPECT_NEAR(run.GetHeight(), run.GetSize().height, 1e-4);
}

TEST(TextLayout, LinesBreakIndentSpaceAndAlignByTheParagraphsAttributes)
{
    // Helvetica and URW Times (standard 14, from the installed fonts) and DejaVu Sans embedded.
    for (const char* font : {"/F1", "/F9", "/F2"}) {
        SCOPED_TRACE(font);
        ThreeWords words(font);
        const float w = words.word, s = words.space;
        ASSERT_GT(w, 0.0f);
        ASSERT_GT(s, 0.0f);
        struct Case
        {
            const char* name;
            ParagraphAttributes attributes;
            float width;
            std::vector<int32_t> lineStarts;
            std::vector<float> xs; // each word's run origin
            // A negative value stands for a multiple of the natural height: -1.5 expects a step of
            // 1.5 × (ascent − descent).
            float lineStep;        // from one line's baseline to the next's; 0: ascent − descent
        };
        ParagraphAttributes plain;
        plain.left = 0.0f;
        plain.top = 100.0f;
        ParagraphAttributes hanging = plain, indented = plain, fixed = plain, factor = plain, right = plain,
                            centred = plain;
        // Both cases start from 40 + 10 = 50. A positive first-line indent shifts only the first
        // line, giving 60, 50, 50. A negative one leaves the first line at 50 and pushes the later
        // ones right by its size, giving 50, 60, 60.
        hanging.left = indented.left = 40.0f;
        hanging.leftIndent = indented.leftIndent = 10.0f;
        hanging.firstLineIndent = -10.0f;
        indented.firstLineIndent = 10.0f;
        // Rule 1 makes lineSpacing a distance in points. Under the default rule, used by the
        // factor case below, the same field multiplies the natural line height.
        fixed.lineSpacingRule = 1;
        fixed.lineSpacing = 14.0f;
        factor.lineSpacing = 1.5f;
        // 1 is right and 2 is centred. Both measure the line with its last space, 3 × (w + s)
        // here, so a right-aligned last word starts at 200 − (w + s) and ends one space short of
        // the edge.
        right.alignment = 1;
        centred.alignment = 2;
        // The space after the second word is left out: only the word's own end decides whether it
        // fits.
        const float one = 2 * w + s; // two words and the space between
        // The first two widths bracket the fitting tolerance, which lies between 0.005 and 0.02
        // points. At w / 2 not even one word fits, yet each line still takes one, so no line is
        // empty. The indent cases leave one word, its space and 1 point after the left indent,
        // which sends the next word to a new line.
        const std::vector<Case> cases{
            {"a word ending 0.005 beyond stays", plain, one - 0.005f, {0, 2}, {0, w + s, 0}, 0},
            {"a word ending 0.02 beyond goes", plain, one - 0.02f, {0, 1, 2}, {0, 0, 0}, 0},
            {"a first word wider than the block", plain, w / 2, {0, 1, 2}, {0, 0, 0}, 0},
            {"hanging indent", hanging, 10.0f + w + s + 1.0f, {0, 1, 2}, {50, 60, 60}, 0},
            {"first-line indent", indented, 10.0f + w + s + 1.0f, {0, 1, 2}, {60, 50, 50}, 0},
            {"a fixed line distance", fixed, w / 2, {0, 1, 2}, {0, 0, 0}, 14.0f},
            {"a spacing factor", factor, w / 2, {0, 1, 2}, {0, 0, 0}, -1.5f},
            {"right, the trailing space inside",
             right,
             200.0f,
             {0},
             {200 - 3 * (w + s), 200 - 2 * (w + s), 200 - (w + s)},
             0},
            {"centred",
             centred,
             200.0f,
             {0},
             {(200 - 3 * (w + s)) / 2, (200 - 3 * (w + s)) / 2 + w + s,
              (200 - 3 * (w + s)) / 2 + 2 * (w + s)},
             0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Paragraph paragraph = words.Make(c.attributes);
            paragraph.Layout(c.width);
            EXPECT_EQ(paragraph.GetLineStarts(), c.lineStarts);
            // The words share one font and size, so the first word's height serves for each line.
            const float natural = paragraph.GetWord(0).GetAscent() - paragraph.GetWord(0).GetDescent();
            const float step = c.lineStep > 0 ? c.lineStep : c.lineStep < 0 ? -c.lineStep * natural : natural;
            // The paragraph's top is 100, and the first baseline lies one ascent below it whatever
            // the line spacing.
            const float firstBaseline = 100.0f - paragraph.GetWord(0).GetAscent();
            for (int32_t k = 0; k < 3; ++k) {
                const Point origin = words.runs[static_cast<size_t>(2 * k)]->GetOrigin();
                EXPECT_NEAR(origin.x, c.xs[static_cast<size_t>(k)], 1e-3) << k;
                const auto line =
                    std::find(c.lineStarts.begin(), c.lineStarts.end(), paragraph.GetLineFirstWord(k)) -
                    c.lineStarts.begin();
                EXPECT_NEAR(origin.y, firstBaseline - static_cast<float>(line) * step, 1e-3) << k;
                // The trailing space follows its word.
                EXPECT_NEAR(words.runs[static_cast<size_t>(2 * k + 1)]->GetOrigin().x, origin.x + w, 1e-3)
                    << k;
            }
            // The last line counts with its full step: three lines at a fixed 14 make 42, not 28
            // plus a natural height.
            EXPECT_NEAR(paragraph.GetHeight(), static_cast<float>(c.lineStarts.size()) * step, 1e-3);
            // Word 2 ends its line and word 0 starts one in each case, however the lines break.
            EXPECT_EQ(paragraph.GetLineLastWord(2), 2);
            EXPECT_EQ(paragraph.GetLineFirstWord(0), 0);
        }
    }
}

TEST(TextLayout, LayingOutAgainMovesNoRunAndNothingIsMovedToAPlaceThatIsNoNumber)
{
    ThreeWords words;
    ParagraphAttributes attributes;
    attributes.top = 90.0f;
    Paragraph paragraph = words.Make(attributes);
    // One point more than a word leaves no room for a second, so the paragraph gets three lines
    // and runs are moved both down and across.
    paragraph.Layout(words.word + 1.0f);
    // All six matrix values are kept and compared exactly, so even a rounding drift from moving a
    // run by almost nothing would show.
    std::vector<std::array<float, 6>> before;
    for (CPhrase* run : words.runs) {
        std::array<float, 6> v{};
        run->GetState().ctm.GetValues(v[0], v[1], v[2], v[3], v[4], v[5]);
        before.push_back(v);
    }
    paragraph.Layout(words.word + 1.0f);
    for (size_t k = 0; k < words.runs.size(); ++k) {
        std::array<float, 6> v{};
        words.runs[k]->GetState().ctm.GetValues(v[0], v[1], v[2], v[3], v[4], v[5]);
        EXPECT_EQ(v, before[k]) << k;
    }

    // A spacing factor of infinity over the lines falls back to their own height; a width that is
    // no number leaves every run where it is.
    Paragraph wild = words.Make(attributes);
    // Set after the paragraph is made, through the live attributes, so the layout itself has to
    // cope with the value.
    wild.GetAttributes().lineSpacing = std::numeric_limits<float>::infinity();
    wild.Layout(words.word + 1.0f);
    EXPECT_TRUE(std::isfinite(wild.GetHeight()));
    for (CPhrase* run : words.runs) {
        EXPECT_TRUE(std::isfinite(run->GetOrigin().x));
        EXPECT_TRUE(std::isfinite(run->GetOrigin().y));
    }
    // Covers two bad inputs in turn: a width that is no number, then a finite width with a left
    // edge that is no number. The comparison also fails if the origin became NaN, since NaN equals
    // nothing.
    const Point kept = words.runs[0]->GetOrigin();
    wild.Layout(std::numeric_limits<float>::quiet_NaN());
    wild.GetAttributes().left = std::numeric_limits<float>::quiet_NaN();
    wild.Layout(100.0f);
    EXPECT_EQ(words.runs[0]->GetOrigin(), kept);
}

TEST(TextLayout, WordMeasuresAndEdits)
{
    ThreeWords words;
    Paragraph paragraph = words.Make(ParagraphAttributes());
    const Word& word = paragraph.GetWord(0);
    EXPECT_EQ(word.GetText().ToUtf8(), "aa ");
    // Text and quads take in the trailing space (two letters and one space), while the width and
    // bounds checked below stop at the letters.
    EXPECT_EQ(word.GetSymbolQuads().size(), 3u);
    EXPECT_FLOAT_EQ(word.GetSize().width, words.word);
    EXPECT_TRUE(word.UsesRun(words.runs[0]));
    EXPECT_TRUE(word.UsesRun(words.runs[1]));
    EXPECT_FALSE(word.UsesRun(words.runs[2]));
    EXPECT_EQ(word.GetBounds(), words.runs[0]->GetBoundingRect());

    // A word that is only a space.
    const Word bare(word.GetTrailer());
    EXPECT_EQ(bare.GetText().ToUtf8(), " ");
    EXPECT_EQ(bare.GetSymbolQuads().size(), 1u);
    EXPECT_EQ(bare.GetSize().width, 0.0f);
    const Rectangle box = words.runs[1]->GetSymbolRect(0);
    EXPECT_FLOAT_EQ(bare.GetSize().height, box.y2 - box.y1);
    EXPECT_EQ(bare.GetBounds().x2, box.x1);

    // A reference past its run.
    Word broken = word;
    // The run has only symbols 0 and 1. Adding the reference is accepted; the bad index shows up
    // when the text is read.
    broken.GetPart(0).GetSymbolRefs().Add(SymbolRef(words.runs[0], 5));
    EXPECT_THROW(broken.GetText(), CPhrase::Symbols::ZelkListException);

    // Taking a word out and putting it back keeps its synthetic space's holders.
    Paragraph owned(ParagraphAttributes{});
    const WordTrailer synthetic = WordTrailer::SyntheticSpace(*words.runs[4], 0.0f);
    owned.InsertWord(0, Word({WordPart(0.0f, words.runs[4])}, synthetic));
    // Counted once the paragraph holds its copy of the trailer, so this is the number to return to
    // after the round trip.
    const long holders = synthetic.GetOwner().use_count();
    Word taken = owned.TakeWord(0);
    EXPECT_EQ(owned.GetWordCount(), 0);
    owned.InsertWord(0, taken);
    // Drops the local word's hold on the synthetic run; otherwise the count would stay one higher
    // than before.
    taken = Word(WordTrailer());
    EXPECT_EQ(synthetic.GetOwner().use_count(), holders);
    EXPECT_THROW(owned.TakeWord(1), Paragraph::ZelkListException);
    // Taking the only part leaves a word of no parts rather than failing. The part still names its
    // run, stray reference included.
    const WordPart part = broken.TakePart(0);
    EXPECT_EQ(broken.GetPartCount(), 0);
    broken.InsertPart(0, part);
    EXPECT_EQ(broken.GetPart(0).GetPhrase(), words.runs[0]);
}

TEST(TextLayout, BlockOperations)
{
    ThreeWords words;
    ParagraphAttributes attributes;
    Paragraph first(attributes), second(attributes);
    Paragraph all = words.Make(attributes);
    // Words 0 and 1 go into separate paragraphs, leaving the third word's runs out of the block
    // until later.
    first.InsertWord(0, all.GetWord(0));
    second.InsertWord(0, all.GetWord(1));
    second.GetAttributes().spaceBefore = 4.0f;
    TextBlock block({10.0f, 90.0f}, 1.0f, 0.0f, false);
    block.AddParagraph(first);
    block.AddParagraph(second);
    // Paragraphs not yet laid out have no height, so only the second one's space before counts.
    EXPECT_FLOAT_EQ(block.GetSize().height, 4.0f);
    // A paragraph's text ends in a line break in place of its last word's space, yet the quads
    // still include that space: 2 × (2 letters + 1 space) = 6.
    EXPECT_EQ(block.GetText().ToUtf8(), "aa\r\naa\r\n");
    EXPECT_EQ(block.GetSymbolQuads().size(), 6u);

    block.Layout();
    // Widened to the widest word, never narrowed; the paragraphs stacked from the top.
    EXPECT_FLOAT_EQ(block.GetSize().width, words.word);
    const float h0 = block.GetParagraph(0).GetHeight(), h1 = block.GetParagraph(1).GetHeight();
    EXPECT_FLOAT_EQ(block.GetSize().height, h0 + h1 + 4.0f);
    // The second paragraph's top excludes its own space before. That is taken off inside the
    // paragraph, which is why the baseline below subtracts a further 4.
    EXPECT_FLOAT_EQ(block.GetParagraph(1).GetAttributes().top, 90.0f - h0);
    EXPECT_FLOAT_EQ(block.GetParagraph(1).GetAttributes().left, 10.0f);
    EXPECT_NEAR(words.runs[2]->GetOrigin().y,
                90.0f - h0 - 4.0f - block.GetParagraph(1).GetWord(0).GetAscent(), 1e-3);
    block.SetWidth(500.0f);
    block.Layout();
    EXPECT_FLOAT_EQ(block.GetSize().width, 500.0f);

    // Turning to the angle the runs have changes no matrix.
    std::array<float, 6> before{}, after{};
    words.runs[0]->GetState().ctm.GetValues(before[0], before[1], before[2], before[3], before[4], before[5]);
    block.SetAngle(0.0f);
    words.runs[0]->GetState().ctm.GetValues(after[0], after[1], after[2], after[3], after[4], after[5]);
    EXPECT_EQ(before, after);
    block.SetAngle(90.0f);
    EXPECT_NEAR(words.runs[0]->GetRotation(), 90.0f, 1e-3);
    // The page spaces turn along with the words, or they would drift off the rotated line.
    EXPECT_NEAR(words.runs[1]->GetRotation(), 90.0f, 1e-3);
    EXPECT_EQ(block.GetAngle(), 90.0f);

    // Synthetic spaces are no runs of the page.
    Paragraph last(attributes);
    // Uses the third word's run with a made-up space instead of the page space in runs[5], so
    // neither that run nor the synthetic one may appear among the block's runs.
    last.InsertWord(0,
                    Word({WordPart(0.0f, words.runs[4])}, WordTrailer::SyntheticSpace(*words.runs[4], 0.0f)));
    block.InsertParagraph(2, last);
    EXPECT_EQ(block.GetRuns(), (std::vector<CPhrase*>{words.runs[0], words.runs[1], words.runs[2],
                                                      words.runs[3], words.runs[4]}));
    EXPECT_TRUE(block.UsesRun(words.runs[4]));
    EXPECT_FALSE(block.UsesRun(words.runs[5]));
    // Removal moves the later paragraphs down an index and ends the block's use of the runs, while
    // the taken paragraph keeps pointing to them.
    const Paragraph taken = block.TakeParagraph(0);
    EXPECT_EQ(block.GetParagraphCount(), 2);
    EXPECT_FALSE(block.UsesRun(words.runs[0]));
    EXPECT_TRUE(taken.GetWord(0).UsesRun(words.runs[0]));
}

// Hit tests over a page of five blocks: "cd" at (23, 701) and "ab" one point lower at x 20 (the
// two overlap); "efghij" over "ef " with its page space (one paragraph, the space inside the
// block), and "gh" far to its right; "ij" and, past a gap on its line, "kl".
class TextHitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(document.Open(CourierPdf(folder.Path() / "hits.pdf", {{{20.0f, 700.0f, "ab"},
                                                                           {23.0f, 701.0f, "cd"},
                                                                           {20.0f, 512.0f, "efghij"},
                                                                           {20.0f, 500.0f, "ef "},
                                                                           {200.0f, 500.0f, "gh"},
                                                                           {20.0f, 300.0f, "ij"},
                                                                           {40.0f, 300.0f, "kl"}}})));
        list = &document.GetPageList();
        // The tests address blocks by index, so a different grouping of the lines must stop them
        // here.
        ASSERT_EQ(GetTextBlocks(*list->GetPage(0)).Count(), 5);
    }
    // Page and paragraph are fixed at 0, as each block has a single paragraph. A part index one
    // past the word's last part means the place after its parts, where a trailing space sits.
    TextIterator At(int32_t block, int32_t word, int32_t part, int32_t symbol) const
    {
        return TextIterator(*list, TextIndices{0, block, 0, word, part, symbol});
    }

    // Declared before the document so that it is destroyed after it: the opened file lies in this
    // folder.
    ScratchFolder folder{"text-hits"};
    CountingDocument document;
    PageList* list = nullptr;
};

TEST_F(TextHitTest, PositionAtTakesTheFirstSymbolHoldingThePointUnlessALaterBlockIsStrictlyNearer)
{
    const TextIterator end(*list, TextIterator::Where::End);
    struct Case
    {
        const char* name;
        Point point;
        TextIterator expected;
    };
    // Symbols are 6 wide, so a spans x 20 to 26 and c 23 to 29, with centres at 23 and 26. At 23.5
    // a is nearer, at 25.5 c is. The space after "ef" spans 32 to 38 and holds 33; it is word 1 of
    // its block, "efghij" being word 0. In "gh", h starts at 206. The last point, 39, falls in the
    // gap between "ij", ending at 32, and "kl", starting at 40.
    const std::vector<Case> cases{
        {"outside every block", {5.0f, 5.0f}, end},
        // "cd", a point higher, reads first: block 0, "ab" block 1.
        {"in the overlap, nearer the later block's a", {23.5f, 702.5f}, At(1, 0, 0, 0)},
        {"in the overlap, nearer the first block's c", {25.5f, 703.5f}, At(0, 0, 0, 0)},
        {"the final trailing space", {33.0f, 501.0f}, At(2, 1, 1, 0)},
        {"a symbol of a later block", {207.0f, 501.0f}, At(3, 0, 0, 1)},
        {"in the block, in no symbol box", {39.0f, 301.0f}, end},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PositionAt(*list, 0, c.point), c.expected);
    }
}

TEST_F(TextHitTest, NearestPositionInTheWordOfARun)
{
    // "ab" has positions at x 20, 26 and 32. Unlike the hit test above, a point outside the word
    // still gives an answer: 0 goes to the first position, 27 to the one before b, and 200 to the
    // one after the last letter, though no space follows it.
    CPhrase* ab = At(1, 0, 0, 0).GetPhrase();
    EXPECT_EQ(NearestPositionInWord(*list, 0, ab, {0.0f, 701.0f}), At(1, 0, 0, 0));
    EXPECT_EQ(NearestPositionInWord(*list, 0, ab, {27.0f, 701.0f}), At(1, 0, 0, 1));
    EXPECT_EQ(NearestPositionInWord(*list, 0, ab, {200.0f, 701.0f}), At(1, 0, 1, 0));
    // A run from another document belongs to no word of this page, so the answer is the end
    // position even though the point lies over "ab".
    TextPage other("BT /F1 10 Tf (x) Tj ET", "text-hits-other");
    EXPECT_EQ(NearestPositionInWord(*list, 0, other.Text().At(0), {20.0f, 701.0f}),
              TextIterator(*list, TextIterator::Where::End));
}

} // namespace
