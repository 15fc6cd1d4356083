// Creating a header/footer block from content selected on one page: the search on the pages of
// each parity, the mode it gives, the edit page by page and its single undo entry.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/content/text/TextObject.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/editing/document/DocumentEditing.h"
#include "engine/editing/headers/Colontitle.h"
#include "engine/editing/headers/ColontitleCreation.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/editing/text/SymbolRef.h"
#include "engine/editing/text/TextIterator.h"
#include "engine/editing/text/Word.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/engine/editing/headers/HeaderFixtures.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// The head and the picture are the same string on every page that has them, so their copies match
// in text, font, size and place.
const std::string kHead = "BT /F1 10 Tf 1 0 0 1 20 180 Tm (Annual Report) Tj ET ";
const std::string kPicture = "q 40 0 0 30 100 150 cm /Im1 Do Q ";

// The page number makes every body different, so a test can tell whether each page kept its own.
std::string Body(int page)
{
    return "BT /F2 12 Tf 1 0 0 1 20 100 Tm (Body text " + std::to_string(page) + ") Tj ET ";
}

// A document of the pages' contents, written by our own save and opened again, with a manager, a
// history and a caret.
struct Created
{
    // Returns early when the built file can't be opened or saved. Then opened stays false and
    // manager and editing stay null, so a test has to assert opened before it calls the accessors.
    explicit Created(const std::vector<std::string>& contents)
    {
        {
            CountingDocument written;
            if (!written.Open(HeaderPagesPdf(folder / "built.pdf", contents)))
                return;
            // Every page is marked as changed so that the save writes its content anew instead of
            // leaving it as built.
            for (int32_t i = 0; i < written.GetPageCount(); ++i)
                written.GetPage(i)->SetModified(true);
            if (written.Save(WidePath(folder / "saved.pdf"), DocumentInfoDefaults{}) != Document::kSaved)
                return;
        }
        // The manager is attached before the file is opened, so that it is in place when the first
        // page loads.
        auto owned = std::make_unique<ZelkColontitleMng>(document);
        manager = owned.get();
        document.SetColontitleManager(std::move(owned));
        opened = document.Open(folder / "saved.pdf");
        editing = std::make_unique<DocumentEditing>(document);
    }

    ColontitleCreation& Creation() { return manager->GetCreation(); }
    CCaret& Caret() { return editing->GetCaret(); }
    UndoHistory& History() { return editing->GetUndoHistory(); }

    // The text of the page's runs, run after run, without spaces (building the text blocks splits
    // the runs into words).
    std::string Text(int32_t page)
    {
        std::string text;
        for (CPhrase* run : RunsOf(*document.GetPage(page)))
            for (char c : run->GetText().ToUtf8())
                if (c != ' ')
                    text += c;
        return text;
    }

    // The positions around the first occurrence of the text on the page.
    ColontitleCreation::Range RangeOf(int32_t page, const std::string& wanted)
    {
        // The text and the positions grow together: positions[i] stands just before text[i]. This
        // is what lets an offset found in the string be used as an index into the positions.
        PageList& list = document.GetPageList();
        std::string text;
        std::vector<TextIterator> positions;
        TextIterator at = TextIterator::AtPageStart(list, page);
        for (; !at.IsAtEnd() && at.GetPageIndex() == page; at.NextSymbol()) {
            // Past the last part of a word the iterator stands on no symbol, so a space is noted
            // there and GetSymbol isn't called. That space is what lets "Annual Report" be found
            // across two words.
            const bool trailing = at.GetPartIndex() >= at.GetWord().GetPartCount();
            text += trailing ? ' ' : static_cast<char>(at.GetSymbol().GetChar());
            positions.push_back(at);
        }
        // One more position, after the last symbol, so that a text at the very end of the page has
        // an end to its range.
        positions.push_back(at);
        const size_t found = text.find(wanted);
        // A text that isn't found gives an empty range and no failure here; the test notices it
        // only by what follows.
        if (found == std::string::npos)
            return {at, at};
        // On a page that starts with "Annual Report", "Report" is found at 7 and is 6 long, so the
        // range runs from positions[7] to positions[13], the place just after its last letter.
        return {positions[found], positions[found + wanted.size()]};
    }

    void SelectHead(int32_t page) { Creation().SetSource(page, {}, {RangeOf(page, "Annual Report")}); }

    // Members are destroyed in reverse order: the editing goes before the document it was made
    // with, and the document before the folder that holds its file.
    ScratchFolder folder{"header-creation"};
    CountingDocument document;
    ZelkColontitleMng* manager = nullptr;
    std::unique_ptr<DocumentEditing> editing;
    bool opened = false;
};

// Searched without the space, because Text drops spaces.
bool HasHead(Created& made, int32_t page)
{
    return made.Text(page).find("AnnualReport") != std::string::npos;
}

TEST(ColontitleCreation, ModeThreeMovesTheSourceTextAndDeletesOnlyTheCopiesOfItsParityInOneUndoEntry)
{
    Created made({kHead + Body(1), kHead + Body(2), kHead + Body(3)});
    ASSERT_TRUE(made.opened);
    made.SelectHead(0);
    std::vector<double> progress;
    // The search takes the source's own parity first, indices 0 and 2, and then the other one,
    // index 1. Copies on both give the mode of every page.
    EXPECT_EQ(made.Creation().FindMode([&](double p) { progress.push_back(p); }), Colontitle::kAllPages);
    EXPECT_EQ(made.Creation().GetRecordedPages(), (std::vector<int32_t>{0, 2, 1}));
    // One call for each of the three pages. The search fills the first half of the progress, so it
    // ends at 50 and leaves the rest to the edit.
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_NEAR(progress.back(), 50.0, 1e-9);

    // A narrower mode than the one found is allowed as long as it covers the source page; the copy
    // recorded on index 1 is then left alone.
    ASSERT_TRUE(made.Creation().Create(Colontitle::kOddNumberedPages, made.Caret(),
                                       [&](double p) { progress.push_back(p); }));
    EXPECT_EQ(progress.back(), 100.0);
    EXPECT_FALSE(made.Creation().IsRunning());
    // The source is forgotten after the edit, so another creation has to start with SetSource.
    EXPECT_EQ(made.Creation().GetSourcePage(), -1);
    ASSERT_EQ(made.manager->GetBlockCount(), 1);
    Colontitle& block = *made.manager->GetBlock(0);
    EXPECT_EQ(block.GetMode(), Colontitle::kOddNumberedPages);
    EXPECT_GT(block.GetRunCount(), 0);
    EXPECT_FALSE(HasHead(made, 0));
    EXPECT_TRUE(HasHead(made, 1)) << "a page of the other parity keeps its text";
    EXPECT_FALSE(HasHead(made, 2));
    for (int32_t page = 0; page < 3; ++page)
        EXPECT_NE(made.Text(page).find("Bodytext" + std::to_string(page + 1)), std::string::npos);
    // The edit goes page by page, yet the history gets one entry for all of it.
    EXPECT_EQ(made.History().Count(), 1);

    // One undo brings every page back and takes the block away; redo does it all again.
    made.History().Undo(&made.document);
    EXPECT_EQ(made.manager->GetBlockCount(), 0);
    for (int32_t page = 0; page < 3; ++page)
        EXPECT_TRUE(HasHead(made, page)) << page;
    made.History().Redo(&made.document);
    ASSERT_EQ(made.manager->GetBlockCount(), 1);
    // The redone block must have its runs again, not just its place in the manager's list.
    EXPECT_GT(made.manager->GetBlock(0)->GetRunCount(), 0);
    EXPECT_FALSE(HasHead(made, 0));
    EXPECT_TRUE(HasHead(made, 1));
    EXPECT_FALSE(HasHead(made, 2));

    // Saved and opened again, the block comes back from the pages of its range.
    const std::filesystem::path saved = made.folder / "created.pdf";
    // InvalidateAllPages isn't called here, so this also checks that the creation itself leaves
    // the pages of the range to be written with the block.
    ASSERT_EQ(made.document.Save(WidePath(saved), DocumentInfoDefaults{}), Document::kSaved);
    CountingDocument reopened;
    auto owned = std::make_unique<ZelkColontitleMng>(reopened);
    ZelkColontitleMng& manager = *owned;
    reopened.SetColontitleManager(std::move(owned));
    ASSERT_TRUE(reopened.Open(saved));
    // Every page is loaded, so a page that added a block of its own would show in the count.
    for (int32_t page = 0; page < 3; ++page)
        reopened.GetPage(page);
    ASSERT_EQ(manager.GetBlockCount(), 1);
    EXPECT_EQ(manager.GetBlock(0)->GetMode(), Colontitle::kOddNumberedPages);
    EXPECT_GT(manager.GetBlock(0)->GetRunCount(), 0);
}

TEST(ColontitleCreation, SeveralRangesAndAnImageOfOnePageMoveTogether)
{
    const std::string foot = "BT /F1 8 Tf 1 0 0 1 20 10 Tm (Confidential) Tj ET ";
    Created made({kHead + kPicture + Body(1) + foot, kHead + kPicture + Body(2) + foot,
                  kHead + kPicture + Body(3) + foot});
    ASSERT_TRUE(made.opened);
    // The page still owns the image; the pointer only names it as part of the source.
    RasterImage* image = ElementsOf<RasterImage>(*made.document.GetPage(0), kElementRasterImage).at(0);
    // The ranges in either order: the search sorts them. The second word of the head is split off
    // its text block.
    made.Creation().SetSource(0, {image}, {made.RangeOf(0, "Confidential"), made.RangeOf(0, "Report")});
    ASSERT_EQ(made.Creation().FindMode(), Colontitle::kAllPages);
    ASSERT_TRUE(made.Creation().Create(Colontitle::kAllPages, made.Caret()));
    ASSERT_EQ(made.manager->GetBlockCount(), 1);
    Colontitle& block = *made.manager->GetBlock(0);
    EXPECT_EQ(block.GetImageCount(), 1);
    const int32_t runs = block.GetRunCount();
    // At least one run each for "Report" and "Confidential". The exact number depends on how the
    // text is split, so it is kept and compared after the redo.
    EXPECT_GE(runs, 2);
    for (int32_t page = 0; page < 3; ++page) {
        const std::string text = made.Text(page);
        // Only "Annual", which wasn't selected, stays beside the body, on the source page and on
        // the pages whose copies were deleted.
        EXPECT_EQ(text, "AnnualBodytext" + std::to_string(page + 1)) << page;
        EXPECT_TRUE(ElementsOf<RasterImage>(*made.document.GetPage(page), kElementRasterImage).empty());
    }
    made.History().Undo(&made.document);
    for (int32_t page = 0; page < 3; ++page) {
        const std::string text = made.Text(page);
        EXPECT_NE(text.find("AnnualReport"), std::string::npos) << page;
        EXPECT_NE(text.find("Confidential"), std::string::npos) << page;
        // Exactly one picture: the undo must neither lose it nor put it back twice.
        EXPECT_EQ(ElementsOf<RasterImage>(*made.document.GetPage(page), kElementRasterImage).size(), 1u);
    }
    made.History().Redo(&made.document);
    EXPECT_EQ(made.manager->GetBlock(0)->GetRunCount(), runs);
    EXPECT_EQ(made.Text(1), "AnnualBodytext2");
}

TEST(ColontitleCreation, TextOneUnitLowerOrOneSizeLargerIsNotFoundAndStopsTheWalk)
{
    // Each variant keeps the text and changes one thing: the baseline from 180 to 179, the size
    // from 10 to 11, or the font from F1 to F2.
    const std::string lower = "BT /F1 10 Tf 1 0 0 1 20 179 Tm (Annual Report) Tj ET ";
    const std::string larger = "BT /F1 11 Tf 1 0 0 1 20 180 Tm (Annual Report) Tj ET ";
    const std::string font = "BT /F2 10 Tf 1 0 0 1 20 180 Tm (Annual Report) Tj ET ";
    for (const std::string& other : {lower, larger, font}) {
        SCOPED_TRACE(other);
        // The differing copy is on index 2, which has the source's parity, so the walk over 0, 2
        // and 4 stops there although index 4 would match.
        Created made({kHead + Body(1), kHead + Body(2), other + Body(3), kHead + Body(4), kHead + Body(5)});
        ASSERT_TRUE(made.opened);
        made.SelectHead(0);
        EXPECT_FALSE(made.Creation().FindOnPage(2));
        // The source is set again so that the full search doesn't start from what the single-page
        // search left behind.
        made.SelectHead(0);
        // 0 means that no mode fits. The good copies on indices 1 and 3 don't help, because the
        // source's own parity has to be complete first.
        EXPECT_EQ(made.Creation().FindMode(), 0);
        EXPECT_TRUE(made.Creation().GetRecordedPages().empty())
            << "a miss on the source's parity records nothing";
        // With nothing recorded, Begin refuses before it changes a page, the block list or the
        // history.
        EXPECT_FALSE(made.Creation().Begin(Colontitle::kOddNumberedPages, made.Caret()));
        EXPECT_EQ(made.manager->GetBlockCount(), 0);
        EXPECT_FALSE(made.History().CanUndo());
        for (int32_t page = 0; page < 5; ++page)
            EXPECT_NE(made.Text(page).find("AnnualReport"), std::string::npos);
    }
}

TEST(ColontitleCreation, AFailedSecondWalkLeavesOnlyTheSourceParityAndGivesItsMode)
{
    // The copy on page index 2 is missing: from page 1 the walk of even indices fails there, after
    // it found page 0.
    Created made({kHead + Body(1), kHead + Body(2), Body(3), kHead + Body(4)});
    ASSERT_TRUE(made.opened);
    made.SelectHead(1);
    // Index 1 is page number 2, so its parity is that of the even-numbered pages; indices 1 and 3
    // both have the copy.
    EXPECT_EQ(made.Creation().FindMode(), Colontitle::kEvenNumberedPages);
    EXPECT_EQ(made.Creation().GetRecordedPages(), (std::vector<int32_t>{1, 3}))
        << "the failed walk's records go";
    ASSERT_TRUE(made.Creation().Create(Colontitle::kEvenNumberedPages, made.Caret()));
    // The copy on index 0 did match, but its record went with the failed walk, so the edit must
    // not touch it.
    EXPECT_TRUE(HasHead(made, 0));
    EXPECT_FALSE(HasHead(made, 1));
    EXPECT_FALSE(HasHead(made, 3));

    // From page 0 the walk of its own parity fails: nothing is recorded.
    made.SelectHead(0);
    // The head is still on index 0, so this is a real search: it finds the source page and then
    // misses on index 2, in the source's own parity this time.
    EXPECT_EQ(made.Creation().FindMode(), 0);
    EXPECT_TRUE(made.Creation().GetRecordedPages().empty());
}

TEST(ColontitleCreation, AModeThatLeavesTheSourcePageOutIsRefused)
{
    Created made({kHead + Body(1), kHead + Body(2), kHead + Body(3)});
    ASSERT_TRUE(made.opened);
    made.SelectHead(0);
    ASSERT_EQ(made.Creation().FindMode(), Colontitle::kAllPages);
    // Index 0 is page number 1, so a block of the even-numbered pages would take the text from a
    // page it never draws on.
    EXPECT_FALSE(made.Creation().Begin(Colontitle::kEvenNumberedPages, made.Caret()));
    // The modes run from 1 to 3, so 4 names none.
    EXPECT_FALSE(made.Creation().Begin(4, made.Caret()));
    EXPECT_FALSE(made.Creation().IsRunning());
    EXPECT_EQ(made.manager->GetBlockCount(), 0);
    EXPECT_FALSE(made.History().CanUndo());
    EXPECT_TRUE(HasHead(made, 0));
    // The source's own parity is still there to take.
    EXPECT_TRUE(made.Creation().Create(Colontitle::kOddNumberedPages, made.Caret()));
    EXPECT_EQ(made.manager->GetBlockCount(), 1);
}

TEST(ColontitleCreation, APartOfATextBlockIsSplitOffAtEitherEndAndBackOnUndo)
{
    // A selection at the start, at the end and in the middle. Taking "nual Rep" out of "Annual
    // Report" leaves "An" and "ort", read together as "Anort".
    const struct
    {
        const char* selected;
        const char* left;
    } cases[] = {{"Annual", "Report"}, {"Report", "Annual"}, {"nual Rep", "Anort"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected);
        Created made({kHead + Body(1), kHead + Body(2)});
        ASSERT_TRUE(made.opened);
        // The source is the second page, so the text is moved from there while the copy on the
        // first page is deleted; both pages must be split at the same places.
        made.Creation().SetSource(1, {}, {made.RangeOf(1, c.selected)});
        ASSERT_EQ(made.Creation().FindMode(), Colontitle::kAllPages);
        ASSERT_TRUE(made.Creation().Create(Colontitle::kAllPages, made.Caret()));
        for (int32_t page = 0; page < 2; ++page)
            EXPECT_EQ(made.Text(page), c.left + std::string("Bodytext") + std::to_string(page + 1)) << page;
        // The block's text is joined from all its runs, and spaces are dropped on both sides of
        // the comparison, because splitting into words may leave them out.
        std::string moved;
        for (const auto& run : made.manager->GetBlock(0)->GetTextObject()->GetPhrases())
            moved += run->GetText().ToUtf8();
        std::string selected = c.selected;
        std::erase(selected, ' ');
        std::erase(moved, ' ');
        EXPECT_EQ(moved, selected);
        made.History().Undo(&made.document);
        for (int32_t page = 0; page < 2; ++page)
            EXPECT_EQ(made.Text(page), "AnnualReportBodytext" + std::to_string(page + 1)) << page;
    }
}

TEST(ColontitleCreation, AStepThatFailsUndoesEverythingDoneSinceBegin)
{
    Created made({kHead + kPicture + Body(1), kHead + kPicture + Body(2), kHead + kPicture + Body(3)});
    ASSERT_TRUE(made.opened);
    // Asks the page anew on each call, since the edit and its undoing change what the page holds.
    auto pictures = [&](int32_t page) {
        return ElementsOf<RasterImage>(*made.document.GetPage(page), kElementRasterImage);
    };
    RasterImage* image = pictures(0).at(0);
    made.Creation().SetSource(0, {image}, {made.RangeOf(0, "Annual Report")});
    ASSERT_EQ(made.Creation().FindMode(), Colontitle::kAllPages);
    ASSERT_TRUE(made.Creation().Begin(Colontitle::kAllPages, made.Caret()));
    // The first step handles the source page, index 0; by the recorded order index 2 comes next.
    EXPECT_TRUE(made.Creation().ProcessNextPage());
    EXPECT_FALSE(HasHead(made, 0));
    // The copy found on page index 2 leaves its page behind the creation's back.
    std::unique_ptr<PageElement> taken = made.document.GetPage(2)->GetElements().Remove(pictures(2).at(0));
    // The removed picture is kept alive here, so the creation's record still points to an existing
    // element that is merely no longer in the page's list.
    ASSERT_TRUE(taken);
    // Removing an element that the list doesn't hold throws. The exception reaches the caller, but
    // only after the work on index 0 has been undone, as the checks below show.
    EXPECT_THROW(made.Creation().ProcessNextPage(), PageElementSequence::ZelkListException);
    EXPECT_FALSE(made.Creation().IsRunning());
    EXPECT_EQ(made.manager->GetBlockCount(), 0);
    // The undone steps leave no entry in the history, so the user can't undo or redo half an edit.
    EXPECT_FALSE(made.History().CanUndo());
    EXPECT_TRUE(HasHead(made, 0));
    EXPECT_TRUE(HasHead(made, 2));
    EXPECT_EQ(pictures(0).size(), 1u) << "the source's image is back on its page";
    // After the failure there is no edit to go on with, so another step reports false and does not
    // resume.
    EXPECT_FALSE(made.Creation().ProcessNextPage());
}

TEST(ColontitleCreation, ImagesOnlyMoveTheSourceImageAndDeleteTheCopies)
{
    Created made({kPicture + Body(1), kPicture + Body(2), kPicture + Body(3)});
    ASSERT_TRUE(made.opened);
    auto pictures = [&](int32_t page) {
        return ElementsOf<RasterImage>(*made.document.GetPage(page), kElementRasterImage).size();
    };
    RasterImage* image = ElementsOf<RasterImage>(*made.document.GetPage(0), kElementRasterImage).at(0);
    // An empty list of ranges is a valid source as long as there is an image.
    made.Creation().SetSource(0, {image}, {});
    ASSERT_EQ(made.Creation().FindMode(), Colontitle::kAllPages);
    ASSERT_TRUE(made.Creation().Create(Colontitle::kAllPages, made.Caret()));
    ASSERT_EQ(made.manager->GetBlockCount(), 1);
    Colontitle& block = *made.manager->GetBlock(0);
    ASSERT_EQ(block.GetImageCount(), 1);
    // Compared by address: the block takes over the very object that was on the page, not a copy
    // of it.
    EXPECT_EQ(block.GetImage(0), image) << "the source's own image moves";
    EXPECT_EQ(block.GetRunCount(), 0);
    for (int32_t page = 0; page < 3; ++page) {
        EXPECT_EQ(pictures(page), 0u) << page;
        EXPECT_NE(made.Text(page).find("Bodytext"), std::string::npos);
    }
    made.History().Undo(&made.document);
    // The moved image and the two deleted copies all come back, one to a page.
    for (int32_t page = 0; page < 3; ++page)
        EXPECT_EQ(pictures(page), 1u) << page;
    EXPECT_EQ(made.manager->GetBlockCount(), 0);
}

} // namespace
