// The clipping mode on a page of three pictures, two of them painted under one clip: a rubber band
// adds a rectangular clip to a picture and selects it, a press selects a clip by its bounding box,
// a drag moves a shared clip for the dragged picture alone, Delete removes the selected clip; each
// change is one undoable action.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/view/core/ClippingMng.h"
#include "app/view/core/GraphicObjectsTransformer.h"
#include "engine/content/canvas/Brush.h"
#include "engine/content/elements/ClipList.h"
#include "engine/content/elements/Vector_Clip_Object.h"
#include "engine/content/elements/Vector_Image.h"
#include "engine/content/xobjects/RasterImage.h"
#include "tests/app/view/core/EditedDocument.h"
#include "tests/app/view/core/PictureCanvas.h"
#include "tests/engine/editing/headers/HeaderFixtures.h"
#include "tests/engine/editing/page/PageActionsPdf.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/UndoRoundTrip.h"

using namespace Zelk;
using namespace Zelk::Gui;
using namespace ZelkTest;

namespace {

// The 200 x 200 page one pixel a unit: client y = 200 - page y.
const Matrix kDevice(1, 0, 0, -1, 0, 200);
// The client area matches the page in size, so a drag between points of the page also stays inside
// the client rectangle passed to the move and the release.
const ClientSize kClient{200, 200};

// Red and blue pictures under one clip of (10, 10)-(110, 110), and a plain red one.
const char* const kContent =
    "q 10 10 100 100 re W n q 40 0 0 40 20 20 cm /Im1 Do Q q 40 0 0 40 60 60 cm /Im2 Do Q Q\n"
    "q 40 0 0 40 140 140 cm /Im1 Do Q\n";

// Stands in for the document view: it answers with the fixed device matrix and keeps whatever
// transformer the clipping mode hands over, so a test can inspect it.
class TestView final : public ClippingView
{
public:
    explicit TestView(App::PDFDocument& document) : m_document(document) {}
    App::PDFDocument* GetLoadedDocument() const override { return &m_document; }
    bool GetPageDeviceMatrix(int32_t pageIndex, Matrix& matrix) const override
    {
        matrix = kDevice;
        // The matrix is filled in whatever the index; the return value alone tells the caller that
        // page 0 is the page that exists here.
        return pageIndex == 0;
    }
    void SetTransformer(std::unique_ptr<Transformer> transformer) override
    {
        // The view takes ownership, and a transformer held from an earlier call is destroyed by
        // the assignment.
        current = std::move(transformer);
    }

    std::unique_ptr<Transformer> current;

private:
    // Held by reference, so the document has to outlive the view; ClipPage ensures that by its
    // member order.
    App::PDFDocument& m_document;
};

struct ClipPage
{
    explicit ClipPage(const ScratchFolder& folder)
        : edited(PageActionsPdf(folder.Path(), kContent, "")), view(edited.app)
    {
        // These are raw pointers into the page's own elements, valid while the page keeps them.
        // The tests rely on content order: 0 and 1 are the pictures under the common clip, 2 is
        // the unclipped one.
        pictures = ElementsOf<RasterImage>(edited.GetPage(), kElementRasterImage);
    }
    RasterImage& Picture(size_t index) { return *pictures.at(index); }

    // Declared before the view because the view binds to edited.app: members are built in this
    // order and destroyed in reverse.
    EditedDocument edited;
    TestView view;
    std::vector<RasterImage*> pictures;
};

const ClipList* ClipsOf(const GraphicsObject& object)
{
    // Null is a normal answer for an object painted without a clip, so callers test the pointer
    // before using it.
    return object.GetState().clipList.get();
}

// The bounding boxes of the picture's clips.
std::string Clips(const GraphicsObject& object)
{
    const ClipList* clips = ClipsOf(object);
    std::string text;
    // The test of clips sits in the loop condition, so an object without a list skips the loop and
    // ends up as "none", the same text as an empty list.
    for (int32_t i = 0; clips && i < clips->Count(); ++i) {
        Rectangle bounds;
        ClippingMng::GetClipBounds(*clips->At(i), bounds);
        // Large enough for the format: four %g values of at most 13 characters, five brackets and
        // spaces and the terminator take 58 bytes.
        char box[96];
        std::snprintf(box, sizeof box, "[%g %g %g %g]", bounds.x1, bounds.y1, bounds.x2, bounds.y2);
        text += box;
    }
    return text.empty() ? "none" : text;
}

// Whether the two pictures are clipped by one clip object.
bool ShareClip(const GraphicsObject& a, const GraphicsObject& b)
{
    // Compares the clip objects themselves, not their shape: two separate clips with equal boxes
    // give false. That is how a private copy is told from the shared original. The null and count
    // tests come first, so At(0) is reached only with one clip in each list.
    return ClipsOf(a) && ClipsOf(b) && ClipsOf(a)->Count() == 1 && ClipsOf(b)->Count() == 1 &&
           ClipsOf(a)->At(0) == ClipsOf(b)->At(0);
}

Point PagePoint(const ClientPoint& point)
{
    // Undoes kDevice: the flip y = 200 - y is its own inverse, so client (145, 15) becomes page
    // (145, 185).
    return {static_cast<float>(point.x), 200.0f - static_cast<float>(point.y)};
}

// A press, one move and a release in client pixels, as the view feeds them.
void Drag(ClippingMng& clipping, ClipPage& page, ClientPoint from, ClientPoint to)
{
    // Both forms of every position come from one client point, so page units and pixels cannot
    // disagree. The release gets the same point as the move, which makes the move's offset the
    // whole distance of the drag.
    clipping.OnMouseDown(PagePoint(from), from, &page.edited.app, 0);
    clipping.UpdateDeviceMatrix(page.view);
    clipping.OnMouseMove(PagePoint(to), to, kClient, true);
    clipping.OnMouseUp(PagePoint(to), to, kClient, page.view);
}

} // namespace

// The band runs from client (145, 15) to (175, 45). Flipped, its y range is 185 down to 155, hence
// the expected box [145 155 175 185] with the corners in ascending order.
TEST(ClippingMng, ABandAddsAClipThatIsSelectedAtOnceAndUndoneInOneStep)
{
    ScratchFolder folder("clipping");
    ClipPage page(folder);
    ASSERT_TRUE(page.edited.opened);
    ASSERT_EQ(page.pictures.size(), 3u);
    RasterImage& plain = page.Picture(2);
    ClippingMng clipping;
    clipping.SetObject(&plain, 0);
    EXPECT_EQ(clipping.HitTest({150, 150}), ClippingMng::kCursorCrosshair) << "no clips yet";

    ExpectUndoRoundTrips(&page.edited.document,
                         [&] {
                             // The view ends the selection before an Undo or Redo.
                             clipping.Reset();
                             // Reset drops the picture as well as the selected clip, so it has to
                             // be set again before the drag.
                             clipping.SetObject(&plain, 0);
                             // Started just before the drag so that the count covers this edit
                             // alone. The checks on it come before the return, which moves the
                             // history away.
                             std::unique_ptr<UndoHistory> history = FreshHistory(page.edited);
                             Drag(clipping, page, {145, 15}, {175, 45});
                             EXPECT_EQ(history->Count(), 1);
                             EXPECT_TRUE(page.edited.app.modified);
                             // Selected at once, with its frame on the new clip.
                             EXPECT_NE(clipping.GetClipTransformer(), nullptr);
                             // A plain if rather than ASSERT_NE: the fatal assertions of
                             // GoogleTest return without a value, which does not compile in a
                             // lambda that returns one.
                             if (clipping.GetClipTransformer()) {
                                 // A new clip goes to the end of the picture's list, so the
                                 // selected one must be the last entry.
                                 EXPECT_EQ(clipping.GetClipTransformer()->GetClip(),
                                           ClipsOf(plain)->At(ClipsOf(plain)->Count() - 1));
                                 EXPECT_TRUE(clipping.GetClipTransformer()->IsEditable());
                             }
                             return std::make_unique<RecordedEdit>(std::move(history));
                         },
                         {{"clips", [&] { return Clips(plain); }}});
    EXPECT_EQ(Clips(plain), "[145 155 175 185]");
    // HitTest takes page units: (160, 170) lies in the new box, while (180, 20) is outside it.
    EXPECT_EQ(clipping.HitTest({160, 170}), kCursorMove);
    EXPECT_EQ(clipping.HitTest({180, 20}), ClippingMng::kCursorCrosshair);

    // Too small a band, or one off the page, adds nothing.
    clipping.Reset();
    clipping.SetObject(&plain, 0);
    std::unique_ptr<UndoHistory> history = FreshHistory(page.edited);
    // The band is one pixel wide and five high, so its width makes it too small. It starts at page
    // (150, 100), below the existing clip's bottom edge at 155, so the press begins a band and
    // does not select that clip.
    Drag(clipping, page, {150, 100}, {151, 105});
    EXPECT_EQ(history->Count(), 0);
    EXPECT_EQ(clipping.GetClipTransformer(), nullptr);
    EXPECT_EQ(Clips(plain), "[145 155 175 185]");
}

// Moving the clip object in place would shift it under both pictures. The dragged picture must
// therefore get a clip of its own, while the other keeps the original box.
TEST(ClippingMng, ASharedClipMovesForTheDraggedPictureAlone)
{
    ScratchFolder folder("clipping");
    ClipPage page(folder);
    ASSERT_TRUE(page.edited.opened);
    RasterImage& dragged = page.Picture(0);
    RasterImage& other = page.Picture(1);
    // Without a common clip at the start, the later check that the other picture is unchanged
    // would prove nothing.
    ASSERT_TRUE(ShareClip(dragged, other));
    ClippingMng clipping;
    clipping.SetObject(&dragged, 0);
    EXPECT_EQ(clipping.HitTest({50, 50}), kCursorMove);
    EXPECT_EQ(clipping.HitTest({150, 20}), ClippingMng::kCursorCrosshair);

    ExpectUndoRoundTrips(
        &page.edited.document,
        [&] {
            clipping.Reset();
            clipping.SetObject(&dragged, 0);
            std::unique_ptr<UndoHistory> history = FreshHistory(page.edited);
            // The press on the clip's box selects it, the drag moves it 10 units right.
            Drag(clipping, page, {50, 150}, {60, 150});
            // Giving the picture its own clip and moving that clip count as one action, so a
            // single Undo takes back both.
            EXPECT_EQ(history->Count(), 1);
            return std::make_unique<RecordedEdit>(std::move(history));
        },
        {{"dragged", [&] { return Clips(dragged); }},
         {"other", [&] { return Clips(other); }},
         {"shared", [&] { return std::string(ShareClip(dragged, other) ? "shared" : "own"); }}});
    // The drag from client x 50 to 60 adds 10 to both x edges, 10 to 20 and 110 to 120; y does not
    // change.
    EXPECT_EQ(Clips(dragged), "[20 10 120 110]");
    EXPECT_EQ(Clips(other), "[10 10 110 110]");
}

TEST(ClippingMng, AClipDraggedBackKeepsItsCopyAndRecordsNothing)
{
    ScratchFolder folder("clipping");
    ClipPage page(folder);
    ASSERT_TRUE(page.edited.opened);
    RasterImage& dragged = page.Picture(0);
    ClippingMng clipping;
    clipping.SetObject(&dragged, 0);
    std::unique_ptr<UndoHistory> history = FreshHistory(page.edited);
    // Page (50, 50) and client (50, 150) are the same spot, inside the shared clip's box, so the
    // press selects that clip.
    clipping.OnMouseDown({50, 50}, {50, 150}, &page.edited.app, 0);
    clipping.UpdateDeviceMatrix(page.view);
    // Moving 20 units away is what makes the copy, which stays pending until the release decides
    // whether there is a change to record.
    clipping.OnMouseMove({70, 50}, {70, 150}, kClient, true);
    ASSERT_NE(clipping.GetClipTransformer(), nullptr);
    EXPECT_TRUE(clipping.GetClipTransformer()->HasPendingCopy());
    clipping.OnMouseMove({50, 50}, {50, 150}, kClient, true);
    // Released where it was pressed, the drag has no net offset: no action is recorded and the
    // document is not marked as modified, though the copy was made on the way.
    clipping.OnMouseUp({50, 50}, {50, 150}, kClient, page.view);
    EXPECT_EQ(history->Count(), 0);
    EXPECT_FALSE(page.edited.app.modified);
    // The boxes are equal again, so only the identity test in ShareClip can show that the picture
    // still has its own clip.
    EXPECT_FALSE(ShareClip(dragged, page.Picture(1))) << "the private copy stays";
    EXPECT_EQ(Clips(dragged), "[10 10 110 110]");
}

TEST(ClippingMng, DeleteRemovesTheSelectedClipOnly)
{
    ScratchFolder folder("clipping");
    ClipPage page(folder);
    ASSERT_TRUE(page.edited.opened);
    RasterImage& clipped = page.Picture(1);
    ClippingMng clipping;
    clipping.SetObject(&clipped, 0);
    // With a picture set but no clip pressed, the call returns false and leaves the picture's clip
    // in place.
    EXPECT_FALSE(clipping.DeleteClip(&page.edited.app)) << "no clip selected";
    EXPECT_EQ(Clips(clipped), "[10 10 110 110]");

    ExpectUndoRoundTrips(
        &page.edited.document,
        [&] {
            clipping.Reset();
            clipping.SetObject(&clipped, 0);
            std::unique_ptr<UndoHistory> history = FreshHistory(page.edited);
            // A press and release on one spot, with no move between them, select the clip without
            // shifting it.
            clipping.OnMouseDown({50, 50}, {50, 150}, &page.edited.app, 0);
            clipping.OnMouseUp({50, 50}, {50, 150}, kClient, page.view);
            EXPECT_TRUE(clipping.DeleteClip(&page.edited.app));
            EXPECT_EQ(clipping.GetClipTransformer(), nullptr);
            return std::make_unique<RecordedEdit>(std::move(history));
        },
        {{"clipped", [&] { return Clips(clipped); }}, {"other", [&] { return Clips(page.Picture(0)); }}});
    EXPECT_EQ(Clips(clipped), "none");
    // The clip leaves the list of the selected picture only; the other picture, which shared the
    // object, is still clipped by it.
    EXPECT_EQ(Clips(page.Picture(0)), "[10 10 110 110]");
}

TEST(ClippingMng, TheModeEndsOnAnEditableFrameOfThePictureAndTheBandIsDrawnRed)
{
    ScratchFolder folder("clipping");
    ClipPage page(folder);
    ASSERT_TRUE(page.edited.opened);
    ClippingMng clipping;
    clipping.SetObject(&page.Picture(2), 0);
    clipping.OnMouseDown({150, 180}, {150, 20}, &page.edited.app, 0);
    // No release follows, so the band is still active when it is drawn. In client pixels it spans
    // x 150 to 190 and y 20 to 50.
    clipping.OnMouseMove({190, 150}, {190, 50}, kClient, true);
    ASSERT_TRUE(clipping.GetBand().IsActive());
    EXPECT_EQ(clipping.GetBand().GetRect().right, 190);
    PictureCanvas picture(200, 200, 0xFFFFFFFFu);
    clipping.Draw(picture.Canvas());
    // The sample is on the band's left edge, x = 150, between its top and bottom.
    EXPECT_EQ(picture.Pixel(150, 30), 0xFFA00A0Au) << "outline";
    // The middle of the band, away from the outline: (150 + 190) / 2 = 170 and (20 + 50) / 2 = 35.
    const uint32_t inside = picture.Pixel(170, 35);
    EXPECT_NE(inside, 0xFFFFFFFFu);
    // Compares the red byte with the green one, so the test asks for a red tint without fixing its
    // exact strength.
    EXPECT_GT((inside >> 16) & 0xFF, (inside >> 8) & 0xFF) << "reddish fill";

    clipping.RestoreObjectTransformer(page.view);
    ASSERT_NE(page.view.current, nullptr);
    EXPECT_EQ(page.view.current->GetKind(), App::kGraphicObjectsTransformer);
    EXPECT_TRUE(page.view.current->IsEditable());
    clipping.Reset();
    EXPECT_EQ(clipping.GetObject(), nullptr);
    EXPECT_EQ(clipping.GetPageIndex(), -1);
}
