#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <thread>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/CairoHandles.h"
#include "engine/content/canvas/GlyphMaskCache.h"
#include "engine/content/canvas/OutlineRaster.h"
#include "engine/fonts/glyphs/Free_Type.h"
#include "engine/objects/geometry/Path.h"
#include "tests/engine/content/canvas/FakeDevice.h"

namespace Zelk {
namespace {

using Test::FakeDevice;
using Test::PixelAt;

constexpr uint32_t kWhite = 0xFFFFFFFFu;

// A glyph-like outline in text space units at size 1: a ring of curves (the inner contour runs
// the other way, so that non-zero winding leaves the hole) with a diagonal stroke through it.
std::shared_ptr<const Path> RingGlyph(float scale = 1.0f)
{
    auto path = std::make_shared<Path>(Path::kFillWinding);
    const float k = 0.5523f;
    auto circle = [&](float cx, float cy, float r, bool clockwise) {
        const float s = clockwise ? 1.0f : -1.0f;
        path->AddBezier(cx + r, cy, cx + r, cy + s * k * r, cx + k * r, cy + s * r, cx, cy + s * r);
        path->AddBezier(cx, cy + s * r, cx - k * r, cy + s * r, cx - r, cy + s * k * r, cx - r, cy);
        path->AddBezier(cx - r, cy, cx - r, cy - s * k * r, cx - k * r, cy - s * r, cx, cy - s * r);
        path->AddBezier(cx, cy - s * r, cx + k * r, cy - s * r, cx + r, cy - s * k * r, cx + r, cy);
        path->CloseFigure();
    };
    circle(0.35f * scale, 0.35f * scale, 0.33f * scale, true);
    circle(0.35f * scale, 0.35f * scale, 0.2f * scale, false);
    path->AddLine(0.05f * scale, 0.0f, 0.15f * scale, 0.0f);
    path->AddLine(0.15f * scale, 0.0f, 0.7f * scale, 0.7f * scale);
    path->AddLine(0.7f * scale, 0.7f * scale, 0.6f * scale, 0.7f * scale);
    path->CloseFigure();
    return path;
}

// The largest difference of any channel of any pixel between two surfaces of one size, and the
// sum of their alpha-independent darkness (255 − green), to compare how much ink each holds.
struct Difference
{
    int largest = 0;
    double inkA = 0;
    double inkB = 0;
};

Difference Compare(cairo_surface_t* a, cairo_surface_t* b)
{
    Difference result;
    for (int y = 0; y < cairo_image_surface_get_height(a); ++y) {
        for (int x = 0; x < cairo_image_surface_get_width(a); ++x) {
            const uint32_t pa = PixelAt(a, x, y), pb = PixelAt(b, x, y);
            for (int shift : {24, 16, 8, 0})
                result.largest = std::max(result.largest, std::abs(static_cast<int>((pa >> shift) & 0xFF) -
                                                                   static_cast<int>((pb >> shift) & 0xFF)));
            result.inkA += 255 - ((pa >> 8) & 0xFF);
            result.inkB += 255 - ((pb >> 8) & 0xFF);
        }
    }
    return result;
}

struct RunCase
{
    const char* name;
    Matrix glyphMatrix; // text space to the canvas's user space
    Matrix canvasMatrix;
    std::vector<float> offsets;
    int tolerance; // the largest channel difference allowed
};

// The glyphs painted through masks against the union of their outlines filled as one path.
Difference DrawBothWays(const RunCase& c, const Brush& brush, const std::shared_ptr<const Path>& outline)
{
    FakeDevice masks(160, 80), outlines(160, 80);
    CairoCanvas viaMasks(masks, 160, 80), viaOutlines(outlines, 160, 80);
    std::vector<GlyphPlacement> glyphs;
    for (float offset : c.offsets)
        glyphs.push_back({&outline, offset});
    for (CairoCanvas* canvas : {&viaMasks, &viaOutlines}) {
        canvas->Clear(kWhite);
        canvas->MatrixRef() = c.canvasMatrix;
    }
    viaMasks.FillGlyphs(glyphs, c.glyphMatrix, brush);
    viaOutlines.Canvas::FillGlyphs(glyphs, c.glyphMatrix, brush);
    return Compare(masks.GetSurface(), outlines.GetSurface());
}

TEST(GlyphMasks, PaintWhatTheOutlineFillPaints)
{
    // Masks are made by FreeType's rasteriser, which gives each pixel the exact area inside the
    // outline, the fill by cairo's, which samples it and flattens curves within a tenth of a
    // pixel: edge pixels differ by some levels, most where the ring's stroke crosses its hole.
    const RunCase cases[] = {
        // Origins on the places the run's glyphs are put at (quarter pixels along small text,
        // halves from 24 pixels, whole pixels across a line): a mask is the fill's coverage,
        // moved. Elsewhere a glyph goes to its nearest place (GlyphPlaces tests).
        {"quarter pixels",
         Matrix(20, 0, 0, -20, 0, 0),
         Matrix(1, 0, 0, 1, 10.25f, 50.0f),
         {0.0f, 20.75f, 41.5f, 62.25f},
         64},
        {"scaled canvas",
         Matrix(12, 0, 0, -12, 0, 0),
         Matrix(2, 0, 0, 2, 4.0f, 30.0f),
         {0.0f, 10.0f, 20.25f},
         64},
        {"rotated and sheared",
         Matrix(15, 9, -6, -17, 0, 0),
         Matrix(0.8f, 0.3f, -0.2f, 1.1f, 40.0f, 40.0f),
         {0.0f, 20.0f, 37.5f},
         96},
        {"mirrored",
         Matrix(-20, 0, 0, 20, 0, 0),
         Matrix(1, 0, 0, 1, 140.0f, 20.0f),
         {0.0f, -30.5f, -61.0f},
         64},
    };
    const Brush black(0xFF000000u), translucent(0x80205090u);
    for (const RunCase& c : cases) {
        for (const Brush* brush : {&black, &translucent}) {
            SCOPED_TRACE(c.name);
            GlyphMaskCache::Shared().Clear();
            const Difference d = DrawBothWays(c, *brush, RingGlyph());
            // Painted through masks indeed.
            EXPECT_GT(GlyphMaskCache::Shared().GetCount(), 0u);
            EXPECT_LE(d.largest, c.tolerance);
            EXPECT_GT(d.inkA, 0.0);
            EXPECT_NEAR(d.inkA, d.inkB, d.inkB * 0.03);
        }
    }
}

TEST(GlyphMasks, OtherBrushesAndHugeGlyphsAreFilledAsOutlines)
{
    const std::array<GradientStop, 2> stops{{{0.0f, 0xFFFF0000u}, {1.0f, 0xFF0000FFu}}};
    const auto gradient = Brush::LinearGradient({0, 0}, {160, 0}, stops, true, true);
    const RunCase small{
        "gradient", Matrix(24, 0, 0, -24, 0, 0), Matrix(1, 0, 0, 1, 10.3f, 50.6f), {0.0f, 20.37f}, 0};
    GlyphMaskCache::Shared().Clear();
    EXPECT_EQ(DrawBothWays(small, *gradient, RingGlyph()).largest, 0);
    EXPECT_EQ(GlyphMaskCache::Shared().GetCount(), 0u);
    // A glyph several hundred pixels high: no mask is made, the outline is filled exactly.
    const RunCase huge{"huge", Matrix(600, 0, 0, -600, 0, 0), Matrix(1, 0, 0, 1, -100.3f, 400.6f), {0.0f}, 0};
    const Difference d = DrawBothWays(huge, Brush(0xFF000000u), RingGlyph());
    EXPECT_EQ(d.largest, 0);
    EXPECT_GT(d.inkA, 0.0);
    EXPECT_TRUE(GlyphMaskCache::Rasterise(*RingGlyph(), {600, 0, 0, -600}, 0, 0)->tooLarge);
}

// A run whose glyphs are painted straight into the pixels hands a glyph to be filled as an outline,
// and the glyphs after it, to cairo: every glyph is painted once (a translucent colour shows a
// glyph painted twice), as the same glyphs drawn one run each, and the drawn box is the same.
TEST(GlyphMasks, ARunHandsItsGlyphsFromAnOutlineFilledOnToCairoPaintingEachOnce)
{
    const auto small = RingGlyph();
    const auto huge = RingGlyph(30.0f); // some 700 pixels at this size: no mask
    const Brush translucent(0x80205090u);
    const Matrix glyphMatrix(24, 0, 0, -24, 0, 0);
    const std::vector<GlyphPlacement> glyphs{
        {&small, 0.0f}, {&small, 0.5f}, {&huge, -5.0f}, {&small, 1.0f}, {&small, 5.0f}};
    GlyphMaskCache::Shared().Clear();
    FakeDevice oneRun(160, 80), runEach(160, 80);
    CairoCanvas inOne(oneRun, 160, 80), oneEach(runEach, 160, 80);
    for (CairoCanvas* canvas : {&inOne, &oneEach}) {
        canvas->Clear(kWhite);
        canvas->MatrixRef() = Matrix(1, 0, 0, 1, 10.3f, 50.6f);
        // A first run, so that the canvas knows its clip's boxes.
        canvas->FillGlyphs(std::span(glyphs).first(1), glyphMatrix, translucent);
    }
    inOne.FillGlyphs(glyphs, glyphMatrix, translucent);
    for (const GlyphPlacement& glyph : glyphs)
        oneEach.FillGlyphs(std::span(&glyph, 1), glyphMatrix, translucent);
    const Difference d = Compare(oneRun.GetSurface(), runEach.GetSurface());
    EXPECT_EQ(d.largest, 0);
    EXPECT_GT(d.inkA, 0.0);
    EXPECT_EQ(inOne.GetDrawnSinceClear(kWhite), oneEach.GetDrawnSinceClear(kWhite));
    EXPECT_TRUE(GlyphMaskCache::Rasterise(*huge, {24, 0, 0, -24}, 0, 0)->tooLarge);
}

TEST(GlyphMasks, FollowTheClip)
{
    struct ClipCase
    {
        const char* name;
        std::vector<std::array<float, 4>> parts; // corners (x1, y1, x2, y2), united
        int gapFrom, gapTo;                      // columns of row 20 that lie outside every part
        int tolerance;                           // the largest channel difference allowed
    };
    const ClipCase cases[] = {
        // Whole-pixel boxes: the masks are painted onto the pixels directly, box by box (with
        // FreeType's coverage against cairo's fill, as above).
        {"union of boxes", {{0, 0, 30, 60}, {70, 10, 120, 40}}, 31, 69, 64},
        // Edges inside pixels: painted through cairo, where a pixel on the clip's edge takes the
        // clip's coverage times the mask's rather than the coverage of the outline cut exactly.
        {"fractional box", {{10.5f, 5.25f, 95.75f, 50.5f}}, 97, 120, 64},
    };
    const Brush black(0xFF000000u), translucent(0x80205090u);
    for (const ClipCase& c : cases) {
        for (const Brush* brush : {&black, &translucent}) {
            SCOPED_TRACE(c.name);
            FakeDevice masks(120, 60), outlines(120, 60);
            CairoCanvas viaMasks(masks, 120, 60), viaOutlines(outlines, 120, 60);
            const std::shared_ptr<const Path> ring = RingGlyph();
            const std::vector<GlyphPlacement> glyphs{{&ring, 0.0f}, {&ring, 40.0f}, {&ring, 80.0f}};
            for (CairoCanvas* canvas : {&viaMasks, &viaOutlines}) {
                canvas->Clear(kWhite);
                for (size_t i = 0; i < c.parts.size(); ++i) {
                    Path part(Path::kFillWinding);
                    const auto& r = c.parts[i];
                    part.AddRectangle(r[0], r[1], r[2], r[3]);
                    canvas->SetClipPath(part, i == 0 ? kClipReplace : kClipUnion);
                }
            }
            const Matrix glyphMatrix(40, 0, 0, -40, 2, 50);
            viaMasks.FillGlyphs(glyphs, glyphMatrix, *brush);
            viaOutlines.Canvas::FillGlyphs(glyphs, glyphMatrix, *brush);
            const Difference d = Compare(masks.GetSurface(), outlines.GetSurface());
            EXPECT_LE(d.largest, c.tolerance);
            EXPECT_GT(d.inkA, 0.0);
            EXPECT_NEAR(d.inkA, d.inkB, d.inkB * 0.01);
            // Nothing outside the clip.
            for (int x = c.gapFrom; x < c.gapTo; ++x)
                EXPECT_EQ(PixelAt(masks.GetSurface(), x, 20), kWhite) << x;
            for (int x = 0; x < 120; ++x)
                EXPECT_EQ(PixelAt(masks.GetSurface(), x, 59), kWhite) << x;
        }
    }
}

// Masks keep rows as wide as they are: a glyph painted by cairo (here under a clip whose edges
// lie inside pixels, far from the glyphs) is painted from the same coverage, in rows of whole
// words, and gives the bytes the pixels written directly (under a clip of whole pixels) get.
TEST(GlyphMasks, MasksOfEveryWidthPaintTheSameThroughCairoAsOnThePixels)
{
    const std::shared_ptr<const Path> ring = RingGlyph();
    std::array<bool, 4> widths{}; // the masks' widths modulo 4 met
    for (float size = 9.0f; size < 17.0f; size += 1.0f) {
        SCOPED_TRACE(size);
        const auto mask = GlyphMaskCache::Rasterise(*ring, GlyphMaskCache::Round(size, 0, 0, -size), 0, 0);
        ASSERT_FALSE(mask->Bytes().empty());
        EXPECT_EQ(mask->stride, mask->width);
        EXPECT_EQ(mask->Bytes().size(), static_cast<size_t>(mask->width) * mask->height);
        widths[mask->width % 4] = true;
        for (const uint32_t colour : {0xFF000000u, 0x80205090u}) {
            FakeDevice direct(80, 40), viaCairo(80, 40);
            CairoCanvas onPixels(direct, 80, 40), byCairo(viaCairo, 80, 40);
            const float inset[] = {0.0f, 0.5f};
            int which = 0;
            const std::vector<GlyphPlacement> glyphs{{&ring, 0.0f}, {&ring, 1.5f}, {&ring, 3.25f}};
            for (CairoCanvas* canvas : {&onPixels, &byCairo}) {
                canvas->Clear(kWhite);
                Path clip(Path::kFillWinding);
                clip.AddRectangle(inset[which], inset[which], 80 - inset[which], 40 - inset[which]);
                canvas->SetClipPath(clip, kClipReplace);
                canvas->FillGlyphs(glyphs, Matrix(size, 0, 0, -size, 5.3f, 25.6f), Brush(colour));
                ++which;
            }
            int inked = 0;
            for (int y = 1; y < 39; ++y)
                for (int x = 1; x < 79; ++x) {
                    ASSERT_EQ(PixelAt(direct.GetSurface(), x, y), PixelAt(viaCairo.GetSurface(), x, y))
                        << x << "," << y;
                    inked += PixelAt(direct.GetSurface(), x, y) != kWhite;
                }
            EXPECT_GT(inked, 0);
        }
    }
    EXPECT_EQ(widths, (std::array<bool, 4>{true, true, true, true}));
}

// One canvas whose clip changes between runs of glyphs (replaced, narrowed, saved and restored)
// paints each run as a canvas made for it with that clip alone does.
TEST(GlyphMasks, FollowTheClipAsItChanges)
{
    const auto clip = [](CairoCanvas& canvas, float x1, float y1, float x2, float y2, ClipCombineMode mode) {
        Path part(Path::kFillWinding);
        part.AddRectangle(x1, y1, x2, y2);
        canvas.SetClipPath(part, mode);
    };
    struct Step
    {
        const char* name;
        std::function<void(CairoCanvas&)> change; // on the canvas that paints every run
        std::function<void(CairoCanvas&)> fresh;  // the same clip from nothing
        float offset;
    };
    const Step steps[] = {
        {"no clip", [](CairoCanvas&) {}, [](CairoCanvas&) {}, 0.0f},
        {"a box",
         [&](CairoCanvas& canvas) {
             canvas.SaveState();
             clip(canvas, 0, 0, 50, 60, kClipReplace);
         },
         [&](CairoCanvas& canvas) { clip(canvas, 0, 0, 50, 60, kClipReplace); }, 20.0f},
        {"narrowed", [&](CairoCanvas& canvas) { clip(canvas, 10, 0, 120, 30, kClipIntersect); },
         [&](CairoCanvas& canvas) { clip(canvas, 10, 0, 50, 30, kClipReplace); }, 25.0f},
        {"restored", [](CairoCanvas& canvas) { canvas.RestoreState(); }, [](CairoCanvas&) {}, 60.0f},
        {"another box", [&](CairoCanvas& canvas) { clip(canvas, 60, 0, 100, 60, kClipReplace); },
         [&](CairoCanvas& canvas) { clip(canvas, 60, 0, 100, 60, kClipReplace); }, 50.0f},
    };
    const std::shared_ptr<const Path> ring = RingGlyph();
    const std::vector<GlyphPlacement> glyphs{{&ring, 0.0f}, {&ring, 30.0f}};
    FakeDevice together(120, 60), apart(120, 60);
    CairoCanvas canvas(together, 120, 60);
    canvas.Clear(kWhite);
    {
        CairoCanvas first(apart, 120, 60);
        first.Clear(kWhite);
    }
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const Matrix glyphMatrix(30, 0, 0, -30, step.offset, 45);
        step.change(canvas);
        canvas.FillGlyphs(glyphs, glyphMatrix, Brush(0xC0203040u));
        CairoCanvas alone(apart, 120, 60);
        step.fresh(alone);
        alone.FillGlyphs(glyphs, glyphMatrix, Brush(0xC0203040u));
        EXPECT_EQ(Compare(together.GetSurface(), apart.GetSurface()).largest, 0);
    }
}

TEST(GlyphMaskCache, KeepsOneMaskPerKeyWithinItsBudget)
{
    GlyphMaskCache cache(64 * 1024);
    const std::shared_ptr<const Path> outline = RingGlyph();
    const auto matrix = GlyphMaskCache::Round(24, 0, 0, -24);
    const auto first = cache.Get(outline, matrix, 1, 2);
    EXPECT_EQ(cache.Get(outline, matrix, 1, 2), first);
    EXPECT_NE(cache.Get(outline, matrix, 2, 2), first);
    // Matrices apart only by rounding noise share the mask.
    EXPECT_EQ(cache.Get(outline, GlyphMaskCache::Round(24.0000001, 0, 0, -23.9999999), 1, 2), first);
    EXPECT_EQ(cache.GetCount(), 2u);

    // The entry keeps its outline alive, so that no other outline can take its address.
    std::shared_ptr<const Path> transient = RingGlyph(2.0f);
    const std::weak_ptr<const Path> watch = transient;
    cache.Get(transient, matrix, 0, 0);
    transient.reset();
    EXPECT_FALSE(watch.expired());
    const GlyphMaskPtr kept = first;

    // Many sizes: the oldest go, the bytes stay within the budget, and a mask handed out stays
    // whole after its entry has gone.
    for (int size = 10; size < 90; ++size)
        cache.Get(outline, GlyphMaskCache::Round(size, 0, 0, -size), 0, 0);
    EXPECT_LE(cache.GetByteCount(), 64u * 1024u);
    EXPECT_LT(cache.GetCount(), 82u);
    EXPECT_EQ(kept->Bytes().size(), static_cast<size_t>(kept->stride) * kept->height);
    cache.Clear();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(cache.GetCount(), 0u);
    EXPECT_EQ(cache.GetByteCount(), 0u);
}

// The cache the canvases share keeps to a few MiB however many large masks pass through it:
// pages are drawn one after another, and masks of pages already drawn would only add to the
// peak memory of the next.
TEST(GlyphMaskCache, SharedCacheKeepsToAFewMegabytes)
{
    GlyphMaskCache& cache = GlyphMaskCache::Shared();
    cache.Clear();
    const std::shared_ptr<const Path> outline = RingGlyph();
    size_t made = 0;
    for (int size = 100; size < 360; ++size)
        for (int subX = 0; subX < 4; ++subX)
            made += cache.Get(outline, GlyphMaskCache::Round(size, 0, 0, -size), subX, 0)->Bytes().size();
    EXPECT_GT(made, size_t{20} << 20); // far more than the cache keeps
    EXPECT_GT(cache.GetCount(), 0u);
    EXPECT_LE(cache.GetByteCount(), size_t{8} << 20);
    cache.Clear();
}

TEST(GlyphMaskCache, MaskCoversTheOutlineAtItsSubpixelOffset)
{
    // A unit square scaled to 4 × 4 pixels: at offset 0 it covers 16 whole pixels; moved right
    // by a fraction of a pixel it spills that fraction of each row into a fifth column.
    auto square = std::make_shared<Path>(Path::kFillWinding);
    square->AddRectangle(0, 0, 1, 1);
    const auto matrix = GlyphMaskCache::Round(4, 0, 0, 4);
    for (int sub = 0; sub < GlyphMaskCache::kSubpixelSteps; ++sub) {
        const auto mask = GlyphMaskCache::Rasterise(*square, matrix, sub, 0);
        ASSERT_FALSE(mask->Bytes().empty());
        double covered = 0, lastColumn = 0;
        for (int y = 0; y < mask->height; ++y) {
            for (int x = 0; x < mask->width; ++x) {
                const double c = mask->Bytes()[static_cast<size_t>(y) * mask->stride + x] / 255.0;
                covered += c;
                if (mask->left + x == 4)
                    lastColumn += c;
            }
        }
        EXPECT_NEAR(covered, 16.0, 0.1) << sub;
        EXPECT_NEAR(lastColumn, 4.0 * sub / GlyphMaskCache::kSubpixelSteps, 0.1) << sub;
    }
    // No points, or a flat matrix: nothing to cover.
    EXPECT_TRUE(GlyphMaskCache::Rasterise(Path(Path::kFillWinding), matrix, 0, 0)->Bytes().empty());
    EXPECT_TRUE(GlyphMaskCache::Rasterise(*square, {4, 0, 8, 0}, 0, 0)->Bytes().empty());
}

TEST(GlyphMaskCache, ThreadsShareOneCache)
{
    // A budget small enough that the threads evict one another's masks while they read them.
    GlyphMaskCache cache(48 * 1024);
    std::vector<std::shared_ptr<const Path>> outlines;
    for (int i = 0; i < 6; ++i)
        outlines.push_back(RingGlyph(1.0f + 0.1f * i));
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 40; ++round) {
                const int i = (round + t) % 6;
                const float size = 10.0f + static_cast<float>((round * 7 + t) % 12);
                const auto matrix = GlyphMaskCache::Round(size, 0, 0, -size);
                const auto mask = cache.Get(outlines[i], matrix, round % 4, t % 4);
                const auto expected = GlyphMaskCache::Rasterise(*outlines[i], matrix, round % 4, t % 4);
                if (!std::ranges::equal(mask->Bytes(), expected->Bytes()) || mask->left != expected->left ||
                    mask->top != expected->top)
                    ++mismatches;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_LE(cache.GetByteCount(), 48u * 1024u);
}

// Threads drawing pages at once ask for the same glyphs and for glyphs of their own, finding
// most in the shards under a shared lock and adding the rest: whatever the interleaving, every
// mask holds the pixels one thread alone makes, each key has one mask while nothing is evicted,
// and a small budget is kept while the threads evict one another's masks.
TEST(GlyphMaskCache, ManyThreadsGetTheMasksOneThreadMakes)
{
    std::vector<std::shared_ptr<const Path>> outlines;
    for (int i = 0; i < 8; ++i)
        outlines.push_back(RingGlyph(1.0f + 0.15f * i));
    constexpr int kThreads = 8;
    constexpr int kRounds = 300;
    // The key of a thread's round: half the rounds walk keys all threads share, the other half
    // keys of that thread only.
    struct Ask
    {
        int outline;
        float size;
        int subX;
        int subY;
    };
    const auto askOf = [](int thread, int round) {
        if (round % 2 == 0)
            return Ask{(round / 2) % 8, 12.0f + static_cast<float>((round / 16) % 4), round % 8,
                       (round / 8) % 2};
        return Ask{(round + thread) % 8, 20.0f + static_cast<float>(thread), (round * 3) % 8, thread % 8};
    };
    const struct
    {
        size_t budget;
        bool evicts;
    } cases[] = {{size_t{64} << 20, false}, {size_t{96} << 10, true}};
    for (const auto& budgetCase : cases) {
        GlyphMaskCache cache(budgetCase.budget);
        std::vector<std::vector<GlyphMaskPtr>> got(kThreads);
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                ++ready;
                while (ready.load() < kThreads) {
                } // all start together, so that they meet at the same shards
                for (int round = 0; round < kRounds; ++round) {
                    const Ask ask = askOf(t, round);
                    got[t].push_back(cache.Get(outlines[ask.outline],
                                               GlyphMaskCache::Round(ask.size, 0, 0, -ask.size), ask.subX,
                                               ask.subY));
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        for (int t = 0; t < kThreads; ++t) {
            for (int round = 0; round < kRounds; ++round) {
                const Ask ask = askOf(t, round);
                const auto matrix = GlyphMaskCache::Round(ask.size, 0, 0, -ask.size);
                const auto expected =
                    GlyphMaskCache::Rasterise(*outlines[ask.outline], matrix, ask.subX, ask.subY);
                const GlyphMask& mask = *got[t][round];
                ASSERT_FALSE(expected->Bytes().empty());
                EXPECT_TRUE(std::ranges::equal(mask.Bytes(), expected->Bytes()) &&
                            mask.left == expected->left && mask.top == expected->top &&
                            mask.width == expected->width && mask.height == expected->height &&
                            mask.stride == expected->stride)
                    << "thread " << t << " round " << round;
                // Without evictions a key has one mask, however many threads made it at once.
                if (!budgetCase.evicts && round % 2 == 0) {
                    EXPECT_EQ(got[t][round], got[0][round]) << "thread " << t << " round " << round;
                }
            }
        }
        EXPECT_LE(cache.GetByteCount(), budgetCase.budget);
        if (budgetCase.evicts) {
            EXPECT_GT(cache.GetCount(), 0u);
        }
    }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZELK_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZELK_SANITIZED_HEAP 1
#endif
#endif
#ifdef ZELK_SANITIZED_HEAP
// The sanitizers' allocator counts what the heap holds (the C library's counts nothing then).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

// What the heap holds now, in bytes.
size_t HeapBytesInUse()
{
#ifdef ZELK_SANITIZED_HEAP
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// A cache's budget is what its masks take from the heap: their bytes, their records, and their
// shards' index and entries, small masks (a page of text at screen size) and larger ones alike.
TEST(GlyphMaskCache, CountsWhatItsMasksTakeFromTheHeap)
{
    std::vector<std::shared_ptr<const Path>> outlines;
    for (int i = 0; i < 8; ++i)
        outlines.push_back(RingGlyph(1.0f + 0.1f * i));
    const auto fill = [&](GlyphMaskCache& cache, float smallest, float largest) {
        for (float size = smallest; size < largest; size += 1.0f)
            for (const auto& outline : outlines)
                for (int sub = 0; sub < 16; ++sub)
                    cache.Get(outline, GlyphMaskCache::Round(size, 0, 0, -size), sub % 8, sub / 8);
    };
    const struct
    {
        float smallest, largest;
    } cases[] = {{5, 13}, {14, 30}};
    for (const auto& range : cases) {
        SCOPED_TRACE(range.smallest);
        {
            // Whatever making masks keeps for the next (the thread's table among it) is made first.
            GlyphMaskCache first(size_t{64} << 20);
            fill(first, range.smallest, range.largest);
        }
        GlyphMaskCache cache(size_t{64} << 20); // nothing evicted
        // The thread's table lets the first cache's masks go when it starts serving this one.
        const GlyphMaskCache::RunLookup serving(cache, GlyphMaskCache::Round(1, 0, 0, 1));
        const size_t before = HeapBytesInUse();
        fill(cache, range.smallest, range.largest);
        const size_t taken = HeapBytesInUse() - before;
        const size_t counted = cache.GetByteCount();
        EXPECT_GT(cache.GetCount(), 1000u);
        // (A sanitizer's allocator rounds blocks to size classes of its own, a few per cent more.)
        EXPECT_LE(static_cast<double>(taken), counted * 1.1) << taken << " taken, " << counted << " counted";
        EXPECT_GE(static_cast<double>(taken), counted * 0.8) << taken << " taken, " << counted << " counted";
    }
}

// The masks of one shard as the eviction hand meets them: a cache small enough for one shard,
// keys looked up by a thread of its own (whose table has none of them, so that the look-up
// reaches the shard).
GlyphMaskPtr GetOnAnotherThread(GlyphMaskCache& cache, const std::shared_ptr<const Path>& outline,
                                const GlyphMaskCache::Matrix2x2& matrix, int subX, int subY)
{
    GlyphMaskPtr mask;
    std::thread([&] { mask = cache.Get(outline, matrix, subX, subY); }).join();
    return mask;
}

// Masks come and go in the order they came while none is used again: after hundreds of
// evictions (and the shard's index grown several times) the newest masks are all still found,
// each the one made first, and none is made twice.
TEST(GlyphMaskCache, AShardKeepsItsNewestMasksAndFindsThemAfterManyEvictions)
{
    GlyphMaskCache cache(64 * 1024); // one shard
    std::vector<std::shared_ptr<const Path>> outlines;
    for (int i = 0; i < 4; ++i)
        outlines.push_back(RingGlyph(1.0f + 0.25f * i));
    struct Made
    {
        int outline;
        GlyphMaskCache::Matrix2x2 matrix;
        int subX, subY;
        GlyphMaskPtr mask;
    };
    std::vector<Made> made;
    for (int size = 4; size < 12; ++size)
        for (int outline = 0; outline < 4; ++outline)
            for (int sub = 0; sub < 64; ++sub) {
                const auto matrix = GlyphMaskCache::Round(size, 0, 0, -size);
                made.push_back({outline, matrix, sub % 8, sub / 8,
                                cache.Get(outlines[outline], matrix, sub % 8, sub / 8)});
            }
    const size_t kept = cache.GetCount();
    ASSERT_GT(kept, 100u);
    ASSERT_LT(kept, made.size() / 2);
    EXPECT_LE(cache.GetByteCount(), 64u * 1024u);
    std::thread([&] {
        for (size_t i = made.size() - kept; i < made.size(); ++i) {
            const Made& m = made[i];
            EXPECT_EQ(cache.Get(outlines[m.outline], m.matrix, m.subX, m.subY), m.mask) << i;
        }
    }).join();
    EXPECT_EQ(cache.GetCount(), kept);
    // The one before them had gone: it is made anew.
    const Made& gone = made[made.size() - kept - 1];
    EXPECT_NE(GetOnAnotherThread(cache, outlines[gone.outline], gone.matrix, gone.subX, gone.subY),
              gone.mask);
}

// The eviction hand passes over a mask used since it last came by and takes the next one instead.
TEST(GlyphMaskCache, TheEvictionHandPassesOverMasksUsedSinceItLastCame)
{
    GlyphMaskCache cache(64 * 1024); // one shard
    const std::shared_ptr<const Path> outline = RingGlyph();
    std::vector<GlyphMaskPtr> made;
    const auto subOf = [](size_t i) {
        return std::pair{static_cast<int>(i % 8), static_cast<int>(i / 8 % 8)};
    };
    const auto sizeOf = [](size_t i) { return 16.0f + static_cast<float>(i / 64); };
    const auto make = [&](size_t i) {
        const auto [subX, subY] = subOf(i);
        made.push_back(cache.Get(outline, GlyphMaskCache::Round(sizeOf(i), 0, 0, -sizeOf(i)), subX, subY));
    };
    const auto findAgain = [&](size_t i) {
        const auto [subX, subY] = subOf(i);
        return GetOnAnotherThread(cache, outline, GlyphMaskCache::Round(sizeOf(i), 0, 0, -sizeOf(i)), subX,
                                  subY);
    };
    make(0);
    make(1);
    EXPECT_EQ(findAgain(0), made[0]); // marks the first used
    // Masks are added until the first eviction.
    while (cache.GetCount() == made.size())
        make(made.size());
    EXPECT_EQ(findAgain(0), made[0]);
    EXPECT_NE(findAgain(1), made[1]);
    EXPECT_EQ(findAgain(made.size() - 1), made.back());
}

TEST(GlyphMaskCache, ThreadTablesServeOnlyTheirCacheAndForgetItsClear)
{
    // Each thread keeps the masks it used last: one cache's masks are never another's, a Clear
    // reaches every thread's table, and masks taken through the tables match the shared ones.
    const std::shared_ptr<const Path> outline = RingGlyph();
    const auto matrix = GlyphMaskCache::Round(20, 0, 0, -20);
    auto first = std::make_unique<GlyphMaskCache>(64 * 1024);
    GlyphMaskCache second(64 * 1024);
    const auto mask = first->Get(outline, matrix, 3, 1);
    EXPECT_EQ(first->Get(outline, matrix, 3, 1), mask);
    EXPECT_NE(second.Get(outline, matrix, 3, 1), mask);
    first->Clear();
    EXPECT_NE(first->Get(outline, matrix, 3, 1), mask);
    EXPECT_EQ(first->GetCount(), 1u);
    // A cache made where another was gone is a new cache to every table.
    first.reset();
    first = std::make_unique<GlyphMaskCache>(64 * 1024);
    EXPECT_EQ(first->GetCount(), 0u);
    first->Get(outline, matrix, 3, 1);
    EXPECT_EQ(first->GetCount(), 1u);

    std::vector<std::shared_ptr<const Path>> outlines;
    for (int i = 0; i < 5; ++i)
        outlines.push_back(RingGlyph(1.0f + 0.2f * i));
    std::atomic<int> mismatches{0};
    std::atomic<int> cleared{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 60; ++round) {
                const int i = (round + t) % 5;
                const int sub = round % 3;
                const auto got = second.Get(outlines[i], matrix, sub, t % 2);
                const auto expected = GlyphMaskCache::Rasterise(*outlines[i], matrix, sub, t % 2);
                if (!std::ranges::equal(got->Bytes(), expected->Bytes()) || got->left != expected->left ||
                    got->top != expected->top)
                    ++mismatches;
                // One thread empties the cache now and then while the others read their tables.
                if (t == 0 && round % 20 == 19) {
                    second.Clear();
                    ++cleared;
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(cleared.load(), 3);
    // After a Clear no table hands out a mask made before it.
    const auto before = second.Get(outlines[0], matrix, 0, 0);
    second.Clear();
    GlyphMaskPtr seen;
    std::thread([&] { seen = second.Get(outlines[0], matrix, 0, 0); }).join();
    EXPECT_NE(seen, before);
    EXPECT_NE(second.Get(outlines[0], matrix, 0, 0), before);
}

// Find lends the mask Get shares: the same bytes and place, tooLarge and empty masks alike, and
// the bytes stay whole until the thread's next look-up even when other threads have pushed its
// entry out of the shared cache meanwhile.
TEST(GlyphMaskCache, FoundMasksAreTheSharedOnesAndOutliveTheirEntry)
{
    GlyphMaskCache cache(16 * 1024);
    const std::shared_ptr<const Path> outline = RingGlyph();
    struct Case
    {
        float size;
        float skew; // the slant, as a part of the size
        int subX, subY;
    };
    const Case cases[] = {
        {12, 0, 0, 0},   {12, 0, 7, 3}, {30, 0.5f, 2, 5}, // masks kept in the thread's table
        {90, 0, 1, 1},                                    // more than a table slot keeps
        {2000, 0, 0, 0},                                  // too large for a mask
        {0, 0, 4, 4},                                     // covers nothing
    };
    for (const Case& c : cases) {
        const auto matrix = GlyphMaskCache::Round(c.size, 0, c.skew * c.size, -c.size);
        const auto expected = GlyphMaskCache::Rasterise(*outline, matrix, c.subX, c.subY);
        for (int twice = 0; twice < 2; ++twice) { // made, then found
            const GlyphMaskRef found = cache.Find(outline, matrix, c.subX, c.subY);
            EXPECT_EQ(found.tooLarge, expected->tooLarge) << c.size;
            ASSERT_EQ(found.bytes == nullptr, expected->Bytes().empty()) << c.size;
            EXPECT_EQ(found.width, expected->width);
            EXPECT_EQ(found.height, expected->height);
            EXPECT_EQ(found.stride, expected->stride);
            EXPECT_EQ(found.left, expected->left);
            EXPECT_EQ(found.top, expected->top);
            if (found.bytes) {
                EXPECT_TRUE(std::equal(expected->Bytes().begin(), expected->Bytes().end(), found.bytes))
                    << c.size;
                EXPECT_EQ(cache.Get(outline, matrix, c.subX, c.subY)->Bytes().data(), found.bytes) << c.size;
            }
        }
    }

    // Lent, then evicted by another thread's masks: still whole here.
    const auto matrix = GlyphMaskCache::Round(40, 0, 0, -40);
    const auto expected = GlyphMaskCache::Rasterise(*outline, matrix, 3, 3);
    const GlyphMaskRef lent = cache.Find(outline, matrix, 3, 3);
    std::thread([&] {
        for (int size = 20; size < 80; ++size)
            cache.Get(RingGlyph(1.5f), GlyphMaskCache::Round(size, 0, 0, -size), 0, 0);
    }).join();
    ASSERT_NE(lent.bytes, nullptr);
    EXPECT_TRUE(std::equal(expected->Bytes().begin(), expected->Bytes().end(), lent.bytes));
    // Prefetching any key, known or not, changes nothing.
    GlyphMaskCache::RunLookup run(cache, matrix);
    for (const Path* key : {outline.get(), static_cast<const Path*>(nullptr)}) {
        run.PrefetchEntry(run.HashOf(key, 3, 3));
        run.PrefetchBytes(key, run.HashOf(key, 3, 3));
        run.PrefetchBytes(key, run.HashOf(key, 0, 1));
    }
    EXPECT_EQ(run.Find(outline, 3, 3, run.HashOf(outline.get(), 3, 3)).bytes, lent.bytes);
    EXPECT_EQ(run.Find(nullptr, 3, 3, run.HashOf(nullptr, 3, 3)).bytes, nullptr);
}

// The outline filled by cairo (antialiased, by its own fill rule) into an A8 surface of the
// mask's size and place: the coverage a mask is to match, in the mask's rows.
std::vector<uint8_t> FilledByCairo(const Path& outline, const GlyphMaskCache::Matrix2x2& m, int subX,
                                   int subY, const GlyphMask& mask)
{
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, mask.width);
    std::vector<uint8_t> bytes(static_cast<size_t>(stride) * mask.height, 0);
    CairoSurface surface(
        cairo_image_surface_create_for_data(bytes.data(), CAIRO_FORMAT_A8, mask.width, mask.height, stride));
    CairoContext context(cairo_create(surface.get()));
    cairo_matrix_t matrix;
    constexpr double kStep = 1.0 / GlyphMaskCache::kSubpixelSteps;
    cairo_matrix_init(&matrix, m[0], m[1], m[2], m[3], subX * kStep - mask.left, subY * kStep - mask.top);
    cairo_set_matrix(context.get(), &matrix);
    outline.Replay(context.get());
    cairo_fill(context.get());
    context.reset();
    cairo_surface_finish(surface.get());
    std::vector<uint8_t> rows(static_cast<size_t>(mask.stride) * mask.height);
    for (int y = 0; y < mask.height; ++y)
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(y) * stride, mask.width,
                    rows.begin() + static_cast<std::ptrdiff_t>(y) * mask.stride);
    return rows;
}

// Letters of an installed Type 1 font, 1000 units to the em; none when it is not installed.
std::vector<std::shared_ptr<const Path>> FontLetters(std::string_view letters)
{
    std::vector<std::shared_ptr<const Path>> result;
    CFree_Type library;
    FreeTypeFace face = library.NewFace("/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1");
    if (!face)
        return result;
    FT_Set_Char_Size(face.Get(), 1000, 1000, 72, 72);
    for (char c : letters) {
        const FT_UInt glyph =
            FT_Get_Char_Index(face.Get(), static_cast<FT_ULong>(static_cast<unsigned char>(c)));
        if (GlyphOutline outline = GetGlyphOutline(face.Get(), glyph); outline.path)
            result.push_back(std::move(outline.path));
    }
    return result;
}

TEST(GlyphMaskCache, MasksHoldTheCoverageCairosFillGives)
{
    // Two squares overlapping, one inside the other: what the fill rules tell apart.
    auto nested = [](int32_t fillMode) {
        auto path = std::make_shared<Path>(fillMode);
        path->AddRectangle(0, 0, 1, 1);
        path->AddRectangle(0.25f, 0.25f, 0.75f, 0.75f);
        return path;
    };
    // A figure left open, closed by the fill; and a lone curve with no figure begun before it.
    auto open = std::make_shared<Path>(Path::kFillWinding);
    open->AddLine(0, 0, 1, 0);
    open->AddLine(1, 0, 0.5f, 1);
    auto curve = std::make_shared<Path>(Path::kFillWinding);
    curve->AddBezier(0, 0, 1.2f, 0.1f, 1.0f, 1.0f, 0.1f, 0.9f);
    curve->CloseFigure();
    struct OutlineCase
    {
        const char* name;
        std::shared_ptr<const Path> outline;
    };
    std::vector<OutlineCase> outlines{{"ring", RingGlyph()},
                                      {"nested winding", nested(Path::kFillWinding)},
                                      {"nested even-odd", nested(Path::kFillAlternate)},
                                      {"open figure", open},
                                      {"curve alone", curve}};
    const auto letters = FontLetters("agW&");
    for (const auto& letter : letters)
        outlines.push_back({"letter", letter});
    struct MatrixCase
    {
        const char* name;
        GlyphMaskCache::Matrix2x2 matrix;
        double unitsToPixels; // the font letters are 1000 units to the em
    };
    const MatrixCase matrices[] = {
        {"body text", {12, 0, 0, -12}, 0.001}, {"small", {5, 0, 0, -5}, 0.001},
        {"heading", {60, 0, 0, -60}, 0.001},   {"rotated and sheared", {15, 9, -6, -17}, 0.001},
        {"mirrored", {-20, 0, 0, 20}, 0.001},
    };
    const std::pair<int, int> offsets[] = {{0, 0}, {1, 0}, {3, 5}, {7, 7}};
    int compared = 0;
    for (const OutlineCase& o : outlines) {
        const bool letter = std::string_view(o.name) == "letter";
        for (const MatrixCase& m : matrices) {
            const double s = letter ? m.unitsToPixels : 1.0;
            const auto matrix =
                GlyphMaskCache::Round(m.matrix[0] * s, m.matrix[1] * s, m.matrix[2] * s, m.matrix[3] * s);
            for (const auto& [subX, subY] : offsets) {
                SCOPED_TRACE(testing::Message() << o.name << ", " << m.name << ", " << subX << "/" << subY);
                const auto mask = GlyphMaskCache::Rasterise(*o.outline, matrix, subX, subY);
                ASSERT_FALSE(mask->tooLarge);
                ASSERT_FALSE(mask->Bytes().empty());
                ASSERT_EQ(mask->Bytes().size(), static_cast<size_t>(mask->stride) * mask->height);
                ASSERT_GE(mask->stride, mask->width);
                // The mask's box is all the rasteriser colours: drawn again with two pixels more
                // on every side, the margins stay empty and the box holds the mask's bytes.
                {
                    constexpr int kMargin = 2;
                    constexpr double kStep = 1.0 / GlyphMaskCache::kSubpixelSteps;
                    const int wide = mask->width + 2 * kMargin, high = mask->height + 2 * kMargin;
                    std::vector<uint8_t> around(static_cast<size_t>(wide) * high, 0);
                    ASSERT_EQ(RasteriseOutline(*o.outline,
                                               {matrix[0], matrix[1], matrix[2], matrix[3],
                                                subX * kStep - mask->left + kMargin,
                                                subY * kStep - mask->top + kMargin},
                                               around.data(), wide, high, wide),
                              OutlineRaster::Done);
                    for (int y = 0; y < high; ++y)
                        for (int x = 0; x < wide; ++x) {
                            const int mx = x - kMargin, my = y - kMargin;
                            const bool inside = mx >= 0 && my >= 0 && mx < mask->width && my < mask->height;
                            ASSERT_EQ(around[static_cast<size_t>(y) * wide + x],
                                      inside ? mask->Bytes()[static_cast<size_t>(my) * mask->stride + mx] : 0)
                                << x << "," << y;
                        }
                }
                const std::vector<uint8_t> expected = FilledByCairo(*o.outline, matrix, subX, subY, *mask);
                int largest = 0;
                double ours = 0, theirs = 0;
                for (int y = 0; y < mask->height; ++y) {
                    for (int x = 0; x < mask->width; ++x) {
                        const size_t at = static_cast<size_t>(y) * mask->stride + x;
                        largest = std::max(largest, std::abs(mask->Bytes()[at] - expected[at]));
                        ours += mask->Bytes()[at];
                        theirs += expected[at];
                    }
                }
                // Both give a pixel the share of its square inside the outline; cairo samples it
                // and flattens curves within a tenth of a pixel, so edges differ by some levels.
                // Where the ring's stroke crosses its hole, FreeType sums the signed areas of the
                // two contours in a pixel (as it does for every glyph it draws) rather than
                // taking the winding of each point: such pixels differ more.
                EXPECT_LE(largest, std::string_view(o.name) == "ring" ? 96 : 40);
                EXPECT_GT(theirs, 0.0);
                EXPECT_NEAR(ours, theirs, std::max(theirs * 0.01, 255.0));
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 0);
}

TEST(GlyphMaskCache, RasterisesOnlyWhatFitsAMask)
{
    // A glyph hundreds of pixels high is filled as an outline; an empty glyph (a space) or one
    // squashed flat covers nothing; an outline of more points than the rasteriser counts is
    // filled as an outline too.
    EXPECT_TRUE(GlyphMaskCache::Rasterise(*RingGlyph(), {600, 0, 0, -600}, 0, 0)->tooLarge);
    const auto space = GlyphMaskCache::Rasterise(Path(Path::kFillWinding), {12, 0, 0, -12}, 3, 3);
    EXPECT_FALSE(space->tooLarge);
    EXPECT_TRUE(space->Bytes().empty());
    EXPECT_TRUE(GlyphMaskCache::Rasterise(*RingGlyph(), {12, 0, 24, 0}, 0, 0)->Bytes().empty());
    Path crowded(Path::kFillWinding);
    for (int i = 0; i < 20000; ++i)
        crowded.AddRectangle(0.001f * (i % 100), 0.001f * (i / 100), 0.001f * (i % 100) + 0.0005f,
                             0.001f * (i / 100) + 0.0005f);
    const auto many = GlyphMaskCache::Rasterise(crowded, {40, 0, 0, 40}, 0, 0);
    EXPECT_TRUE(many->tooLarge);
    EXPECT_TRUE(many->Bytes().empty());
    // Just within the limit of a mask's pixels it is still a mask, covered whole inside.
    Path square(Path::kFillWinding);
    square.AddRectangle(0, 0, 1, 1);
    const auto big = GlyphMaskCache::Rasterise(square, {250, 0, 0, 250}, 4, 4);
    ASSERT_FALSE(big->tooLarge);
    EXPECT_EQ(big->Bytes()[static_cast<size_t>(big->stride) * 125 + 125], 255);
}

TEST(GlyphMaskCache, OutlineRasterCutsAtTheBufferAndKeepsItsPadding)
{
    // A square larger than the buffer: the buffer's pixels are covered, the padding at the end
    // of each row is left as it was.
    Path square(Path::kFillWinding);
    square.AddRectangle(-1, -1, 20, 20);
    constexpr int kWidth = 5, kHeight = 4, kStride = 8;
    std::vector<uint8_t> buffer(kStride * kHeight, 0);
    ASSERT_EQ(RasteriseOutline(square, {1, 0, 0, 1, 0, 0}, buffer.data(), kWidth, kHeight, kStride),
              OutlineRaster::Done);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kStride; ++x)
            EXPECT_EQ(buffer[y * kStride + x], x < kWidth ? 255 : 0) << x << "," << y;
    // Points beyond the rasteriser's range give nothing rather than wrapped coordinates.
    Path far(Path::kFillWinding);
    far.AddRectangle(0, 0, 1e9f, 1);
    std::fill(buffer.begin(), buffer.end(), 0);
    EXPECT_EQ(RasteriseOutline(far, {1, 0, 0, 1, 0, 0}, buffer.data(), kWidth, kHeight, kStride),
              OutlineRaster::Failed);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0), kStride * kHeight);
}

TEST(GlyphMaskCache, OutlineRasterRoundsPointsHalfAwayFromZero)
{
    // A rectangle's right edge between pixels 2 and 3, placed on and near halves of the
    // rasteriser's 1/64-pixel units: column 2 is covered by the rounded part of the pixel.
    const struct
    {
        double edge;      // in 1/64 pixel past pixel 2
        int sixtyFourths; // the part of column 2 covered
    } cases[] = {{16.5, 17}, {14.5, 15}, {16.45, 16}, {15.55, 16}, {0.5, 1}};
    constexpr int kWidth = 4, kHeight = 2, kStride = 4;
    Path bar(Path::kFillWinding);
    bar.AddRectangle(0, 0, 1, kHeight);
    for (const auto& c : cases) {
        std::vector<uint8_t> buffer(kStride * kHeight, 0);
        const double right = 2 + c.edge / 64;
        ASSERT_EQ(RasteriseOutline(bar, {right, 0, 0, 1, 0, 0}, buffer.data(), kWidth, kHeight, kStride),
                  OutlineRaster::Done);
        for (int y = 0; y < kHeight; ++y) {
            EXPECT_EQ(buffer[y * kStride + 1], 255) << c.edge;
            EXPECT_NEAR(buffer[y * kStride + 2], c.sixtyFourths * 4, 1) << c.edge;
            EXPECT_EQ(buffer[y * kStride + 3], 0) << c.edge;
        }
    }
}

} // namespace
} // namespace Zelk
