// The page and page-object actions run as the editor runs them: every kind done, undone and done
// again through the history on a real page, back to the same page each time, with the locations
// the view is sent to; and the details that decide whether the page stays sound (who owns an
// element out of the page, the clips' use counts, an action that finds the page changed).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/elements/Marked_Content.h"
#include "engine/content/images/edit/ImageEditParams.h"
#include "engine/editing/images/CropAction.h"
#include "engine/editing/images/ImageAction.h"
#include "engine/editing/page/ClippingAction.h"
#include "engine/editing/page/MatrixObjectAction.h"
#include "engine/editing/page/PageActions.h"
#include "engine/editing/page/PageLayoutAction.h"
#include "engine/editing/undo/PageElementAction.h"
#include "engine/objects/geometry/Rectangle.h"
#include "tests/engine/editing/page/PageFixture.h"
#include "tests/support/UndoRoundTrip.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

const Point kUnset = ActionLocation::UnsetPoint;

struct ActionCase
{
    const char* name;
    // Makes the edit as its recorder does and returns the action in its done state.
    std::function<std::unique_ptr<RollableAction>(PageActionsFixture&)> edit;
    ActionLocation afterUndo;
    ActionLocation afterRedo;
};

void PrintTo(const ActionCase& c, std::ostream* out)
{
    *out << c.name;
}

// Performs the action and hands it back, as the recorders that call Do themselves.
template <class Action>
std::unique_ptr<RollableAction> Done(std::unique_ptr<Action> action, Document& document)
{
    action->Do(&document);
    return action;
}

// A rectangle given by its coordinates as stored: x1, y1, x2, y2 (x2 may lie left of x1).
Rectangle Stored(float x1, float y1, float x2, float y2)
{
    Rectangle rectangle = Rectangle::ConstructFromValues(0, 0, 0, 0);
    rectangle.x1 = x1, rectangle.y1 = y1, rectangle.x2 = x2, rectangle.y2 = y2;
    return rectangle;
}

const std::vector<ActionCase> kCases = {
    {"RotatePage",
     [](PageActionsFixture& f) {
         auto action = std::make_unique<CRotate_Page_Action>(true, 0, 180);
         action->Do(&f.document);
         EXPECT_EQ(action->GetRotationBefore(), 90);
         return std::unique_ptr<RollableAction>(std::move(action));
     },
     {0, kUnset},
     {0, kUnset}},
    {"MoveAnImage",
     [](PageActionsFixture& f) {
         auto action = std::make_unique<MatrixObjectAction>(f.Picture(1), 0);
         action->SetMatrices(Matrix(100, 0, 0, 100, 0, 0), Matrix(100, 0, 0, 100, 50, 0));
         return Done(std::move(action), f.document);
     },
     {0, {50, 50}},
     {0, {100, 50}}},
    {"CropByMatrix",
     [](PageActionsFixture& f) {
         auto action = std::make_unique<MatrixCropAction>(f.Picture(2), 0, f.Repository());
         action->SetMatrices(f.Picture(2).GetCropMatrix(), Matrix(50, 0, 0, 50, 60, 60));
         return Done(std::move(action), f.document);
     },
     {0, {100, 100}},
     {0, {85, 85}}},
    {"MoveAClipPathWhoseRectangleRunsLeft",
     [](PageActionsFixture& f) {
         auto& path = dynamic_cast<CVector_Clip_Object&>(*f.SquareClip()).GetClipPath();
         // The centre is taken as x1 + |x2 - x1| / 2: 90 + 40 for a rectangle from 90 left to 10.
         auto action = std::make_unique<MatrixClippingAction>(*path, 0, Stored(90, 10, 10, 90));
         action->SetMatrices(Matrix(), Matrix(1, 0, 0, 1, 20, 5));
         return Done(std::move(action), f.document);
     },
     {0, {130, 50}},
     {0, {150, 55}}},
    {"CropAPicture",
     [](PageActionsFixture& f) {
         CropParams record;
         record.element = &f.Picture(1);
         record.oldMatrix = f.Picture(1).GetState().ctm;
         record.newMatrix = Matrix(50, 0, 0, 50, 25, 25);
         f.PictureImage(1).Crop(Rectangle::ConstructFromValues(0.25f, 0.25f, 0.75f, 0.75f), record);
         auto action = CropAction::ConstructIfChanged(record, f.Repository(), 0);
         EXPECT_TRUE(action);
         return action ? Done(std::move(action), f.document) : nullptr;
     },
     {0, {50, 50}},
     {0, {50, 50}}},
    {"ChangeAPictureResolution",
     [](PageActionsFixture& f) {
         f.PictureImage(2).GetSamples()->GetImage()->SetResolution(300, 300);
         ResolutionParams record;
         record.element = &f.Picture(2);
         f.PictureImage(2).Resample(150, 150, record);
         auto action = ChangeResolutionAction::ConstructIfChanged(record, 0);
         EXPECT_TRUE(action);
         return action ? Done(std::move(action), f.document) : nullptr;
     },
     {0, kUnset},
     {0, kUnset}},
    {"AddAClip",
     [](PageActionsFixture& f) {
         return Done(std::make_unique<ClippingAction>(true, 0, f.Picture(1),
                                                      RectangleClip(f.Repository(), 0, 0, 40, 40),
                                                      Stored(0, 0, 40, 40)),
                     f.document);
     },
     {0, {20, 20}},
     {0, {20, 20}}},
    {"RemoveAClip",
     [](PageActionsFixture& f) {
         return Done(
             std::make_unique<ClippingAction>(false, 0, f.Object(0), f.SquareClip(), Stored(10, 10, 90, 90)),
             f.document);
     },
     {0, {50, 50}},
     {0, {50, 50}}},
    {"ReplaceAClipByAPrivateCopy",
     [](PageActionsFixture& f) {
         return Done(std::make_unique<ClippingReplaceAction>(0, f.Object(0), f.privateCopy, f.SquareClip()),
                     f.document);
     },
     {0, kUnset},
     {0, kUnset}},
    {"InsertAnImage",
     [](PageActionsFixture& f) {
         GraphicsState state(f.Picture(1).GetState());
         state.ctm = Matrix(100, 0, 0, 50, 10, 20);
         auto element = std::make_unique<RasterImage>(CAString("Im1"), f.Picture(1).GetXObject(), state);
         return Done(std::make_unique<ImageAction>(0, f.Elements(), std::move(element)), f.document);
     },
     {0, {60, 45}},
     {0, {60, 45}}},
    {"DeleteAnImage",
     [](PageActionsFixture& f) {
         return Done(std::make_unique<ImageAction>(0, f.Elements(), f.Picture(2)), f.document);
     },
     {0, {100, 100}},
     {0, {100, 100}}},
    {"BringToFront",
     [](PageActionsFixture& f) {
         return Done(std::make_unique<PageLayoutAction>(true, 0, f.Picture(1), &f.Elements(), 1), f.document);
     },
     {0, {50, 50}},
     {0, {50, 50}}},
    {"SendToBack",
     [](PageActionsFixture& f) {
         return Done(std::make_unique<PageLayoutAction>(false, 0, f.Picture(2), &f.Elements(), 2),
                     f.document);
     },
     {0, {100, 100}},
     {0, {100, 100}}},
    {"RemoveAnElement",
     [](PageActionsFixture& f) {
         return Done(std::make_unique<PageElementAction>(f.Elements(), 1), f.document);
     },
     {-1, kUnset},
     {-1, kUnset}},
};

class PageActionRoundTrip : public ::testing::TestWithParam<ActionCase>
{
};

TEST_P(PageActionRoundTrip, UndoAndRedoGiveTheSameTwoPagesAndTheLocations)
{
    const ActionCase& c = GetParam();
    PageActionsFixture f;
    ASSERT_EQ(f.Elements().Count(), 3) << f.Snapshot();
    // The pictures show their crop area, as the view's crop tool leaves them.
    for (int picture : {1, 2})
        SetElementCropClip(f.Picture(picture), f.Picture(picture).GetState().ctm, f.Repository());
    const UndoRoundTripLocations locations = ExpectUndoRoundTrips(&f.document, [&] { return c.edit(f); },
                                                                  {{"page", [&] { return f.Snapshot(); }}});
    EXPECT_EQ(locations.afterUndo.page, c.afterUndo.page);
    EXPECT_EQ(locations.afterUndo.point, c.afterUndo.point)
        << locations.afterUndo.point.x << ", " << locations.afterUndo.point.y;
    EXPECT_EQ(locations.afterRedo.page, c.afterRedo.page);
    EXPECT_EQ(locations.afterRedo.point, c.afterRedo.point)
        << locations.afterRedo.point.x << ", " << locations.afterRedo.point.y;
}

INSTANTIATE_TEST_SUITE_P(Actions, PageActionRoundTrip, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CRotate_Page_Action, ReadsThePageAtEveryRunAndMarksIt)
{
    PageActionsFixture f;
    CRotate_Page_Action action(true, 0, 180);
    action.Do(&f.document);
    EXPECT_EQ(f.page->GetRotation(), 180);
    EXPECT_EQ(action.GetRotationBefore(), 90);
    EXPECT_TRUE(f.page->IsModified());
    EXPECT_TRUE(f.page->NeedsRedraw());
    // Turned again behind the action's back: undo keeps that one to set on redo.
    f.page->SetRotation(270);
    action.Undo(&f.document);
    EXPECT_EQ(f.page->GetRotation(), 90);
    EXPECT_EQ(action.GetRotationToSet(), 270);
    action.Do(&f.document);
    EXPECT_EQ(f.page->GetRotation(), 270);

    // An index that names no page any more raises and changes nothing.
    CRotate_Page_Action stale(true, 3, 90);
    EXPECT_THROW(stale.Do(&f.document), PageList::ZelkListException);
    EXPECT_EQ(f.page->GetRotation(), 270);
}

TEST(UpdatePageAction, BothWaysRedrawAndMarkThePage)
{
    for (const bool undo : {true, false}) {
        PageActionsFixture f;
        ASSERT_FALSE(f.page->NeedsRedraw());
        ASSERT_FALSE(f.page->IsModified());
        UpdatePageAction action(0, f.document.GetPageList());
        undo ? action.Undo(&f.document) : action.Do(&f.document);
        EXPECT_TRUE(f.page->NeedsRedraw());
        EXPECT_TRUE(f.page->IsModified());
        EXPECT_EQ(action.GetLocationAfterUndo().page, 0);
        EXPECT_FALSE(action.GetLocationAfterRedo().HasPoint());
    }
}

} // namespace
