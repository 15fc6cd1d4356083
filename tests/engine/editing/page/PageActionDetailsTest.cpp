// What the page actions must get right beyond a plain round trip: an element out of the page is
// owned by exactly one holder whatever state the action ends in; a clip's use count stays the
// number of lists holding it; an action that finds the page other than it left it changes nothing
// or raises; and an action never changes a page while the render thread draws it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/content/elements/Marked_Content.h"
#include "engine/document/document/RenderThread.h"
#include "engine/editing/images/CropAction.h"
#include "engine/editing/images/ImageAction.h"
#include "engine/editing/page/ClippingAction.h"
#include "engine/editing/page/MatrixObjectAction.h"
#include "engine/editing/page/PageLayoutAction.h"
#include "engine/editing/undo/PageElementAction.h"
#include "engine/editing/undo/UndoHistory.h"
#include "tests/engine/document/document/GateManager.h"
#include "tests/engine/editing/page/PageFixture.h"
#include "tests/engine/editing/undo/CountedPoint.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

enum class Ending
{
    NeverRun,
    Done,
    Undone,
    UndoneTwice // a round more: done, undone, done, undone
};

struct OwnershipCase
{
    const char* name;
    // The action on the sequence "ab" (an insertion brings "x"); the tags after Do.
    std::function<std::unique_ptr<RollableAction>(PageElementSequence&, int&)> make;
    const char* afterDo;
};

TEST(ElementOwnership, EveryElementIsDeletedOnceWhateverStateTheActionEndsIn)
{
    const OwnershipCase cases[] = {
        {"ImageAction insertion",
         [](PageElementSequence& s, int& deleted) {
             return std::make_unique<ImageAction>(-1, s, std::make_unique<CountedPoint>("x", deleted));
         },
         "abx"},
        {"ImageAction removal",
         [](PageElementSequence& s, int&) { return std::make_unique<ImageAction>(-1, s, *s.At(0)); }, "b"},
        {"PageElementAction insertion",
         [](PageElementSequence& s, int& deleted) {
             return std::make_unique<PageElementAction>(s, std::make_unique<CountedPoint>("x", deleted));
         },
         "xab"},
        {"PageElementAction removal",
         [](PageElementSequence& s, int&) { return std::make_unique<PageElementAction>(s, 1); }, "a"},
    };
    for (const OwnershipCase& c : cases)
        for (const Ending ending : {Ending::NeverRun, Ending::Done, Ending::Undone, Ending::UndoneTwice}) {
            SCOPED_TRACE(std::string(c.name) + " ending " + std::to_string(static_cast<int>(ending)));
            int deleted = 0;
            const bool insertion = std::string(c.afterDo).size() > 2;
            // Out of the sequence at the end: a removal done, an insertion not done.
            const bool endsOut = insertion != (ending == Ending::Done);
            {
                auto sequence = std::make_unique<PageElementSequence>();
                sequence->Add(std::make_unique<CountedPoint>("a", deleted));
                sequence->Add(std::make_unique<CountedPoint>("b", deleted));
                const std::string before = Tags(*sequence);
                {
                    std::unique_ptr<RollableAction> action = c.make(*sequence, deleted);
                    if (ending != Ending::NeverRun) {
                        action->Do(nullptr);
                        EXPECT_EQ(Tags(*sequence), c.afterDo);
                    }
                    if (ending == Ending::Undone || ending == Ending::UndoneTwice) {
                        action->Undo(nullptr);
                        EXPECT_EQ(Tags(*sequence), before);
                    }
                    if (ending == Ending::UndoneTwice) {
                        action->Do(nullptr);
                        action->Undo(nullptr);
                        EXPECT_EQ(Tags(*sequence), before);
                    }
                    // Held by a history, as the editor holds it.
                    UndoHistory history;
                    history.Push(std::move(action));
                }
                EXPECT_EQ(deleted, endsOut ? 1 : 0) << "once the action is gone";
            }
            EXPECT_EQ(deleted, insertion ? 3 : 2);
        }
}

TEST(ImageAction, AnInsertionGoesLastAndItsUndoHandsTheImageToTheAction)
{
    int deleted = 0;
    PageElementSequence sequence;
    for (const char* tag : {"a", "b", "c"})
        sequence.Add(std::make_unique<CountedPoint>(tag, deleted));
    {
        ImageAction action(-1, sequence, std::make_unique<CountedPoint>("x", deleted));
        EXPECT_EQ(action.GetIndex(), 3);
        EXPECT_TRUE(action.IsOwned());
        action.Do(nullptr);
        EXPECT_EQ(Tags(sequence), "abcx");
        EXPECT_FALSE(action.IsOwned());
        action.Undo(nullptr);
        EXPECT_EQ(Tags(sequence), "abc");
        EXPECT_TRUE(action.IsOwned());
        EXPECT_EQ(deleted, 0);
    }
    EXPECT_EQ(deleted, 1);
}

TEST(ImageAction, ARemovalThatFindsTheSequenceChangedRaisesAndChangesNothing)
{
    int deleted = 0;
    PageElementSequence sequence;
    for (const char* tag : {"a", "b", "c"})
        sequence.Add(std::make_unique<CountedPoint>(tag, deleted));

    // An element the sequence does not hold has no index: performing raises.
    CountedPoint stranger("s", deleted);
    ImageAction absent(-1, sequence, stranger);
    EXPECT_EQ(absent.GetIndex(), -1);
    EXPECT_THROW(absent.Do(nullptr), PageElementSequence::ZelkListException);
    EXPECT_EQ(Tags(sequence), "abc");
    EXPECT_FALSE(absent.IsOwned());

    // The element moved away from its index: the one now there is not taken.
    ImageAction removal(-1, sequence, *sequence.At(2));
    std::unique_ptr<PageElement> newcomer = std::make_unique<CountedPoint>("n", deleted);
    sequence.InsertAt(0, newcomer);
    EXPECT_THROW(removal.Do(nullptr), PageElementSequence::ZelkListException);
    EXPECT_EQ(Tags(sequence), "nabc");
    EXPECT_FALSE(removal.IsOwned());
    EXPECT_EQ(deleted, 0);
}

TEST(ImageAction, AnImageIsLocatedAtItsCentreAndItsPageRedrawn)
{
    PageActionsFixture f;
    GraphicsState state(f.Picture(1).GetState());
    state.ctm = Matrix(100, 0, 0, 50, 10, 20);
    ImageAction action(0, f.Elements(),
                       std::make_unique<RasterImage>(CAString("Im1"), f.Picture(1).GetXObject(), state));
    ASSERT_FALSE(f.page->NeedsRedraw());
    action.Do(&f.document);
    EXPECT_TRUE(f.page->NeedsRedraw());
    EXPECT_EQ(action.GetLocationAfterRedo().page, 0);
    EXPECT_EQ(action.GetLocationAfterRedo().point, (Point{60, 45}));
}

TEST(ClippingAction, ARemovalOfAClipNotHeldChangesNothingAndItsUndoAppendsTheClip)
{
    PageActionsFixture f;
    GraphicsObject& square = f.Object(0);
    const std::shared_ptr<CClip_Object> clip = RectangleClip(f.Repository(), 0, 0, 40, 40);
    f.clipNames[clip.get()] = "C2";
    const std::string before = f.Snapshot();
    const ClipList* list = square.GetState().clipList.get();

    ClippingAction removal(false, 0, square, clip, Rectangle::ConstructFromValues(0, 40, 40, 0));
    removal.Do(&f.document);
    EXPECT_EQ(f.Snapshot(), before);
    EXPECT_EQ(square.GetState().clipList.get(), list) << "the list was not even copied";
    EXPECT_EQ(removal.GetLocationAfterRedo().point, (Point{20, 20}));

    removal.Undo(&f.document);
    ASSERT_EQ(square.GetState().clipList->Count(), 2);
    EXPECT_EQ(square.GetState().clipList->At(1), clip);
    EXPECT_EQ(clip->GetUseCount(), 1);
    // Taken out again, the count goes back with it.
    removal.Do(&f.document);
    EXPECT_EQ(clip->GetUseCount(), 0);
    EXPECT_EQ(f.Snapshot(), before);
}

TEST(ClippingAction, AClipAddedToAListOthersShareClipsThisObjectAlone)
{
    // Both squares are painted under the one clip: their states share one list.
    PageActionsFixture f("q 10 10 80 80 re W n 0 1 0 rg 0 0 50 50 re f 0 0 1 rg 50 50 50 50 re f Q\n");
    ASSERT_EQ(f.Elements().Count(), 2);
    GraphicsObject& first = f.Object(0);
    GraphicsObject& second = f.Object(1);
    ASSERT_EQ(first.GetState().clipList, second.GetState().clipList);
    const std::shared_ptr<CClip_Object> c1 = f.SquareClip();
    ASSERT_EQ(c1->GetUseCount(), 1);

    const std::shared_ptr<CClip_Object> clip = RectangleClip(f.Repository(), 0, 0, 40, 40);
    ClippingAction add(true, 0, first, clip, Rectangle::ConstructFromValues(0, 40, 40, 0));
    add.Do(&f.document);
    EXPECT_EQ(first.GetState().clipList->Count(), 2);
    EXPECT_EQ(second.GetState().clipList->Count(), 1);
    // C1 is held by two lists now, the new clip by one.
    EXPECT_EQ(c1->GetUseCount(), 2);
    EXPECT_EQ(clip->GetUseCount(), 1);
    add.Undo(&f.document);
    EXPECT_EQ(first.GetState().clipList->Count(), 1);
    EXPECT_EQ(clip->GetUseCount(), 0);
}

TEST(ClippingReplaceAction, RunTwiceRestoresBothClipsAndBothCounts)
{
    PageActionsFixture f;
    GraphicsObject& square = f.Object(0);
    const std::shared_ptr<CClip_Object> shared = f.SquareClip();
    // A second list holds the clip too (another element's), which is why the editor copies it.
    ClipList other;
    other.Add(shared);
    ASSERT_EQ(shared->GetUseCount(), 2);
    ASSERT_EQ(f.privateCopy->GetUseCount(), 0);

    ClippingReplaceAction replace(0, square, f.privateCopy, shared);
    replace.Do(&f.document);
    EXPECT_EQ(square.GetState().clipList->At(0), f.privateCopy);
    EXPECT_EQ(other.At(0), shared);
    EXPECT_EQ(shared->GetUseCount(), 1);
    EXPECT_EQ(f.privateCopy->GetUseCount(), 1);
    EXPECT_EQ(replace.GetClipInNow(), f.privateCopy);
    replace.Undo(&f.document);
    EXPECT_EQ(square.GetState().clipList->At(0), shared);
    EXPECT_EQ(shared->GetUseCount(), 2);
    EXPECT_EQ(f.privateCopy->GetUseCount(), 0);
    EXPECT_EQ(replace.GetClipInNow(), shared);

    // The clip in now gone from the list: nothing changes but the roles.
    ClippingAction removal(false, 0, square, shared, Rectangle());
    removal.Do(&f.document);
    replace.Do(&f.document);
    EXPECT_EQ(square.GetState().clipList->Count(), 0);
    EXPECT_EQ(f.privateCopy->GetUseCount(), 0);
}

TEST(PageLayoutAction, AnElementAlreadyInFrontOnlyRedrawsAndUndoPutsItBack)
{
    PageActionsFixture f;
    const std::string before = f.Snapshot();
    PageLayoutAction front(true, 0, f.Picture(2), &f.Elements(), 2);
    front.Do(&f.document);
    EXPECT_EQ(f.Snapshot(), before);
    EXPECT_TRUE(f.page->NeedsRedraw());
    front.Undo(&f.document);
    EXPECT_EQ(f.Snapshot(), before);

    // To the back, and back to where it stood.
    PageElement* im1 = f.Elements().At(1);
    PageLayoutAction back(false, 0, *im1, &f.Elements(), 1);
    back.Do(&f.document);
    EXPECT_EQ(f.Elements().At(0), im1);
    back.Undo(&f.document);
    EXPECT_EQ(f.Elements().At(1), im1);
    EXPECT_EQ(f.Snapshot(), before);
}

TEST(PageLayoutAction, AnElementInABlockLeavesItForTheFrontAndReturnsIntoIt)
{
    // Im1 inside a marked-content block, Im2 after it.
    PageActionsFixture f("/Figure BMC q 100 0 0 100 0 0 cm /Im1 Do Q EMC q 100 0 0 100 50 50 cm /Im2 Do Q\n");
    ASSERT_EQ(f.Elements().Count(), 2);
    auto& block = dynamic_cast<PageElementSequence&>(*f.Elements().At(0));
    ASSERT_EQ(block.Count(), 1);
    PageElement* im1 = block.At(0);
    const std::string before = f.Snapshot();

    PageLayoutAction front(true, 0, *im1, f.Elements().FindContainer(im1), 0);
    front.Do(&f.document);
    EXPECT_EQ(f.Elements().At(f.Elements().Count() - 1), im1) << f.Snapshot();
    front.Undo(&f.document);
    EXPECT_EQ(f.Snapshot(), before);
    EXPECT_EQ(block.At(0), im1);
}

TEST(PageLayoutAction, UndoWithoutAContainerTakesTheElementOutAndFreesItOnce)
{
    int deleted = 0;
    {
        PageActionsFixture f;
        auto counted = std::make_unique<CountedPoint>("x", deleted);
        PageElement* element = counted.get();
        f.Elements().Add(std::move(counted));
        {
            PageLayoutAction action(false, 0, *element, nullptr, 0);
            action.Do(&f.document);
            EXPECT_EQ(f.Elements().At(0), element);
            EXPECT_FALSE(action.GetLocationAfterRedo().HasPoint());
            action.Undo(&f.document);
            EXPECT_FALSE(f.Elements().Contains(element));
            EXPECT_EQ(f.Elements().Count(), 3);
            // Not in the page any more: redo only redraws.
            action.Do(&f.document);
            EXPECT_FALSE(f.Elements().Contains(element));
            EXPECT_EQ(deleted, 0);
        }
        EXPECT_EQ(deleted, 1);
    }
    EXPECT_EQ(deleted, 1);
}

TEST(CropAction, ACropThatChangedNothingIsNotRecordedAndTheActionsShowNoDirection)
{
    PageActionsFixture f;
    CropParams crop;
    crop.element = &f.Picture(1);
    EXPECT_FALSE(CropAction::ConstructIfChanged(crop, f.Repository(), 0));
    ResolutionParams resolution;
    resolution.element = &f.Picture(1);
    EXPECT_FALSE(ChangeResolutionAction::ConstructIfChanged(resolution, 0));

    f.PictureImage(1).Crop(Rectangle::ConstructFromValues(0.25f, 0.25f, 0.75f, 0.75f), crop);
    crop.oldMatrix = f.Picture(1).GetState().ctm;
    crop.newMatrix = Matrix(50, 0, 0, 50, 25, 25);
    const auto action = CropAction::ConstructIfChanged(crop, f.Repository(), 0);
    ASSERT_TRUE(action);
    EXPECT_FALSE(action->forward);
    EXPECT_EQ(action->pageIndex, 0);
    SetElementCropClip(f.Picture(1), Matrix(60, 0, 0, 60, 20, 20), f.Repository());
    action->Do(&f.document);
    // The crop is in the samples: no crop clip, and the crop matrix back to the identity.
    EXPECT_FALSE(f.Picture(1).GetCropClip());
    EXPECT_TRUE(f.Picture(1).GetCropMatrix().IsExactIdentity());
    EXPECT_EQ(f.PictureImage(1).GetWidth(), 2);
}

// A document of the fixture page whose drawings the gate holds until it lets them go.
struct DrawnPageFixture : ::testing::Test
{
    void SetUp() override
    {
        auto manager = std::make_unique<GateManager>();
        gate = manager.get();
        document.SetColontitleManager(std::move(manager));
        ASSERT_TRUE(document.Open(PageActionsPdf(folder.Path(), PageActionsContent())));
        page = document.GetPage(0);
        ASSERT_TRUE(page);
    }
    void TearDown() override { gate->Release(true); }
    bool Show()
    {
        int32_t index = 0;
        float zoom = 100.0f, rotation = 0.0f;
        return document.DrawOnScreen(index, &target, zoom, rotation, visible);
    }
    RasterImage& Picture(int index) { return dynamic_cast<RasterImage&>(*page->GetElements().At(index)); }

    ScratchFolder folder{"page-actions-drawn"};
    CountingTarget target;
    WindowRect visible{0, 0, 200, 200};
    GateManager* gate = nullptr;
    CountingDocument document;
    Page* page = nullptr;
};

TEST_F(DrawnPageFixture, AnUndoStopsTheDrawingOfItsPageBeforeItChangesIt)
{
    EXPECT_FALSE(Show());
    ASSERT_TRUE(gate->WaitHeld()); // the render thread is drawing the page now
    UndoHistory history;
    auto action = std::make_unique<MatrixObjectAction>(Picture(1), 0);
    action->SetMatrices(Picture(1).GetState().ctm, Matrix(100, 0, 0, 100, 50, 0));
    history.Push(std::move(action));
    history.Undo(&document);
    // The drawing was stopped before the matrix changed, and none started meanwhile.
    EXPECT_TRUE(document.IsRenderThreadIdle());
    EXPECT_EQ(document.GetRenderThread().GetExitCode(), RenderThread::kAbandoned);
    gate->Release(true);
    page->Invalidate();
    const int before = target.Invalidations();
    EXPECT_FALSE(Show());
    ASSERT_TRUE(target.WaitFor(before + 1));
    EXPECT_EQ(document.GetRenderThread().GetExitCode(), RenderThread::kCompleted);
}

// The render thread draws the page again and again while matrix, crop, clip and order actions
// are undone and redone on it: the thread sanitizer sees no unguarded access to what they change.
TEST_F(DrawnPageFixture, UndoAndRedoWhileThePageIsDrawnOverAndOver)
{
    gate->Release(true);
    ASSERT_FALSE(Show());
    ASSERT_TRUE(target.WaitFor(1));
    UndoHistory history;
    auto move = std::make_unique<MatrixObjectAction>(Picture(1), 0);
    move->SetMatrices(Picture(1).GetState().ctm, Matrix(80, 0, 0, 80, 60, 10));
    move->Do(&document);
    history.Push(std::move(move));
    auto crop = std::make_unique<MatrixCropAction>(Picture(2), 0, *document.GetRepository());
    crop->SetMatrices(Picture(2).GetState().ctm, Matrix(50, 0, 0, 50, 60, 60));
    crop->Do(&document);
    history.Push(std::move(crop));
    auto clip = std::make_unique<ClippingAction>(
        true, 0, Picture(1), RectangleClip(*document.GetRepository(), 0, 0, 70, 70), Rectangle());
    clip->Do(&document);
    history.Push(std::move(clip));
    auto front = std::make_unique<PageLayoutAction>(true, 0, Picture(1), &page->GetElements(), 1);
    front->Do(&document);
    history.Push(std::move(front));

    int64_t handed = 0;
    for (int round = 0; round < 200; ++round) {
        page->Invalidate();
        if (!Show())
            ++handed;
        if (round % 8 < 4)
            history.Undo(&document);
        else
            history.Redo(&document);
    }
    EXPECT_GT(handed, 0);
    EXPECT_GT(document.GetRenderThread().GetRenderCount(), 0);
    page->Invalidate();
    const int before = target.Invalidations();
    EXPECT_FALSE(Show());
    ASSERT_TRUE(target.WaitFor(before + 1));
    EXPECT_EQ(document.GetRenderThread().GetExitCode(), RenderThread::kCompleted);
}

} // namespace
