// The corpus's shading pages drawn on the canvas at 150 dpi, as page rendering draws them: the
// nine function-based shadings of function_based_shading.pdf in their squares, and the Coons
// patch mesh (with a function) that fills coons-allflags-withfunction.pdf. scripts/bench times
// mutool drawing the same files at the same resolution for the ratio of the two. The corpus folder
// is the first argument.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <memory>
#include <string>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/DrawContext.h"
#include "engine/content/canvas/Region.h"
#include "engine/content/resources/Repository.h"
#include "engine/content/shading/Shading.h"
#include "engine/objects/base/CriticalSection.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/file/PDF_File.h"

using namespace Zelk;

namespace {

constexpr float kDpi = 150.0f, kScale = kDpi / 72.0f;
constexpr int kWidth = static_cast<int>(612 * kScale), kHeight = static_cast<int>(792 * kScale);
std::string g_corpus;

class PageDevice final : public IDeviceContext
{
public:
    int32_t GetDeviceCaps(DeviceCap cap) const override
    {
        switch (cap) {
        case DeviceCap::HorzRes:
            return kWidth;
        case DeviceCap::VertRes:
            return kHeight;
        case DeviceCap::LogPixelsX:
        case DeviceCap::LogPixelsY:
            return static_cast<int32_t>(kDpi);
        default:
            return 0;
        }
    }
    cairo_surface_t* GetSurface() const override { return m_surface.get(); }

private:
    CairoSurface m_surface{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight)};
};

// An open corpus file and its resources.
struct Document
{
    explicit Document(const std::string& name)
    {
        file.Load(CUString::FromUtf8(g_corpus + "/mozilla_pdf.js/" + name));
        repository = std::make_unique<Repository>(&file);
    }
    std::shared_ptr<Shading> Get(uint32_t number)
    {
        PDFObjectReference reference(number, 0);
        return std::dynamic_pointer_cast<Shading>(repository->GetResource(&reference, ERK_Shading, 0));
    }

    CriticalSection lock;
    CPDF_File file{&lock};
    std::unique_ptr<Repository> repository;
};

// A fresh page each time: white, y upwards, one point kScale pixels.
void StartPage(CairoCanvas& canvas)
{
    canvas.MatrixRef().SetIdentity();
    canvas.Clear(0xFFFFFFFFu);
    canvas.MatrixRef().SetValues(kScale, 0, 0, -kScale, 0, kHeight);
}

void BM_Shading_FunctionBased(benchmark::State& state)
{
    Document document("function_based_shading.pdf");
    PageDevice device;
    CairoCanvas canvas(device, kWidth, kHeight);
    for (auto _ : state) {
        StartPage(canvas);
        for (int i = 0; i < 9; ++i) {
            const float x = 30.0f + 200.0f * static_cast<float>(i % 3),
                        y = 582.0f - 200.0f * static_cast<float>(i / 3);
            canvas.SaveState();
            canvas.SetClipRegion(Region(Rectangle::ConstructFromValues(x, y + 170, x + 170, y)),
                                 kClipIntersect);
            DrawContext context;
            context.canvas = &canvas;
            document.Get(static_cast<uint32_t>(5 + i))->Draw(context, 0.01f);
            canvas.RestoreState();
        }
        cairo_surface_flush(device.GetSurface());
    }
}
BENCHMARK(BM_Shading_FunctionBased)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Shading_CoonsPatch(benchmark::State& state)
{
    Document document("coons-allflags-withfunction.pdf");
    PageDevice device;
    CairoCanvas canvas(device, kWidth, kHeight);
    for (auto _ : state) {
        StartPage(canvas);
        canvas.MatrixRef() = Matrix(2, 0, 0, 2, 150, 300) * canvas.GetMatrix();
        DrawContext context;
        context.canvas = &canvas;
        document.Get(10)->Draw(context, 0.01f);
        cairo_surface_flush(device.GetSurface());
    }
}
BENCHMARK(BM_Shading_CoonsPatch)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: shading_bench CORPUS_FOLDER [benchmark options]\n");
        return 2;
    }
    g_corpus = argv[1];
    argv[1] = argv[0];
    --argc;
    ++argv;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
