/*
 * Checks when a canvas clip may say that it wholly contains a box, and that drawing under a clip
 * gives the right pixels. The first two tests query the geometry directly: cairo paths become clip
 * shapes, shapes are combined into clips, and each is asked about boxes in device pixels. The last
 * test works through the canvas instead, comparing a clipped stroke, the same stroke unclipped and
 * a fill of the clip area pixel by pixel. The box answers lean to one side: false may also mean
 * that coverage could not be shown, while true must hold for the whole box.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/CanvasClip.h"
#include "engine/content/colour/Color.h"
#include "engine/objects/geometry/Path.h"
#include "tests/engine/content/canvas/FakeDevice.h"

namespace Zelk {
namespace {

using Test::FakeDevice;
using Test::PixelAt;

// Both colours are opaque, so their premultiplied form equals the straight one and can be compared
// directly with what PixelAt returns.
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// A clip shape of the path cairo builds from the steps, in device pixels.
std::shared_ptr<const ClipShape> ShapeOf(const std::function<void(cairo_t*)>& steps,
                                         cairo_fill_rule_t fillRule = CAIRO_FILL_RULE_WINDING)
{
    // The surface is only there to obtain a context. Its 1 by 1 size does not limit the path,
    // since nothing is drawn.
    CairoSurface scratch(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
    CairoContext context(cairo_create(scratch.get()));
    steps(context.get());
    auto shape = std::make_shared<ClipShape>();
    // The copy is independent of the context, which is destroyed on return. With no transform set
    // by the steps, its user coordinates are also device pixels, and curves stay curves instead of
    // being flattened.
    shape->path.reset(cairo_copy_path(context.get()));
    shape->fillRule = fillRule;
    return shape;
}

// Swapping x0 and x1 gives the same square traced the other way round, which reverses its winding.
void Square(cairo_t* context, double x0, double y0, double x1, double y1)
{
    cairo_move_to(context, x0, y0);
    cairo_line_to(context, x1, y0);
    cairo_line_to(context, x1, y1);
    cairo_line_to(context, x0, y1);
    cairo_close_path(context);
}

TEST(CanvasClip, AShapeCoversABoxOnlyWhenItsEdgesStayAPixelAway)
{
    const auto square = ShapeOf([](cairo_t* c) { Square(c, 10, 10, 90, 90); });
    // An open triangle: filling closes it.
    const auto triangle = ShapeOf([](cairo_t* c) {
        cairo_move_to(c, 0, 0);
        cairo_line_to(c, 100, 0);
        cairo_line_to(c, 0, 100);
    });
    // A ring: the inner square drawn the same way round (a hole only under even-odd) or the
    // other way round (a hole under both rules).
    const auto ring = [](bool reversed, cairo_fill_rule_t rule) {
        // At (50, 50) the two squares wind to 2 when drawn the same way: even, so a hole under
        // even-odd, but nonzero, so filled under winding. Reversed, they cancel to 0, a hole under
        // both rules.
        return ShapeOf(
            [reversed](cairo_t* c) {
                Square(c, 0, 0, 100, 100);
                if (reversed)
                    Square(c, 70, 30, 30, 70);
                else
                    Square(c, 30, 30, 70, 70);
            },
            rule);
    };
    const auto circle = ShapeOf([](cairo_t* c) { cairo_arc(c, 50, 50, 40, 0, 2 * M_PI); });
    const auto empty = ShapeOf([](cairo_t*) {});
    struct Case
    {
        const char* what;
        std::shared_ptr<const ClipShape> shape;
        // Left, top, right, bottom.
        PixelBox box;
        bool covered;
    };
    // The limit is strict: with the square's left edge at 10, a box starting at 11 is exactly one
    // pixel away and is refused, while one starting at 12 is accepted. For the circle of radius
    // 40, the box from 25 to 75 has corners about 35.4 from the centre, and the one from 20 to 80
    // about 42.4.
    const Case cases[] = {
        {"well inside", square, {20, 20, 80, 80}, true},
        {"a pixel and more from each edge", square, {12, 12, 88, 88}, true},
        {"a pixel from the left edge", square, {11, 20, 50, 50}, false},
        {"across the left edge", square, {5, 20, 50, 50}, false},
        {"outside", square, {120, 120, 130, 130}, false},
        {"around the whole shape", square, {0, 0, 100, 100}, false},
        {"inside an open figure", triangle, {10, 10, 30, 30}, true},
        {"beyond its closing side", triangle, {50, 50, 60, 60}, false},
        {"in the ring, even-odd", ring(false, CAIRO_FILL_RULE_EVEN_ODD), {5, 5, 25, 25}, true},
        {"in the hole, even-odd", ring(false, CAIRO_FILL_RULE_EVEN_ODD), {40, 40, 60, 60}, false},
        {"in the hole wound twice, winding", ring(false, CAIRO_FILL_RULE_WINDING), {40, 40, 60, 60}, true},
        {"in the hole wound back, winding", ring(true, CAIRO_FILL_RULE_WINDING), {40, 40, 60, 60}, false},
        {"in the ring, hole wound back", ring(true, CAIRO_FILL_RULE_WINDING), {75, 75, 95, 95}, true},
        {"inside a circle", circle, {25, 25, 75, 75}, true},
        // Corners 39.6 pixels from the centre: inside the circle, but not a pixel inside.
        {"corners near the curve", circle, {22, 22, 78, 78}, false},
        {"corners beyond the curve", circle, {20, 20, 80, 80}, false},
        {"no outline at all", empty, {0, 0, 10, 10}, false},
        {"an empty box", square, {50, 50, 50, 60}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.shape->CoversBox(c.box), c.covered);
    }
}

TEST(CanvasClip, AClipCoversABoxOnlyWhenEveryShapeDoes)
{
    const auto left = ShapeOf([](cairo_t* c) { Square(c, 0, 0, 60, 100); });
    const auto right = ShapeOf([](cairo_t* c) { Square(c, 40, 0, 100, 100); });
    // The two shapes overlap from x = 40 to 60. The box from 45 to 55 lies 5 pixels inside that
    // band, while the other two boxes each lie in just one of the shapes.
    const auto both =
        CanvasClip::Combine(CanvasClip::Combine(nullptr, left, 0, 100, 100), right, 1, 100, 100);
    ASSERT_TRUE(both);
    EXPECT_TRUE(both->Covers({45, 10, 55, 20}));
    EXPECT_FALSE(both->Covers({10, 10, 20, 20}));
    EXPECT_FALSE(both->Covers({80, 10, 90, 20}));
    // A union is coverage in a mask, not shapes: never told to cover.
    const auto united = CanvasClip::Combine(both, left, 2, 100, 100);
    // The box is still inside the united area geometrically, so the false below comes from the
    // clip holding a mask, not from where the box lies.
    ASSERT_TRUE(united && united->GetMask());
    EXPECT_FALSE(united->Covers({45, 10, 55, 20}));
}

// Strokes drawn under a clip, each against the same stroke with no clip: one wholly inside draws
// the same; one that reaches outside the clip (across an edge, into a hole, near a curve) leaves
// every pixel the clip does not touch white.
TEST(CairoCanvas, AStrokeInsideTheClipDrawsAsUnclippedAndOneReachingOutIsCut)
{
    constexpr int kSize = 60;
    // The alternate rule makes the inner rectangle a hole although both are added the same way.
    Path ring(Path::kFillAlternate);
    ring.AddRectangle(5, 5, 55, 55);
    ring.AddRectangle(25, 25, 35, 35);
    Path disc(Path::kFillWinding);
    // Four quarter arcs make a circle of radius 25 around (30, 30). The control points sit about
    // 0.552 of the radius along each tangent: 25 * 0.552 = 13.8, hence 43.8 and 16.2.
    disc.AddBezier(30, 5, 43.8f, 5, 55, 16.2f, 55, 30);
    disc.AddBezier(55, 30, 55, 43.8f, 43.8f, 55, 30, 55);
    disc.AddBezier(30, 55, 16.2f, 55, 5, 43.8f, 5, 30);
    disc.AddBezier(5, 30, 5, 16.2f, 16.2f, 5, 30, 5);
    disc.CloseFigure();
    struct Case
    {
        const char* what;
        const Path* clip;
        float x0, y0, x1, y1, width;
        bool inside;
    };
    // The pen's width counts as well as its line: at y = 20 a width of 12 spans 14 to 26, which
    // enters the hole beginning at 25. The last line ends about 28.3 from the disc's centre,
    // beyond its radius of 25.
    const Case cases[] = {
        {"in the ring", &ring, 10, 12, 50, 16, 2, true},
        {"across the ring's outer edge", &ring, 10, 12, 58, 16, 2, false},
        {"into the hole", &ring, 10, 12, 30, 30, 2, false},
        {"a wide pen into the hole", &ring, 10, 20, 50, 20, 12, false},
        {"in the disc", &disc, 20, 25, 40, 35, 2, true},
        {"across the disc's rim", &disc, 30, 30, 50, 50, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Path line(Path::kFillWinding);
        line.AddLine(c.x0, c.y0, c.x1, c.y1);
        const Pen pen(kRed, c.width);

        FakeDevice clippedDevice(kSize, kSize);
        CairoCanvas clipped(clippedDevice, kSize, kSize);
        clipped.SetAntialias(true);
        // Cleared before the clip is set, so pixels outside the clip start white too.
        clipped.Clear(kWhite);
        clipped.SetClipPath(*c.clip, kClipReplace);
        clipped.StrokePath(line, pen);

        FakeDevice plainDevice(kSize, kSize);
        CairoCanvas plain(plainDevice, kSize, kSize);
        plain.SetAntialias(true);
        plain.Clear(kWhite);
        plain.StrokePath(line, pen);

        FakeDevice clipDevice(kSize, kSize);
        CairoCanvas clipArea(clipDevice, kSize, kSize);
        clipArea.SetAntialias(true);
        clipArea.Clear(kWhite);
        // Any pixel the clip touches, even partly at an antialiased edge, is tinted here, so a
        // pixel still white has no clip coverage at all.
        clipArea.FillPath(*c.clip, Brush(kRed));

        int cut = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const uint32_t drawn = PixelAt(clippedDevice.GetSurface(), x, y);
                const uint32_t unclipped = PixelAt(plainDevice.GetSurface(), x, y);
                if (PixelAt(clipDevice.GetSurface(), x, y) == kWhite) {
                    EXPECT_EQ(drawn, kWhite) << x << "," << y;
                    // Counts the pixels outside the clip that the unclipped stroke did paint.
                    cut += unclipped != kWhite;
                }
                if (c.inside) {
                    // Exact equality, so the stroke's own antialiased edges must not change under
                    // the clip either.
                    EXPECT_EQ(drawn, unclipped) << x << "," << y;
                }
            }
        // A stroke that reaches out has pixels there that the clip removed.
        EXPECT_EQ(cut > 0, !c.inside);
    }
}

} // namespace
} // namespace Zelk
