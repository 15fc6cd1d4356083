// The header/footer manager: the page a block location shows, the locations and redraws of
// wrapped actions, recording with and without blocks, the invalidation of a block's pages (which
// loads none), hit tests, drawing and frames on the document's pages, and the selection.
#include <gtest/gtest.h>

#include <vector>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/images/Image.h"
#include "engine/editing/document/DocumentEditing.h"
#include "engine/editing/headers/ColontitleActionWrapper.h"
#include "engine/editing/page/PageActions.h"
#include "engine/editing/undo/MultipleAction.h"
#include "engine/editing/undo/UndoHistory.h"
#include "tests/engine/editing/headers/HeaderBlockFixture.h"
#include "tests/support/Corpus.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// Joins gtest's fixture to the document with its manager and blocks, which come from
// HeaderBlockFixture; that base is also used alone where a case needs a fresh document. Page
// indexes here count from 0 while block modes go by page numbers from 1, so a block on
// even-numbered pages belongs to indexes 1, 3 and 5.
struct ManagerTest : ::testing::Test, HeaderBlockFixture
{
    // A fatal failure in SetUp keeps gtest from running the test body, so no test works on a
    // document that did not open.
    void SetUp() override { ASSERT_TRUE(opened); }

    // Collects the indexes of the marked pages in ascending order, so tests can compare whole
    // lists. No test here clears the marks between two calls, so a later list also holds the pages
    // marked by earlier steps.
    std::vector<int32_t> Modified()
    {
        std::vector<int32_t> pages;
        for (int32_t i = 0; i < document.GetPageCount(); ++i)
            if (document.GetPageList().PageAt(i)->IsModified())
                pages.push_back(i);
        return pages;
    }
};

// An edit that only counts how often it is done and undone and reports the location it is given.
struct Counts
{
    int done = 0;
    int undone = 0;
};

// The counters lie outside the step because recording takes the step away from the test, which
// must still read the totals afterwards. The step holds them by reference, so they have to live as
// long as it is done or undone.
class CountedStep final : public RollableAction
{
public:
    // Without a point the step reports the unset one; the wrapper test passes a real point to see
    // it carried through.
    CountedStep(Counts& counts, int32_t page, Point point = ActionLocation::UnsetPoint)
        : RollableAction(true, page), m_counts(counts), m_point(point)
    {
    }
    void Do(Document*) override { ++m_counts.done; }
    void Undo(Document*) override { ++m_counts.undone; }
    ActionLocation GetLocationAfterUndo() const override { return {pageIndex, m_point}; }
    ActionLocation GetLocationAfterRedo() const override { return {pageIndex, m_point}; }

private:
    Counts& m_counts;
    Point m_point;
};

} // namespace

// Location -4 asks for an even-numbered page, -5 for an odd-numbered one and -3 for any. A fitting
// page on view wins: {2, 3} with -4 gives index 3. If none fits, the page before the first on view
// is taken, so {6} with -4 gives 5, or the page after it when the first is index 0, so {0} with -4
// gives 1. With no pages on view the answer is 0, whatever the location.
TEST(ColontitleLocations, APickedPageShowsTheBlockAmongThePagesOnView)
{
    const struct
    {
        std::vector<int32_t> pages;
        int32_t location;
        int32_t picked;
    } cases[] = {
        {{4, 5}, -4, 5}, {{0}, -4, 1},    {{6}, -4, 5},    {{4, 5}, -5, 4}, {{5, 7}, -5, 4},
        {{1}, -5, 0},    {{3, 4}, -3, 3}, {{2, 3}, -4, 3}, {{}, -4, 0},     {{}, -3, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZelkColontitleMng::PickPageForLocation(c.pages, c.location), c.picked)
            << c.location << " among " << c.pages.size() << " pages from "
            << (c.pages.empty() ? -1 : c.pages[0]);
}

// The block's mode decides the location, not the page of the wrapped step: page 5 gives -5 or -4
// depending on the block, and a null block stands for all of them and gives -3. Page -1 stays -1
// whatever the block, while page code -2 is still translated. A mode outside the three known ones
// also yields -1.
TEST_F(ManagerTest, AWrapperReportsItsBlocksLocationWithTheWrappedPoint)
{
    Colontitle& all = AddBlock(Colontitle::kAllPages);
    Colontitle& even = AddBlock(Colontitle::kEvenNumberedPages);
    Colontitle& odd = AddBlock(Colontitle::kOddNumberedPages);
    Colontitle& strange = AddBlock(7);
    const Point point{12, 34};
    const struct
    {
        const char* name;
        int32_t page;
        Colontitle* block;
        int32_t location;
    } cases[] = {
        {"page 5, odd-numbered pages", 5, &odd, -5},
        {"page 5, even-numbered pages", 5, &even, -4},
        {"page 0, all pages", 0, &all, -3},
        {"page 2, all blocks", 2, nullptr, -3},
        {"no page", -1, &odd, -1},
        {"no page, all blocks", -1, nullptr, -1},
        {"an image's own page code", -2, &even, -4},
        {"an unknown mode", 3, &strange, -1},
    };
    Counts counts;
    for (const auto& c : cases) {
        ColontitleActionWrapper wrapper(std::make_unique<CountedStep>(counts, c.page, point), c.block,
                                        *manager);
        // The wrapper keeps the wrapped step's own page in pageIndex; only the reported locations
        // are translated.
        EXPECT_EQ(wrapper.pageIndex, c.page) << c.name;
        for (const ActionLocation& location :
             {wrapper.GetLocationAfterUndo(), wrapper.GetLocationAfterRedo()}) {
            EXPECT_EQ(location.page, c.location) << c.name;
            EXPECT_EQ(location.point, point) << c.name;
        }
    }
}

TEST_F(ManagerTest, WithoutBlocksNothingIsRecordedPerformedOrRedrawn)
{
    // The history exists before the calls, so a step recorded by mistake would show up in its
    // count.
    DocumentEditing editing(document);
    Counts counts;
    // Held as a named pointer because the recording calls take it by reference and empty it only
    // when they accept the step. A call that returns false leaves it filled and the step not
    // performed.
    std::unique_ptr<RollableAction> action = std::make_unique<CountedStep>(counts, 0);
    MultipleAction composite;
    EXPECT_FALSE(manager->RecordAction(action, true));
    EXPECT_FALSE(manager->RecordBlockAction(nullptr, action, true));
    EXPECT_FALSE(manager->RecordIntoComposite(action, composite, true));
    EXPECT_NE(action, nullptr) << "the caller keeps the action";
    EXPECT_EQ(counts.done, 0);
    EXPECT_EQ(editing.GetUndoHistory().Count(), 0);
    EXPECT_EQ(composite.Count(), 0);
    EXPECT_TRUE(Modified().empty());
}

// The three steps share one pair of counters, so the expected totals run on through the test: done
// goes 1, 1, 2, 3 and undone 1, 2. The order of the blocks below therefore matters to the numbers.
TEST_F(ManagerTest, RecordedEditsArePerformedPushedAndRedrawTheirPagesBothWays)
{
    DocumentEditing editing(document);
    UndoHistory& history = editing.GetUndoHistory();
    Colontitle& even = AddBlock(Colontitle::kEvenNumberedPages);
    CPhrase* heading = MoveHeading(even);
    Counts counts;

    // An edit of the block's text redraws the block's pages.
    std::unique_ptr<RollableAction> action = std::make_unique<CountedStep>(counts, 0);
    ASSERT_TRUE(manager->RecordBlockAction(heading, action, true));
    EXPECT_EQ(action, nullptr);
    EXPECT_EQ(counts.done, 1);
    EXPECT_EQ(history.Count(), 1);
    EXPECT_EQ(Modified(), (std::vector<int32_t>{1, 3, 5}));
    // The step itself reports page 0; -4 shows that the history holds it wrapped with the
    // even-numbered block.
    EXPECT_EQ(history.Undo(&document).page, -4);
    EXPECT_EQ(counts.undone, 1);

    // An element outside every block is the caller's to record.
    action = std::make_unique<CountedStep>(counts, 0);
    // The run belongs to page 0's own content, so no block claims it. The refused step stays in
    // the pointer and is the one recorded next.
    EXPECT_FALSE(manager->RecordBlockAction(RunsOf(PageAt(0)).at(0), action, true));
    EXPECT_NE(action, nullptr);

    // An edit of the document, performed already, redraws every page.
    ASSERT_TRUE(manager->RecordAction(action, false));
    // The total is still 1 from the first step, which also shows that the refused call above did
    // not perform this one although it was asked to.
    EXPECT_EQ(counts.done, 1) << "not performed again";
    EXPECT_EQ(Modified(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(history.Count(), 1) << "the undone edit gave way";
    history.Undo(&document);
    history.Redo(&document);
    // One undo comes from the first step and one from this step; the second performance is the
    // redo, since recording it did not perform it.
    EXPECT_EQ(counts.undone, 2);
    EXPECT_EQ(counts.done, 2);

    // Into a composite instead of the history.
    MultipleAction composite;
    action = std::make_unique<CountedStep>(counts, 0);
    ASSERT_TRUE(manager->RecordIntoComposite(action, composite, true));
    EXPECT_EQ(composite.Count(), 1);
    EXPECT_EQ(counts.done, 3);
    EXPECT_EQ(history.Count(), 1);
}

// Index 4 is page number 5 and so outside the even-numbered block. The plain step marks just the
// block's pages, 1, 3 and 5, and not its own page, while undoing a rotation marks all six.
TEST_F(ManagerTest, UndoOfAWrappedPageRotationRedrawsEveryPage)
{
    const struct
    {
        bool rotation;
        std::vector<int32_t> modified;
    } cases[] = {{true, {0, 1, 2, 3, 4, 5}}, {false, {1, 3, 5}}};
    for (const auto& c : cases) {
        // A fresh document for each case, because marks left by the rotation would hide what the
        // second case marks.
        HeaderBlockFixture fixture;
        ASSERT_TRUE(fixture.opened);
        Colontitle& even = fixture.AddBlock(Colontitle::kEvenNumberedPages);
        Counts counts;
        std::unique_ptr<RollableAction> inner;
        if (c.rotation) {
            inner = std::make_unique<CRotate_Page_Action>(true, 4, 90);
            // Performed directly, before the wrapper takes the action over, so marks on the other
            // pages can only come from the wrapper's Undo.
            inner->Do(&fixture.document); // page 4 is turned and marked; the others are not
        } else {
            inner = std::make_unique<CountedStep>(counts, 4);
        }
        ColontitleActionWrapper wrapper(std::move(inner), &even, *fixture.manager);
        wrapper.Undo(&fixture.document);
        std::vector<int32_t> modified;
        for (int32_t i = 0; i < 6; ++i) {
            Page* page = fixture.document.GetPageList().PageAt(i);
            if (page->IsModified()) {
                modified.push_back(i);
                EXPECT_TRUE(page->NeedsRedraw()) << i;
            }
        }
        EXPECT_EQ(modified, c.modified) << (c.rotation ? "a rotation" : "another edit");
        if (c.rotation) {
            EXPECT_EQ(fixture.PageAt(4).GetRotation(), 0) << "turned back";
        }
    }
}

// Builds its own document for each case to look at pages that nothing has loaded yet. With force
// set, a block on even-numbered pages marks all six pages instead of its three.
TEST(ColontitleInvalidation, ABlocksPagesAreMarkedWithoutLoadingAny)
{
    const std::string path = CorpusFolder() + "/py-pdf_sample-files/imagemagick-images.pdf";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "no corpus";
    const struct
    {
        int32_t mode;
        bool force;
        std::vector<int32_t> modified;
    } cases[] = {
        {Colontitle::kEvenNumberedPages, false, {1, 3, 5}},
        {Colontitle::kOddNumberedPages, false, {0, 2, 4}},
        {Colontitle::kAllPages, false, {0, 1, 2, 3, 4, 5}},
        {Colontitle::kEvenNumberedPages, true, {0, 1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        CountingDocument document;
        auto owned = std::make_unique<ZelkColontitleMng>(document);
        ZelkColontitleMng& manager = *owned;
        // Ownership moves to the document before it is opened; the reference taken above still
        // names the same manager, since moving a unique_ptr does not move the object. The block
        // below is handed over in the same way.
        document.SetColontitleManager(std::move(owned));
        ASSERT_TRUE(document.Open(path));
        // The expected lists and the loop below rest on six pages.
        ASSERT_EQ(document.GetPageCount(), 6);
        auto block = std::make_unique<Colontitle>(c.mode, document);
        Colontitle& held = *block;
        manager.InsertBlock(std::move(block), -1);
        manager.InvalidatePages(&held, c.force);
        std::vector<int32_t> modified;
        for (int32_t i = 0; i < 6; ++i) {
            // Reached through the page list, which does not load the page; the check that it is
            // still unloaded depends on that.
            const Page* page = document.GetPageList().PageAt(i);
            EXPECT_FALSE(page->IsLoaded()) << i;
            if (page->IsModified()) {
                modified.push_back(i);
                EXPECT_TRUE(page->NeedsRedraw()) << i;
            }
        }
        EXPECT_EQ(modified, c.modified) << "mode " << c.mode << (c.force ? ", forced" : "");
    }
}

TEST_F(ManagerTest, BlocksAreHitAndDrawnOnThePagesOfTheirMode)
{
    // Both pages are drawn before the block is added, to have something to compare with
    // afterwards.
    const std::string before0 = DrawPageBytes(document, 0, 72.0f);
    const std::string before1 = DrawPageBytes(document, 1, 72.0f);
    Colontitle& odd = AddBlock(Colontitle::kOddNumberedPages);
    // The picture covers x 20 to 80 and y 40 to 100, so the point (50, 70) tested below is its
    // centre. The block is on odd-numbered pages, hence on index 0 and not on index 1.
    odd.InsertImage(Picture(Matrix(60, 0, 0, 60, 20, 40)), -1);
    PageElement* image = odd.GetImage(0);

    // Over the page's own content, on the pages of the block's mode only.
    PageElement* hit = nullptr;
    int32_t stamp = 0;
    ASSERT_TRUE(PageAt(0).HitTest({50, 70}, hit, stamp));
    EXPECT_EQ(hit, image);
    // Cleared so that the result from page 0 cannot be taken for one from page 1.
    hit = nullptr;
    EXPECT_FALSE(PageAt(1).HitTest({50, 70}, hit, stamp));
    // The page's own content where the block is not.
    ASSERT_TRUE(PageAt(1).HitTest({120, 160}, hit, stamp));
    EXPECT_NE(hit, image);

    // Drawn on page 0 (the picture's blue quarter at the bottom left of the square), not on page 1.
    EXPECT_NE(DrawPageBytes(document, 0, 72.0f), before0);
    EXPECT_EQ(DrawPageBytes(document, 1, 72.0f), before1);
    const std::string drawn = DrawPageBytes(document, 0, 72.0f);
    // At 72 dpi a point is a pixel, and rows run from the top: row 200 - 55 = 145, column 35, four
    // bytes a pixel, gives offset (145 * 200 + 35) * 4 = 116140. That lies in the lower left
    // quarter, x 20 to 50 and y 40 to 70. Blue is the pixel's first byte and red its third.
    const size_t offset = (static_cast<size_t>(200 - 55) * 200 + 35) * 4;
    EXPECT_EQ(static_cast<uint8_t>(drawn[offset]), 0xFF) << "blue";
    EXPECT_EQ(static_cast<uint8_t>(drawn[offset + 2]), 0x00) << "no red";
}

TEST_F(ManagerTest, BlocksAreFoundByTheirElementsAndSelectedOrHighlightedByTheirFrames)
{
    Colontitle& all = AddBlock(Colontitle::kAllPages);
    all.InsertImage(Picture(Matrix(40, 0, 0, 30, 100, 20)), -1); // frame 95 15 145 55
    Colontitle& even = AddBlock(Colontitle::kEvenNumberedPages);
    CPhrase* heading = MoveHeading(even);

    EXPECT_EQ(manager->FindByElement(all.GetImage(0)), &all);
    EXPECT_EQ(manager->FindByElement(heading), &even);
    EXPECT_EQ(manager->FindByElement(RunsOf(PageAt(1)).at(0)), nullptr);
    EXPECT_EQ(manager->GetPageListOfElement(heading), &even.GetPageList());
    EXPECT_EQ(manager->GetPageListOfElement(nullptr), nullptr);
    EXPECT_EQ(manager->GetAllPageLists(), (std::vector<PageList*>{&all.GetPageList(), &even.GetPageList()}));
    manager->SelectByElement(RunsOf(PageAt(1)).at(0));
    EXPECT_EQ(manager->GetSelected(), nullptr);
    manager->SelectByElement(heading);
    EXPECT_EQ(manager->GetSelected(), &even);
    // The selection is dropped here so that the first frame count below starts from nothing
    // selected.
    manager->ClearSelection();

    const Matrix identity;
    // The frame reaches 5 beyond the picture's 100 to 140 by 20 to 50. So x = 96 is outside the
    // picture yet hits the block, and x = 94 misses it.
    EXPECT_EQ(manager->BlockAtPoint({96, 20}, identity, 3), &all);
    EXPECT_EQ(manager->BlockAtPoint({94, 20}, identity, 3), nullptr);
    EXPECT_TRUE(manager->Highlight({96, 20}, 0, identity));
    EXPECT_EQ(manager->GetHighlighted(), &all);
    // Highlight returns whether the highlighted block changed, so another point on another page
    // still gives false while the block is the same. Moving off the block, or passing page -1,
    // clears the highlight and counts as a change.
    EXPECT_FALSE(manager->Highlight({100, 25}, 2, identity)) << "the same block";
    EXPECT_TRUE(manager->Highlight({5, 5}, 0, identity));
    EXPECT_EQ(manager->GetHighlighted(), nullptr);
    EXPECT_TRUE(manager->Highlight({96, 20}, 0, identity));
    EXPECT_TRUE(manager->Highlight({5, 5}, -1, identity));
    EXPECT_EQ(manager->GetHighlighted(), nullptr);

    // The selected block's frame is drawn; without one, the highlighted block's.
    const auto frameDrawn = [&] {
        std::shared_ptr<Image> target = Image::Create(200, 200, PixelFormat::Argb32);
        CairoCanvas canvas(target);
        canvas.Clear(0xFFFFFFFFu);
        manager->DrawSelectedFrame(canvas, identity, 0);
        ImageBitsLock bits(*target, false, PixelFormat::Argb32);
        int32_t coloured = 0;
        for (int32_t y = 0; y < 200; ++y)
            for (int32_t x = 0; x < 200; ++x)
                coloured += bits.Pixels(y)[x] != 0xFFFFFFFFu;
        return coloured;
    };
    EXPECT_EQ(frameDrawn(), 0);
    // Selected through page 1, yet the frame counted next is the one on page 0, because the block
    // is on every page.
    EXPECT_TRUE(manager->Select({96, 20}, 1, identity));
    EXPECT_EQ(manager->GetSelected(), &all);
    EXPECT_GT(frameDrawn(), 0);
    EXPECT_TRUE(manager->Highlight({96, 20}, 1, identity));
    // Page -1 clears the highlight together with the selection.
    EXPECT_TRUE(manager->Select({0, 0}, -1, identity));
    EXPECT_EQ(manager->GetSelected(), nullptr);
    EXPECT_EQ(manager->GetHighlighted(), nullptr);
    EXPECT_EQ(frameDrawn(), 0);

    // A block taken out is neither selected nor highlighted any more; ReleaseAll empties the list.
    manager->Select({96, 20}, 0, identity);
    // The caller now owns the block, so the reference to it stays valid until it is handed back
    // below.
    std::unique_ptr<Colontitle> taken = manager->RemoveBlock(&all);
    EXPECT_EQ(taken.get(), &all);
    EXPECT_EQ(manager->GetSelected(), nullptr);
    EXPECT_EQ(manager->GetBlockCount(), 1);
    manager->InsertBlock(std::move(taken), 0);
    EXPECT_EQ(manager->GetBlock(0), &all);
    manager->Select({96, 20}, 0, identity);
    manager->ReleaseAll();
    EXPECT_TRUE(manager->IsEmpty());
    EXPECT_EQ(manager->GetSelected(), nullptr);
}
