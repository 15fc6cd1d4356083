// The anchored transformers' geometry without a document: which handle lies where on screen, what
// a press finds within reach, how handle drags resize, how a dragged-off object comes back onto its
// page and how the arrow keys move it under every view rotation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/view/core/Transformer.h"
#include "tests/app/view/core/PictureCanvas.h"

using namespace Zelk;
using namespace Zelk::Gui;

namespace {

// An anchored transformer over a matrix alone.
class PlainTransformer : public AnchoredObjectsTransformer
{
public:
    explicit PlainTransformer(const Matrix& matrix) : AnchoredObjectsTransformer(nullptr, 0, matrix, 0xFF0000) {}
    uint32_t GetKind() const override { return 0; }
    Point GetCenter() const override
    {
        Point centre{0.5f, 0.5f};
        GetObjectMatrix().TransformPoint(centre);
        return centre;
    }
};

// Page space to client pixels for a 200 x 200 page at the scale, turned on screen by the quadrant
// (clockwise), the page's top-left corner on screen at the origin.
Matrix DeviceMatrix(int32_t quadrant, float scale = 1.0f)
{
    const float s = scale;
    switch (quadrant) {
    case 90:
        return Matrix(0, s, s, 0, 0, 0);
    case 180:
        return Matrix(-s, 0, 0, s, 200 * s, 0);
    case 270:
        return Matrix(0, -s, -s, 0, 200 * s, 200 * s);
    default:
        return Matrix(s, 0, 0, -s, 0, 200 * s);
    }
}

Point ToDevice(const Matrix& device, Point p)
{
    device.TransformPoint(p);
    return p;
}

void ExpectMatrix(const Matrix& actual, const Matrix& expected, const std::string& what)
{
    float a[6], e[6];
    actual.GetValues(a[0], a[1], a[2], a[3], a[4], a[5]);
    expected.GetValues(e[0], e[1], e[2], e[3], e[4], e[5]);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(a[i], e[i], 0.001f) << what << " value " << i;
}

const Rectangle kPage = Rectangle::ConstructFromValues(0, 200, 200, 0);

} // namespace

TEST(TransformerGeometry, ViewQuadrantFollowsTheDeviceMatrix)
{
    for (int32_t quadrant : {0, 90, 180, 270})
        EXPECT_EQ(ViewQuadrantOf(DeviceMatrix(quadrant, 1.5f)), quadrant);
    EXPECT_EQ(ViewQuadrantOf(Matrix(NAN, NAN, NAN, NAN, 0, 0)), 0);
}

// Every handle's kind is where it lies on screen, whatever the view rotation and the object's own
// turn: checked against the handle's device position, not against a table of ids.
TEST(TransformerGeometry, HandleKindsAreTheirPlacesOnScreen)
{
    const Matrix objects[] = {Matrix(100, 0, 0, 50, 40, 60), // upright
                              Matrix(0, 100, -50, 0, 120, 40), // turned by 90 degrees
                              Matrix(-100, 0, 0, 50, 160, 60)}; // mirrored
    for (const Matrix& object : objects)
        for (int32_t quadrant : {0, 90, 180, 270}) {
            PlainTransformer transformer(object);
            transformer.SetDeviceMatrix(DeviceMatrix(quadrant));
            transformer.UpdateAnchors();
            const Point centre = ToDevice(DeviceMatrix(quadrant), transformer.GetCenter());
            for (const Anchor& anchor : transformer.GetAnchors()) {
                const Point p = ToDevice(DeviceMatrix(quadrant), anchor.GetPosition());
                const int column = p.x < centre.x - 1 ? 0 : p.x > centre.x + 1 ? 2 : 1;
                const int row = p.y < centre.y - 1 ? 0 : p.y > centre.y + 1 ? 2 : 1;
                static const int kKinds[3][3] = {{0, 1, 2}, {7, -1, 3}, {6, 5, 4}};
                EXPECT_EQ(anchor.GetKind(), kKinds[row][column])
                    << "quadrant " << quadrant << " id " << anchor.GetId() << " at " << p.x << "," << p.y;
            }
        }
}

TEST(TransformerGeometry, UnturnedKindsEqualIdsAndTheScreenTopLeftIsNorthWest)
{
    PlainTransformer upright(Matrix(100, 0, 0, 50, 40, 60));
    upright.SetDeviceMatrix(DeviceMatrix(0));
    upright.UpdateAnchors();
    for (const Anchor& anchor : upright.GetAnchors())
        EXPECT_EQ(anchor.GetKind(), anchor.GetId());

    // Shown at 90 degrees, the screen's top-left handle is the object's (0,0) corner, id 6.
    PlainTransformer turned(Matrix(100, 0, 0, 50, 40, 60));
    turned.SetDeviceMatrix(DeviceMatrix(90));
    turned.UpdateAnchors();
    EXPECT_EQ(turned.HitTest({40, 60}), kCursorNorthWestSouthEast);
    EXPECT_EQ(turned.GetAnchors()[6].GetKind(), 0);
    EXPECT_EQ(turned.HitTest({140, 85}), kCursorNorthSouth); // id 3, now at the bottom
    EXPECT_EQ(turned.HitTest({90, 110}), kCursorWestEast); // id 1, now at the right
}

TEST(TransformerGeometry, HandleReachIsInclusiveAtSixAndAHalfPixels)
{
    struct Case
    {
        float scale;
        float offset; // page units from handle id 2 at (140, 110), along x and along y
        int32_t cursor;
    };
    const Case cases[] = {{1, 6.5f, kCursorNorthEastSouthWest}, {1, 6.6f, kCursorNone},
                          {2, 3.25f, kCursorNorthEastSouthWest}, {2, 3.3f, kCursorNone}};
    for (const Case& c : cases) {
        PlainTransformer transformer(Matrix(100, 0, 0, 50, 40, 60));
        transformer.SetDeviceMatrix(DeviceMatrix(0, c.scale));
        transformer.UpdateAnchors();
        EXPECT_EQ(transformer.HitTest({140 + c.offset, 110}), c.cursor) << c.scale << " " << c.offset;
        EXPECT_EQ(transformer.HitTest({140, 110 - c.offset}), c.cursor) << c.scale << " " << c.offset;
    }
}

TEST(TransformerGeometry, EachHandleResizesAboutItsOppositePointOrEdge)
{
    // A 100 x 50 object at (0, 0); the pointer goes to unit point (1.5, 1.5) or (-0.5, -0.5).
    struct Case
    {
        int32_t id;
        Point to;
        Matrix expected;
    };
    const Case cases[] = {
        {2, {150, 75}, Matrix(150, 0, 0, 75, 0, 0)},     // corner: uniform by v, u ignored
        {2, {20, 75}, Matrix(150, 0, 0, 75, 0, 0)},      // ... whatever u
        {0, {0, 75}, Matrix(150, 0, 0, 75, -50, 0)},     // fixed (1, 0)
        {4, {100, -25}, Matrix(150, 0, 0, 75, 0, -25)},  // fixed (0, 1)
        {6, {0, -25}, Matrix(150, 0, 0, 75, -50, -25)},  // fixed (1, 1)
        {1, {50, 75}, Matrix(100, 0, 0, 75, 0, 0)},      // edge y = 0 kept
        {3, {150, 25}, Matrix(150, 0, 0, 50, 0, 0)},     // edge x = 0 kept
        {5, {50, -25}, Matrix(100, 0, 0, 75, 0, -25)},   // edge y = 1 kept
        {7, {-50, 25}, Matrix(150, 0, 0, 50, -50, 0)},   // edge x = 1 kept
        {3, {-50, 25}, Matrix(-50, 0, 0, 50, 0, 0)},     // past the opposite edge: mirrored
        {1, {50, -25}, Matrix(100, 0, 0, -25, 0, 0)},    // likewise vertically
    };
    for (const Case& c : cases) {
        PlainTransformer transformer(Matrix(100, 0, 0, 50, 0, 0));
        transformer.SetDeviceMatrix(DeviceMatrix(0));
        const Point handle = transformer.GetAnchors()[c.id].GetPosition();
        transformer.OnMouseDown(handle);
        ASSERT_EQ(transformer.GetActiveAnchor(), c.id);
        transformer.OnMouseMove(c.to);
        ExpectMatrix(transformer.GetObjectMatrix(), c.expected, "id " + std::to_string(c.id));
        transformer.OnMouseUp(c.to, Rectangle::ConstructFromValues(-500, 500, 500, -500));
        EXPECT_FALSE(transformer.GetAnchors()[c.id].IsActive());
    }
}

TEST(TransformerGeometry, AHandleDragThroughAZeroFactorKeepsTheLastUsableMatrix)
{
    PlainTransformer transformer(Matrix(100, 0, 0, 50, 0, 0));
    transformer.SetDeviceMatrix(DeviceMatrix(0));
    transformer.OnMouseDown({100, 25}); // id 3
    transformer.OnMouseMove({40, 25});
    transformer.OnMouseMove({0, 25}); // u = 0 would flatten the object
    ExpectMatrix(transformer.GetObjectMatrix(), Matrix(40, 0, 0, 50, 0, 0), "at zero");
    transformer.OnMouseMove({-30, 25});
    ExpectMatrix(transformer.GetObjectMatrix(), Matrix(-30, 0, 0, 50, 0, 0), "mirrored");
}

TEST(TransformerGeometry, AnObjectEntirelyOffThePageComesBack)
{
    // 40 x 20 objects on a page box at (10, 20) of 200 x 200.
    const Rectangle box = Rectangle::ConstructFromValues(10, 220, 210, 20);
    struct Case
    {
        const char* name;
        Matrix at;
        Matrix expected;
    };
    const Case cases[] = {
        {"off the left", Matrix(40, 0, 0, 20, -100, 100), Matrix(40, 0, 0, 20, 10, 100)},
        {"off the right", Matrix(40, 0, 0, 20, 300, 100), Matrix(40, 0, 0, 20, 170, 100)},
        {"above", Matrix(40, 0, 0, 20, 100, 400), Matrix(40, 0, 0, 20, 100, 200)},
        {"below", Matrix(40, 0, 0, 20, 100, -100), Matrix(40, 0, 0, 20, 100, 20)},
        {"off a corner on both axes", Matrix(40, 0, 0, 20, 260, 300), Matrix(40, 0, 0, 20, 170, 200)},
        // A diamond beyond the top-right corner whose box still overlaps the page on both axes.
        {"a turned object off a corner", Matrix(20, 20, -20, 20, 225, 215), Matrix(20, 20, -20, 20, 190, 180)},
        {"one unit over the left edge", Matrix(40, 0, 0, 20, -29, 100), Matrix(40, 0, 0, 20, -29, 100)},
        {"touching the top edge", Matrix(40, 0, 0, 20, 100, 220), Matrix(40, 0, 0, 20, 100, 220)},
    };
    for (const Case& c : cases) {
        Matrix matrix = c.at;
        MatrixTransformer::KeepOnPage(box, matrix);
        ExpectMatrix(matrix, c.expected, c.name);
    }
}

TEST(TransformerGeometry, AReleaseOffThePageKeepsTheObjectOnIt)
{
    PlainTransformer transformer(Matrix(40, 0, 0, 20, 50, 50));
    transformer.SetDeviceMatrix(DeviceMatrix(0));
    transformer.OnMouseDown({70, 60});
    transformer.OnMouseMove({-200, 60});
    transformer.OnMouseUp({-200, 60}, kPage);
    ExpectMatrix(transformer.GetObjectMatrix(), Matrix(40, 0, 0, 20, 0, 50), "pulled back");
    EXPECT_FALSE(transformer.IsDragging());
}

TEST(TransformerGeometry, ArrowsMoveTheObjectOneUnitInTheirScreenDirection)
{
    const char* names[] = {"right", "down", "left", "up"};
    const Point screenSteps[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (int32_t quadrant : {0, 90, 180, 270})
        for (int32_t direction = 0; direction < 4; ++direction) {
            PlainTransformer transformer(Matrix(40, 0, 0, 20, 80, 80));
            transformer.SetDeviceMatrix(DeviceMatrix(quadrant));
            const Point before = ToDevice(DeviceMatrix(quadrant), transformer.GetCenter());
            transformer.Nudge(direction, kPage);
            const Point after = ToDevice(DeviceMatrix(quadrant), transformer.GetCenter());
            EXPECT_NEAR(after.x - before.x, screenSteps[direction].x, 0.001f)
                << names[direction] << " at " << quadrant;
            EXPECT_NEAR(after.y - before.y, screenSteps[direction].y, 0.001f)
                << names[direction] << " at " << quadrant;
            EXPECT_FALSE(transformer.IsDragging());
        }
}

TEST(TransformerGeometry, ArrowsMoveASmallObjectInsteadOfResizingIt)
{
    // 4 x 4 units: every handle lies within reach of the centre.
    PlainTransformer transformer(Matrix(4, 0, 0, 4, 80, 80));
    transformer.SetDeviceMatrix(DeviceMatrix(0));
    ASSERT_NE(transformer.HitTest(transformer.GetCenter()), kCursorNone);
    transformer.Nudge(kNudgeRight, kPage);
    ExpectMatrix(transformer.GetObjectMatrix(), Matrix(4, 0, 0, 4, 81, 80), "nudged right");
    EXPECT_EQ(transformer.GetActiveAnchor(), -1);
}

namespace {

struct Rgb
{
    int r, g, b;
};

Rgb ColourAt(ZelkTest::PictureCanvas& picture, int32_t x, int32_t y)
{
    const uint32_t argb = picture.Pixel(x, y);
    return {static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
            static_cast<int>(argb & 0xFF)};
}

// The reddest pixel of the column across the row and its neighbours (a one-pixel line).
Rgb ReddestAround(ZelkTest::PictureCanvas& picture, int32_t x, int32_t y)
{
    Rgb best = ColourAt(picture, x, y - 1);
    for (int32_t row : {y, y + 1}) {
        const Rgb c = ColourAt(picture, x, row);
        if (c.r - c.g > best.r - best.g)
            best = c;
    }
    return best;
}

} // namespace

// The frame on a grey picture: a red outline through the object's corners and white handle
// squares when editable; a translucent outline and no handles when not.
TEST(TransformerDrawing, FrameAndHandlesOpaqueOnlyWhenEditable)
{
    for (bool editable : {true, false}) {
        ZelkTest::PictureCanvas picture(200, 200, 0xFF808080u);
        PlainTransformer transformer(Matrix(100, 0, 0, 50, 40, 60)); // on screen (40, 90)-(140, 140)
        transformer.SetDeviceMatrix(DeviceMatrix(0));
        transformer.UpdateAnchors();
        transformer.SetEditable(editable);
        transformer.Draw(picture.Canvas());
        const Rgb edge = ReddestAround(picture, 65, 90);
        const Rgb side = ColourAt(picture, 140, 115 - 20);
        const Rgb insideHandle = ColourAt(picture, 38, 88); // handle id 0 at (40, 90)
        const Rgb insideObject = ColourAt(picture, 90, 115);
        EXPECT_EQ(insideObject.r, 0x80);
        if (editable) {
            EXPECT_GE(edge.r, 0xF0);
            EXPECT_LE(edge.g, 0x10);
            EXPECT_EQ(insideHandle.r + insideHandle.g + insideHandle.b, 3 * 0xFF);
            EXPECT_GE(side.r - side.g, 0x80) << "the right side of the outline";
        } else {
            // Red at alpha 0x64 over grey.
            EXPECT_NEAR(edge.r, 0x80 + (0xFF - 0x80) * 0x64 / 0xFF, 8);
            EXPECT_NEAR(edge.g, 0x80 * (0xFF - 0x64) / 0xFF, 8);
            EXPECT_EQ(insideHandle.r, 0x80);
            EXPECT_EQ(insideHandle.g, 0x80);
        }
    }
}
