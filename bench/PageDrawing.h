#pragma once

// The timed loop of the benchmarks that draw a page's element tree as page rendering draws it: a
// memory canvas of the page at the resolution, compatible with a screen of that resolution,
// cleared and drawn afresh in every iteration, y turned down as a page is shown.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <atomic>
#include <memory>

#include "bench/ScreenDevice.h"
#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/DrawContext.h"
#include "engine/content/elements/PageElement.h"

namespace ZelkBench {

inline void DrawPageRepeatedly(benchmark::State& state, Zelk::PageElement& root, float pageWidth,
                               float pageHeight, float dpi,
                               const Zelk::Rectangle& cull = Zelk::Rectangle::ConstructFromValues(0, 0, 0, 0))
{
    using namespace Zelk;
    ScreenDevice device(static_cast<int>(dpi));
    CairoCanvas screen(device, 1, 1);
    const float scale = dpi / 72.0f;
    std::unique_ptr<Canvas> canvas = screen.CreateCompatible(pageWidth * scale, pageHeight * scale);
    if (!canvas) {
        state.SkipWithError("no memory canvas");
        return;
    }
    std::atomic<bool> stop{false};
    DrawContext context{canvas.get(), cull, &stop};
    for (auto _ : state) {
        canvas->Reset(pageWidth * scale, pageHeight * scale, &screen);
        canvas->Clear(0xFFFFFFFFu);
        canvas->MatrixRef().SetValues(scale, 0, 0, -scale, 0, pageHeight * scale);
        root.Draw(context);
        cairo_surface_flush(static_cast<CairoCanvas&>(*canvas).GetSurface());
    }
}

} // namespace ZelkBench
