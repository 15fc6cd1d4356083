// Form XObjects, tiling patterns and soft masks drawn as page rendering draws them, on an A4 page
// at 150 dpi: one form placed 200 times at two scales (its cache bitmaps reused), a page filled
// with a tiling pattern, and a page of shapes under a gradient soft mask. With --write-pdf FOLDER
// it writes the same pages as form-page.pdf, tiling-page.pdf and softmask-page.pdf, which
// scripts/bench draws with mutool for the ratios.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchPdf.h"
#include "bench/PageDrawing.h"
#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/operators/PDF_Content_Stream.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/resources/Repository.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/content/xobjects/XObjectForm.h"
#include "engine/objects/base/CriticalSection.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/file/PDF_File.h"

using namespace Zelk;

namespace {

// Builds small PDF pages from strings and times the drawing of their elements. Each benchmark has
// Written put a page in the temporary folder, LoadedPage read it back into an element tree, and
// DrawPageRepeatedly draw that tree, so writing and parsing stay outside the timing. The forms
// benchmark differs in loading an empty page and adding its placements directly as elements. The
// PDF files for mutool come from the same content and object builders, so a change there reaches
// both sides.
constexpr float kPageWidth = 595.276f, kPageHeight = 841.89f, kDpi = 150.0f;
constexpr int kPlacements = 200;

// The form: a rosette of 24 filled and stroked petals in a 60 x 60 box.
std::string FormContent()
{
    std::string content = "0.2 w 0 0 0.5 RG\n";
    char text[200];
    for (int i = 0; i < 24; ++i) {
        // 0.2618 radians is 15 degrees, so 24 petals close the circle. Each reaches about 25.3
        // units from the centre at (30, 30) and so stays inside the 60-unit box.
        const double angle = i * 0.2618, c = std::cos(angle), s = std::sin(angle);
        // The q and Q around each petal undo its move and rotation; without them the matrices
        // would pile up from petal to petal. The divisors let each colour channel run from 0 to 1.
        std::snprintf(
            text, sizeof text,
            "%.3f %.3f %.3f rg q 1 0 0 1 30 30 cm %.4f %.4f %.4f %.4f 0 0 cm 0 0 m 25 4 l 25 -4 l h B Q\n",
            (i % 3) / 2.0, (i % 5) / 4.0, (i % 7) / 6.0, c, s, -s, c);
        content += text;
    }
    return content;
}

// The placements: 200 uses, half at scale 1 and half at 0.5, over the page.
std::string PagePlacements()
{
    std::string content;
    char text[120];
    for (int i = 0; i < kPlacements; ++i) {
        // Ten columns is an even number, so a column keeps one scale all the way up. Placement 57
        // lies in column 7, row 5: scale 0.5 at (405, 220). BM_Forms_Placed200 repeats this
        // formula, and the two must stay alike for the ratio to mean anything.
        const float scale = i % 2 ? 0.5f : 1.0f;
        std::snprintf(text, sizeof text, "q %.2f 0 0 %.2f %.1f %.1f cm /Fm0 Do Q\n", scale, scale,
                      20.0f + (i % 10) * 55.0f, 20.0f + (i / 10) * 40.0f);
        content += text;
    }
    return content;
}

// Wraps data as an unfiltered PDF stream object. The dictionary text comes without its << >>, and
// Length counts the data alone, not the line break before endstream.
std::string Stream(const std::string& dictionary, const std::string& data)
{
    return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

// The cs operator must select the Pattern space before scn can name a pattern.
const std::string kTilingContent = "/Pattern cs /P0 scn 0 0 595 842 re f";
// The first extra object handed to WriteOnePagePdf has number 5, which is why the resources here
// refer to 5 0 R.
const std::string kTilingResources = "<< /Pattern << /P0 5 0 R >> >>";
std::vector<std::string> TilingObjects()
{
    // PaintType 1 means the cell sets its own colours. The steps equal the box, so cells meet
    // without gap or overlap, and the fill needs about 50 × 71 of them.
    return {Stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 12 12] /XStep 12 /YStep 12",
                   "1 0 0 rg 0 0 6 6 re f 0 0 1 rg 6 6 m 12 6 l 9 12 l f")};
}

std::string SoftMaskContent()
{
    // The state with the mask is set first and never restored, so it covers all 400 squares.
    std::string content = "/GS0 gs\n";
    char text[120];
    for (int i = 0; i < 400; ++i) {
        // Red grows with the column and blue with the row. Square 45 is in column 5, row 2, at
        // (150, 87), with red 0.26 and blue 0.11.
        std::snprintf(text, sizeof text, "%.2f 0.3 %.2f rg %.1f %.1f 25 25 re f\n", (i % 20) / 19.0,
                      (i / 20) / 19.0, (i % 20) * 29.0f + 5, (i / 20) * 41.0f + 5);
        content += text;
    }
    return content;
}
const std::string kSoftMaskResources =
    "<< /ExtGState << /GS0 << /SMask << /S /Luminosity /G 5 0 R >> >> >> >>";
std::vector<std::string> SoftMaskObjects()
{
    // The mask takes its opacity from the group's brightness: black at the lower left hides the
    // shapes, white at the upper right shows them fully. Along the diagonal the change is linear,
    // so the page's centre is at about one half.
    return {Stream(
        "/Type /XObject /Subtype /Form /BBox [0 0 595 842] /Group << /S /Transparency /CS /DeviceGray >> "
        "/Resources << /Shading << /Sh0 << /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 595 842] "
        "/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> /Extend [true true] >> >> >>",
        "/Sh0 sh")};
}

// A page written to a file and its content loaded into elements.
struct LoadedPage
{
    // The path must name a file made by Written, whose page dictionary is object 3. The resources
    // are loaded before the content, since LoadContent is given them along with the operators.
    explicit LoadedPage(const std::string& path) : file(&lock)
    {
        file.Load(CUString::FromUtf8(path));
        auto* page = ObjectCast<PDFObjectDictionary>(file.LoadObjByRef(3, 0).get());
        resources->Load(page->Get("Resources"));
        OperatorList operators;
        CPDF_Content_Stream::Read(*page->Get("Contents"), file, operators);
        int32_t index = 0;
        root.LoadContent(operators, *resources, file, index);
    }
    // Declared in the order of dependence: the file points to the lock, the repository to the file
    // and the resources to the repository. The elements in root are destroyed first, while all of
    // these still exist.
    CriticalSection lock;
    CPDF_File file;
    Repository repository{&file};
    std::shared_ptr<PageRepository> resources = std::make_shared<PageRepository>(&repository);
    PageElementSequence root;
};

std::string Written(const char* name, const std::string& content, const std::string& resources,
                    const std::vector<std::string>& objects)
{
    // Each benchmark passes a name of its own, so one does not replace another's page.
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    ZelkBench::WriteOnePagePdf(path, kPageWidth, kPageHeight, content, resources, objects);
    return path;
}

void BM_Forms_Placed200(benchmark::State& state)
{
    LoadedPage page(Written("zelk-bench-form.pdf", "", "<< /XObject << /Fm0 5 0 R >> >>",
                            {Stream("/Type /XObject /Subtype /Form /BBox [0 0 60 60]", FormContent())}));
    // The placements as the loader makes them: an image element per Do under its CTM.
    auto form = std::dynamic_pointer_cast<XObject>(page.resources->GetResource(CAString("Fm0"), ERK_XObject));
    // Returns before any drawing, so the benchmark reports an error and no time.
    if (!form) {
        state.SkipWithError("no form");
        return;
    }
    GraphicsState graphics(page.repository);
    for (int i = 0; i < kPlacements; ++i) {
        const float scale = i % 2 ? 0.5f : 1.0f;
        graphics.ctm.SetValues(scale, 0, 0, scale, 20.0f + (i % 10) * 55.0f, 20.0f + (i / 10) * 40.0f);
        // All 200 elements hold the same form object, which is what lets bitmaps cached for one
        // placement serve the others; only the matrix differs.
        page.root.Add(std::make_unique<RasterImage>(CAString("Fm0"), form, graphics));
    }
    ZelkBench::DrawPageRepeatedly(state, page.root, kPageWidth, kPageHeight, kDpi);
}

void BM_Forms_TilingPage(benchmark::State& state)
{
    LoadedPage page(Written("zelk-bench-tiling.pdf", kTilingContent, kTilingResources, TilingObjects()));
    ZelkBench::DrawPageRepeatedly(state, page.root, kPageWidth, kPageHeight, kDpi);
}

void BM_Forms_SoftMaskPage(benchmark::State& state)
{
    LoadedPage page(
        Written("zelk-bench-softmask.pdf", SoftMaskContent(), kSoftMaskResources, SoftMaskObjects()));
    ZelkBench::DrawPageRepeatedly(state, page.root, kPageWidth, kPageHeight, kDpi);
}

} // namespace

BENCHMARK(BM_Forms_Placed200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Forms_TilingPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Forms_SoftMaskPage)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return ZelkBench::BenchMain(argc, argv, [](const std::string& folder) {
        // Here the placements are written as Do operators, because mutool has only the page's
        // content to go by.
        ZelkBench::WriteOnePagePdf(
            folder + "/form-page.pdf", kPageWidth, kPageHeight, PagePlacements(),
            "<< /XObject << /Fm0 5 0 R >> >>",
            {Stream("/Type /XObject /Subtype /Form /BBox [0 0 60 60]", FormContent())});
        ZelkBench::WriteOnePagePdf(folder + "/tiling-page.pdf", kPageWidth, kPageHeight, kTilingContent,
                                   kTilingResources, TilingObjects());
        ZelkBench::WriteOnePagePdf(folder + "/softmask-page.pdf", kPageWidth, kPageHeight, SoftMaskContent(),
                                   kSoftMaskResources, SoftMaskObjects());
    });
}
