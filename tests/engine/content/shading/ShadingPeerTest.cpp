#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/DrawContext.h"
#include "engine/content/shading/Shading.h"
#include "tests/engine/content/canvas/FakeDevice.h"
#include "tests/engine/content/images/CodecFixtures.h"
#include "tests/engine/content/resources/ResourceTestSupport.h"
#include "tests/engine/content/shading/ShadingPeerSupport.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/ScratchFolder.h"

// Small pages of one "sh" each, drawn by the shading on the canvas at one pixel per point and by
// mutool from the same file: away from edges (where antialiasing differs between rasterisers)
// every pixel agrees within a few levels. The gradients cover the whole page when extended,
// whatever the direction of their axis (an axis from right to left or downwards paints the
// gradient reversed, not nothing), and stop at the ends of the axis where they are not.

namespace Zelk {
namespace {

using namespace ZelkTest;

constexpr int kWidth = 100;
constexpr int kHeight = 60;
constexpr const char* kRedToBlue = "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>";
// Red to green to blue, bent in the middle: a straight line between the ends is far off.
constexpr const char* kStitched =
    "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions ["
    "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 1 0] /N 1 >> "
    "<< /FunctionType 2 /Domain [0 1] /C0 [0 1 0] /C1 [0 0 1] /N 2 >>] >>";

struct Case
{
    std::string name;
    std::string dictionary; // the shading's dictionary entries
    std::string data;       // stream data for a mesh; empty for a dictionary shading
    // mutool draws a radial shading as rings between which it interpolates colours linearly:
    // where the function bends it is up to about 15 levels off the function's value (ours is
    // the function's own, as the load tests check).
    int tolerance = 6;
    // mutool flattens patch edges into lines: near curved edges the two part by up to two pixels.
    int edge = 1;
};

std::string Axial(const std::string& coords, const std::string& extend)
{
    return std::string("/ShadingType 2 /ColorSpace /DeviceRGB /Coords [") + coords + "] /Extend [" + extend +
           "] /Function " + kRedToBlue;
}

std::string Radial(const std::string& coords, const std::string& extend)
{
    return std::string("/ShadingType 3 /ColorSpace /DeviceRGB /Coords [") + coords + "] /Extend [" + extend +
           "] /Function " + kStitched;
}

std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

// One curved patch over most of the page, points in points (8-bit, Decode 0 255).
std::string CurvedPatch(const std::string& colours)
{
    return Bytes({0,  10, 5,  0,  20, 20, 40, 10, 55, 35, 60, 65, 45,
                  90, 55, 95, 40, 80, 20, 90, 5,  60, 0,  30, 12}) +
           colours;
}

std::vector<Case> Cases()
{
    std::vector<Case> cases = {
        {"axial-horizontal", Axial("10 0 90 0", "false false"), ""},
        {"axial-vertical", Axial("0 10 0 50", "false false"), ""},
        {"axial-diagonal", Axial("10 5 90 55", "true true"), ""},
        {"axial-reversed", Axial("90 0 10 0", "false false"), ""},
        {"axial-downward", Axial("0 50 0 10", "true false"), ""},
        {"axial-extend-start", Axial("20 0 70 0", "true false"), ""},
        {"axial-extend-end", Axial("20 0 70 0", "false true"), ""},
        {"axial-extend-both", Axial("20 0 70 0", "true true"), ""},
        {"radial-concentric", Radial("50 30 0 50 30 28", "false false"), "", 16},
        {"radial-concentric-extended", Radial("50 30 0 50 30 20", "true true"), "", 16},
        {"radial-two-circles", Radial("35 30 5 60 30 22", "false false"), "", 16},
        {"radial-two-circles-extended", Radial("35 30 5 60 30 22", "true true"), "", 16},
        {"function-matrix",
         "/ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix [80 0 0 40 10 10] /Function "
         "<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Length 11 >>",
         ""},
        {"coons",
         "/ShadingType 6 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 "
         "/BitsPerFlag 8 /Decode [0 255 0 255 0 1 0 1 0 1]",
         CurvedPatch(Bytes({255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0})), 6, 2},
        {"coons-function",
         std::string("/ShadingType 6 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 "
                     "/BitsPerFlag 8 /Decode [0 255 0 255 0 1] /Function ") +
             kStitched,
         CurvedPatch(Bytes({0, 85, 255, 170})), 6, 2},
    };
    return cases;
}

std::string CasePdf(const Case& c)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(kWidth) + " " +
                         std::to_string(kHeight) +
                         "] /Resources << /Shading << /Sh1 5 0 R >> >> /Contents 4 0 R >>");
    pdf.SetStream(4, "", "/Sh1 sh");
    if (c.name == "function-matrix") {
        // A calculator function's program is a stream: (x, y) to red x, green 0, blue y.
        std::string dictionary = c.dictionary;
        dictionary.replace(dictionary.find("<< /FunctionType 4"), std::string::npos, "6 0 R");
        pdf.SetObject(5, "<< " + dictionary + " >>");
        pdf.SetStream(6, "/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", "{ 0 exch }");
    } else if (c.data.empty()) {
        pdf.SetObject(5, "<< " + c.dictionary + " >>");
    } else {
        pdf.SetStream(5, c.dictionary, c.data);
    }
    return pdf.Build("/Root 1 0 R");
}

Picture DrawOurs(const std::string& path)
{
    TestDocument document(path);
    PDFObjectReference reference(5, 0);
    const auto shading =
        std::dynamic_pointer_cast<Shading>(document.repository->GetResource(&reference, ERK_Shading, 0));
    Test::FakeDevice device(kWidth, kHeight, 72);
    CairoCanvas canvas(device, kWidth, kHeight);
    canvas.Clear(0xFFFFFFFFu);
    canvas.MatrixRef().SetValues(1, 0, 0, -1, 0, static_cast<float>(kHeight));
    DrawContext context;
    context.canvas = &canvas;
    if (shading)
        shading->Draw(context, 0.01f);
    return PictureOf(device);
}

TEST(ShadingPeers, PagesMatchMutool)
{
    ScratchFolder folder("shading-peers");
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const auto pdf = folder / (c.name + ".pdf");
        WriteFile(pdf, CasePdf(c));
        const std::string theirsPath = (folder / (c.name + ".ppm")).string();
        RunPeer({"mutool", "draw", "-q", "-r", "72", "-c", "rgb", "-o", theirsPath, pdf.string()});
        const std::optional<Picture> theirs = ReadPnm(ReadFile(theirsPath));
        ASSERT_TRUE(theirs && theirs->width == kWidth && theirs->height == kHeight);
        const Picture ours = DrawOurs(pdf.string());
        const Comparison result = Compare(ours, *theirs, {{0, 0, kWidth, kHeight}}, c.tolerance, c.edge);
        EXPECT_GT(result.compared, kWidth * kHeight / 2);
        EXPECT_EQ(result.bad, 0) << result.first << " (worst " << result.worst << ", " << result.compared
                                 << " compared)";
    }
}

} // namespace
} // namespace Zelk
