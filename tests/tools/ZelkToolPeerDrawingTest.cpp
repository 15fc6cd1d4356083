// Pages of one feature each, drawn by `zelktool render` and by `mutool draw` as two processes and
// compared pixel by pixel: text stroked under a scaled CTM, word spacing on two-byte codes, every
// number form of a calculator function, overlapping and negative tiling steps, a text clip of runs
// turning opposite ways, lines thinner than a pixel, deep marked content, a huge form box and
// damaged operators. Then strokes with hopeless dashes or widths, and pages whose resources are
// malformed (tint transforms and functions with too few outputs or inputs, a shading function
// without output, a patch mesh starting on a flag other than 0): the tool must neither abort nor
// lose the rest of the page.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ContentPictures.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/tools/PngPictures.h"
#include "tests/support/TestPaths.h"

using namespace ZelkTest;

namespace {

const std::string kTool = ZELK_TOOL_PATH;
constexpr int kDpi = 144;

// A stream object's body.
std::string Stream(const std::string& entries, const std::string& data)
{
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

struct Drawn
{
    int exitCode = -1;
    std::string errors;
    Picture picture;
};

Drawn DrawWithTool(const std::filesystem::path& pdf, int dpi)
{
    const std::filesystem::path png = pdf.string() + ".zelk.png";
    const ProcessResult result =
        RunProcess({kTool, "render", pdf.string(), "--dpi", std::to_string(dpi), "-o", png.string()}, 120);
    Drawn drawn{result.exitCode, result.errorOutput, {}};
    if (std::filesystem::exists(png))
        drawn.picture = ReadPng(png);
    return drawn;
}

// The DejaVu Sans program embedded as the CIDFont of an Identity-H font (object 20, its
// descendant 21, its file 22).
void AddIdentityFont(std::map<int, std::string>& objects)
{
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    const std::string program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    objects[20] = "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-H "
                  "/DescendantFonts [21 0 R] >>";
    objects[21] = "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans /CIDToGIDMap /Identity "
                  "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
                  "/FontDescriptor 23 0 R /DW 600 >>";
    objects[22] = Stream("/Length1 " + std::to_string(program.size()), program);
    objects[23] = "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] "
                  "/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 700 /StemV 80 /FontFile2 22 0 R >>";
}

const char* const kHelvetica = "/F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

struct Scene
{
    const char* name;
    std::string content;
    std::string resources;
    std::map<int, std::string> objects;
    // Every pixel finds its colour within the tolerance near the same place in the other
    // picture (antialiased edges fall on neighbouring pixels), but for this share of them: glyph
    // edges, which the two rasterise from their own font programs and the peer clips aliased.
    int tolerance = 32;
    double unmatchedShare = 0.0;
};

constexpr int kTextTolerance = 64;
constexpr double kTextUnmatchedShare = 0.01;

void PrintTo(const Scene& scene, std::ostream* out)
{
    *out << scene.name;
}

std::vector<Scene> Scenes()
{
    std::vector<Scene> scenes;
    // 1 w under a scale of 4 strokes the outlines 4 units wide, as it would a path.
    scenes.push_back({"StrokedTextUnderAScaledCtm",
                      "q 4 0 0 4 0 0 cm 1 w 0 0 1 RG BT /F1 16 Tf 1 Tr 2 5 Td (HI) Tj ET Q "
                      "q 2 0 0 2 0 0 cm 0.5 w 1 0 0 RG 0 0 1 rg BT /F1 14 Tf 2 Tr 36 28 Td (T) Tj ET Q",
                      std::string("<< /Font << ") + kHelvetica + " >> >>",
                      {},
                      kTextTolerance,
                      kTextUnmatchedShare});
    // Two-byte codes never take Tw, the one that stands for CID 32 neither.
    {
        Scene scene{"NoWordSpacingOnTwoByteCodes",
                    "BT /F2 16 Tf 60 Tw 4 40 Td <0024002000250003002600200027> Tj ET 0 0 1 rg 100 70 10 10 re f",
                    "<< /Font << /F2 20 0 R >> >>",
                    {},
                    kTextTolerance,
                    kTextUnmatchedShare};
        AddIdentityFont(scene.objects);
        scenes.push_back(std::move(scene));
    }
    // .5, -.5, 5. and +3: r = t/2, g = |t - 0.5|, b = 1 - 3t/5 over the page's width.
    scenes.push_back({"CalculatorNumberForms",
                      "/Sh1 sh",
                      "<< /Shading << /Sh1 5 0 R >> >>",
                      {{5, "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 120 0] /Function 6 0 R >>"},
                       {6, Stream("/FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1]",
                                  "{ dup .5 mul exch dup -.5 add abs exch +3 mul 5. div 1 exch sub }")}}});
    // Cells of 30 units on a step of 20 overlap their neighbours; a step of -25 tiles as 25.
    scenes.push_back({"TilingCellsWiderThanTheStep",
                      "/Pattern cs /P1 scn 0 0 60 90 re f /P2 scn 60 0 60 90 re f",
                      "<< /Pattern << /P1 5 0 R /P2 6 0 R >> >>",
                      {{5, Stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 30 30] /XStep 20 /YStep 20 "
                                  "/Resources << >>",
                                  "1 0 0 rg 0 0 8 8 re f 0 0 1 rg 22 22 8 8 re f")},
                       {6, Stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 25 25] /XStep -25 "
                                  "/YStep -25 /Resources << >>",
                                  "0 0.6 0 rg 2 2 12 12 re f")}}});
    // An H and the same H mirrored onto it: under the non-zero rule the two would cancel out.
    scenes.push_back({"TextClipOfRunsTurningOppositeWays",
                      "q BT /F1 72 Tf 7 Tr 1 0 0 1 20 15 Tm (H) Tj -1 0 0 1 72 15 Tm (H) Tj ET "
                      "0 0 1 rg 0 0 120 90 re f Q",
                      std::string("<< /Font << ") + kHelvetica + " >> >>",
                      {},
                      kTextTolerance,
                      kTextUnmatchedShare});
    // A Type 3 glyph that strokes a line 1 unit wide under a FontMatrix of 0.0001, far below a
    // pixel on the page, and lines of 0.01 and 0.3 units: each shows as the peers show it.
    scenes.push_back({"LinesThinnerThanAPixel",
                      "BT /T3 40 Tf 10 10 Td (a) Tj ET 0.01 w 0 0 1 RG 10 80 m 110 70 l S 0.3 w 10 60 m 110 50 l S",
                      "<< /Font << /T3 5 0 R >> >>",
                      {{5, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 10000 10000] "
                           "/FontMatrix [0.0001 0 0 0.0001 0 0] /CharProcs << /a 6 0 R >> "
                           "/Encoding << /Differences [97 /a] >> /FirstChar 97 /LastChar 97 /Widths [10000] >>"},
                       {6, Stream("", "10000 0 d0 1 w 0 0 m 15000 12000 l S")}}});
    // Marked content 300 levels deep, and a form whose box is 1e29 units wide.
    {
        std::string content;
        for (int i = 0; i < 300; ++i)
            content += "/A BMC ";
        content += "1 0 0 rg 10 10 40 40 re f ";
        for (int i = 0; i < 300; ++i)
            content += "EMC ";
        content += "/X1 Do";
        scenes.push_back({"DeepMarkedContentAndAHugeFormBox",
                          content,
                          "<< /XObject << /X1 5 0 R >> >>",
                          {{5, Stream("/Type /XObject /Subtype /Form /BBox [-100000000000000000000000000000 "
                                      "-100000000000000000000000000000 100000000000000000000000000000 "
                                      "100000000000000000000000000000] /Resources << >>",
                                      "0 0 1 rg 60 10 40 40 re f")}}});
    }
    // An unknown word, a stray bracket and a keyword inside an array: each damaged operator goes
    // with its operands, and everything around it draws.
    scenes.push_back({"DamagedOperatorsCostOnlyThemselves",
                      "1 0 0 rg 10 10 30 30 re f 1 2 frobnicate 0 0 1 rg 45 10 30 30 re f ] "
                      "0 0.6 0 rg [1 re 2] 0 d 80 10 30 30 re f 0 g 10 50 100 30 re f",
                      "<< >>",
                      {}});
    return scenes;
}

std::filesystem::path WriteScene(const ScratchFolder& folder, const Scene& scene)
{
    ContentPageLayout layout;
    layout.content = scene.content;
    layout.resources = scene.resources;
    layout.objects = scene.objects;
    const auto pdf = folder / (std::string(scene.name) + ".pdf");
    WriteFile(pdf, ContentPagePdf(layout));
    return pdf;
}

class ZelkToolPeerDrawing : public ::testing::TestWithParam<Scene>
{
};

// mutool's drawing of the page; a page it reads with errors (damaged operators) counts too.
Picture MutoolDrawing(const std::filesystem::path& pdf, int dpi)
{
    const std::filesystem::path ppm = pdf.string() + ".mutool.ppm";
    RunProcess({"mutool", "draw", "-q", "-r", std::to_string(dpi), "-c", "rgb", "-o", ppm.string(), pdf.string()},
               120);
    std::optional<Picture> picture = ReadPnm(ReadFile(ppm));
    return picture ? *picture : Picture{};
}

TEST_P(ZelkToolPeerDrawing, DrawsAsMutoolDraws)
{
    const Scene& scene = GetParam();
    ScratchFolder folder(std::string("tool-peer-") + scene.name);
    const auto pdf = WriteScene(folder, scene);
    const Drawn ours = DrawWithTool(pdf, kDpi);
    // A page with damaged operators is drawn, but reported as drawn incompletely.
    EXPECT_TRUE(ours.exitCode == 0 || ours.exitCode == 1) << ours.errors;
    ASSERT_GT(ours.picture.width, 0) << ours.errors;
    const Picture theirs = MutoolDrawing(pdf, kDpi);
    ASSERT_GT(theirs.width, 0);
    std::string where;
    const int unmatched = ComparePictures(ours.picture, theirs, scene.tolerance, scene.name, where);
    EXPECT_LE(unmatched, scene.unmatchedShare * ours.picture.width * ours.picture.height) << "see " << where;
}

INSTANTIATE_TEST_SUITE_P(Scenes, ZelkToolPeerDrawing, ::testing::ValuesIn(Scenes()),
                         [](const auto& info) { return std::string(info.param.name); });

// Malformed resources: the page around the failing element draws (the red square at the right),
// and the tool ends normally.
std::vector<Scene> MalformedScenes()
{
    const std::string marker = " 1 0 0 rg 80 10 30 30 re f";
    const std::string oneOutput = "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>";
    std::vector<Scene> scenes;
    scenes.push_back({"SeparationFillWithTooFewOutputs",
                      "/CS1 cs 0.5 scn 10 10 50 50 re f" + marker,
                      "<< /ColorSpace << /CS1 [/Separation /Spot /DeviceRGB " + oneOutput + "] >> >>",
                      {}});
    scenes.push_back({"SeparationImageWithTooFewOutputs",
                      "q 50 0 0 50 10 10 cm /Im1 Do Q" + marker,
                      "<< /XObject << /Im1 5 0 R >> >>",
                      {{5, Stream("/Type /XObject /Subtype /Image /Width 4 /Height 4 /BitsPerComponent 8 "
                                  "/ColorSpace [/Separation /Spot /DeviceRGB " +
                                      oneOutput + "]",
                                  std::string(16, '\x80'))}}});
    scenes.push_back({"DeviceNWithTooFewOutputs",
                      "/CS1 cs 0.5 0.2 scn 10 10 50 50 re f" + marker,
                      "<< /ColorSpace << /CS1 [/DeviceN [/A /B] /DeviceCMYK 5 0 R] >> >>",
                      {{5, Stream("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1]", "{ pop }")}}});
    scenes.push_back({"FunctionGivenFewerInputsThanItsDomain",
                      "/CS1 cs 0.5 scn 10 10 50 50 re f" + marker,
                      "<< /ColorSpace << /CS1 [/Separation /S /DeviceRGB 5 0 R] >> >>",
                      {{5, "<< /FunctionType 2 /Domain [0 1 0 1] /C0 [0 0 0] /C1 [1 1 1] /N 1 >>"}}});
    scenes.push_back({"ShadingFunctionWithoutOutput",
                      "q 10 10 50 50 re W n /Sh1 sh Q" + marker,
                      "<< /Shading << /Sh1 5 0 R >> >>",
                      {{5, "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [10 0 60 0] "
                           "/Function [6 0 R 6 0 R 6 0 R] >>"},
                       {6, "<< /FunctionType 2 /Domain [0 1] /C0 [] /C1 [] /N 1 >>"}}});
    {
        // Two patches whose flags are 1 and 2: the first has no patch to continue.
        std::string mesh;
        const int corners[12][2] = {{0, 0},    {0, 33},   {0, 66},  {0, 100}, {33, 100}, {66, 100},
                                    {100, 100}, {100, 66}, {100, 33}, {100, 0}, {66, 0},   {33, 0}};
        for (char flag : {'\1', '\2'}) {
            mesh.push_back(flag);
            for (const auto& corner : corners)
                for (int value : corner) {
                    mesh.push_back(static_cast<char>(value * 600 >> 8));
                    mesh.push_back(static_cast<char>(value * 600 & 0xFF));
                }
            mesh += std::string("\xff\0\0\0\xff\0\0\0\xff\xff\xff\0", 12);
        }
        scenes.push_back({"PatchMeshStartingOnAFlagOtherThanZero",
                          "q 0.5 0 0 0.5 5 5 cm /Sh1 sh Q" + marker,
                          "<< /Shading << /Sh1 5 0 R >> >>",
                          {{5, Stream("/ShadingType 6 /ColorSpace /DeviceRGB /BitsPerCoordinate 16 "
                                      "/BitsPerComponent 8 /BitsPerFlag 8 "
                                      "/Decode [0 65535 0 65535 0 1 0 1 0 1]",
                                      mesh)}}});
    }
    return scenes;
}

class ZelkToolMalformedResources : public ::testing::TestWithParam<Scene>
{
};

TEST_P(ZelkToolMalformedResources, DrawTheRestOfThePageAndExitNormally)
{
    const Scene& scene = GetParam();
    ScratchFolder folder(std::string("tool-malformed-") + scene.name);
    const Drawn ours = DrawWithTool(WriteScene(folder, scene), 72);
    EXPECT_EQ(ours.exitCode, 0) << ours.errors;
    ASSERT_EQ(ours.picture.width, 120) << ours.errors;
    // The marker square, 80..110 by 10..40 on the page (y down in the picture).
    const uint8_t* pixel = &ours.picture.bytes[(static_cast<size_t>(90 - 25) * 120 + 95) * 3];
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 0);
}

// Strokes the peers disagree on: dashes too short to draw and all-zero dashes are dropped and the
// line drawn solid, a phase far below zero starts the pattern where its period puts it, and a
// negative width is read as its size. Every line shows, and the page is drawn to its end.
TEST(ZelkToolStrokes, HopelessDashesAndWidthsStillDrawTheirLines)
{
    ScratchFolder folder("tool-strokes");
    const Scene scene{"strokes",
                      "0 0 1 RG 4 w q [0.0001 0.0001] 0 d 10 10 m 110 10 l S Q "
                      "q [0 0] 0 d 10 25 m 110 25 l S Q "
                      "q [6 3] -99999999999 d 10 40 m 110 40 l S Q "
                      "q -4 w 10 55 m 110 55 l S Q "
                      "1 0 0 rg 80 65 30 20 re f",
                      "<< >>",
                      {}};
    const Drawn ours = DrawWithTool(WriteScene(folder, scene), 72);
    EXPECT_EQ(ours.exitCode, 0) << ours.errors;
    ASSERT_EQ(ours.picture.width, 120) << ours.errors;
    auto pixel = [&](int x, int y) { return &ours.picture.bytes[(static_cast<size_t>(90 - y) * 120 + x) * 3]; };
    for (int y : {10, 25, 55}) {
        SCOPED_TRACE(y);
        int blue = 0;
        for (int x = 20; x < 100; ++x)
            blue += pixel(x, y)[2] > 200 && pixel(x, y)[0] < 60;
        EXPECT_EQ(blue, 80);
    }
    // The dashed line: dashes and gaps, 6 and 3 units long.
    int blue = 0;
    for (int x = 20; x < 100; ++x)
        blue += pixel(x, 40)[2] > 200 && pixel(x, 40)[0] < 60;
    EXPECT_GT(blue, 40);
    EXPECT_LT(blue, 70);
    EXPECT_EQ(pixel(95, 75)[0], 255);
    EXPECT_EQ(pixel(95, 75)[1], 0);
}

// Forms placed a fraction of a pixel off the device's grid, a frame one unit wide along each
// one's box and a square inside: every pixel as mutool draws it, compared one to one (a search
// among neighbours would pass an edge moved by half a pixel). Drawn through a bitmap at the
// fraction, the forms' edges moved by up to half a pixel; clipped to whole pixels, a frame lost
// its outer, partly covered pixels.
TEST(ZelkToolFormEdges, FramesAlongAFormsBoxDrawAsMutoolDrawsThem)
{
    ScratchFolder folder("tool-form-edges");
    const Scene scene{"form-edges",
                      "q 1 0 0 1 10.3 10.6 cm /X1 Do Q q 1 0 0 1 60.7 40.2 cm /X1 Do Q "
                      "q 1.5 0 0 1.5 4.45 47.15 cm /X1 Do Q",
                      "<< /XObject << /X1 5 0 R >> >>",
                      {{5, Stream("/Type /XObject /Subtype /Form /BBox [0 0 40 30]",
                                  "0.8 0.1 0.1 RG 1 w 0.5 0.5 39 29 re S 0 0 1 rg 5.25 5.75 10 10 re f")}}};
    const auto pdf = WriteScene(folder, scene);
    const Drawn ours = DrawWithTool(pdf, 72);
    EXPECT_EQ(ours.exitCode, 0) << ours.errors;
    const Picture theirs = MutoolDrawing(pdf, 72);
    ASSERT_EQ(ours.picture.width, theirs.width);
    ASSERT_EQ(ours.picture.height, theirs.height);
    int largest = 0;
    for (size_t i = 0; i < ours.picture.bytes.size() && i < theirs.bytes.size(); ++i)
        largest = std::max(largest, std::abs(static_cast<int>(ours.picture.bytes[i]) - theirs.bytes[i]));
    // The two rasterisers' coverage of an edge parts by up to 14 levels, of a corner by 23; an
    // outer edge pixel lost to a whole-pixel clip parts by 46 and more.
    EXPECT_LE(largest, 32);
}

INSTANTIATE_TEST_SUITE_P(Scenes, ZelkToolMalformedResources, ::testing::ValuesIn(MalformedScenes()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
