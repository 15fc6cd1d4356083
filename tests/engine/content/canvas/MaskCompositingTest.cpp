/*
 * Checks the direct compositing of a solid colour through an A8 mask against cairo, byte for byte.
 * One test compares the premultiplied colour with the pixel cairo stores for it. The other builds
 * random scenes, lets cairo paint a copy of the destination and each available route paint
 * another, and compares the two buffers whole. Cairo's result is the reference throughout, so no
 * expected bytes are written down here. The colour check supports the second test, because the
 * direct side turns its colour into a pixel through PremultipliedPixel before compositing.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/content/canvas/CairoHandles.h"
#include "engine/content/canvas/MaskCompositing.h"

namespace Zelk {
namespace {

// The premultiplied pixel cairo stores when it paints the colour over a transparent pixel.
uint32_t CairoPixel(double red, double green, double blue, double alpha)
{
    CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
    CairoContext context(cairo_create(surface.get()));
    cairo_set_operator(context.get(), CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(context.get(), red, green, blue, alpha);
    cairo_paint(context.get());
    // Pending drawing must reach the image memory before the bytes are read directly.
    cairo_surface_flush(surface.get());
    uint32_t pixel = 0;
    std::memcpy(&pixel, cairo_image_surface_get_data(surface.get()), sizeof pixel);
    return pixel;
}

TEST(MaskCompositing, ColourIsTheOneCairoPaints)
{
    // Every alpha with every channel value, and channels a colour conversion may leave between
    // the 255 steps.
    for (int a = 0; a <= 255; ++a) {
        for (int c = 0; c <= 255; ++c) {
            const double alpha = a / 255.0, channel = c / 255.0;
            // The three channels get different values, so swapped channels show up, and channel /
            // 3 mostly falls between the 255 steps. The assertion stops at the first mismatch
            // rather than reporting up to 65,536 of them.
            ASSERT_EQ(PremultipliedPixel(channel, 1.0 - channel, channel / 3, alpha),
                      CairoPixel(channel, 1.0 - channel, channel / 3, alpha))
                << "alpha " << a << " channel " << c;
        }
    }
    // The last two values lie outside 0 to 1: cairo clamps -0.5 to 0 and 1.5 to 1, and the direct
    // conversion must agree.
    for (double value : {0.00049, 0.0005, 0.123456789, 0.49999, 0.5, 0.99951, 0.9999999, -0.5, 1.5})
        EXPECT_EQ(PremultipliedPixel(value, value, value, 0.7), CairoPixel(value, value, value, 0.7))
            << value;
}

struct Scene
{
    int width = 48;
    int height = 40;
    std::vector<uint8_t> destination; // premultiplied ARGB32 rows of width × 4 bytes
    std::vector<uint8_t> mask;        // A8 rows of maskStride bytes
    int maskWidth = 0;
    int maskHeight = 0;
    int maskStride = 0;
};

Scene MakeScene(std::mt19937& random, int maskWidth, int maskHeight)
{
    Scene scene;
    scene.destination.resize(static_cast<size_t>(scene.width * scene.height) * 4);
    // Premultiplied backgrounds: opaque, translucent and clear pixels mixed.
    for (size_t i = 0; i < scene.destination.size(); i += 4) {
        const uint32_t kind = random() % 3;
        const uint32_t alpha = kind == 0 ? 255 : kind == 1 ? random() % 256 : 0;
        // A premultiplied channel may not exceed its alpha: with alpha 100 the remainder is taken
        // by 101, giving 0 to 100. Clear pixels get zero in all channels.
        for (int c = 0; c < 3; ++c)
            scene.destination[i + c] = static_cast<uint8_t>(alpha ? random() % (alpha + 1) : 0);
        scene.destination[i + 3] = static_cast<uint8_t>(alpha);
    }
    scene.maskWidth = maskWidth;
    scene.maskHeight = maskHeight;
    // Cairo accepts only its own stride for caller-owned pixels, and rounds A8 rows up to four
    // bytes: a mask 5 wide has rows of 8. The padding stays zero, since only x below maskWidth is
    // filled.
    scene.maskStride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, maskWidth);
    scene.mask.assign(static_cast<size_t>(scene.maskStride * maskHeight), 0);
    // Coverage as glyphs have it: runs of none, runs of full and edges between.
    for (int y = 0; y < maskHeight; ++y)
        for (int x = 0; x < maskWidth; ++x) {
            const uint32_t kind = random() % 4;
            scene.mask[static_cast<size_t>(y * scene.maskStride + x)] =
                static_cast<uint8_t>(kind == 0   ? 0
                                     : kind == 1 ? 255
                                                 : random() % 256);
        }
    return scene;
}

// The scene's destination after cairo_mask_surface of the colour through the mask at (left, top)
// under a clip of boxes (none: no clip).
std::vector<uint8_t> PaintedByCairo(const Scene& scene, double red, double green, double blue, double alpha,
                                    int left, int top, const std::vector<PixelBox>& clip)
{
    std::vector<uint8_t> pixels = scene.destination;
    CairoSurface target(cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_ARGB32, scene.width,
                                                            scene.height, scene.width * 4));
    // The cast is needed because cairo takes a mutable pointer; the mask is only read here, as the
    // source of coverage.
    CairoSurface coverage(cairo_image_surface_create_for_data(const_cast<uint8_t*>(scene.mask.data()),
                                                              CAIRO_FORMAT_A8, scene.maskWidth,
                                                              scene.maskHeight, scene.maskStride));
    CairoContext context(cairo_create(target.get()));
    // The boxes gather in one path that is clipped once, which gives their union. Clipping after
    // each box would intersect them, leaving nothing of two separate boxes.
    for (const PixelBox& box : clip)
        cairo_rectangle(context.get(), box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
    if (!clip.empty())
        cairo_clip(context.get());
    cairo_set_source_rgba(context.get(), red, green, blue, alpha);
    cairo_mask_surface(context.get(), coverage.get(), left, top);
    // The context holds its own reference to the target, so it goes first; releasing the surface
    // then finishes the drawing into pixels before they are returned.
    context.reset();
    target.reset();
    return pixels;
}

std::vector<uint8_t> PaintedDirectly(MaskCompositor route, const Scene& scene, double red, double green,
                                     double blue, double alpha, int left, int top, std::vector<PixelBox> clip)
{
    std::vector<uint8_t> pixels = scene.destination;
    if (clip.empty())
        clip.push_back({0, 0, scene.width, scene.height});
    const uint32_t colour = PremultipliedPixel(red, green, blue, alpha);
    // One call is made per box, each blending over what is already there. The boxes must therefore
    // not overlap, or shared pixels would be painted twice, unlike under cairo's single clip.
    for (const PixelBox& box : clip)
        CompositeSolidThroughMaskBy(route, colour, scene.mask.data(), scene.maskStride, scene.maskWidth,
                                    scene.maskHeight, left, top, pixels.data(), scene.width * 4,
                                    box.Intersect({0, 0, scene.width, scene.height}));
    return pixels;
}

// Every route the processor has (the portable one, four and eight pixels at a time) against
// cairo, with masks of every width up to a few groups of eight, so that each route's full groups
// and its last one to seven pixels of a row are all met.
TEST(MaskCompositing, WritesTheBytesCairoWrites)
{
    std::vector<MaskCompositor> routes;
    for (MaskCompositor route : {MaskCompositor::Portable, MaskCompositor::Sse2, MaskCompositor::Avx2})
        if (IsMaskCompositorAvailable(route))
            routes.push_back(route);
#if defined(__x86_64__)
    // SSE2 belongs to the x86-64 baseline, so there the route has to be offered; otherwise the
    // loop above would silently leave it out.
    ASSERT_TRUE(IsMaskCompositorAvailable(MaskCompositor::Sse2));
#endif
    struct Case
    {
        const char* name;
        double red, green, blue, alpha;
    };
    const Case colours[] = {
        {"opaque black", 0, 0, 0, 1},
        {"opaque colour", 0.8, 0.25, 0.6, 1},
        {"translucent", 0.125, 0.3137, 0.5647, 0.502},
        {"faint", 1, 1, 1, 0.03},
        {"transparent", 0.5, 0.5, 0.5, 0},
    };
    struct Placement
    {
        const char* name;
        int left, top;
        std::vector<PixelBox> clip;
    };
    // The largest mask is 31 by 24, so at (6, 4) it ends above row 28 and misses the last box,
    // which starts at row 30. At (-5, -3) masks up to 5 wide lie wholly outside, and 6 wide leaves
    // one column.
    const Placement placements[] = {
        {"inside", 10, 8, {}},
        {"over the top-left edge", -5, -3, {}},
        {"over the bottom-right edge", 40, 33, {}},
        {"clipped by a box", 6, 4, {{9, 7, 25, 19}}},
        {"clipped by two boxes", 6, 4, {{0, 0, 14, 40}, {20, 10, 48, 30}}},
        {"clipped away", 6, 4, {{30, 30, 40, 38}}},
    };
    // The fixed seed gives the same scenes on each run, so a failure can be repeated.
    std::mt19937 random(20261214);
    for (int size : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 15, 16, 17, 23, 31}) {
        const Scene scene = MakeScene(random, size, size * 3 / 4 + 1);
        for (const Case& c : colours) {
            for (const Placement& p : placements) {
                const std::vector<uint8_t> expected =
                    PaintedByCairo(scene, c.red, c.green, c.blue, c.alpha, p.left, p.top, p.clip);
                for (MaskCompositor route : routes) {
                    SCOPED_TRACE(std::string(c.name) + ", " + p.name + ", size " + std::to_string(size) +
                                 ", route " + std::to_string(static_cast<int>(route)));
                    EXPECT_EQ(
                        PaintedDirectly(route, scene, c.red, c.green, c.blue, c.alpha, p.left, p.top, p.clip),
                        expected);
                }
            }
        }
    }
}

} // namespace
} // namespace Zelk
