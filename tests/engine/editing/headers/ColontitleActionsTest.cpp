// The undoable header/footer edits: creating a block, moving a page's text into a block, an image
// of a page into a block, deleting and reordering a block's images, each done, undone and done
// again through the history, with the objects owned once whatever state an action ends in (the
// sanitiser finds leaks and double deletions).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/editing/document/DocumentEditing.h"
#include "engine/editing/headers/ColontitleActionWrapper.h"
#include "engine/editing/headers/ColontitleActions.h"
#include "engine/editing/images/ImageAction.h"
#include "engine/editing/text/TextBlockVector.h"
#include "engine/editing/undo/UndoHistory.h"
#include "tests/engine/editing/headers/HeaderBlockFixture.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// The document and the manager come from the fixture base, which is constructed before the members
// below and destroyed after them. The editing record therefore never outlives its document.
// GoogleTest makes a new object for each test, so no history carries over.
struct ActionsTest : ::testing::Test, HeaderBlockFixture
{
    // A fatal failure here keeps the test body from running on a document that did not open.
    void SetUp() override { ASSERT_TRUE(opened); }

    // Lists the block's images as borrowed pointers in block order, so comparing two lists checks
    // both identity and order.
    std::vector<PageElement*> Images(const Colontitle& block)
    {
        std::vector<PageElement*> images;
        for (int32_t i = 0; i < block.GetImageCount(); ++i)
            images.push_back(block.GetImage(i));
        return images;
    }

    // Records the action for all blocks, performed.
    void Record(std::unique_ptr<RollableAction> action) { ASSERT_TRUE(manager->RecordAction(action, true)); }

    // Must stay above the history, which is a reference into this record.
    DocumentEditing editing{document};
    UndoHistory& history = editing.GetUndoHistory();
};

// Follows the ownership of one block: the action holds it before it is done and after an undo, the
// manager while it is in place.
TEST_F(ActionsTest, ACreatedBlockGoesInAtItsPlaceAndIsOwnedByTheActionWhileOut)
{
    Colontitle& first = AddBlock(Colontitle::kAllPages);
    auto made = std::make_unique<Colontitle>(Colontitle::kOddNumberedPages, document);
    // The block and the action are both moved away below, so a pointer and a reference are kept to
    // look at them. The action's reference is good only until the history is cleared.
    Colontitle* block = made.get();
    auto create = std::make_unique<CreateColontitleAction>(*manager, std::move(made));
    CreateColontitleAction& action = *create;
    EXPECT_TRUE(action.IsOwned());
    Record(std::move(create));
    EXPECT_EQ(manager->GetBlockCount(), 2);
    EXPECT_EQ(manager->GetBlock(1), block);
    EXPECT_FALSE(action.IsOwned());

    // A creation reports no page. An empty history answers -1 as well, so the block count below is
    // what proves that the undo ran.
    EXPECT_EQ(history.Undo(&document).page, -1);
    EXPECT_EQ(manager->GetBlockCount(), 1);
    EXPECT_EQ(manager->GetBlock(0), &first);
    EXPECT_TRUE(action.IsOwned());
    history.Redo(&document);
    EXPECT_EQ(manager->GetBlock(1), block) << "back at its place";
    history.Undo(&document);
    // The history lets the undone creation go, and the block with it (the sanitiser watches).
    history.Clear();
    // Dropping an undone creation must leave the manager's remaining block alone.
    EXPECT_EQ(manager->GetBlockCount(), 1);
}

TEST_F(ActionsTest, TextMovedIntoABlockComesBackExactlyOnUndo)
{
    Colontitle& block = AddBlock(Colontitle::kAllPages);
    Page& page = PageAt(0);
    TextBlockVector& blocks = GetTextBlocks(page);
    const int32_t count = blocks.Count();
    // With two or more text blocks, the page still has one left after the heading is moved out.
    ASSERT_GE(count, 2);
    // The text blocks and runs as they were, by identity.
    std::vector<std::vector<CPhrase*>> before;
    for (const TextBlock& textBlock : blocks)
        before.push_back(textBlock.GetRuns());
    const std::vector<CPhrase*> runsBefore = RunsOf(page);
    // The text block of the heading, the page's last run.
    int32_t heading = -1;
    // Matches only a text block that holds the last run and nothing else. If the heading shared
    // its block with other runs, the index would stay -1 and the assertion below would stop the
    // test.
    for (int32_t i = 0; i < count; ++i)
        if (before[static_cast<size_t>(i)] == std::vector<CPhrase*>{runsBefore.back()})
            heading = i;
    ASSERT_GE(heading, 0);

    // The order matters: the run has to be in the header block before that block's text blocks can
    // be made from its runs.
    auto composite = std::make_unique<MultipleAction>();
    composite->Add(std::make_unique<ColontitleTextAction>(page, 0, heading, 1, block));
    composite->Add(std::make_unique<CreateColontitleTextBlocksAction>(block));
    Record(std::move(composite));
    // The state expected after the first performance and after each redo: one text block and one
    // run fewer on the page, one of each in the header block.
    const auto moved = [&] {
        EXPECT_EQ(GetTextBlocks(page).Count(), count - 1);
        EXPECT_EQ(RunsOf(page).size(), runsBefore.size() - 1);
        ASSERT_EQ(block.GetRunCount(), 1);
        EXPECT_EQ(block.GetTextObject()->At(0)->GetText(), CUString::FromUtf8("Heading"));
        EXPECT_EQ(GetTextBlocks(block.GetPage()).Count(), 1);
    };
    moved();

    // The second round undoes a redone action, which fails if the redo left different positions
    // behind than the first performance did.
    for (int round = 0; round < 2; ++round) {
        history.Undo(&document);
        // Fatal, because the loop below indexes up to the old count.
        ASSERT_EQ(GetTextBlocks(page).Count(), count);
        for (int32_t i = 0; i < count; ++i)
            EXPECT_EQ(GetTextBlocks(page).At(i).GetRuns(), before[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(RunsOf(page), runsBefore) << "the same runs at the same places";
        EXPECT_EQ(block.GetRunCount(), 0);
        EXPECT_EQ(GetTextBlocks(block.GetPage()).Count(), 0);
        history.Redo(&document);
        moved();
    }
}

TEST_F(ActionsTest, AnImageInsertedIntoABlockLeavesThePageAndComesBackOut)
{
    Colontitle& block = AddBlock(Colontitle::kEvenNumberedPages);
    MoveHeading(block);
    // Index 1 is page number 2, so it belongs to a block for even numbered pages.
    Page& page = PageAt(1);
    const int32_t elements = page.GetElements().Count();
    std::unique_ptr<PageElement> picture = Picture(Matrix(20, 0, 0, 20, 150, 170));
    // Ownership moves into the action below while the object stays where it is, so this reference
    // remains usable.
    PageElement& image = *picture;
    // As the view inserts into the selected block: onto the page first, then into the block.
    auto composite = std::make_unique<MultipleAction>();
    composite->Add(std::make_unique<ImageAction>(1, page.GetElements(), std::move(picture)));
    auto add = std::make_unique<ColontitleAddImageAction>(1, page.GetElements(), image, block);
    // The composite has not run yet, so the image is not on the page. With elements 0 to n-1
    // there, the insertion will append it at n, and the action must already expect it at that
    // index.
    EXPECT_EQ(add->GetIndex(), elements) << "where the insertion puts it";
    composite->Add(std::move(add));
    Record(std::move(composite));
    // The page's count is unchanged because the insertion adds one element and the move into the
    // block takes it away again.
    const auto inBlock = [&] {
        EXPECT_EQ(Images(block), std::vector<PageElement*>{&image});
        EXPECT_EQ(page.GetElements().Count(), elements);
        EXPECT_EQ(manager->FindByElement(&image), &block);
    };
    inBlock();
    history.Undo(&document);
    // Undoing the composite reverts both steps, so the image is neither in the block nor on the
    // page.
    EXPECT_EQ(block.GetImageCount(), 0);
    EXPECT_EQ(page.GetElements().Count(), elements);
    history.Redo(&document);
    inBlock();

    // An image already on the page goes from its own place and comes back to it.
    PageElement& own = *ElementsOf<RasterImage>(page, kElementRasterImage).at(0);
    // Read before the action runs, since the undo must put the image back at this index and not at
    // the end.
    const int32_t place = page.GetElements().IndexOf(&own);
    Record(std::make_unique<ColontitleAddImageAction>(1, page.GetElements(), own, block));
    EXPECT_EQ(Images(block), (std::vector<PageElement*>{&image, &own}));
    EXPECT_EQ(page.GetElements().IndexOf(&own), -1);
    history.Undo(&document);
    EXPECT_EQ(page.GetElements().IndexOf(&own), place);
    EXPECT_EQ(Images(block), std::vector<PageElement*>{&image});
}

TEST_F(ActionsTest, ImagesAreDeletedAndReorderedInTheirBlockAndComeBackOnUndo)
{
    Colontitle& block = AddBlock(Colontitle::kAllPages);
    std::vector<PageElement*> images;
    for (int i = 0; i < 3; ++i) {
        // An index of -1 appends, so the new image is number i. The images are 10 by 10 at x 20,
        // 40 and 60 and y 170, which puts the centre of the second at (45, 175).
        block.InsertImage(Picture(Matrix(10, 0, 0, 10, 20 + 20 * static_cast<float>(i), 170)), -1);
        images.push_back(block.GetImage(i));
    }
    // An image that lies on a page and in no block, for the cases the manager has to decline.
    PageElement& outside = *ElementsOf<RasterImage>(PageAt(0), kElementRasterImage).at(0);

    // Reordering: the second forward becomes third, and second again on undo.
    EXPECT_FALSE(manager->CanMoveImage(*images[0], false));
    EXPECT_FALSE(manager->CanMoveImage(*images[2], true));
    EXPECT_TRUE(manager->CanMoveImage(*images[1], true));
    EXPECT_TRUE(manager->CanMoveImage(outside, true)) << "the page's own layout moves it";
    // CanMoveImage says true for this image, yet MoveImage declines it, so a caller must look at
    // the result of the move as well.
    EXPECT_FALSE(manager->MoveImage(outside, true));
    ASSERT_TRUE(manager->MoveImage(*images[1], true));
    EXPECT_EQ(Images(block), (std::vector<PageElement*>{images[0], images[2], images[1]}));
    const ActionLocation movedBack = history.Undo(&document);
    EXPECT_EQ(Images(block), images);
    EXPECT_EQ(movedBack.page, ColontitleActionWrapper::kAllPagesLocation) << "a wrapper of all blocks";
    EXPECT_EQ(movedBack.point, (Point{45.0f, 175.0f})) << "the image's centre";
    // The undo restored the order 0, 1, 2, so moving the second backward gives 1, 0, 2.
    ASSERT_TRUE(manager->MoveImage(*images[1], false));
    EXPECT_EQ(Images(block), (std::vector<PageElement*>{images[1], images[0], images[2]}));
    history.Undo(&document);

    // Deleting: the image is the action's while it is out.
    EXPECT_FALSE(manager->DeleteImage(outside));
    ASSERT_TRUE(manager->DeleteImage(*images[1]));
    EXPECT_EQ(Images(block), (std::vector<PageElement*>{images[0], images[2]}));
    const ActionLocation undone = history.Undo(&document);
    EXPECT_EQ(Images(block), images) << "back at its position";
    EXPECT_EQ(undone.page, ColontitleActionWrapper::kAllPagesLocation);
    EXPECT_EQ(undone.point, (Point{45.0f, 175.0f}));
    // Once the deletion is redone and the history cleared, images[1] is a dangling pointer and
    // must not be used below.
    history.Redo(&document);
    history.Clear(); // the done deletion goes with its image

    // For a composite of the caller's: performed at once, unwrapped.
    EXPECT_EQ(manager->CreateDeleteImageAction(outside), nullptr);
    // Unlike DeleteImage, this hands the done action to the caller, who must keep it to be able to
    // undo. The block held images 0 and 2, so only 0 is left.
    std::unique_ptr<RollableAction> deletion = manager->CreateDeleteImageAction(*images[2]);
    ASSERT_NE(deletion, nullptr);
    EXPECT_EQ(Images(block), std::vector<PageElement*>{images[0]});
    // With no wrapper around it, the action reports its own page value and not that of the block's
    // pages.
    EXPECT_EQ(deletion->GetLocationAfterUndo().page, ColontitleDelImageAction::kPage);
    deletion->Undo(&document);
    EXPECT_EQ(Images(block), (std::vector<PageElement*>{images[0], images[2]}));
}

TEST_F(ActionsTest, ImageEditsReportTheLocationOfTheirBlocksPages)
{
    struct Case
    {
        int32_t mode;
        int32_t location;
    };
    for (const Case& c : {Case{Colontitle::kAllPages, -3}, Case{Colontitle::kEvenNumberedPages, -4},
                          Case{Colontitle::kOddNumberedPages, -5}}) {
        SCOPED_TRACE(c.mode);
        // Removes the block of the pass before, so that each mode is tested with a single block.
        manager->ReleaseAll();
        Colontitle& block = AddBlock(c.mode);
        // A 10 by 10 image at the origin has its centre at (5, 5), the point expected below.
        block.InsertImage(Picture(Matrix(10, 0, 0, 10, 0, 0)), -1);
        ASSERT_TRUE(manager->DeleteImage(*block.GetImage(0)));
        const ActionLocation location = history.Undo(&document);
        EXPECT_EQ(location.page, c.location);
        EXPECT_EQ(location.point, (Point{5.0f, 5.0f}));
        // The candidates are page indexes: 2 is page number 3 and 3 is page number 4. Even pages
        // therefore pick 3, odd pages pick 2, and all pages take the first candidate, 2.
        EXPECT_EQ(ZelkColontitleMng::PickPageForLocation(std::vector<int32_t>{2, 3}, location.page),
                  c.mode == Colontitle::kEvenNumberedPages ? 3 : 2);
        // The recorded deletion concerns a block that the next pass releases, so it leaves the
        // history first.
        history.Clear();
    }
}

} // namespace
