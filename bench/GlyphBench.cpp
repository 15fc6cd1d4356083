// The steps of painting body text through glyph masks, each on its own: rasterising a glyph's
// outline into a mask (at every subpixel offset, as a book's pages need them), finding masks
// already made in the shared cache, and compositing masks onto a page. The glyphs are the
// letters of an installed Type 1 font at 10 points and 150 dpi (about 21 pixels to the em), the
// page an A4 surface at 150 dpi. Counters give glyphs per second.
#include <benchmark/benchmark.h>

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <string>
#include <vector>

#include "engine/content/canvas/CairoHandles.h"
#include "engine/content/canvas/GlyphMaskCache.h"
#include "engine/content/canvas/MaskCompositing.h"
#include "engine/fonts/glyphs/Free_Type.h"
#include "engine/objects/geometry/Path.h"

using namespace Zelk;

namespace {

constexpr int kPageWidth = 1240, kPageHeight = 1754; // A4 at 150 dpi
constexpr double kPixelsPerUnit = 21.0 / 1000.0;     // outline units (1000 to the em) to pixels

// The outlines of the letters and digits of Nimbus Roman, 1000 units to the em.
const std::vector<std::shared_ptr<const Path>>& Letters()
{
    static const std::vector<std::shared_ptr<const Path>> letters = [] {
        std::vector<std::shared_ptr<const Path>> result;
        CFree_Type library;
        FreeTypeFace face = library.NewFace("/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1");
        if (!face)
            return result;
        FT_Set_Char_Size(face.Get(), 1000, 1000, 72, 72);
        const std::string characters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        for (char c : characters) {
            const FT_UInt glyph = FT_Get_Char_Index(face.Get(), static_cast<FT_ULong>(c));
            if (GlyphOutline outline = GetGlyphOutline(face.Get(), glyph); outline.path)
                result.push_back(std::move(outline.path));
        }
        return result;
    }();
    return letters;
}

GlyphMaskCache::Matrix2x2 BodyTextMatrix()
{
    return GlyphMaskCache::Round(kPixelsPerUnit, 0, 0, -kPixelsPerUnit);
}

// Every letter at every subpixel offset of a row: what a page of new text costs the first time.
void BM_GlyphMask_Rasterise(benchmark::State& state)
{
    const auto& letters = Letters();
    if (letters.empty()) {
        state.SkipWithError("Nimbus Roman is not installed");
        return;
    }
    const auto matrix = BodyTextMatrix();
    int64_t glyphs = 0;
    for (auto _ : state) {
        for (const auto& letter : letters)
            for (int sub = 0; sub < GlyphMaskCache::kSubpixelSteps; ++sub) {
                benchmark::DoNotOptimize(GlyphMaskCache::Rasterise(*letter, matrix, sub, 3));
                ++glyphs;
            }
    }
    state.counters["glyphs/s"] = benchmark::Counter(static_cast<double>(glyphs), benchmark::Counter::kIsRate);
}

// The masks of a page of text found again in the shared cache: 3,000 lookups over the letters at
// every horizontal offset and two vertical ones.
void BM_GlyphMask_CachedLookup(benchmark::State& state)
{
    const auto& letters = Letters();
    if (letters.empty()) {
        state.SkipWithError("Nimbus Roman is not installed");
        return;
    }
    GlyphMaskCache& cache = GlyphMaskCache::Shared();
    cache.Clear();
    const auto matrix = BodyTextMatrix();
    int64_t glyphs = 0;
    for (auto _ : state) {
        for (int i = 0; i < 3000; ++i) {
            const auto& letter = letters[static_cast<size_t>(i * 7) % letters.size()];
            benchmark::DoNotOptimize(
                cache.Get(letter, matrix, (i * 3) % GlyphMaskCache::kSubpixelSteps, (i / 80) % 2));
        }
        glyphs += 3000;
    }
    state.counters["glyphs/s"] = benchmark::Counter(static_cast<double>(glyphs), benchmark::Counter::kIsRate);
}

// Threads drawing pages of a long document at once: each looks up masks of the letters at every
// subpixel place and at two sizes, more keys (about 8,000) than a thread's own table holds, so
// that many look-ups reach the shared shards, which all threads read at once. Run with one thread
// and with four: with look-ups that do not wait on one another, four give about four times the
// glyphs per second.
void BM_GlyphMask_SharedLookup(benchmark::State& state)
{
    const auto& letters = Letters();
    if (letters.empty()) {
        state.SkipWithError("Nimbus Roman is not installed");
        return;
    }
    GlyphMaskCache& cache = GlyphMaskCache::Shared();
    constexpr int kSteps = GlyphMaskCache::kSubpixelSteps;
    const auto matrixOf = [](int size) {
        const double scale = kPixelsPerUnit * (1.0 + 0.1 * size);
        return GlyphMaskCache::Round(scale, 0, 0, -scale);
    };
    const int keys = static_cast<int>(letters.size()) * kSteps * kSteps * 2;
    if (state.thread_index() == 0) {
        cache.Clear();
        for (int i = 0; i < keys; ++i)
            cache.Get(letters[static_cast<size_t>(i) % letters.size()], matrixOf(i / 7 % 2), i / 3 % kSteps,
                      i / 5 % kSteps);
    }
    int64_t glyphs = 0;
    int i = state.thread_index() * 1009;
    for (auto _ : state) {
        for (int n = 0; n < 3000; ++n, i = (i + 1) % keys)
            benchmark::DoNotOptimize(cache.Get(letters[static_cast<size_t>(i) % letters.size()],
                                               matrixOf(i / 7 % 2), i / 3 % kSteps, i / 5 % kSteps));
        glyphs += 3000;
    }
    state.counters["glyphs/s"] = benchmark::Counter(static_cast<double>(glyphs), benchmark::Counter::kIsRate);
}

// 3,000 masks painted onto a white page in lines of 75, in black and in a translucent colour.
void Composite(benchmark::State& state, uint32_t colour)
{
    const auto& letters = Letters();
    if (letters.empty()) {
        state.SkipWithError("Nimbus Roman is not installed");
        return;
    }
    std::vector<GlyphMaskPtr> masks;
    for (const auto& letter : letters)
        masks.push_back(GlyphMaskCache::Rasterise(*letter, BodyTextMatrix(), 0, 0));
    CairoSurface page(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPageWidth, kPageHeight));
    uint8_t* pixels = cairo_image_surface_get_data(page.get());
    const int stride = cairo_image_surface_get_stride(page.get());
    const PixelBox clip{0, 0, kPageWidth, kPageHeight};
    int64_t glyphs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::fill(pixels, pixels + static_cast<size_t>(stride) * kPageHeight, uint8_t{0xFF});
        state.ResumeTiming();
        for (int i = 0; i < 3000; ++i) {
            const GlyphMask& mask = *masks[static_cast<size_t>(i * 7) % masks.size()];
            const int x = 60 + (i % 75) * 15, y = 80 + (i / 75) * 40;
            CompositeSolidThroughMask(colour, mask.Data(), mask.stride, mask.width, mask.height,
                                      x + mask.left, y + mask.top, pixels, stride, clip);
        }
        glyphs += 3000;
        benchmark::ClobberMemory();
    }
    state.counters["glyphs/s"] = benchmark::Counter(static_cast<double>(glyphs), benchmark::Counter::kIsRate);
}

void BM_GlyphMask_CompositeBlack(benchmark::State& state)
{
    Composite(state, 0xFF000000u);
}

void BM_GlyphMask_CompositeTranslucent(benchmark::State& state)
{
    Composite(state, PremultipliedPixel(0.2, 0.3, 0.6, 0.5));
}

} // namespace

BENCHMARK(BM_GlyphMask_Rasterise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlyphMask_CachedLookup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlyphMask_SharedLookup)->Unit(benchmark::kMicrosecond)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_GlyphMask_CompositeBlack)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlyphMask_CompositeTranslucent)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
