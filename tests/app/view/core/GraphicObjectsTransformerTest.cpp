// What the graphic-object and crop transformers commit to a real document: one undoable action per
// drag that changes the picture, none for a click, the crop as fractions and a matrix, and a
// picture of a header recorded through the header/footer manager so that Undo restores every page.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/view/core/GraphicObjectsTransformer.h"
#include "engine/content/elements/GraphicsObject.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/editing/document/DocumentEditing.h"
#include "engine/editing/headers/Colontitle.h"
#include "engine/editing/headers/ColontitleCreation.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "tests/app/view/core/EditedDocument.h"
#include "tests/app/view/core/PictureCanvas.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/engine/editing/headers/HeaderFixtures.h"
#include "tests/engine/editing/page/PageActionsPdf.h"
#include "tests/support/commands/FakeServices.h"

using namespace Zelk;
using namespace Zelk::Gui;
using namespace ZelkTest;

namespace {

std::string MatrixText(const Matrix& matrix)
{
    float v[6];
    matrix.GetValues(v[0], v[1], v[2], v[3], v[4], v[5]);
    char text[128];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f %.2f %.2f %.2f", v[0], v[1], v[2], v[3], v[4], v[5]);
    return text;
}

// The picture's placement and crop: what the transformers change.
std::string Placement(const GraphicsObject& object)
{
    std::string text = MatrixText(object.GetCtm());
    if (object.GetCropClip())
        text += " crop " + MatrixText(object.GetCropMatrix());
    return text;
}

// Page space of a 200 x 200 page to client pixels, one pixel a unit.
const Matrix kDevice(1, 0, 0, -1, 0, 200);
const Rectangle kPage = Rectangle::ConstructFromValues(0, 200, 200, 0);

// The picture of the page at the index among its pictures.
RasterImage& Picture(EditedDocument& edited, int32_t page, size_t index)
{
    return *ElementsOf<RasterImage>(*edited.document.GetPage(page), kElementRasterImage).at(index);
}

void Drag(Transformer& transformer, Point from, Point to)
{
    transformer.SetDeviceMatrix(kDevice);
    transformer.OnMouseDown(from);
    transformer.OnMouseMove(to);
    transformer.OnMouseUp(to, kPage);
}

// Undo and Redo through the history give back exactly the placements before and after.
void ExpectHistoryRoundTrips(EditedDocument& edited, const GraphicsObject& object, const std::string& before,
                             const std::string& after, int actions)
{
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < actions; ++i)
            edited.History().Undo(&edited.document);
        EXPECT_EQ(Placement(object), before) << "undo " << round;
        for (int i = 0; i < actions; ++i)
            edited.History().Redo(&edited.document);
        EXPECT_EQ(Placement(object), after) << "redo " << round;
    }
}

} // namespace

TEST(GraphicObjectsTransformer, AChangingDragIsRecordedOnceAndAClickOrATremorNot)
{
    struct Case
    {
        const char* name;
        Point from;
        Point to;
        const char* after; // null when nothing is recorded
    };
    // Im2 covers (50, 50)-(150, 150).
    const Case cases[] = {
        {"move", {100, 100}, {120, 90}, "100.00 0.00 0.00 100.00 70.00 40.00"},
        {"corner resize", {150, 150}, {170, 170}, "120.00 0.00 0.00 120.00 50.00 50.00"},
        {"edge resize", {50, 100}, {70, 100}, "80.00 0.00 0.00 100.00 70.00 50.00"},
        {"click", {100, 100}, {100, 100}, nullptr},
        {"move below 0.01", {100, 100}, {100.005f, 100}, nullptr},
    };
    for (const Case& c : cases) {
        ScratchFolder folder("graphic-transformer");
        EditedDocument edited(PageActionsPdf(folder.Path(), PageActionsContent(), ""));
        ASSERT_TRUE(edited.opened);
        RasterImage& picture = Picture(edited, 0, 1);
        const std::string before = Placement(picture);
        GraphicObjectsTransformer transformer(&edited.app, 0, picture);
        transformer.SetEditable(true);
        EXPECT_EQ(transformer.GetKind(), App::kGraphicObjectsTransformer);
        Drag(transformer, c.from, c.to);
        if (!c.after) {
            EXPECT_EQ(Placement(picture), before) << c.name;
            EXPECT_EQ(edited.History().Count(), 0) << c.name;
            EXPECT_FALSE(edited.app.modified) << c.name;
            continue;
        }
        EXPECT_EQ(Placement(picture), c.after) << c.name;
        EXPECT_EQ(edited.History().Count(), 1) << c.name;
        EXPECT_TRUE(edited.app.modified) << c.name;
        EXPECT_TRUE(edited.document.GetPage(0)->IsModified()) << c.name;
        // The frame follows the committed object: its handle sits on the new corner.
        EXPECT_EQ(transformer.HitTest(transformer.GetObjectBounds().GetCorners()[1]),
                  kCursorNorthEastSouthWest)
            << c.name;
        ExpectHistoryRoundTrips(edited, picture, before, c.after, 1);
    }
}

TEST(CropTransformer, EachFrameDragIsOneCropStartingFromTheLast)
{
    ScratchFolder folder("crop-transformer");
    EditedDocument edited(PageActionsPdf(folder.Path(), PageActionsContent(), ""));
    ASSERT_TRUE(edited.opened);
    RasterImage& picture = Picture(edited, 0, 1);
    const std::string before = Placement(picture);
    CropTransformer crop(&edited.app, 0, picture);
    crop.SetEditable(true);
    EXPECT_EQ(crop.GetKind(), App::kCropTransformer);

    // The frame starts on the whole picture: nothing to cut.
    const Rectangle whole = crop.GetCropFractions();
    EXPECT_EQ(std::vector<float>({whole.x1, whole.y1, whole.x2, whole.y2}), std::vector<float>({0, 1, 1, 0}));
    EXPECT_FALSE(crop.GetCropMatrix() != picture.GetCtm());

    Drag(crop, {150, 150}, {130, 130}); // top-right corner in: the frame is 80 x 80 at (50, 50)
    const std::string first = Placement(picture);
    EXPECT_EQ(first, "100.00 0.00 0.00 100.00 50.00 50.00 crop 80.00 0.00 0.00 80.00 50.00 50.00");
    Drag(crop, {50, 50}, {60, 60}); // bottom-left corner in, from the first crop
    const std::string second = Placement(picture);
    EXPECT_EQ(second, "100.00 0.00 0.00 100.00 50.00 50.00 crop 70.00 0.00 0.00 70.00 60.00 60.00");
    EXPECT_EQ(edited.History().Count(), 2);

    // Drawn: the crop frame dark red and opaque, the whole picture's outline translucent red.
    PictureCanvas drawn(200, 200, 0xFF808080u);
    crop.Draw(drawn.Canvas());
    EXPECT_EQ(drawn.Pixel(100, 70) & 0xFFFFFFu, 0x2F0000u) << std::hex << drawn.Pixel(100, 70); // frame top
    const uint32_t outline = drawn.Pixel(145, 50); // the picture's top edge, beside the frame
    EXPECT_NEAR(static_cast<int>((outline >> 16) & 0xFF), 0x80 + (0xFF - 0x80) * 0x64 / 0xFF, 8);
    EXPECT_NEAR(static_cast<int>((outline >> 8) & 0xFF), 0x80 * (0xFF - 0x64) / 0xFF, 8);

    const Rectangle fractions = crop.GetCropFractions();
    EXPECT_NEAR(fractions.x1, 0.1f, 1e-4f);
    EXPECT_NEAR(fractions.y1, 0.9f, 1e-4f);
    EXPECT_NEAR(fractions.x2, 0.8f, 1e-4f);
    EXPECT_NEAR(fractions.y2, 0.2f, 1e-4f);

    edited.History().Undo(&edited.document);
    EXPECT_EQ(Placement(picture), first);
    edited.History().Undo(&edited.document);
    // Undone, the picture is cropped to the whole of itself: it looks as before.
    EXPECT_EQ(Placement(picture), before + " crop 100.00 0.00 0.00 100.00 50.00 50.00");
    edited.History().Redo(&edited.document);
    edited.History().Redo(&edited.document);
    EXPECT_EQ(Placement(picture), second);
}

TEST(CropTransformer, AFramePartlyOutsideThePictureIsClippedToIt)
{
    ScratchFolder folder("crop-outside");
    EditedDocument edited(PageActionsPdf(folder.Path(), PageActionsContent(), ""));
    ASSERT_TRUE(edited.opened);
    RasterImage& picture = Picture(edited, 0, 1);
    CropTransformer crop(&edited.app, 0, picture);
    Drag(crop, {100, 100}, {180, 70}); // the frame moves 80 right and 30 down, still on the page
    const Rectangle fractions = crop.GetCropFractions();
    EXPECT_NEAR(fractions.x1, 0.8f, 1e-4f);
    EXPECT_EQ(fractions.y1, 1.0f);
    EXPECT_EQ(fractions.x2, 1.0f);
    EXPECT_NEAR(fractions.y2, 0.3f, 1e-4f);
    EXPECT_EQ(MatrixText(crop.GetCropMatrix()), "20.00 0.00 0.00 70.00 130.00 50.00");
}

TEST(GraphicObjectsTransformer, AHeaderPictureMovedIsRestoredOnEveryPageByOneUndo)
{
    ScratchFolder folder("header-picture");
    const std::string picture = "q 40 0 0 30 100 150 cm /Im1 Do Q ";
    const std::string body = "BT /F2 12 Tf 1 0 0 1 20 100 Tm (Body) Tj ET ";
    EditedDocument edited(HeaderPagesPdf(folder.Path() / "header.pdf", {picture + body, picture + body}));
    ASSERT_TRUE(edited.opened);
    RasterImage* image = &Picture(edited, 0, 0);
    ColontitleCreation& creation = edited.manager->GetCreation();
    creation.SetSource(0, {image}, {});
    ASSERT_EQ(creation.FindMode(), Colontitle::kAllPages);
    ASSERT_TRUE(creation.Create(Colontitle::kAllPages, edited.editing->GetCaret()));
    ASSERT_EQ(edited.manager->GetBlockCount(), 1);
    auto& headed = dynamic_cast<GraphicsObject&>(*edited.manager->GetBlock(0)->GetImage(0));
    const int32_t recorded = edited.History().Count();
    const std::string pages[2] = {DrawPageBytes(edited.document, 0, 72),
                                  DrawPageBytes(edited.document, 1, 72)};

    GraphicObjectsTransformer transformer(&edited.app, 0, headed);
    Drag(transformer, {120, 165}, {140, 145});
    EXPECT_EQ(MatrixText(headed.GetCtm()), "40.00 0.00 0.00 30.00 120.00 130.00");
    EXPECT_EQ(edited.History().Count(), recorded + 1);
    EXPECT_TRUE(edited.app.modified);
    for (int32_t page = 0; page < 2; ++page)
        EXPECT_NE(DrawPageBytes(edited.document, page, 72), pages[page]) << page;

    edited.History().Undo(&edited.document);
    EXPECT_EQ(MatrixText(headed.GetCtm()), "40.00 0.00 0.00 30.00 100.00 150.00");
    for (int32_t page = 0; page < 2; ++page)
        EXPECT_EQ(DrawPageBytes(edited.document, page, 72), pages[page]) << page;
}
