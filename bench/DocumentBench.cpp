// Pages of a document drawn through the engine document: opened and every page drawn at 150 dpi
// by Document::Draw on one thread and split over two threads of one document (pages draw in
// parallel because Draw holds the document lock only to fetch a page), and every page rendered
// for the screen through DrawOnScreen and the render thread, counting the threads that made
// (one long-lived worker, none per page). scripts/bench sets pdftoppm beside the first.
//
//   document_bench [FILE.pdf] [benchmark options]
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/CairoHandles.h"
#include "engine/content/images/Image.h"
#include "engine/document/document/RenderTarget.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"

using namespace Zelk;

namespace {

std::string g_file = ZELK_CORPUS_DIR "/mozilla_pdf.js/tracemonkey_with_annotations.pdf";
constexpr float kDpi = 150.0f;

std::unique_ptr<Document> OpenDocument()
{
    auto document = std::make_unique<Document>();
    if (!document->Load(CUString::FromUtf8(g_file), DocumentInfoDefaults{}))
        return nullptr;
    return document;
}

// The page at kDpi on an image of its own (a printer's page).
bool DrawPage(Document& document, int32_t index)
{
    Page* page = document.GetPage(index);
    if (!page)
        return false;
    const Extent size = page->GetTurnedPageBoxSize();
    auto image = Image::Create(static_cast<int32_t>(std::lround(size.width * kDpi / 72.0f)),
                               static_cast<int32_t>(std::lround(size.height * kDpi / 72.0f)), PixelFormat::Argb32);
    CairoCanvas canvas(image);
    canvas.Clear(0xFFFFFFFFu);
    return document.DrawAtResolution(index, &canvas, kDpi);
}

// Opens the file and draws every page, the pages dealt out over the threads.
void BM_OpenAndDraw(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto document = OpenDocument();
        if (!document) {
            state.SkipWithError("the file does not open");
            return;
        }
        const int32_t count = document->GetPageCount();
        std::atomic<int32_t> next{0};
        std::atomic<bool> failed{false};
        auto work = [&] {
            for (int32_t i = next++; i < count; i = next++)
                if (!DrawPage(*document, i))
                    failed = true;
        };
        std::vector<std::thread> others;
        for (int t = 1; t < threads; ++t)
            others.emplace_back(work);
        work();
        for (std::thread& other : others)
            other.join();
        if (failed) {
            state.SkipWithError("a page did not draw");
            return;
        }
        state.counters["pages"] = count;
    }
}
BENCHMARK(BM_OpenAndDraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// A window of 1000 × 1000 pixels at 96 pixels per inch that wakes the painter when invalidated.
class Window final : public RenderTarget
{
public:
    int32_t GetDeviceCaps(DeviceCap cap) const override
    {
        switch (cap) {
        case DeviceCap::HorzRes:
        case DeviceCap::VertRes:
            return 1000;
        case DeviceCap::HorzSize:
        case DeviceCap::VertSize:
            return 265;
        default:
            return 96;
        }
    }
    cairo_surface_t* GetSurface() const override { return m_surface.get(); }
    void Invalidate() override
    {
        std::lock_guard lock(m_mutex);
        ++m_paints;
        m_changed.notify_all();
    }
    void WaitFor(int paints)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_paints >= paints; });
    }

private:
    CairoSurface m_surface{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1)};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_paints = 0;
};

int ProcessThreads()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    return 0;
}

// Every page rendered for the screen, one after the other, as a view scrolling through.
void BM_ScreenRendering(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto document = OpenDocument();
        if (!document) {
            state.SkipWithError("the file does not open");
            return;
        }
        Window window;
        const int before = ProcessThreads();
        state.ResumeTiming();
        int paints = 0;
        int most = before;
        for (int32_t i = 0; i < document->GetPageCount(); ++i) {
            float zoom = 100.0f, rotation = 0.0f;
            int32_t index = i;
            const WindowRect visible{0, 0, 400, 400};
            if (!document->DrawOnScreen(index, &window, zoom, rotation, visible))
                window.WaitFor(++paints);
            most = std::max(most, ProcessThreads());
        }
        state.counters["threads_started"] = most - before;
        state.counters["pages"] = document->GetPageCount();
    }
}
BENCHMARK(BM_ScreenRendering)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && argv[1][0] != '-') {
        g_file = argv[1];
        --argc;
        ++argv;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
