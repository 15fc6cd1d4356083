#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/content/canvas/BlendModes.h"
#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/EllipseCurves.h"
#include "engine/content/canvas/Region.h"
#include "engine/content/images/Image.h"
#include "engine/objects/geometry/Path.h"
#include "engine/objects/geometry/Rectangle.h"
#include "tests/engine/content/canvas/FakeDevice.h"
#include "tests/engine/content/canvas/PeerPictures.h"
#include "tests/engine/content/images/CodecFixtures.h"
#include "tests/support/PdfBuilder.h"

// Small scenes drawn on the canvas without antialiasing, and the same shapes drawn by mutool and
// pdftoppm from a tiny PDF at one pixel per point: the interiors must agree exactly and every
// pixel must find its colour within one pixel in the other picture (aliased edges fall on
// different pixels in different rasterisers). A scene that fails leaves its pictures and their
// difference as PNG files and names them.

namespace Zelk {
namespace {

using namespace ZelkTest;
using Test::FakeDevice;
using Test::PixelAt;

constexpr double kKappa = 0.5522847498307936;

Rectangle Box(float x, float y, float w, float h)
{
    return Rectangle::ConstructFromValues(x, y, x + w, y + h);
}

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

// The ellipse inscribed in (x, y, w, h) as the canvas draws it, as PDF operators and as a
// canvas path.
std::string PdfEllipse(float x, float y, float w, float h)
{
    const auto p = EllipseCurves(x, y, w, h);
    std::string text = Number(p[0].x) + " " + Number(p[0].y) + " m ";
    for (size_t i = 1; i < p.size(); ++i)
        text += Number(p[i].x) + " " + Number(p[i].y) + (i % 3 == 0 ? " c " : " ");
    return text + "h ";
}

void AddEllipse(Path& path, float x, float y, float w, float h)
{
    const auto p = EllipseCurves(x, y, w, h);
    for (size_t i = 1; i + 2 < p.size(); i += 3)
        path.AddBezierPoints(p[i - 1], p[i], p[i + 1], p[i + 2]);
    path.CloseFigure();
}

std::shared_ptr<Path> RectanglePath(float x, float y, float w, float h)
{
    auto path = std::make_shared<Path>(Path::kFillWinding);
    path->AddRectangle(x, y, x + w, y + h);
    return path;
}

// A scene: what the canvas draws in PDF user space (the canvas transform turns y upwards), the
// same as page content, and how far the colours of edge pixels may differ.
struct Scene
{
    const char* name;
    int width;
    int height;
    std::function<void(Canvas&)> draw;
    std::string content;
    bool antialiased = false;
};

const uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kBlack = 0xFF000000u;

std::vector<Scene> Scenes()
{
    // A square with a square inside it walked the same way round: inside the inner one the
    // winding number is 2, filled by the winding rule and a hole by the even-odd rule. (Star tips
    // thinner than a pixel are where aliased rasterisers part by more than a pixel.)
    const std::vector<Point> star = {{2, 2}, {30, 2}, {30, 60}, {2, 60}, {2, 30}, {8, 30},
                                     {8, 8}, {24, 8}, {24, 54}, {8, 54}, {8, 30}, {2, 30}};
    std::string starPath;
    for (size_t i = 0; i < star.size(); ++i)
        starPath += Number(star[i].x) + " " + Number(star[i].y) + (i == 0 ? " m " : " l ");
    std::string shiftedStar;
    for (size_t i = 0; i < star.size(); ++i)
        shiftedStar += Number(star[i].x + 32) + " " + Number(star[i].y) + (i == 0 ? " m " : " l ");

    std::vector<Scene> scenes;
    scenes.push_back({"fills", 64, 64,
                      [star](Canvas& canvas) {
                          canvas.FillPolygon(star, Brush(kRed), Matrix());
                          Path evenOdd(Path::kFillAlternate);
                          for (size_t i = 0; i < star.size(); ++i) {
                              const Point& a = star[i];
                              const Point& b = star[(i + 1) % star.size()];
                              evenOdd.AddLine(a.x + 32, a.y, b.x + 32, b.y);
                          }
                          evenOdd.CloseFigure();
                          canvas.FillPath(evenOdd, Brush(kBlue));
                      },
                      "1 0 0 rg " + starPath + "h f 0 0 1 rg " + shiftedStar + "h f*"});

    scenes.push_back(
        {"strokes", 96, 64,
         [](Canvas& canvas) {
             for (int cap = 0; cap < 3; ++cap) {
                 Pen pen(kBlack, 8);
                 pen.SetLineCap(cap);
                 canvas.StrokeLine({12, 10.0f + 14 * cap}, {40, 10.0f + 14 * cap}, pen, Matrix());
             }
             for (int join = 0; join < 3; ++join) {
                 Pen pen(kBlue, 6);
                 pen.SetLineJoin(join);
                 Path zigzag(Path::kFillWinding);
                 const float y = 6.0f + 14 * join;
                 zigzag.AddLine(54, y, 66, y + 10);
                 zigzag.AddLine(66, y + 10, 78, y);
                 zigzag.AddLine(78, y, 90, y + 10);
                 canvas.StrokePath(zigzag, pen);
             }
             Pen dashed(kRed, 4);
             const float dashes[] = {3, 2};
             dashed.SetDashArray(dashes);
             canvas.StrokeLine({4, 56}, {92, 56}, dashed, Matrix());
         },
         "0 g 8 w 0 J 12 10 m 40 10 l S 1 J 12 24 m 40 24 l S 2 J 12 38 m 40 38 l S "
         "0 0 1 RG 6 w 0 J 0 j 54 6 m 66 16 l 78 6 l 90 16 l S 1 j 54 20 m 66 30 l 78 20 l 90 30 l S "
         "2 j 54 34 m 66 44 l 78 34 l 90 44 l S 1 0 0 RG 4 w 0 j [12 8] 0 d 4 56 m 92 56 l S"});

    scenes.push_back({"ellipses", 64, 48,
                      [](Canvas& canvas) {
                          canvas.FillEllipse(Box(4, 4, 40, 24), Brush(kGreen), Matrix());
                          canvas.StrokeEllipse(Box(20, 18, 36, 24), Pen(kBlue, 4), Matrix());
                          canvas.DrawEllipse(Box(46, 2, 14, 14), Pen(kBlack, 2), Brush(kRed), Matrix());
                      },
                      "0 1 0 rg " + PdfEllipse(4, 4, 40, 24) + "f 0 0 1 RG 4 w " +
                          PdfEllipse(20, 18, 36, 24) + "S 1 0 0 rg 0 G 2 w " + PdfEllipse(46, 2, 14, 14) +
                          "B"});

    // A radius beyond half the height: the short sides are whole half circles. Antialiased for
    // the call, so the peers draw it antialiased too.
    {
        const double x = 8, y = 8, w = 64, h = 24, q = 12, k = q * kKappa;
        auto p = [](double a, double b) { return Number(a) + " " + Number(b) + " "; };
        // Right half circle from the top, then the left one, as arcs of quarter curves.
        const std::string path = p(x + w - q, y) + "m " + p(x + w - q + k, y) + p(x + w, y + q - k) +
                                 p(x + w, y + q) + "c " + p(x + w, y + q + k) + p(x + w - q + k, y + h) +
                                 p(x + w - q, y + h) + "c " + p(x + q, y + h) + "l " + p(x + q - k, y + h) +
                                 p(x, y + q + k) + p(x, y + q) + "c " + p(x, y + q - k) + p(x + q - k, y) +
                                 p(x + q, y) + "c h ";
        scenes.push_back({"rounded", 80, 40,
                          [](Canvas& canvas) {
                              Rectangle corner = Rectangle::ConstructFromValues(8, 32, 72, 8);
                              canvas.StrokeRoundedRectangle(corner, 50, Pen(kBlack, 4), Matrix());
                          },
                          "0 G 4 w " + path + "S", true});
    }

    scenes.push_back({"clips", 96, 64,
                      [](Canvas& canvas) {
                          // Replace: the second clip does not see the first.
                          canvas.SetClipPath(*RectanglePath(2, 2, 20, 28), kClipIntersect);
                          canvas.FillRectangle(Box(0, 0, 96, 64), Brush(kRed), Matrix());
                          Path ellipse(Path::kFillWinding);
                          AddEllipse(ellipse, 12, 20, 24, 40);
                          canvas.SetClipPath(ellipse, kClipReplace);
                          canvas.FillRectangle(Box(0, 0, 96, 64), Brush(kBlue), Matrix());
                          // Intersect, one of them as a region.
                          canvas.SetClipRegion(Region(Rectangle::ConstructFromValues(40, 34, 64, 4)),
                                               kClipReplace);
                          Path second(Path::kFillWinding);
                          AddEllipse(second, 44, 14, 30, 30);
                          canvas.SetClipPath(second, kClipIntersect);
                          canvas.FillRectangle(Box(0, 0, 96, 64), Brush(kGreen), Matrix());
                          // Union.
                          canvas.SetClipPath(*RectanglePath(70, 40, 22, 20), kClipReplace);
                          Path third(Path::kFillWinding);
                          AddEllipse(third, 60, 26, 24, 24);
                          canvas.SetClipPath(third, kClipUnion);
                          canvas.FillRectangle(Box(0, 0, 96, 64), Brush(kBlack), Matrix());
                      },
                      "q 2 2 20 28 re W n 1 0 0 rg 0 0 96 64 re f Q q " + PdfEllipse(12, 20, 24, 40) +
                          "W n 0 0 1 rg 0 0 96 64 re f Q q 40 4 24 30 re W n " + PdfEllipse(44, 14, 30, 30) +
                          "W n 0 1 0 rg 0 0 96 64 re f Q q 70 40 22 20 re " + PdfEllipse(60, 26, 24, 24) +
                          "W n 0 g 0 0 96 64 re f Q"});

    scenes.push_back({"states", 80, 64,
                      [](Canvas& canvas) {
                          canvas.SaveState();
                          canvas.MatrixRef().Translate(10, 8, true);
                          canvas.SetClipPath(*RectanglePath(0, 0, 40, 30), kClipIntersect);
                          canvas.FillRectangle(Box(-10, -10, 100, 100), Brush(kRed), Matrix());
                          canvas.SaveState();
                          canvas.MatrixRef().ScalePercent(200, true);
                          canvas.SetClipPath(*RectanglePath(5, 5, 20, 20), kClipIntersect);
                          canvas.FillRectangle(Box(0, 0, 100, 100), Brush(kBlue), Matrix());
                          canvas.RestoreState();
                          canvas.StrokeLine({-10, 26}, {80, 26}, Pen(kGreen, 4), Matrix());
                          canvas.RestoreState();
                          canvas.FillRectangle(Box(44, 40, 30, 20), Brush(kBlack), Matrix(1, 0, 0, 1, 2, 0));
                      },
                      "q 1 0 0 1 10 8 cm 0 0 40 30 re W n 1 0 0 rg -10 -10 100 100 re f q 2 0 0 2 0 0 cm "
                      "5 5 20 20 re W n 0 0 1 rg 0 0 100 100 re f Q 0 1 0 RG 4 w -10 26 m 80 26 l S Q "
                      "0 g 46 40 30 20 re f"});
    return scenes;
}

Picture DrawOnCanvas(const Scene& scene)
{
    FakeDevice device(scene.width, scene.height, 72);
    CairoCanvas canvas(device, static_cast<float>(scene.width), static_cast<float>(scene.height));
    canvas.SetAntialias(false);
    canvas.Clear(0xFFFFFFFFu);
    canvas.MatrixRef().SetValues(1, 0, 0, -1, 0, static_cast<float>(scene.height));
    scene.draw(canvas);
    Picture picture{scene.width, scene.height, 3, 255, {}};
    for (int y = 0; y < scene.height; ++y)
        for (int x = 0; x < scene.width; ++x) {
            const uint32_t p = PixelAt(device.GetSurface(), x, y);
            picture.bytes.insert(
                picture.bytes.end(),
                {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)});
        }
    return picture;
}

std::string ScenePdf(const Scene& scene)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(scene.width) + " " +
                         std::to_string(scene.height) + "] /Contents 4 0 R >>");
    pdf.SetStream(4, "", scene.content);
    return pdf.Build("/Root 1 0 R");
}

TEST(CairoCanvasPeers, ScenesMatchMutoolAndPdftoppm)
{
    ScratchFolder folder("canvas-peers");
    for (const Scene& scene : Scenes()) {
        const auto pdf = folder / (std::string(scene.name) + ".pdf");
        WriteFile(pdf, ScenePdf(scene));
        const std::string mutool = (folder / (std::string(scene.name) + "-mutool.ppm")).string();
        const std::string poppler = (folder / (std::string(scene.name) + "-pdftoppm")).string();
        if (scene.antialiased) {
            RunPeer({"mutool", "draw", "-q", "-r", "72", "-c", "rgb", "-o", mutool, pdf.string()});
            RunPeer({"pdftoppm", "-r", "72", "-singlefile", pdf.string(), poppler});
        } else {
            RunPeer({"mutool", "draw", "-q", "-A", "0", "-r", "72", "-c", "rgb", "-o", mutool, pdf.string()});
            RunPeer({"pdftoppm", "-aa", "no", "-aaVector", "no", "-r", "72", "-singlefile", pdf.string(),
                     poppler});
        }
        const Picture ours = DrawOnCanvas(scene);
        const std::pair<const char*, std::string> peers[] = {{"mutool", mutool},
                                                             {"pdftoppm", poppler + ".ppm"}};
        for (const auto& [peer, file] : peers) {
            const std::optional<Picture> theirs = ReadPnm(ReadFile(file));
            ASSERT_TRUE(theirs && theirs->width == scene.width && theirs->height == scene.height &&
                        theirs->bytes.size() == ours.bytes.size())
                << scene.name << ": " << peer << " drew no picture of the size";
            // Antialiased edges are partly covered pixels whose levels differ between rasterisers:
            // by up to 21 levels from mutool's, and up to 73 from pdftoppm's, which spreads the
            // coverage of thin curves differently.
            const int tolerance = !scene.antialiased ? 0 : std::string(peer) == "mutool" ? 28 : 80;
            std::string where;
            const int unmatched = ComparePictures(ours, *theirs, tolerance,
                                                  "canvas-" + std::string(scene.name) + "-" + peer, where);
            if (unmatched > 0)
                ADD_FAILURE() << scene.name << ": " << unmatched << " pixels differ from " << peer << "; see "
                              << where;
        }
    }
}

// The blend scene: a picture drawn in each of the modes 1 to 11, one band per mode, over stripes
// of four colours, on the canvas and by mutool from a page whose extended graphics states set /BM.
// Both draw the picture one pixel per pixel, so every pixel must agree within a few levels (the
// two round the blend formulas differently).
TEST(CairoCanvasPeers, BlendModesMatchMutool)
{
    constexpr int kWidth = 24, kBand = 4, kModes = 11, kHeight = kBand * kModes;
    const char* const names[kModes] = {"Multiply",  "Screen",     "Overlay",   "Darken",
                                       "Lighten",   "ColorDodge", "ColorBurn", "HardLight",
                                       "SoftLight", "Difference", "Exclusion"};
    const uint32_t stripes[] = {0xFF336699u, 0xFFE61A4Du, 0xFF808080u, 0xFFFFCC33u};
    // The picture's pixels: each channel sweeps 0 to 255 in its own way along a row, so that both
    // ends and the middle of every formula are met; the rows differ a little.
    std::shared_ptr<Image> picture = Image::Create(kWidth, kBand, PixelFormat::Argb32);
    std::string samples;
    {
        ImageBitsLock lock(*picture, true);
        for (int y = 0; y < kBand; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t r = static_cast<uint32_t>(x * 255 / (kWidth - 1));
                const uint32_t g = 255 - r;
                const uint32_t b = static_cast<uint32_t>((x * 37 + y * 64) % 256);
                lock.Pixels(y)[x] = 0xFF000000u | r << 16 | g << 8 | b;
                samples += {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
            }
    }

    FakeDevice device(kWidth, kHeight, 72);
    CairoCanvas canvas(device, kWidth, kHeight);
    canvas.SetAntialias(false);
    canvas.SetHighQualityInterpolation(false);
    canvas.Clear(0xFFFFFFFFu);
    canvas.MatrixRef().SetValues(1, 0, 0, -1, 0, kHeight);
    std::string content, states;
    for (int i = 0; i < 4; ++i) {
        canvas.FillRectangle(Box(6.0f * i, 0, 6, kHeight), Brush(stripes[i]), Matrix());
        const uint32_t c = stripes[i];
        content += Number(((c >> 16) & 0xFF) / 255.0) + " " + Number(((c >> 8) & 0xFF) / 255.0) + " " +
                   Number((c & 0xFF) / 255.0) + " rg " + std::to_string(6 * i) + " 0 6 " +
                   std::to_string(kHeight) + " re f ";
    }
    for (int mode = kBlendMultiply; mode <= kBlendExclusion; ++mode) {
        const int top = kHeight - kBand * (mode - 1);
        canvas.SaveState();
        Matrix::Multiply(Matrix(1, 0, 0, -1, 0, static_cast<float>(top)), canvas.MatrixRef(),
                         canvas.MatrixRef());
        canvas.blendMode = mode;
        canvas.DrawImage(*picture);
        canvas.RestoreState();
        content += "q /B" + std::to_string(mode) + " gs " + std::to_string(kWidth) + " 0 0 " +
                   std::to_string(kBand) + " 0 " + std::to_string(top - kBand) + " cm /Im Do Q ";
        states += "/B" + std::to_string(mode) + " << /Type /ExtGState /BM /" + names[mode - 1] + " >> ";
    }

    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(kWidth) + " " +
                         std::to_string(kHeight) + "] /Resources << /XObject << /Im 5 0 R >> /ExtGState << " +
                         states + ">> >> /Contents 4 0 R >>");
    pdf.SetStream(4, "", content);
    pdf.SetStream(5,
                  "/Type /XObject /Subtype /Image /Width " + std::to_string(kWidth) + " /Height " +
                      std::to_string(kBand) + " /ColorSpace /DeviceRGB /BitsPerComponent 8",
                  samples);
    ScratchFolder folder("canvas-blend-peer");
    WriteFile(folder / "blend.pdf", pdf.Build("/Root 1 0 R"));
    const std::string drawn = (folder / "blend.ppm").string();
    RunPeer({"mutool", "draw", "-q", "-A", "0", "-r", "72", "-c", "rgb", "-o", drawn,
             (folder / "blend.pdf").string()});
    const std::optional<Picture> theirs = ReadPnm(ReadFile(drawn));
    ASSERT_TRUE(theirs && theirs->width == kWidth && theirs->height == kHeight);

    for (int mode = kBlendMultiply; mode <= kBlendExclusion; ++mode) {
        int largest = 0;
        std::string where;
        for (int y = kBand * (mode - 1); y < kBand * mode; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t ours = PixelAt(device.GetSurface(), x, y);
                const uint8_t* their = &theirs->bytes[(static_cast<size_t>(y) * kWidth + x) * 3];
                for (int c = 0; c < 3; ++c) {
                    const int difference =
                        std::abs(static_cast<int>((ours >> (16 - 8 * c)) & 0xFF) - their[c]);
                    if (difference > largest) {
                        largest = difference;
                        where = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
                    }
                }
            }
        EXPECT_LE(largest, 3) << names[mode - 1] << " differs from mutool by " << largest << " levels at "
                              << where;
    }
}

} // namespace
} // namespace Zelk
