// The triangle meshes (ShadingType 4 and 5): the vertices and triangles decoded from small streams
// built here, damaged streams ending the mesh at the last whole triangle, and pages painting them
// through "sh" and through a shading pattern, each pixel the colour the corners give it by linear
// interpolation across its triangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/DrawContext.h"
#include "engine/content/shading/ShadingGouraud.h"
#include "tests/engine/content/canvas/FakeDevice.h"
#include "tests/engine/content/resources/ResourceTestSupport.h"
#include "tests/support/ContentPictures.h"
#include "tests/support/ScratchFolder.h"

namespace Zelk {
namespace {

using namespace ZelkTest;

std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

// A vertex at 8 bits: flag (when given), x, y, then the colour components.
std::string Vertex(std::optional<int> flag, int x, int y, std::initializer_list<int> colour)
{
    std::string bytes = flag ? Bytes({*flag}) : std::string();
    bytes += Bytes({x, y});
    return bytes + Bytes(colour);
}

constexpr const char* kFreeRgb =
    "/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 "
    "/BitsPerFlag 8 /Decode [0 255 0 255 0 1 0 1 0 1]";
constexpr const char* kLatticeRgb = "/ShadingType 5 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 "
                                    "/BitsPerComponent 8 /Decode [0 255 0 255 0 1 0 1 0 1]";
// Red to green to blue, bent in the middle: a straight line between the ends is far off.
constexpr const char* kStitched =
    "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions ["
    "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 1 0] /N 1 >> "
    "<< /FunctionType 2 /Domain [0 1] /C0 [0 1 0] /C1 [0 0 1] /N 1 >>] >>";

// Red, green and blue corners of a triangle over the lower left of the rectangle (5, 5)-(65, 95),
// a white vertex with flag 1 making its upper right triangle, and a black one with flag 2 making
// a triangle right of it of the first and last corners of that.
std::string FreeTriangles()
{
    return Vertex(0, 5, 5, {255, 0, 0}) + Vertex(0, 65, 5, {0, 255, 0}) + Vertex(0, 5, 95, {0, 0, 255}) +
           Vertex(1, 65, 95, {255, 255, 255}) + Vertex(2, 95, 50, {0, 0, 0});
}

// Three by two vertices: the square (10, 10)-(90, 90) in four triangles.
std::string Lattice()
{
    return Vertex(std::nullopt, 10, 10, {255, 0, 0}) + Vertex(std::nullopt, 50, 10, {0, 255, 0}) +
           Vertex(std::nullopt, 90, 10, {0, 0, 255}) + Vertex(std::nullopt, 10, 90, {255, 255, 0}) +
           Vertex(std::nullopt, 50, 90, {0, 255, 255}) + Vertex(std::nullopt, 90, 90, {255, 0, 255});
}

std::shared_ptr<ShadingTriangleMesh> Load(TestDocument& document, uint32_t number)
{
    PDFObjectReference reference(number, 0);
    return std::dynamic_pointer_cast<ShadingTriangleMesh>(
        document.repository->GetResource(&reference, ERK_Shading, 0));
}

std::vector<float> Flat(const ShadingTriangleMesh::Triangle& triangle)
{
    std::vector<float> values;
    for (const Point& point : triangle.points)
        values.insert(values.end(), {point.x, point.y});
    return values;
}

TEST(ShadingGouraud, DecodesTrianglesSharingEdges)
{
    FixtureObjects content;
    content.streams = {{10, kFreeRgb, FreeTriangles()},
                       {11, std::string(kLatticeRgb) + " /VerticesPerRow 3", Lattice()}};
    TestDocument document(WriteFixture(content));

    const auto free = std::dynamic_pointer_cast<ShadingFreeGouraud>(Load(document, 10));
    ASSERT_NE(free, nullptr);
    EXPECT_EQ(free->GetBitsPerFlag(), 8);
    const std::vector<ShadingTriangleMesh::Triangle> triangles = free->GetTriangles();
    ASSERT_EQ(triangles.size(), 3u);
    EXPECT_EQ(Flat(triangles[0]), std::vector<float>({5, 5, 65, 5, 5, 95}));
    EXPECT_EQ(Flat(triangles[1]), std::vector<float>({65, 5, 5, 95, 65, 95}));
    EXPECT_EQ(Flat(triangles[2]), std::vector<float>({65, 5, 65, 95, 95, 50}));
    EXPECT_EQ(triangles[0].colours, std::vector<float>({1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(triangles[1].colours, std::vector<float>({0, 1, 0, 0, 0, 1, 1, 1, 1}));
    EXPECT_EQ(triangles[2].colours, std::vector<float>({0, 1, 0, 1, 1, 1, 0, 0, 0}));

    const auto lattice = std::dynamic_pointer_cast<ShadingLatticeGouraud>(Load(document, 11));
    ASSERT_NE(lattice, nullptr);
    EXPECT_EQ(lattice->GetVerticesPerRow(), 3);
    const std::vector<ShadingTriangleMesh::Triangle> cells = lattice->GetTriangles();
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(Flat(cells[0]), std::vector<float>({10, 10, 50, 10, 10, 90}));
    EXPECT_EQ(Flat(cells[1]), std::vector<float>({50, 10, 10, 90, 50, 90}));
    EXPECT_EQ(Flat(cells[3]), std::vector<float>({90, 10, 50, 90, 90, 90}));
    EXPECT_EQ(cells[3].colours, std::vector<float>({0, 0, 1, 0, 1, 1, 1, 0, 1}));
}

// Damage ends a mesh at the last whole triangle, whatever it is; narrow fields are read high bit
// first, each vertex starting on a byte.
TEST(ShadingGouraud, DamagedStreamsKeepTheWholeTriangles)
{
    const std::string free = FreeTriangles();
    const std::string lattice = Lattice();
    struct Case
    {
        const char* name;
        std::string dictionary;
        std::string data;
        size_t triangles;
    } cases[] = {
        {"whole", kFreeRgb, free, 3},
        {"truncated mid-vertex", kFreeRgb, free.substr(0, free.size() - 2), 2},
        {"truncated in a new triangle", kFreeRgb, free + Vertex(0, 1, 1, {0, 0, 0}) + Bytes({0, 5}), 3},
        {"flag 1 first", kFreeRgb, Vertex(1, 10, 10, {0, 0, 0}) + free, 0},
        {"flag 2 first", kFreeRgb, Vertex(2, 10, 10, {0, 0, 0}) + free, 0},
        {"flag 3", kFreeRgb, free.substr(0, 18) + Vertex(3, 1, 1, {0, 0, 0}) + free.substr(18), 1},
        {"flag 255 inside", kFreeRgb, free.substr(0, 24) + Vertex(255, 1, 1, {0, 0, 0}), 2},
        {"empty", kFreeRgb, "", 0},
        {"zero coordinate bits",
         "/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 0 /BitsPerComponent 8 /BitsPerFlag 8 "
         "/Decode [0 255 0 255 0 1 0 1 0 1]",
         free, 0},
        {"zero component bits",
         "/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 0 /BitsPerFlag 8 "
         "/Decode [0 255 0 255 0 1 0 1 0 1]",
         free, 0},
        {"no flag bits",
         "/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 "
         "/Decode [0 255 0 255 0 1 0 1 0 1]",
         free, 0},
        {"no Decode",
         "/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8",
         free, 0},
        {"Decode without y",
         "/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 "
         "/Decode [0 255]",
         free, 0},
        // 2 + 4 + 4 + 4 bits, padded to two bytes per vertex.
        {"narrow fields",
         "/ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 4 /BitsPerComponent 4 /BitsPerFlag 2 "
         "/Decode [0 15 0 30 0 1]",
         Bytes({0x04, 0xF0, 0x3C, 0x00, 0x03, 0xFC, 0x7F, 0xC0}), 2},
        {"lattice", std::string(kLatticeRgb) + " /VerticesPerRow 3", lattice, 4},
        {"lattice with a part row", std::string(kLatticeRgb) + " /VerticesPerRow 3",
         lattice + lattice.substr(0, 11), 6},
        {"lattice truncated in the first row", std::string(kLatticeRgb) + " /VerticesPerRow 3",
         lattice.substr(0, 12), 0},
        {"one vertex per row", std::string(kLatticeRgb) + " /VerticesPerRow 1", lattice, 0},
        {"no VerticesPerRow", kLatticeRgb, lattice, 0},
        {"huge VerticesPerRow", std::string(kLatticeRgb) + " /VerticesPerRow 2147483647", lattice, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureObjects content;
        content.streams = {{10, c.dictionary, c.data}};
        TestDocument document(WriteFixture(content));
        const std::shared_ptr<ShadingTriangleMesh> mesh = Load(document, 10);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetTriangles().size(), c.triangles);

        // Drawn, it paints what it has and nothing else.
        Zelk::Test::FakeDevice device(100, 100, 72);
        CairoCanvas canvas(device, 100, 100);
        canvas.Clear(0xFFFFFFFFu);
        DrawContext context;
        context.canvas = &canvas;
        mesh->Draw(context, 0.01f);
        EXPECT_EQ(Zelk::Test::PixelAt(device.GetSurface(), 97, 3), 0xFFFFFFFFu);
    }

    FixtureObjects content;
    content.streams = {{10, cases[13].dictionary, cases[13].data}};
    TestDocument document(WriteFixture(content));
    const std::vector<ShadingTriangleMesh::Triangle> narrow = Load(document, 10)->GetTriangles();
    ASSERT_EQ(narrow.size(), 2u);
    EXPECT_EQ(Flat(narrow[0]), std::vector<float>({1, 6, 15, 0, 0, 30}));
    EXPECT_EQ(narrow[0].colours, std::vector<float>({12.0f / 15, 0, 15.0f / 15}));
    EXPECT_EQ(Flat(narrow[1]), std::vector<float>({15, 0, 0, 30, 15, 30}));
}

// The colour linear interpolation gives the point of a triangle (extended beyond its sides).
std::array<double, 3> Gouraud(const std::array<Point, 3>& p, const std::array<uint32_t, 3>& colours,
                              const Point& at)
{
    const double area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
    const double w1 = ((at.x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (at.y - p[0].y)) / area;
    const double w2 = ((p[1].x - p[0].x) * (at.y - p[0].y) - (at.x - p[0].x) * (p[1].y - p[0].y)) / area;
    const double w0 = 1 - w1 - w2;
    std::array<double, 3> rgb{};
    for (size_t channel = 0; channel < 3; ++channel) {
        const int shift = 16 - 8 * static_cast<int>(channel);
        auto c = [&](size_t k) { return static_cast<double>((colours[k] >> shift) & 0xFF); };
        rgb[channel] = w0 * c(0) + w1 * c(1) + w2 * c(2);
    }
    return rgb;
}

uint32_t RgbAt(const Picture& picture, int x, int y)
{
    const size_t at = (static_cast<size_t>(y) * picture.width + x) * 3;
    return uint32_t{picture.bytes[at]} << 16 | uint32_t{picture.bytes[at + 1]} << 8 | picture.bytes[at + 2];
}

// How far the pixel's colour lies outside the range of colours that a function of the page
// position takes within a pixel of the pixel's middle: rasterisers place colours up to about half
// a pixel apart.
int Outside(uint32_t seen, const Point& middle,
            const std::function<std::array<double, 3>(const Point&)>& colourAt)
{
    int worst = 0;
    for (int channel = 0; channel < 3; ++channel) {
        double low = 255, high = 0;
        for (float dy : {-1.0f, 0.0f, 1.0f})
            for (float dx : {-1.0f, 0.0f, 1.0f}) {
                const double value = colourAt({middle.x + dx, middle.y + dy})[static_cast<size_t>(channel)];
                low = std::min(low, value), high = std::max(high, value);
            }
        const int value = static_cast<int>((seen >> (16 - 8 * channel)) & 0xFF);
        worst = std::max(
            {worst, static_cast<int>(std::ceil(low - value)), static_cast<int>(std::ceil(value - high))});
    }
    return worst;
}

// A page of 100 by 100 points at 72 dpi: the pixel holding the page point (x, y).
uint32_t PagePixel(const Picture& picture, float x, float y)
{
    return RgbAt(picture, static_cast<int>(x), static_cast<int>(100 - y));
}

struct PaintedTriangle
{
    std::array<Point, 3> points;
    std::array<uint32_t, 3> colours;
};

// Inside each triangle (its centre and points near each corner) the page has the interpolated
// colour; the points given outside stay white.
void ExpectPainted(const Picture& picture, const std::vector<PaintedTriangle>& triangles,
                   const std::vector<Point>& outside, int tolerance)
{
    for (size_t k = 0; k < triangles.size(); ++k) {
        SCOPED_TRACE(k);
        const auto& [p, colours] = triangles[k];
        const Point centre{(p[0].x + p[1].x + p[2].x) / 3, (p[0].y + p[1].y + p[2].y) / 3};
        std::vector<Point> probes{centre};
        for (const Point& corner : p)
            probes.push_back(
                {corner.x + (centre.x - corner.x) * 0.2f, corner.y + (centre.y - corner.y) * 0.2f});
        for (Point probe : probes) {
            // The middle of the pixel the probe falls in.
            probe = {std::floor(probe.x) + 0.5f, std::floor(probe.y) + 0.5f};
            const uint32_t seen = PagePixel(picture, probe.x, probe.y);
            EXPECT_LE(Outside(seen, probe, [&](const Point& at) { return Gouraud(p, colours, at); }),
                      tolerance)
                << "at " << probe.x << "," << probe.y << std::hex << " seen " << seen;
        }
    }
    for (const Point& point : outside)
        EXPECT_EQ(PagePixel(picture, point.x, point.y), 0xFFFFFFu) << point.x << "," << point.y;
}

std::string HexStream(const std::string& dictionary, const std::string& data)
{
    static const char* const kDigits = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char byte : data)
        hex += {kDigits[byte >> 4], kDigits[byte & 15]};
    hex += '>';
    return "<< " + dictionary + " /Filter /ASCIIHexDecode /Length " + std::to_string(hex.size()) +
           " >>\nstream\n" + hex + "\nendstream";
}

// The page of "/Sh1 sh" with the shading, or of a path filled with a shading pattern of it,
// drawn by us and by mutool.
Picture DrawPage(const std::string& name, const std::string& shading, bool asPattern, Picture& theirs)
{
    ScratchFolder folder("gouraud-" + name);
    const auto pdf = folder / "page.pdf";
    ContentPageLayout layout;
    layout.width = 100;
    layout.height = 100;
    if (asPattern) {
        layout.content = "/Pattern cs /P0 scn 0 20 50 60 re f";
        layout.resources = "<< /Pattern << /P0 5 0 R >> >>";
        layout.objects[5] = "<< /PatternType 2 /Shading 6 0 R >>";
        layout.objects[6] = shading;
    } else {
        layout.content = "/Sh1 sh";
        layout.resources = "<< /Shading << /Sh1 5 0 R >> >>";
        layout.objects[5] = shading;
    }
    WriteFile(pdf, ContentPagePdf(layout));
    theirs = MutoolPicture(pdf, 72);
    return ContentPicture(pdf, 100, 100, 72);
}

// "sh" of each mesh on a page: free-form triangles sharing edges, a lattice, a lattice cut by its
// BBox; mutool paints the same, but for the outer edges of the mesh, which rasterisers place apart
// (a pixel whose middle lies just inside a triangle is painted by us, not always by mutool): a
// few pixels there find no match.
TEST(ShadingGouraud, PagesPaintInterpolatedColours)
{
    const Point a{5, 5}, b{65, 5}, c{5, 95}, d{65, 95}, e{95, 50};
    const Point la{10, 10}, l1{50, 10}, lb{90, 10}, lc{10, 90}, l4{50, 90}, ld{90, 90};
    const uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF, white = 0xFFFFFF, black = 0;
    struct Case
    {
        std::string name;
        std::string shading;
        std::vector<PaintedTriangle> triangles;
        std::vector<Point> outside;
    };
    const Case cases[] = {
        {"free",
         HexStream(kFreeRgb, FreeTriangles()),
         {{{a, b, c}, {red, green, blue}},
          {{b, c, d}, {green, blue, white}},
          {{b, d, e}, {green, white, black}}},
         {{2, 50}, {50, 2}, {50, 98}, {90, 20}}},
        {"lattice",
         HexStream(std::string(kLatticeRgb) + " /VerticesPerRow 3", Lattice()),
         {{{la, l1, lc}, {red, green, 0xFFFF00}},
          {{l1, lc, l4}, {green, 0xFFFF00, 0x00FFFF}},
          {{l1, lb, l4}, {green, blue, 0x00FFFF}},
          {{lb, l4, ld}, {blue, 0x00FFFF, 0xFF00FF}}},
         {{5, 50}, {95, 50}, {50, 5}, {50, 95}}},
        {"lattice-bbox",
         HexStream(std::string(kLatticeRgb) + " /VerticesPerRow 3 /BBox [0 0 50 100]", Lattice()),
         {{{la, l1, lc}, {red, green, 0xFFFF00}}, {{l1, lc, l4}, {green, 0xFFFF00, 0x00FFFF}}},
         {{60, 30}, {80, 70}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Picture theirs;
        const Picture ours = DrawPage(test.name, test.shading, false, theirs);
        ExpectPainted(ours, test.triangles, test.outside, 2);
        std::string where;
        EXPECT_LE(UnmatchedPixels(ours, theirs, "gouraud-" + test.name, where, 8), 4) << where;
    }
}

// Triangles whose colours come from a function of t (bent in the middle, so that a straight blend
// of the corners' colours would be far off): a point has the function's colour at its t, t linear
// over the triangle.
TEST(ShadingGouraud, FunctionColoursFollowT)
{
    // t 0 at (10, 10), 1 at (90, 10), 128/255 at (10, 90); then 64/255 at (90, 90) by flag 1.
    const std::string shading = HexStream(
        std::string("/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 "
                    "/BitsPerFlag 8 /Decode [0 255 0 255 0 1] /Function ") +
            kStitched,
        Vertex(0, 10, 10, {0}) + Vertex(0, 90, 10, {255}) + Vertex(0, 10, 90, {128}) +
            Vertex(1, 90, 90, {64}));
    Picture theirs;
    const Picture ours = DrawPage("function", shading, false, theirs);
    auto colourAt = [](const Point& at) {
        const double t = (at.x - 10) / 80 + (at.y - 10) / 80 * (128.0 / 255);
        const double s = std::clamp(t, 0.0, 1.0);
        return s < 0.5 ? std::array<double, 3>{255 * (1 - 2 * s), 255 * 2 * s, 0}
                       : std::array<double, 3>{0, 255 * (2 - 2 * s), 255 * (2 * s - 1)};
    };
    for (const Point& at :
         {Point{20.5f, 20.5f}, Point{60.5f, 15.5f}, Point{15.5f, 60.5f}, Point{40.5f, 40.5f},
          Point{70.5f, 20.5f}, Point{30.5f, 55.5f}, Point{35.5f, 45.5f}}) {
        const uint32_t seen = PagePixel(ours, at.x, at.y);
        EXPECT_LE(Outside(seen, at, colourAt), 2) << at.x << "," << at.y << std::hex << " seen " << seen;
    }
    for (const Point& outside : {Point{5, 50}, Point{50, 5}, Point{50, 95}, Point{95, 50}})
        EXPECT_EQ(PagePixel(ours, outside.x, outside.y), 0xFFFFFFu) << outside.x << "," << outside.y;
    std::string where;
    EXPECT_EQ(UnmatchedPixels(ours, theirs, "gouraud-function", where, 8), 0) << where;
}

// A path (x 0 to 50, y 20 to 80) filled with a shading pattern of triangles: the triangles inside
// the path, the shading's Background elsewhere inside it, nothing outside.
TEST(ShadingGouraud, PatternFillsClipToThePath)
{
    Picture theirs;
    const Picture ours = DrawPage(
        "pattern", HexStream(std::string(kFreeRgb) + " /Background [1 1 0]", FreeTriangles()), true, theirs);
    const std::array<Point, 3> lower{Point{5, 5}, Point{65, 5}, Point{5, 95}};
    const std::array<Point, 3> upper{Point{65, 5}, Point{5, 95}, Point{65, 95}};
    const std::array<uint32_t, 3> lowerColours{0xFF0000, 0x00FF00, 0x0000FF};
    const std::array<uint32_t, 3> upperColours{0x00FF00, 0x0000FF, 0xFFFFFF};
    for (const Point& at : {Point{20.5f, 30.5f}, Point{10.5f, 75.5f}, Point{40.5f, 25.5f}}) {
        const uint32_t seen = PagePixel(ours, at.x, at.y);
        EXPECT_LE(Outside(seen, at, [&](const Point& p) { return Gouraud(lower, lowerColours, p); }), 2)
            << at.x << "," << at.y;
    }
    for (const Point& at : {Point{45.5f, 70.5f}, Point{30.5f, 77.5f}, Point{48.5f, 50.5f}}) {
        const uint32_t seen = PagePixel(ours, at.x, at.y);
        EXPECT_LE(Outside(seen, at, [&](const Point& p) { return Gouraud(upper, upperColours, p); }), 2)
            << at.x << "," << at.y;
    }
    for (const Point& outside :
         {Point{60.5f, 30.5f}, Point{20.5f, 15.5f}, Point{20.5f, 85.5f}, Point{75.5f, 50.5f}})
        EXPECT_EQ(PagePixel(ours, outside.x, outside.y), 0xFFFFFFu) << outside.x << "," << outside.y;
    // The Background left of the triangles, inside the path.
    EXPECT_EQ(PagePixel(ours, 2.5f, 50.5f), 0xFFFF00u);
    std::string where;
    EXPECT_EQ(UnmatchedPixels(ours, theirs, "gouraud-pattern", where, 8), 0) << where;
}

// A lattice of 257 by 257 vertices over the square (0, 0)-(100, 100), grey rising with x: its
// 131072 triangles are painted in several fills, every part of the square in its grey; a stop set
// before drawing paints nothing, one set by another thread ends the drawing.
TEST(ShadingGouraud, ALargeMeshPaintsWholeAndStops)
{
    std::string data;
    for (int row = 0; row <= 256; ++row)
        for (int column = 0; column <= 256; ++column)
            data += Bytes({std::min(column, 255), std::min(row, 255), std::min(column, 255)});
    FixtureObjects content;
    content.streams = {{10,
                        "/ShadingType 5 /ColorSpace /DeviceGray /BitsPerCoordinate 8 /BitsPerComponent 8 "
                        "/VerticesPerRow 257 /Decode [0 100 0 100 0 1]",
                        data}};
    TestDocument document(WriteFixture(content));
    const std::shared_ptr<ShadingTriangleMesh> mesh = Load(document, 10);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetTriangleCount(), 2 * 256 * 256);

    Zelk::Test::FakeDevice device(100, 100, 72);
    CairoCanvas canvas(device, 100, 100);
    canvas.Clear(0xFFFFFFFFu);
    std::atomic<bool> stop{true};
    DrawContext context;
    context.canvas = &canvas;
    context.stop = &stop;
    mesh->Draw(context, 0.01f);
    EXPECT_EQ(Zelk::Test::PixelAt(device.GetSurface(), 50, 50), 0xFFFFFFFFu);

    stop = false;
    mesh->Draw(context, 0.01f);
    for (int y : {2, 50, 97})
        for (int x : {2, 30, 70, 97}) {
            // Grey x / 100 (the last column and row of vertices lie on the one before).
            const int expected = static_cast<int>(std::lround((x + 0.5) * 255.0 / 100.0));
            const uint32_t seen = Zelk::Test::PixelAt(device.GetSurface(), x, y);
            EXPECT_LE(std::abs(static_cast<int>(seen & 0xFF) - expected), 3) << x << "," << y;
        }

    canvas.Clear(0xFFFFFFFFu);
    std::thread drawing([&] { mesh->Draw(context, 0.01f); });
    stop = true;
    drawing.join();
}

} // namespace
} // namespace Zelk
