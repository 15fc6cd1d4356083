// The canvas filling and stroking 10,000 small paths (triangles with a curved side) on an A4
// page at 150 dpi without antialiasing, as page rendering draws: with no clip, inside an
// intersected clip (cairo's own) and inside a union of two shapes (the canvas's mask). With
// --write-pdf FOLDER it writes the same three pages as PDF files instead (canvas-none.pdf,
// canvas-intersect.pdf, canvas-union.pdf), which scripts/bench draws with mutool at the same
// resolution for the ratio of the two.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchPdf.h"
#include "bench/BenchRandom.h"
#include "bench/ScreenDevice.h"
#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/EllipseCurves.h"
#include "engine/objects/geometry/Path.h"

using namespace Zelk;

namespace {

// A4 in points, 72 to the inch.
constexpr float kPageWidth = 595.276f, kPageHeight = 841.89f, kDpi = 150.0f;
constexpr int kPaths = 10000;

struct Shape
{
    float x[4], y[4]; // a triangle, its last side a curve through the fourth point
    uint32_t fill, stroke;
    float width;
};

// The seed is fixed, so each call gives the same shapes, and the canvas and the PDF files draw the
// same page. The order of the calls to next matters: one added or moved changes the shapes after
// it.
std::vector<Shape> Shapes()
{
    ZelkBench::Random next(12345u);
    const uint32_t palette[] = {0xFFCC2222u, 0xFF22AA44u, 0xFF2244CCu, 0xFFEEBB00u, 0xFF333333u};
    std::vector<Shape> shapes(kPaths);
    for (int i = 0; i < kPaths; ++i) {
        Shape& s = shapes[i];
        const float cx = next(0, kPageWidth), cy = next(0, kPageHeight), size = next(8, 50);
        for (int k = 0; k < 4; ++k) {
            s.x[k] = cx + next(-size, size);
            s.y[k] = cy + next(-size, size);
        }
        s.fill = palette[i % 5];
        // Two entries further on than the fill, so the two colours always differ: shape 4 takes
        // entry 4 for its fill and entry 1 for its stroke.
        s.stroke = palette[(i + 2) % 5];
        s.width = next(0.5f, 3);
    }
    return shapes;
}

enum class ClipKind
{
    None,
    Intersect,
    Union,
};

// Neighbouring curves share an end point, so the loop goes on by three and takes its start from
// the point before. With 13 points, i is 1, 4, 7 and 10, which makes four curves.
void AddEllipse(Path& path, float x, float y, float w, float h)
{
    const auto p = EllipseCurves(x, y, w, h);
    for (size_t i = 1; i + 2 < p.size(); i += 3)
        path.AddBezierPoints(p[i - 1], p[i], p[i + 1], p[i + 2]);
    path.CloseFigure();
}

// Paths, brushes and pens are built before the timed loop, so their construction is not measured.
void Draw(benchmark::State& state, ClipKind clipKind)
{
    const std::vector<Shape> shapes = Shapes();
    std::vector<std::unique_ptr<Path>> paths;
    std::vector<std::unique_ptr<Brush>> brushes;
    std::vector<std::unique_ptr<Pen>> pens;
    for (const Shape& s : shapes) {
        auto path = std::make_unique<Path>(Path::kFillWinding);
        path->AddLine(s.x[0], s.y[0], s.x[1], s.y[1]);
        // Both control points are the fourth point, which pulls the curve from the second corner
        // to the third towards it.
        path->AddBezier(s.x[1], s.y[1], s.x[3], s.y[3], s.x[3], s.y[3], s.x[2], s.y[2]);
        path->CloseFigure();
        paths.push_back(std::move(path));
        brushes.push_back(std::make_unique<Brush>(s.fill));
        pens.push_back(std::make_unique<Pen>(s.stroke, s.width));
    }
    ZelkBench::ScreenDevice device(static_cast<int>(kDpi));
    CairoCanvas screen(device, 1, 1);
    // 150 / 72 is about 2.083 pixels to a point, which makes the page about 1240 by 1754 pixels.
    const float scale = kDpi / 72.0f;
    std::unique_ptr<Canvas> page = screen.CreateCompatible(kPageWidth * scale, kPageHeight * scale);
    if (!page) {
        state.SkipWithError("no memory canvas");
        return;
    }
    for (auto _ : state) {
        page->Reset(kPageWidth * scale, kPageHeight * scale, &screen);
        page->SetAntialias(false);
        page->SetHighQualityInterpolation(false);
        page->Clear(0xFFFFFFFFu);
        // Turns the y axis over, as PDF counts up from the bottom: y 0 lands on the bottom edge
        // and y 841.89 on the top one.
        page->MatrixRef().SetValues(scale, 0, 0, -scale, 0, kPageHeight * scale);
        if (clipKind != ClipKind::None) {
            Path ellipse(Path::kFillWinding);
            AddEllipse(ellipse, kPageWidth * 0.1f, kPageHeight * 0.15f, kPageWidth * 0.8f,
                       kPageHeight * 0.7f);
            // The ellipse has to come first: it limits the clip, and the union then widens it by
            // the band. Joining the band to an unlimited clip would limit nothing.
            page->SetClipPath(ellipse, kClipIntersect);
            if (clipKind == ClipKind::Union) {
                Path band(Path::kFillWinding);
                band.AddRectangle(0, kPageHeight * 0.45f, kPageWidth, kPageHeight * 0.55f);
                page->SetClipPath(band, kClipUnion);
            }
        }
        for (size_t i = 0; i < paths.size(); ++i) {
            // The fill goes before the stroke, so the outline lies on top, as with the B operator
            // in the PDF content.
            page->FillPath(*paths[i], *brushes[i]);
            page->StrokePath(*paths[i], *pens[i]);
        }
        // Completes pending cairo drawing inside the timed iteration. The cast relies on a
        // CairoCanvas creating a page of its own type.
        cairo_surface_flush(static_cast<CairoCanvas&>(*page).GetSurface());
    }
    // One item is a path both filled and stroked.
    state.SetItemsProcessed(state.iterations() * kPaths);
}

void BM_Canvas_NoClip(benchmark::State& state)
{
    Draw(state, ClipKind::None);
}
void BM_Canvas_Intersect(benchmark::State& state)
{
    Draw(state, ClipKind::Intersect);
}
void BM_Canvas_Union(benchmark::State& state)
{
    Draw(state, ClipKind::Union);
}

// The alpha byte is dropped: 0xFFCC2222 with rg gives "0.8000 0.1333 0.1333 rg ". The space at the
// end lets operators be joined directly.
std::string Colour(uint32_t argb, const char* op)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.4f %.4f %.4f %s ", ((argb >> 16) & 0xFF) / 255.0,
                  ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0, op);
    return text;
}

std::string Content(ClipKind clipKind)
{
    std::string content;
    char text[256];
    auto ellipse = [&](float x, float y, float w, float h) {
        const auto p = EllipseCurves(x, y, w, h);
        // The first point starts the path, and each third one after it ends a curve: points 1 and
        // 2 are written bare, and point 3 is followed by c.
        for (size_t i = 0; i < p.size(); ++i) {
            std::snprintf(text, sizeof text, "%.3f %.3f %s", p[i].x, p[i].y,
                          i == 0       ? "m "
                          : i % 3 == 0 ? "c "
                                       : "");
            content += text;
        }
        content += "h ";
    };
    if (clipKind != ClipKind::None) {
        content += "q ";
        ellipse(kPageWidth * 0.1f, kPageHeight * 0.15f, kPageWidth * 0.8f, kPageHeight * 0.7f);
        if (clipKind == ClipKind::Union) {
            // The band goes into the same path as the ellipse, since a second W would intersect
            // the two. The re operator takes a width and a height: the band starts at 378.85
            // points and is 84.189 high.
            std::snprintf(text, sizeof text, "0 %.3f %.3f %.3f re ", kPageHeight * 0.45f, kPageWidth,
                          kPageHeight * 0.1f);
            content += text;
        }
        content += "W n ";
    }
    for (const Shape& s : Shapes()) {
        content += Colour(s.fill, "rg") + Colour(s.stroke, "RG");
        // The same outline as in Draw, with the fourth point written twice as both control points.
        // No flip is needed, as PDF already counts y from the bottom.
        std::snprintf(text, sizeof text,
                      "%.3f w %.3f %.3f m %.3f %.3f l %.3f %.3f %.3f %.3f %.3f %.3f c h B\n", s.width, s.x[0],
                      s.y[0], s.x[1], s.y[1], s.x[3], s.y[3], s.x[3], s.y[3], s.x[2], s.y[2]);
        content += text;
    }
    // Closes the q written before the clip, so the two must keep the same condition.
    if (clipKind != ClipKind::None)
        content += "Q";
    return content;
}

void WritePdf(const std::string& path, ClipKind clipKind)
{
    // The default empty resources are enough: the content uses only path and colour operators and
    // names no font or image.
    ZelkBench::WriteOnePagePdf(path, kPageWidth, kPageHeight, Content(clipKind));
}

} // namespace

BENCHMARK(BM_Canvas_NoClip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Canvas_Intersect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Canvas_Union)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Called only for --write-pdf. The folder must already exist, as opening a file stream does
    // not create it.
    return ZelkBench::BenchMain(argc, argv, [](const std::string& folder) {
        WritePdf(folder + "/canvas-none.pdf", ClipKind::None);
        WritePdf(folder + "/canvas-intersect.pdf", ClipKind::Intersect);
        WritePdf(folder + "/canvas-union.pdf", ClipKind::Union);
    });
}
