#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/GlyphMaskCache.h"
#include "engine/content/canvas/GlyphPlaces.h"
#include "engine/objects/geometry/Path.h"
#include "tests/engine/content/canvas/FakeDevice.h"

namespace Zelk {
namespace {

using Test::FakeDevice;
using Test::PixelAt;

TEST(GlyphPlaces, PlacesFollowTheGlyphsSizeAndTheWayTheRunGoes)
{
    struct Case
    {
        const char* name;
        double size, alongX, alongY;
        bool vertical;
        GlyphPlaces expected;
    };
    const Case cases[] = {
        {"body text", 10, 1, 0, false, {4, 1}},
        {"just under 24", 23.99, 1, 0, false, {4, 1}},
        {"24", 24, 1, 0, false, {2, 1}},
        {"24 in float noise", 23.999998, 1, 0, false, {2, 1}},
        {"just under 48", 47.99, 1, 0, false, {2, 1}},
        {"48", 48, 1, 0, false, {1, 1}},
        {"a heading", 200, 1, 0, false, {1, 1}},
        {"256", 256, 1, 0, false, {1, 1}},
        {"256 in float noise", 256.00002, 1, 0, false, {1, 1}},
        {"a title page's numeral", 296, 1, 0, false, {1, 1, true}},
        {"a large numeral turned", 300, 0, 1, false, {1, 1, true}},
        {"mirrored", 10, -3, 0, false, {4, 1}},
        {"a quarter turn", 10, 0, -2, false, {1, 4}},
        {"a quarter turn, large", 30, 0, 1, false, {1, 2}},
        {"turned slightly", 30, 1, 0.01, false, {2, 2}},
        {"turned an eighth", 10, 0.7, 0.7, false, {4, 4}},
        {"a vertical column", 10, 0, 1, true, {4, 4}},
        {"a vertical column, large", 60, 0, 1, true, {1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GlyphPlacesFor(c.size, c.alongX, c.alongY, c.vertical), c.expected) << c.name;
}

TEST(GlyphPlaces, AnOriginGoesToItsNearestPlace)
{
    struct Case
    {
        double coordinate;
        int places;
        int64_t pixel;
        int step; // in eighths of a pixel
    };
    const Case cases[] = {
        {10.3, 4, 10, 2},
        {10.12, 4, 10, 0},
        {10.125, 4, 10, 2},
        {10.124999, 4, 10, 0},
        {10.9, 4, 11, 0},
        {-0.3, 4, -1, 6},
        {3.3, 2, 3, 4},
        {3.2, 2, 3, 0},
        {-0.5, 1, 0, 0},
        {7.5, 1, 8, 0},
        {-7.6, 1, -8, 0},
        {3.3, 8, 3, 2},
        {1234567.7, 4, 1234567, 6},
    };
    for (const Case& c : cases) {
        const GlyphPlace place = PlaceGlyphOrigin(c.coordinate, c.places);
        EXPECT_EQ(place.pixel, c.pixel) << c.coordinate << " in " << c.places;
        EXPECT_EQ(place.step, c.step) << c.coordinate << " in " << c.places;
    }
}

// A glyph in text space at size 1: a slanted bar with a notch, so that a move of a fraction of a
// pixel either way changes its coverage.
std::shared_ptr<const Path> NotchedBar()
{
    auto path = std::make_shared<Path>(Path::kFillWinding);
    path->AddLine(0.1f, 0.0f, 0.5f, 0.0f);
    path->AddLine(0.5f, 0.0f, 0.8f, 0.7f);
    path->AddLine(0.8f, 0.7f, 0.5f, 0.55f);
    path->AddLine(0.5f, 0.55f, 0.35f, 0.7f);
    path->CloseFigure();
    return path;
}

// The largest channel difference of any pixel of two surfaces of one size.
int LargestDifference(cairo_surface_t* a, cairo_surface_t* b)
{
    int largest = 0;
    for (int y = 0; y < cairo_image_surface_get_height(a); ++y)
        for (int x = 0; x < cairo_image_surface_get_width(a); ++x) {
            const uint32_t pa = PixelAt(a, x, y), pb = PixelAt(b, x, y);
            for (int shift : {24, 16, 8, 0})
                largest = std::max(largest, std::abs(static_cast<int>((pa >> shift) & 0xFF) -
                                                     static_cast<int>((pb >> shift) & 0xFF)));
        }
    return largest;
}

// A run drawn through masks wherever its glyphs fall is the run drawn with every glyph moved to
// its nearest place: the same pixels exactly; one place further, other pixels.
TEST(GlyphPlaces, ARunIsPaintedWithEachGlyphAtItsNearestPlace)
{
    struct Case
    {
        const char* name;
        float size;                         // pixels to the em
        float a, b, c, d;                   // the canvas's matrix without its translation
        float x, y;                         // where the run starts on the device
        std::vector<GlyphPlacement> run;    // outlines filled in below
        float placedX, placedY;             // the run's start at its nearest place
        std::vector<GlyphPlacement> placed; // the run's glyphs from the placed start
        float nextX, nextY;                 // one place on along the run
    };
    const std::shared_ptr<const Path> bar = NotchedBar();
    // clang-format off
    std::vector<Case> cases = {
        {"small text: quarters along, whole pixels across", 20, 1, 0, 0, 1, 10.3f, 50.61f,
         {{nullptr, 0}, {nullptr, 21.1f}}, 10.25f, 51, {{nullptr, 0}, {nullptr, 21.25f}}, 0.25f, 0},
        {"larger text: halves along", 30, 1, 0, 0, 1, 10.3f, 50.4f,
         {{nullptr, 0}, {nullptr, 31.3f}}, 10.5f, 50, {{nullptr, 0}, {nullptr, 31.0f}}, 0.5f, 0},
        {"headings: whole pixels", 60, 1, 0, 0, 1, 10.3f, 50.61f,
         {{nullptr, 0}, {nullptr, 61.4f}}, 10, 51, {{nullptr, 0}, {nullptr, 62.0f}}, 1, 0},
        {"a quarter turn: quarters down the page", 20, 0, 1, -1, 0, 60.3f, 10.3f,
         {{nullptr, 0}, {nullptr, 21.1f}}, 60, 10.25f, {{nullptr, 0}, {nullptr, 21.25f}}, 0, 0.25f},
        {"turned: quarters both ways", 20, 0.8f, 0.6f, -0.6f, 0.8f, 30.3f, 20.6f,
         {{nullptr, 0}}, 30.25f, 20.5f, {{nullptr, 0}}, 0.25f, 0},
        {"a vertical column: quarters both ways", 20, 1, 0, 0, 1, 40.3f, 30.6f,
         {{nullptr, 0, 0}, {nullptr, 0, 21.1f}}, 40.25f, 30.5f,
         {{nullptr, 0, 0}, {nullptr, 0, 21.25f}}, 0, 0.25f},
    };
    // clang-format on
    const Brush brush(0xFF102030u);
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto* glyphs : {&c.run, &c.placed})
            for (GlyphPlacement& glyph : *glyphs)
                glyph.outline = &bar;
        const Matrix glyphMatrix(c.size, 0, 0, -c.size, 0, 0);
        const auto draw = [&](FakeDevice& device, float x, float y,
                              const std::vector<GlyphPlacement>& glyphs) {
            CairoCanvas canvas(device, 120, 100);
            canvas.Clear(0xFFFFFFFFu);
            canvas.MatrixRef() = Matrix(c.a, c.b, c.c, c.d, x, y);
            canvas.FillGlyphs(glyphs, glyphMatrix, brush);
        };
        FakeDevice anywhere(120, 100), atPlaces(120, 100), onePlaceOn(120, 100);
        GlyphMaskCache::Shared().Clear();
        draw(anywhere, c.x, c.y, c.run);
        EXPECT_GT(GlyphMaskCache::Shared().GetCount(), 0u); // drawn through masks
        draw(atPlaces, c.placedX, c.placedY, c.placed);
        draw(onePlaceOn, c.placedX + c.nextX, c.placedY + c.nextY, c.placed);
        EXPECT_EQ(LargestDifference(anywhere.GetSurface(), atPlaces.GetSurface()), 0);
        EXPECT_GT(LargestDifference(anywhere.GetSurface(), onePlaceOn.GetSurface()), 16);
    }
    GlyphMaskCache::Shared().Clear();
}

// Glyphs over 256 pixels to the em are filled as outlines at their exact origins: no mask is made,
// and a glyph paints what its outline filled paints.
TEST(GlyphPlaces, GlyphsOverTwoHundredAndFiftySixPixelsAreFilledAsOutlines)
{
    const std::shared_ptr<const Path> bar = NotchedBar();
    const std::vector<GlyphPlacement> run{{&bar, 0}};
    const Matrix glyphMatrix(300, 0, 0, -300, 0, 0);
    const Brush brush(0xFF102030u);
    FakeDevice viaRun(300, 260), viaOutlines(300, 260);
    CairoCanvas runCanvas(viaRun, 300, 260), outlineCanvas(viaOutlines, 300, 260);
    for (CairoCanvas* canvas : {&runCanvas, &outlineCanvas}) {
        canvas->Clear(0xFFFFFFFFu);
        canvas->MatrixRef() = Matrix(1, 0, 0, 1, -20.3f, 240.61f);
    }
    GlyphMaskCache::Shared().Clear();
    runCanvas.FillGlyphs(run, glyphMatrix, brush);
    EXPECT_EQ(GlyphMaskCache::Shared().GetCount(), 0u);
    outlineCanvas.Canvas::FillGlyphs(run, glyphMatrix, brush);
    EXPECT_EQ(LargestDifference(viaRun.GetSurface(), viaOutlines.GetSurface()), 0);
    EXPECT_NE(PixelAt(viaRun.GetSurface(), 150, 150), 0xFFFFFFFFu); // the glyph is there
}

} // namespace
} // namespace Zelk
