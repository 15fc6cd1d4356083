// The text block records: a block's frame and rectangle, the page's block vector (built once,
// dropped with the page's content, built again), the synthetic trailing space, and a walk of
// every text page of the corpus from the first position to the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"
#include "engine/editing/text/TextIterator.h"
#include "engine/objects/base/Exceptions.h"
#include "tests/engine/editing/text/TextModelFixtures.h"
#include "tests/support/Corpus.h"

using namespace Zelk;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

TEST(TextBlock, PageToLocalAndBackIsTheIdentity)
{
    const std::vector<Point> points{{0.0f, 0.0f}, {100.0f, 0.0f}, {37.5f, -220.25f}, {-12.0f, 640.0f}};
    for (const float angle : {0.0f, 90.0f, 180.0f, 270.0f, 33.5f})
        for (const bool mirrored : {false, true}) {
            SCOPED_TRACE(std::to_string(angle) + (mirrored ? " mirrored" : ""));
            const TextBlock block({10.0f, 20.0f}, 50.0f, angle, mirrored);
            for (const Point& point : points) {
                const Point back = block.LocalToPage(block.PageToLocal(point));
                EXPECT_NEAR(back.x, point.x, 1e-4 * std::max(1.0f, std::fabs(point.x)));
                EXPECT_NEAR(back.y, point.y, 1e-4 * std::max(1.0f, std::fabs(point.y)));
            }
        }
    // The frame turns back by the angle and flips y; the origin stays.
    const Point local = TextBlock({0.0f, 0.0f}, 0.0f, 90.0f, false).PageToLocal({0.0f, 10.0f});
    EXPECT_NEAR(local.x, 10.0f, 1e-5);
    EXPECT_NEAR(local.y, 0.0f, 1e-5);
    const Point flipped = TextBlock({0.0f, 0.0f}, 0.0f, 0.0f, true).PageToLocal({3.0f, 10.0f});
    EXPECT_FLOAT_EQ(flipped.x, 3.0f);
    EXPECT_FLOAT_EQ(flipped.y, -10.0f);
}

TEST(TextBlock, RectangleAndItsCornersOnThePage)
{
    TextBlock block({10.0f, 200.0f}, 80.0f, 90.0f, false);
    block.SetHeight(30.0f);
    const Rectangle rect = block.GetRect();
    EXPECT_EQ(rect.x1, 10.0f);
    EXPECT_EQ(rect.y1, 170.0f);
    EXPECT_EQ(rect.x2, 90.0f);
    EXPECT_EQ(rect.y2, 200.0f);
    EXPECT_EQ(block.GetSize().width, 80.0f);
    EXPECT_EQ(block.GetOrigin(), Point(10.0f, 200.0f));
    block.SetWidth(120.0f);
    EXPECT_EQ(block.GetRect().x2, 130.0f);
    EXPECT_EQ(block.GetParagraphCount(), 0);

    // (x0, y0), (x0, y1), (x1, y1), (x1, y0), each turned a quarter: (x, y) goes to (−y, x).
    const Quadrangle corners = block.LocalToPage(Rectangle::ConstructFromValues(1.0f, 4.0f, 3.0f, 2.0f));
    const std::vector<Point> expected{{-2.0f, 1.0f}, {-4.0f, 1.0f}, {-4.0f, 3.0f}, {-2.0f, 3.0f}};
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_NEAR(corners.points[k].x, expected[k].x, 1e-5) << k;
        EXPECT_NEAR(corners.points[k].y, expected[k].y, 1e-5) << k;
    }
}

// Whether every reference of the page's blocks names a symbol of a run the page holds now (or of
// a word's own space).
void ExpectBlocksReferToThePagesRuns(Page& page)
{
    const std::vector<CPhrase*> runs = RunsOf(page);
    for (const TextBlock& block : GetTextBlocks(page))
        for (const Word* word : block.GetWords()) {
            for (const WordPart& part : word->GetParts()) {
                EXPECT_NE(std::find(runs.begin(), runs.end(), part.GetPhrase()), runs.end());
                for (const SymbolRef& symbol : part.GetSymbolRefs())
                    EXPECT_LT(symbol.GetIndex(), part.GetPhrase()->GetSymbolCount());
            }
            const WordTrailer& trailer = word->GetTrailer();
            if (!trailer.HasOwner()) {
                EXPECT_NE(std::find(runs.begin(), runs.end(), trailer.GetPhrase()), runs.end());
            }
        }
}

TEST(TextBlockVector, BuiltOnceDroppedWithThePagesContentAndBuiltAgain)
{
    ScratchFolder folder("text-block-vector");
    CountingDocument document;
    ASSERT_TRUE(document.Open(CourierPdf(folder.Path() / "blocks.pdf",
                                         {{{20.0f, 700.0f, "one two"}, {20.0f, 300.0f, "three"}}, {}})));
    Page& page = *document.GetPageList().GetPage(0);
    EXPECT_FALSE(page.AreTextBlocksBuilt());
    EXPECT_EQ(page.GetTextSlot(), nullptr);

    std::vector<float> progress;
    BuildTextBlocks(page, [&](float share) { progress.push_back(share); });
    EXPECT_TRUE(page.AreTextBlocksBuilt());
    TextBlockVector& blocks = GetTextBlocks(page);
    ASSERT_EQ(blocks.Count(), 2);
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_FLOAT_EQ(progress[0] + progress[1], 100.0f);
    // A second build changes nothing.
    BuildTextBlocks(page, [&](float share) { progress.push_back(share); });
    EXPECT_EQ(&GetTextBlocks(page), &blocks);
    EXPECT_EQ(blocks.Count(), 2);
    EXPECT_EQ(progress.size(), 2u);
    EXPECT_EQ(blocks.At(0).GetText().ToUtf8(), "one two\r\n");
    ExpectBlocksReferToThePagesRuns(page);

    // Inserting builds first; the count appends.
    const TextBlock copy = blocks.At(1);
    InsertTextBlock(page, 0, copy);
    InsertTextBlock(page, blocks.Count(), copy);
    EXPECT_EQ(blocks.Count(), 4);
    EXPECT_EQ(blocks.At(0).GetText().ToUtf8(), "three\r\n");
    blocks.EraseAt(0);
    blocks.EraseAt(2);
    EXPECT_EQ(blocks.At(0).GetText().ToUtf8(), "one two\r\n");
    EXPECT_THROW(blocks.EraseAt(2), TextBlockVector::ZelkListException);

    page.Unload();
    EXPECT_FALSE(page.AreTextBlocksBuilt());
    EXPECT_EQ(page.GetTextSlot(), nullptr);
    // The next use loads the page and builds its blocks over the new runs.
    const TextIterator first(document.GetPageList(), TextIterator::Where::First);
    EXPECT_EQ(first.GetBlockCount(), 2);
    EXPECT_TRUE(page.AreTextBlocksBuilt());
    ExpectBlocksReferToThePagesRuns(page);

    // A page without text is built all the same, to an empty vector, its progress whole.
    Page& empty = *document.GetPageList().GetPage(1);
    progress.clear();
    BuildTextBlocks(empty, [&](float share) { progress.push_back(share); });
    EXPECT_TRUE(empty.AreTextBlocksBuilt());
    EXPECT_EQ(GetTextBlocks(empty).Count(), 0);
    EXPECT_EQ(progress, std::vector<float>{100.0f});
}

TEST(WordTrailer, ASyntheticSpaceStandsAtTheEndOfItsRunInNoRunList)
{
    ScratchFolder folder("text-synthetic-space");
    CountingDocument document;
    ASSERT_TRUE(document.Open(CourierPdf(folder.Path() / "space.pdf", {{{20.0f, 700.0f, "ab cd"}}})));
    Page& page = *document.GetPageList().GetPage(0);
    const Paragraph& paragraph = GetTextBlock(page, 0).GetParagraph(0);
    ASSERT_EQ(paragraph.GetWordCount(), 2);
    // The page's space ends the first word; the second gets one of its own.
    const WordTrailer& pageSpace = paragraph.GetWord(0).GetTrailer();
    EXPECT_FALSE(pageSpace.HasOwner());
    // Split off "ab cd" into a run of its own.
    EXPECT_EQ(pageSpace.GetSymbol().GetIndex(), 0);
    EXPECT_EQ(pageSpace.GetPhrase()->GetText().ToUtf8(), " ");
    const Word& last = paragraph.GetWord(1);
    const WordTrailer& trailer = last.GetTrailer();
    ASSERT_TRUE(trailer.HasOwner());
    CPhrase& space = *trailer.GetOwner();
    CPhrase& host = *last.GetPart(0).GetPhrase();
    EXPECT_EQ(trailer.GetHost(), &host);
    ASSERT_EQ(space.GetSymbolCount(), 1);
    EXPECT_EQ(space.GetSymbol(0).code, 32u);
    EXPECT_FLOAT_EQ(space.GetSymbol(0).advance, kCourierAdvance);
    EXPECT_NEAR(space.GetOrigin().x, 20.0f + 5 * kCourierAdvance, 1e-4);
    EXPECT_NEAR(space.GetOrigin().y, 700.0f, 1e-4);
    EXPECT_EQ(space.GetTextState().GetFont().GetSize(), host.GetTextState().GetFont().GetSize());
    const TextObject& text = *host.GetTextObject();
    EXPECT_EQ(text.IndexOfPhrase(&space), -1);
    EXPECT_EQ(trailer.GetPhraseIndex(), text.IndexOfPhrase(&host));
    EXPECT_EQ(last.GetText().ToUtf8(), "cd ");
    // Alive as long as a holder keeps it.
    const std::weak_ptr<CPhrase> watch = trailer.GetOwner();
    WordTrailer kept = trailer;
    page.Unload();
    EXPECT_FALSE(watch.expired());
    kept = WordTrailer();
    EXPECT_TRUE(watch.expired());
}

// The text pages of short files of the corpus, each kind of file once: the walk from the first position by
// next symbol ends at the end position after one step per reference and one per word (its trailing space),
// and goes through the pages in order. Long and heavy files are left out to keep the test short;
// they hold nothing the short ones lack for the walk.
TEST(TextIterator, WalkingTheCorpusVisitsEverySymbolSlotOnce)
{
    if (CorpusFiles().empty())
        GTEST_SKIP() << "no corpus";
    int walkedPages = 0;
    for (const CorpusFile& entry : CorpusFilesCoveringEveryTag()) {
        if (entry.file.size() < 4 || entry.file.substr(entry.file.size() - 4) != ".pdf")
            continue;
        if (std::atoi(entry.pages.c_str()) > 4 || fs::file_size(CorpusPath(entry)) > 300 * 1024)
            continue;
        const std::optional<std::string> password = CorpusFile::Password(entry.userPassword);
        if (entry.IsEncrypted() && !password)
            continue;
        SCOPED_TRACE(entry.file);
        CountingDocument document(password);
        // Files the document refuses to open (damaged past repair, unsupported encryption) have
        // no pages to walk.
        try {
            if (!document.Open(CorpusPath(entry)))
                continue;
        } catch (const CZelk_Exception&) {
            continue;
        }
        PageList& list = document.GetPageList();
        int64_t expected = 0;
        for (int32_t p = 0; p < list.Count(); ++p) {
            Page* page = list.GetPage(p);
            for (const TextBlock& block : GetTextBlocks(*page)) {
                for (const Word* word : block.GetWords()) {
                    expected += 1;
                    for (const WordPart& part : word->GetParts())
                        expected += part.Size();
                }
            }
            walkedPages += GetTextBlocks(*page).Count() > 0;
        }
        TextIterator at(list, TextIterator::Where::First);
        int64_t steps = 0;
        int32_t lastPage = at.GetPageIndex();
        while (!at.IsAtEnd() && steps <= expected) {
            at.NextSymbol();
            ++steps;
            if (at.GetPageIndex() != lastPage) {
                ASSERT_GT(at.GetPageIndex(), lastPage);
                lastPage = at.GetPageIndex();
            }
        }
        EXPECT_EQ(steps, expected);
        EXPECT_TRUE(at.IsAtEnd());
    }
    EXPECT_GT(walkedPages, 20);
}

} // namespace
