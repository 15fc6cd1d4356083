// Whole documents drawn at 150 dpi as zelktool render --discard draws them: each input opened
// once for each run, then every page read and drawn into a picture reused from page to page, on one thread
// and on four threads sharing the document (page-parallel). Pages per second is the figure; scripts/bench
// render sets zelktool and mutool beside it. Usage: render_bench [benchmark flags] FILE...
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "engine/document/document/Zelk_Document.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/startup/PDFZelk.h"
#include "tools/zelktool/PageRenderer.h"

using namespace Zelk;

namespace {

constexpr float kDpi = 150.0f;

// Draws every page of the document on the threads, each taking the next page not yet taken;
// the number of pages that failed.
int DrawAll(Document& document, int threads)
{
    const int32_t count = document.GetPageCount();
    std::atomic<int32_t> next{0};
    std::atomic<int> failed{0};
    auto work = [&] {
        ZelkTool::PageRenderer renderer;
        std::string error;
        for (int32_t index = next++; index < count; index = next++) {
            try {
                if (renderer.Draw(document, index, kDpi, error) == ZelkTool::PageRenderer::Result::Failed)
                    ++failed;
            } catch (const CZelk_Exception&) {
                ++failed;
            }
        }
    };
    if (threads == 1) {
        work();
    } else {
        std::vector<std::jthread> pool;
        for (int i = 0; i < threads; ++i)
            pool.emplace_back(work);
    }
    return failed;
}

// The document opened before the timing starts; its pages are read and drawn inside it, as
// mutool reads and draws them.
void BM_Render(benchmark::State& state, const std::string& path, int threads)
{
    Document document;
    try {
        if (!document.Load(CUString::FromUtf8(path), DocumentInfoDefaults{})) {
            state.SkipWithError("encrypted");
            return;
        }
    } catch (const CZelk_Exception& error) {
        state.SkipWithError(("cannot be opened (code " + std::to_string(error.GetCode()) + ")").c_str());
        return;
    }
    int failed = 0;
    for (auto _ : state)
        failed = DrawAll(document, threads);
    if (failed > 0)
        state.SkipWithError((std::to_string(failed) + " pages failed").c_str());
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(document.GetPageCount()) *
                                                       static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    PDFZelk::Initialize({}, {}, {}, {}, CUString(u"Zelk PDF"));
    if (argc < 2) {
        std::cerr << "usage: render_bench [benchmark flags] FILE...\n";
        PDFZelk::Shutdown();
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        const std::string name = std::filesystem::path(path).filename().string();
        for (int threads : {1, 4})
            benchmark::RegisterBenchmark(
                ("BM_Render/" + name + "/threads:" + std::to_string(threads)).c_str(), BM_Render, path,
                threads)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(1);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PDFZelk::Shutdown();
    return 0;
}
