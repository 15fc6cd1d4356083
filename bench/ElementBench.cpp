// Page elements drawn as page rendering draws them: 50,000 small paths (triangles with a curved
// side, filled and stroked, each a VectorImage with its own state) on an A4 page at 150 dpi,
// the whole page and culled to its lower-left quarter. With --write-pdf FOLDER it writes the same
// page as element-whole.pdf and, cropped to that quarter, element-quarter.pdf, which scripts/bench
// draws with mutool for the ratio of the two.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchPdf.h"
#include "bench/BenchRandom.h"
#include "bench/PageDrawing.h"
#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/DrawContext.h"
#include "engine/content/colour/Color.h"
#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/elements/Vector_Image.h"
#include "engine/content/resources/Repository.h"
#include "engine/objects/file/PDF_File.h"

using namespace Zelk;

namespace {

constexpr float kPageWidth = 595.276f, kPageHeight = 841.89f, kDpi = 150.0f;
constexpr int kPaths = 50000;

struct Shape
{
    float x[4], y[4]; // a triangle, its last side a curve through the fourth point
    float fill[3], stroke[3];
    float width;
};

std::vector<Shape> Shapes()
{
    ZelkBench::Random next(54321u);
    std::vector<Shape> shapes(kPaths);
    for (Shape& s : shapes) {
        const float cx = next(0, kPageWidth), cy = next(0, kPageHeight), size = next(3, 12);
        for (int k = 0; k < 4; ++k) {
            s.x[k] = cx + next(-size, size);
            s.y[k] = cy + next(-size, size);
        }
        for (int k = 0; k < 3; ++k) {
            s.fill[k] = next(0, 1);
            s.stroke[k] = next(0, 1);
        }
        s.width = next(0.3f, 1.5f);
    }
    return shapes;
}

// The shapes as elements of a page.
struct Page
{
    Page()
    {
        const std::shared_ptr<ColorSpace>& rgb = repository.GetColorSpaces().GetDeviceRGB();
        GraphicsState state(repository);
        state.fillColorSpace = state.strokeColorSpace = rgb;
        for (const Shape& s : Shapes()) {
            state.fillColor = std::make_shared<ColorDeviceRGB>(rgb, s.fill[0], s.fill[1], s.fill[2]);
            state.strokeColor = std::make_shared<ColorDeviceRGB>(rgb, s.stroke[0], s.stroke[1], s.stroke[2]);
            state.lineWidth = s.width;
            auto path = std::make_unique<VectorImage>(state);
            path->AddSubpathElement(std::make_unique<CPE_Move>(s.x[0], s.y[0]));
            path->AddSubpathElement(std::make_unique<CPE_Line>(s.x[1], s.y[1]));
            path->AddSubpathElement(
                std::make_unique<CPE_C_Curve>(s.x[3], s.y[3], s.x[3], s.y[3], s.x[2], s.y[2]));
            path->AddSubpathElement(std::make_unique<CPE_Closer>());
            path->SetPaintCode(EPOP_B);
            root.Add(std::move(path));
        }
    }

    CPDF_File file{nullptr};
    Repository repository{&file};
    PageElementSequence root;
};

void Draw(benchmark::State& state, bool quarter)
{
    Page page;
    const Rectangle cull = quarter ? Rectangle::ConstructFromValues(0, kPageHeight / 2, kPageWidth / 2, 0)
                                   : Rectangle::ConstructFromValues(0, 0, 0, 0);
    ZelkBench::DrawPageRepeatedly(state, page.root, kPageWidth, kPageHeight, kDpi, cull);
    state.SetItemsProcessed(state.iterations() * kPaths);
}

void BM_Elements_Whole(benchmark::State& state)
{
    Draw(state, false);
}
void BM_Elements_Quarter(benchmark::State& state)
{
    Draw(state, true);
}

std::string Content()
{
    std::string content;
    char text[320];
    for (const Shape& s : Shapes()) {
        std::snprintf(
            text, sizeof text,
            "%.4f %.4f %.4f rg %.4f %.4f %.4f RG %.3f w %.3f %.3f m %.3f %.3f l %.3f %.3f %.3f %.3f "
            "%.3f %.3f c h B\n",
            s.fill[0], s.fill[1], s.fill[2], s.stroke[0], s.stroke[1], s.stroke[2], s.width, s.x[0], s.y[0],
            s.x[1], s.y[1], s.x[3], s.y[3], s.x[3], s.y[3], s.x[2], s.y[2]);
        content += text;
    }
    return content;
}

} // namespace

BENCHMARK(BM_Elements_Whole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Elements_Quarter)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return ZelkBench::BenchMain(argc, argv, [](const std::string& folder) {
        const std::string content = Content();
        ZelkBench::WriteOnePagePdf(folder + "/element-whole.pdf", kPageWidth, kPageHeight, content);
        char cropBox[64];
        std::snprintf(cropBox, sizeof cropBox, "/CropBox [0 0 %.3f %.3f]", kPageWidth / 2, kPageHeight / 2);
        ZelkBench::WriteOnePagePdf(folder + "/element-quarter.pdf", kPageWidth, kPageHeight, content, "<< >>",
                                   {}, cropBox);
    });
}
