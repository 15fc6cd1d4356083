// Positions in the text of a document: counts at every level, the moves by symbol and by unit
// across paragraphs, blocks and pages without text, the moved copies, lines up and down, and the
// step counts between positions.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "engine/content/text/Phrase.h"
#include "engine/editing/text/TextIterator.h"
#include "tests/engine/editing/text/TextModelFixtures.h"

using namespace Zelk;
using namespace ZelkTest;

namespace Zelk {
// Failures name the position.
inline void PrintTo(const TextIterator& at, std::ostream* out)
{
    // GoogleTest finds this printer by argument-dependent lookup, so it has to stand in the
    // namespace of TextIterator. The indices come out in the order At() below takes them, so a
    // printed position can be typed straight into a case.
    const TextIndices& i = at.GetIndices();
    *out << "(" << i.page << ", " << i.block << ", " << i.paragraph << ", " << i.word << ", " << i.part
         << ", " << i.symbol << ")";
}
} // namespace Zelk

namespace {

using ListError = TextIterator::ZelkListException;

// Page 1: three lines made one paragraph of three lines by hand (the lines' first words 0, 2
// and 4): "abcdefgh ij" at x 20, "kl mn" at x 23, "opq" at x 20. Page 2: no text. Page 3: two
// blocks of two one-line paragraphs, "rs tu" and "vw", then "xy z" and "end". Page 4: no text.
const std::vector<std::vector<CourierLine>> kPages{
    {{20.0f, 700.0f, "abcdefgh ij"}, {23.0f, 688.0f, "kl mn"}, {20.0f, 676.0f, "opq"}},
    {},
    {{20.0f, 700.0f, "rs tu"}, {20.0f, 688.0f, "vw"}, {20.0f, 400.0f, "xy z"}, {20.0f, 388.0f, "end"}},
    {},
};

// Regroups the words of a block so that each line becomes a paragraph with the attributes of the
// paragraph it came from. Line starts are word indices: three words with starts {0, 2} give one
// paragraph of words 0 and 1 and another of word 2. A paragraph without line starts would add
// nothing, and its words would be dropped.
void OneParagraphPerLine(TextBlock& block)
{
    std::vector<Paragraph> lines;
    for (const Paragraph& paragraph : block.GetParagraphs()) {
        const std::vector<int32_t>& starts = paragraph.GetLineStarts();
        for (size_t l = 0; l < starts.size(); ++l) {
            Paragraph line(paragraph.GetAttributes());
            // A line runs up to the next line's first word. The last line has no next start, so
            // the paragraph's word count closes it.
            const int32_t end = l + 1 < starts.size() ? starts[l + 1] : paragraph.GetWordCount();
            for (int32_t w = starts[l]; w < end; ++w)
                line.GetWords().push_back(paragraph.GetWord(w));
            // Word indices count from the paragraph's own first word, so the one line of the new
            // paragraph starts at 0 wherever it stood before.
            line.GetLineStarts() = {0};
            lines.push_back(std::move(line));
        }
    }
    // The swap waits until the loop is over, because the loop reads the very paragraphs this
    // replaces.
    block.GetParagraphs() = std::move(lines);
}

// Opens the four-page document for each test and fixes the grouping of its words by hand, so the
// indices written in the tests depend on SetUp() and not on how building joins lines.
class TextIteratorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp() at once, and GoogleTest then skips the test body, so
        // At() and End() are not reached with a null list.
        ASSERT_TRUE(document.Open(CourierPdf(folder.Path() / "text.pdf", kPages)));
        list = &document.GetPageList();
        TextBlock& block = GetTextBlock(*list->GetPage(0), 0);
        ASSERT_EQ(GetTextBlocks(*list->GetPage(0)).Count(), 1);
        // The words of any later paragraphs are appended to the first in order, giving "abcdefgh",
        // "ij", "kl", "mn" and "opq" the indices 0 to 4. If building already made one paragraph,
        // the loop and the erase do nothing.
        std::vector<Paragraph>& paragraphs = block.GetParagraphs();
        for (size_t p = 1; p < paragraphs.size(); ++p)
            for (const Word& word : paragraphs[p].GetWords())
                paragraphs[0].GetWords().push_back(word);
        paragraphs.erase(paragraphs.begin() + 1, paragraphs.end());
        // Set only after the merge, since 2 and 4 index the joined word list: "kl" opens the
        // second line and "opq" the third.
        paragraphs[0].GetLineStarts() = {0, 2, 4};
        // Building joins the lines of page 3 into paragraphs of two lines; these tests want a
        // paragraph for each line.
        for (TextBlock& built : GetTextBlocks(*list->GetPage(2)))
            OneParagraphPerLine(built);
    }

    // Arguments go from the outermost level to the innermost, all counted from 0, so page 2 here
    // is the third page. Indices past the end of a level are accepted too, and the count tests
    // rely on that.
    TextIterator At(int32_t page, int32_t block, int32_t paragraph, int32_t word, int32_t part,
                    int32_t symbol) const
    {
        return TextIterator(*list, TextIndices{page, block, paragraph, word, part, symbol});
    }
    TextIterator End() const { return TextIterator(*list, TextIterator::Where::End); }

    // Declared before the document, so it is destroyed after it: the document's file lies in this
    // folder.
    ScratchFolder folder{"text-iterator"};
    CountingDocument document;
    // Borrowed from the document, and null until SetUp() has opened it.
    PageList* list = nullptr;
};

TEST_F(TextIteratorTest, CountsAtEveryLevelAreZeroPastTheEndOfTheLevelAbove)
{
    struct Case
    {
        TextIterator at;
        // The part count includes the trailing space as a last part: "abcdefgh" is one part of 8
        // symbols, yet counts 2, and part index 1 has the single symbol of the space.
        int32_t blocks, paragraphs, words, parts, symbols;
    };
    const std::vector<Case> cases{
        {At(0, 0, 0, 0, 0, 0), 1, 1, 5, 2, 8},
        {At(0, 0, 0, 0, 1, 0), 1, 1, 5, 2, 1}, // the trailing space
        {At(0, 0, 0, 1, 0, 0), 1, 1, 5, 2, 2},
        {At(0, 0, 0, 1, 2, 0), 1, 1, 5, 2, 0}, // past the trailing space
        {At(0, 0, 0, 5, 0, 0), 1, 1, 5, 0, 0},
        {At(0, 0, 1, 0, 0, 0), 1, 1, 0, 0, 0},
        {At(0, 1, 0, 0, 0, 0), 1, 0, 0, 0, 0},
        {At(1, 0, 0, 0, 0, 0), 0, 0, 0, 0, 0}, // a page without text
        {At(2, 0, 0, 0, 0, 0), 2, 2, 2, 2, 2},
        {At(2, 1, 1, 0, 0, 0), 2, 2, 1, 2, 3},
        {End(), 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.at));
        // The page count needs no valid index above it, so it stays 4 even at the end position,
        // where the other counts are 0.
        EXPECT_EQ(c.at.GetPageCount(), 4);
        EXPECT_EQ(c.at.GetBlockCount(), c.blocks);
        EXPECT_EQ(c.at.GetParagraphCount(), c.paragraphs);
        EXPECT_EQ(c.at.GetWordCount(), c.words);
        EXPECT_EQ(c.at.GetPartCount(), c.parts);
        EXPECT_EQ(c.at.GetSymbolCount(), c.symbols);
    }
    EXPECT_EQ(TextIterator(*list, TextIterator::Where::First), At(0, 0, 0, 0, 0, 0));
    // The end is the position whose page index equals the page count, with zeros below it.
    EXPECT_EQ(End(), At(4, 0, 0, 0, 0, 0));
    EXPECT_TRUE(End().IsAtEnd());
}

TEST_F(TextIteratorTest, PositionTestsAndRecords)
{
    EXPECT_EQ(At(0, 0, 0, 1, 0, 1).GetSymbol().GetChar(), u'j');
    EXPECT_EQ(At(2, 1, 1, 0, 0, 1).GetSymbol().GetChar(), u'n');
    // The trailing space of a word that ends its line is a run of its own, in no text object.
    const TextIterator trailing = At(0, 0, 0, 1, 1, 0);
    EXPECT_TRUE(trailing.IsOnTrailingSymbol());
    EXPECT_EQ(trailing.GetSymbol().GetChar(), u' ');
    EXPECT_EQ(trailing.GetPhrase(), trailing.GetWord().GetTrailer().GetOwner().get());
    // The trailing space takes a part index but is no WordPart, so GetPart() throws there while
    // GetSymbol() and GetPhrase() still answer.
    EXPECT_THROW(trailing.GetPart(), ListError);
    EXPECT_THROW(End().GetWord(), ListError);

    const TextIterator lastOfPage = At(0, 0, 0, 4, 1, 0);
    EXPECT_TRUE(lastOfPage.IsAtParagraphEnd());
    EXPECT_TRUE(lastOfPage.IsAtBlockEnd());
    EXPECT_TRUE(lastOfPage.IsAtPageEnd());
    EXPECT_EQ(GetLastTextPosition(*list, 0), lastOfPage);
    const TextIterator endOfFirstBlock = At(2, 0, 1, 0, 1, 0);
    EXPECT_TRUE(endOfFirstBlock.IsAtBlockEnd());
    EXPECT_FALSE(endOfFirstBlock.IsAtPageEnd());
    // Asked from the first paragraph, the answer still lies in the last one: the trailing space of
    // "vw".
    EXPECT_EQ(At(2, 0, 0, 1, 0, 1).BlockLastPosition(), endOfFirstBlock);
    EXPECT_EQ(GetLastTextPosition(*list, 2), At(2, 1, 1, 0, 1, 0));
    EXPECT_FALSE(At(2, 0, 0, 1, 1, 0).IsAtBlockEnd()); // a paragraph's end only
    EXPECT_TRUE(At(2, 0, 0, 1, 1, 0).IsAtParagraphEnd());

    EXPECT_TRUE(At(0, 0, 0, 1, 0, 1).IsAtLastSymbolOfPart());
    EXPECT_FALSE(At(0, 0, 0, 1, 0, 0).IsAtLastSymbolOfPart());
    EXPECT_TRUE(At(0, 0, 0, 0, 0, 0).IsInFirstParagraph());
    // This is the first paragraph of its own page and block, yet the answer is false: the page
    // index counts as well.
    EXPECT_FALSE(At(2, 0, 0, 0, 0, 0).IsInFirstParagraph());
    EXPECT_TRUE(At(0, 0, 0, 2, 0, 1).IsSameLine(At(0, 0, 0, 3, 1, 0)));
    // Words 1 and 2 are neighbours in one paragraph, but the line start at 2 parts them.
    EXPECT_FALSE(At(0, 0, 0, 1, 0, 0).IsSameLine(At(0, 0, 0, 2, 0, 0)));
    EXPECT_TRUE(At(2, 0, 0, 1, 0, 0).IsSameParagraph(At(2, 0, 0, 0, 1, 0)));
    EXPECT_FALSE(At(2, 0, 0, 1, 0, 0).IsSameWord(At(2, 0, 0, 0, 1, 0)));
}

// Each row is checked in both directions, so a change to how NextSymbol() crosses a boundary needs
// the matching change in StepBack() and Previous().
TEST_F(TextIteratorTest, NextSymbolCrossesTrailingSpacesParagraphsBlocksAndPagesAndStepBackUndoesIt)
{
    struct Case
    {
        TextIterator from, to;
    };
    const std::vector<Case> cases{
        {At(0, 0, 0, 0, 0, 6), At(0, 0, 0, 0, 0, 7)},
        {At(0, 0, 0, 0, 0, 7), At(0, 0, 0, 0, 1, 0)}, // onto the trailing space
        {At(0, 0, 0, 0, 1, 0), At(0, 0, 0, 1, 0, 0)}, // a word's start after it
        {At(0, 0, 0, 4, 1, 0), At(2, 0, 0, 0, 0, 0)}, // over the page without text
        {At(2, 0, 0, 1, 1, 0), At(2, 0, 1, 0, 0, 0)}, // the next paragraph
        {At(2, 0, 1, 0, 1, 0), At(2, 1, 0, 0, 0, 0)}, // the next block
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.from));
        TextIterator moved = c.from;
        moved.NextSymbol();
        EXPECT_EQ(moved, c.to);
        moved.StepBack();
        EXPECT_EQ(moved, c.from);
        EXPECT_EQ(c.to.Previous(), c.from);
    }
    // The last symbol of the text goes to the end, which stays where it is.
    TextIterator last = At(2, 1, 1, 0, 1, 0);
    last.NextSymbol();
    EXPECT_EQ(last, End());
    // The end is a fixed point and does not throw, so a loop over NextSymbol() must test IsAtEnd()
    // to stop.
    last.NextSymbol();
    EXPECT_EQ(last, End());
}

TEST_F(TextIteratorTest, MovesByUnitLandOnTheUnitsStartAndSkipPagesWithoutText)
{
    enum class Move
    {
        NextBlock,
        PreviousBlock,
        NextParagraph,
        PreviousParagraph,
        NextWord,
        PreviousWord,
        NextPart,
        PreviousPart
    };
    struct Case
    {
        Move move;
        TextIterator from, to;
    };
    // A previous move goes to the unit before the current one, not to the start of the current
    // one: from inside the second block of page 3 it lands on the start of the first. The start is
    // meant even when moving back, so PreviousWord from page 3 lands on the "o" of "opq", not on
    // its trailing space.
    const std::vector<Case> cases{
        {Move::NextBlock, At(0, 0, 0, 2, 1, 0), At(2, 0, 0, 0, 0, 0)},
        {Move::NextBlock, At(2, 1, 0, 0, 0, 1), End()},
        {Move::PreviousBlock, At(2, 1, 1, 0, 0, 1), At(2, 0, 0, 0, 0, 0)},
        {Move::PreviousBlock, At(2, 0, 1, 0, 0, 0), At(0, 0, 0, 0, 0, 0)},
        {Move::NextParagraph, At(2, 0, 0, 1, 0, 1), At(2, 0, 1, 0, 0, 0)},
        {Move::PreviousParagraph, At(2, 1, 0, 0, 0, 0), At(2, 0, 1, 0, 0, 0)},
        {Move::NextWord, At(0, 0, 0, 4, 0, 1), At(2, 0, 0, 0, 0, 0)},
        {Move::PreviousWord, At(2, 0, 0, 0, 0, 0), At(0, 0, 0, 4, 0, 0)},
        {Move::NextPart, At(0, 0, 0, 0, 0, 3), At(0, 0, 0, 0, 1, 0)},
        {Move::PreviousPart, At(0, 0, 0, 1, 0, 0), At(0, 0, 0, 0, 1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.from) + " move " + std::to_string(static_cast<int>(c.move)));
        TextIterator moved = c.from;
        switch (c.move) {
        case Move::NextBlock:
            moved.NextBlock();
            break;
        case Move::PreviousBlock:
            moved.PreviousBlock();
            break;
        case Move::NextParagraph:
            moved.NextParagraph();
            break;
        case Move::PreviousParagraph:
            moved.PreviousParagraph();
            break;
        case Move::NextWord:
            moved.NextWord();
            break;
        case Move::PreviousWord:
            moved.PreviousWord();
            break;
        case Move::NextPart:
            moved.NextPart();
            break;
        case Move::PreviousPart:
            moved.PreviousPart();
            break;
        }
        EXPECT_EQ(moved, c.to);
    }
}

TEST_F(TextIteratorTest, MovingBackBeforeTheFirstPositionThrowsAndLeavesThePageAtTheFailedIndex)
{
    TextIterator first(*list, TextIterator::Where::First);
    EXPECT_THROW(first.StepBack(), ListError);
    // The iterator is not put back after the throw: its page index stays at -1, so a caller that
    // wants to go on needs a copy taken beforehand.
    EXPECT_EQ(first.GetPageIndex(), -1);
    TextIterator word = At(0, 0, 0, 0, 0, 3);
    // Being inside the first word does not help, since the move looks for a word before it and
    // there is none.
    EXPECT_THROW(word.PreviousWord(), ListError);
    EXPECT_THROW(At(0, 0, 0, 0, 0, 0).WordStart(), ListError);
}

TEST_F(TextIteratorTest, MovedCopiesLeaveTheirArgument)
{
    struct Case
    {
        const char* name;
        TextIterator result, expected;
    };
    // WordStart() depends on where it is asked: inside a word it gives that word's start, but at a
    // start it gives the start of the word before, over pages without text if need be. The first
    // position therefore has no answer and throws, as tested above.
    const TextIterator inWord = At(0, 0, 0, 1, 0, 1);
    const std::vector<Case> cases{
        {"word start inside a word", inWord.WordStart(), At(0, 0, 0, 1, 0, 0)},
        {"word start at a word's start", At(0, 0, 0, 1, 0, 0).WordStart(), At(0, 0, 0, 0, 0, 0)},
        {"word start across pages", At(2, 0, 0, 0, 0, 0).WordStart(), At(0, 0, 0, 4, 0, 0)},
        {"next word start", At(0, 0, 0, 4, 0, 2).NextWordStart(), At(2, 0, 0, 0, 0, 0)},
        {"line start", At(0, 0, 0, 3, 0, 1).LineStart(), At(0, 0, 0, 2, 0, 0)},
        {"line end", At(0, 0, 0, 2, 0, 0).LineEnd(), At(0, 0, 0, 3, 1, 0)},
        {"line end of the last line", At(0, 0, 0, 4, 0, 0).LineEnd(), At(0, 0, 0, 4, 1, 0)},
        {"block start", At(2, 1, 1, 0, 0, 1).BlockStart(), At(2, 1, 0, 0, 0, 0)},
        {"page start", At(2, 1, 1, 0, 0, 1).PageStart(), At(2, 0, 0, 0, 0, 0)},
        {"advanced", At(0, 0, 0, 0, 0, 7).Advanced(3), At(0, 0, 0, 1, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, c.expected);
    }
    EXPECT_EQ(inWord, At(0, 0, 0, 1, 0, 1));
}

TEST_F(TextIteratorTest, LinesUpAndDownTakeTheNearestLeftEdgeTheFirstOfEquals)
{
    // Edges: "abcdefgh ij" from 20 by 6 (the space at 68, i at 74, its synthetic space at 86);
    // "kl mn" from 23 (the page's space at 35, the synthetic one after mn at 53); "opq" from 20.
    ASSERT_FLOAT_EQ(At(0, 0, 0, 1, 0, 0).GetSymbol().GetRect().x1, 20.0f + 9 * kCourierAdvance);
    // Five characters of 6 from 23 put the synthetic space at 53. The edges are asserted first
    // because the rows below are worked out from them.
    ASSERT_FLOAT_EQ(At(0, 0, 0, 3, 1, 0).GetSymbol().GetRect().x1, 53.0f);
    struct Case
    {
        const char* name;
        TextIterator result, expected;
    };
    // The row up from the trailing space is a tie as well: 53 lies 3 from both 50 and 56 in the
    // line above, and the earlier symbol, index 5, wins. With no line to go to, the result is the
    // end position in both directions, not an exception.
    const std::vector<Case> cases{
        {"down, nearest", At(0, 0, 0, 0, 0, 0).LineDown(), At(0, 0, 0, 2, 0, 0)},
        {"down onto a shorter line, its trailing space", At(0, 0, 0, 1, 0, 0).LineDown(),
         At(0, 0, 0, 3, 1, 0)},
        {"down, a tie", At(0, 0, 0, 2, 0, 0).LineDown(), At(0, 0, 0, 4, 0, 0)},
        {"up, a tie", At(0, 0, 0, 2, 0, 0).LineUp(), At(0, 0, 0, 0, 0, 0)},
        {"up from the trailing space", At(0, 0, 0, 3, 1, 0).LineUp(), At(0, 0, 0, 0, 0, 5)},
        {"up, nearest", At(0, 0, 0, 4, 0, 0).LineUp(), At(0, 0, 0, 2, 0, 0)},
        {"down to the next page with text, a page space", At(0, 0, 0, 4, 0, 2).LineDown(),
         At(2, 0, 0, 0, 1, 0)},
        {"up to the previous page with text", At(2, 0, 0, 0, 0, 0).LineUp(), At(0, 0, 0, 4, 0, 0)},
        {"up from the first line", At(0, 0, 0, 1, 0, 1).LineUp(), End()},
        {"down from the last line", At(2, 1, 1, 0, 0, 2).LineDown(), End()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, c.expected);
    }
}

TEST_F(TextIteratorTest, AdvancingByTheStepsBetweenTwoPositionsReachesTheSecond)
{
    // Kept in ascending order, since the loops below only ask for steps from an earlier entry to
    // the same or a later one. From the first to the last it is 40 steps: 22 on page 1 (17 symbols
    // and 5 trailing spaces) and 18 on page 3, with none for the empty page between.
    const std::vector<TextIterator> ordered{
        At(0, 0, 0, 0, 0, 0), At(0, 0, 0, 0, 0, 5), At(0, 0, 0, 0, 1, 0),
        At(0, 0, 0, 3, 0, 1), At(0, 0, 0, 4, 1, 0), At(2, 0, 0, 0, 0, 0),
        At(2, 0, 1, 0, 1, 0), At(2, 1, 1, 0, 1, 0), End(),
    };
    for (size_t i = 0; i < ordered.size(); ++i) {
        for (size_t j = i; j < ordered.size(); ++j) {
            SCOPED_TRACE(::testing::PrintToString(ordered[i]) + " to " +
                         ::testing::PrintToString(ordered[j]));
            const int32_t steps = ordered[i].StepsTo(ordered[j]);
            EXPECT_EQ(ordered[i].Advanced(static_cast<uint32_t>(steps)), ordered[j]);
            // Zero steps must mean the same position, so no two different entries may count as
            // equal.
            EXPECT_EQ(steps == 0, i == j);
            if (i < j) {
                EXPECT_LT(ordered[i], ordered[j]);
            }
        }
    }
    EXPECT_EQ(At(0, 0, 0, 0, 0, 7).StepsTo(At(0, 0, 0, 1, 0, 0)), 2); // over the trailing space
    // A position behind is never reached: the walk stops at the end.
    EXPECT_THROW(At(2, 0, 0, 0, 0, 0).StepsTo(At(0, 0, 0, 0, 0, 0)), ListError);
}

TEST_F(TextIteratorTest, PositionsOverTwoPageListsCompareByTheirIndicesAlone)
{
    CountingDocument other;
    ASSERT_TRUE(other.Open(folder.Path() / "text.pdf"));
    // Comparison goes from the outermost index inwards: a later symbol decides between otherwise
    // equal positions, while paragraph 1, word 0 comes after paragraph 0, word 1.
    const TextIndices indices{2, 1, 0, 1, 0, 0};
    EXPECT_EQ(TextIterator(other.GetPageList(), indices), TextIterator(*list, indices));
    EXPECT_LT(TextIterator(other.GetPageList(), indices), At(2, 1, 0, 1, 0, 1));
    EXPECT_GT(At(2, 1, 1, 0, 0, 0), TextIterator(other.GetPageList(), indices));
}

TEST(TextIterator, ADocumentWithoutTextStartsAtItsEnd)
{
    ScratchFolder folder("text-iterator-empty");
    CountingDocument document;
    ASSERT_TRUE(document.Open(CourierPdf(folder.Path() / "empty.pdf", {{}, {}})));
    // Looking for the first position passes over both empty pages and stops at page index 2, the
    // page count, which is the end.
    const TextIterator first(document.GetPageList(), TextIterator::Where::First);
    EXPECT_EQ(first, TextIterator(document.GetPageList(), TextIterator::Where::End));
    EXPECT_EQ(first.GetPageIndex(), 2);
    // Nothing here asked for the blocks directly: making the positions built them on the way, even
    // for a page without text.
    EXPECT_TRUE(document.GetPageList().GetPage(0)->AreTextBlocksBuilt());
}

} // namespace
