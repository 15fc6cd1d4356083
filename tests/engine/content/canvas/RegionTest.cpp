#include <gtest/gtest.h>

#include "engine/content/canvas/Region.h"
#include "engine/objects/geometry/Quadrangle.h"
#include "engine/objects/geometry/Rectangle.h"
#include "tests/engine/content/canvas/CairoPixels.h"

namespace Zelk {
namespace {

// A rectangle from its coordinates in PDF array order [x1 y1 x2 y2].
Rectangle R(float x1, float y1, float x2, float y2)
{
    return Rectangle::ConstructFromValues(x1, y2, x2, y1);
}

// The coverage of an A8 mask, in whole pixels.
double Coverage(const CairoSurface& mask)
{
    cairo_surface_flush(mask.get());
    const unsigned char* data = cairo_image_surface_get_data(mask.get());
    const int stride = cairo_image_surface_get_stride(mask.get());
    double sum = 0;
    for (int y = 0; y < cairo_image_surface_get_height(mask.get()); ++y)
        for (int x = 0; x < cairo_image_surface_get_width(mask.get()); ++x)
            sum += data[y * stride + x];
    return sum / 255.0;
}

int MaskAt(const CairoSurface& mask, int x, int y)
{
    return cairo_image_surface_get_data(mask.get())[y * cairo_image_surface_get_stride(mask.get()) + x];
}

TEST(Region, UnionAndExcludeCoverTheExpectedPixels)
{
    const Matrix identity;
    Region empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(Coverage(empty.Rasterise(32, 32, identity, false)), 0.0);

    // Two 10 x 10 squares overlapping in 5 x 5.
    Region region(R(0, 0, 10, 10));
    EXPECT_EQ(Coverage(region.Rasterise(32, 32, identity, false)), 100.0);
    Region second(R(5, 5, 15, 15));
    region.Union(second);
    EXPECT_EQ(Coverage(region.Rasterise(32, 32, identity, false)), 175.0);

    // A hole of 4 x 4 in the overlap.
    Region hole(R(6, 6, 10, 10));
    region.Exclude(hole);
    EXPECT_EQ(Coverage(region.Rasterise(32, 32, identity, false)), 159.0);

    // What was combined is kept as it was then: changing the other region later changes nothing.
    hole.Union(Region(R(20, 20, 30, 30)));
    EXPECT_EQ(Coverage(region.Rasterise(32, 32, identity, false)), 159.0);

    // Itself: ignored both ways.
    region.Exclude(region);
    region.Union(region);
    EXPECT_EQ(Coverage(region.Rasterise(32, 32, identity, false)), 159.0);

    // A combined region's own exclusions cut only its own area: (A − B) ∪ (C − D).
    Region other(R(20, 0, 30, 10));
    other.Exclude(Region(R(0, 0, 25, 10))); // half of other, and would cut region too
    region.Union(other);
    EXPECT_EQ(Coverage(region.Rasterise(32, 32, identity, false)), 159.0 + 50.0);

    // Under a scale of 2 each pixel of region space covers four device pixels.
    Matrix twice;
    twice.ScalePercent(200, false);
    EXPECT_EQ(Coverage(Region(R(0, 0, 10, 10)).Rasterise(32, 32, twice, false)), 400.0);
}

TEST(Region, RectangleAtItsFirstCornerAndQuadrangles)
{
    const Matrix identity;
    // At (x1, y1) with the absolute width and height, also when x1 > x2.
    const Region rectangle(R(10, 4, 6, 8)); // 4 x 4 from (10, 4)
    const CairoSurface mask = rectangle.Rasterise(20, 20, identity, false);
    EXPECT_EQ(Coverage(mask), 16.0);
    EXPECT_EQ(MaskAt(mask, 11, 5), 255);
    EXPECT_EQ(MaskAt(mask, 7, 5), 0);

    // A diamond: half its box, smooth edges unless aliased.
    Quadrangle diamond;
    diamond.points = {Point{10, 0}, Point{20, 10}, Point{10, 20}, Point{0, 10}};
    const Region region(diamond);
    EXPECT_NEAR(Coverage(region.Rasterise(20, 20, identity, false)), 200.0, 0.5);
    const CairoSurface smooth = region.Rasterise(20, 20, identity, false);
    const CairoSurface aliased = region.Rasterise(20, 20, identity, true);
    int partial = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            EXPECT_TRUE(MaskAt(aliased, x, y) == 0 || MaskAt(aliased, x, y) == 255);
            partial += MaskAt(smooth, x, y) != 0 && MaskAt(smooth, x, y) != 255;
        }
    EXPECT_GT(partial, 20);
    EXPECT_NEAR(Coverage(aliased), 200.0, 20.0);
}

TEST(Region, FromTheClipOfAContext)
{
    // A clip of a circle and a rectangle in a scaled user space: the region holds it in device
    // pixels, so it comes back under the identity.
    Zelk::Test::CairoPixels pixels(40, 40);
    cairo_t* cr = pixels.Context();
    cairo_scale(cr, 2, 2);
    cairo_arc(cr, 10, 10, 5, 0, 6.2831853);
    cairo_clip(cr);
    const std::shared_ptr<Region> circle = Region::FromClip(cr);
    const CairoSurface mask = circle->Rasterise(40, 40, Matrix(), false);
    EXPECT_NEAR(Coverage(mask), 3.14159 * 100, 2.0);
    EXPECT_EQ(MaskAt(mask, 20, 20), 255);
    EXPECT_EQ(MaskAt(mask, 5, 5), 0);

    // Combined with other shapes like any region.
    circle->Exclude(Region(R(0, 0, 20, 40))); // the left half of the disc
    EXPECT_NEAR(Coverage(circle->Rasterise(40, 40, Matrix(), false)), 3.14159 * 50, 2.0);

    // No clip: the whole target.
    Zelk::Test::CairoPixels open(16, 8);
    EXPECT_EQ(Coverage(Region::FromClip(open.Context())->Rasterise(40, 40, Matrix(), false)), 128.0);
}

TEST(Region, PaintsIntoAGroupForMasking)
{
    // How a canvas fills a region with a brush: the region's coverage as a mask of the source.
    Zelk::Test::CairoPixels pixels(20, 20);
    cairo_t* cr = pixels.Context();
    Region region(R(2, 2, 12, 12));
    region.Exclude(Region(R(4, 4, 8, 8)));
    cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
    region.Paint(cr, false);
    CairoPattern coverage(cairo_pop_group(cr));
    cairo_set_source_rgba(cr, 0, 0, 1, 1);
    cairo_mask(cr, coverage.get());
    EXPECT_EQ(pixels.Straight(3, 3), 0xFF0000FFu);
    EXPECT_EQ(pixels.Straight(5, 5), 0u);
    EXPECT_EQ(pixels.Straight(15, 15), 0u);
    EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
}

} // namespace
} // namespace Zelk
