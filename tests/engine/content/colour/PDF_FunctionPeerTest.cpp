#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/colour/PDF_Function.h"
#include "tests/engine/content/colour/FunctionFixtures.h"
#include "tests/support/RunProcess.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

constexpr int kWidth = 256;

// The pixels mutool draws for a page 256 points wide filled by an axial shading from its left
// edge to its right edge whose function is object 1 of the objects given: one row of
// components (1 for DeviceGray, 3 for DeviceRGB), each 0 to 255. Empty when mutool fails.
std::vector<int> MutoolRow(const std::map<int, std::string>& objects, int components)
{
    PdfBuilder builder;
    for (const auto& [number, body] : objects)
        builder.SetObject(number, body);
    builder.SetObject(900, "<< /Type /Catalog /Pages 901 0 R >>");
    builder.SetObject(901, "<< /Type /Pages /Kids [902 0 R] /Count 1 >>");
    builder.SetObject(902, "<< /Type /Page /Parent 901 0 R /MediaBox [0 0 256 4] "
                           "/Resources << /Shading << /Sh0 903 0 R >> >> /Contents 904 0 R >>");
    builder.SetObject(903, std::string("<< /ShadingType 2 /ColorSpace ") +
                               (components == 1 ? "/DeviceGray" : "/DeviceRGB") +
                               " /Coords [0 0 256 0] /Extend [true true] /Function 1 0 R >>");
    builder.SetObject(904, StreamBody("", "/Sh0 sh"));
    ScratchFolder folder("function-peer");
    const auto pdf = folder / "shading.pdf";
    const auto image = folder / (components == 1 ? "page.pgm" : "page.ppm");
    WriteFile(pdf, builder.Build("/Root 900 0 R"));
    const ProcessResult drawn =
        RunProcess({"mutool", "draw", "-r", "72", "-c", components == 1 ? "gray" : "rgb", "-o",
                    image.string(), pdf.string(), "1"});
    if (drawn.exitCode != 0)
        return {};

    // A binary PGM or PPM: magic, width, height, maximum, one blank, the rows.
    std::istringstream in(ReadFile(image));
    std::string magic;
    int width = 0;
    int height = 0;
    int maximum = 0;
    in >> magic >> width >> height >> maximum;
    in.get();
    if (width != kWidth || height < 1 || maximum != 255)
        return {};
    std::vector<int> row;
    for (int i = 0; i < kWidth * components; ++i)
        row.push_back(in.get());
    return row;
}

// What our function gives at each pixel's centre, matched against mutool's drawing of the same
// function, to 2 of 255 and the change over half a pixel. Columns where the function jumps are left out:
// there the two sample differently.
void ExpectSameAsMutool(const std::map<int, std::string>& objects, int components)
{
    const std::vector<int> row = MutoolRow(objects, components);
    ASSERT_EQ(row.size(), static_cast<size_t>(kWidth * components)) << "mutool could not draw the shading";
    LoadedFunction loaded = LoadFunctionFile(objects);
    ASSERT_NE(loaded.function, nullptr) << loaded.error.text;
    std::vector<float> outputs;
    auto at = [&](int x) {
        const std::vector<float> input{(static_cast<float>(x) + 0.5f) / kWidth};
        loaded.function->Evaluate(input, outputs);
        return outputs;
    };
    int compared = 0;
    for (int x = 1; x + 1 < kWidth; ++x) {
        const std::vector<float> before = at(x - 1);
        const std::vector<float> after = at(x + 1);
        const std::vector<float> here = at(x);
        ASSERT_EQ(here.size(), static_cast<size_t>(components));
        bool jumps = false;
        for (int c = 0; c < components; ++c)
            jumps = jumps || std::fabs(before[c] - after[c]) > 0.05f;
        if (jumps)
            continue;
        // mutool samples the shading up to half a pixel away from the pixel's centre: the
        // tolerance grows with the change over half a pixel.
        for (int c = 0; c < components; ++c) {
            const double halfPixel = std::fabs(after[c] - before[c]) * 255.0 / 4.0;
            EXPECT_NEAR(here[c] * 255.0f, row[x * components + c], 2.0 + halfPixel)
                << "column " << x << ", component " << c;
        }
        ++compared;
    }
    EXPECT_GT(compared, kWidth * 9 / 10);
}

const std::string kIdentity = "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>";

TEST(PDF_FunctionPeer, ExponentialAsMutoolDrawsIt)
{
    ExpectSameAsMutool({{1, "<< /FunctionType 2 /Domain [0 1] /C0 [0.1] /C1 [0.9] /N 2.5 >>"}}, 1);
}

TEST(PDF_FunctionPeer, StitchingAsMutoolDrawsIt)
{
    ExpectSameAsMutool(
        {{1, "<< /FunctionType 3 /Domain [0 1] /Functions [2 0 R 3 0 R 2 0 R] /Bounds [0.3 0.6] "
             "/Encode [0 1 1 0 0.5 1] >>"},
         {2, kIdentity},
         {3, "<< /FunctionType 2 /Domain [0 1] /C0 [0.2] /C1 [0.7] /N 1 >>"}},
        1);
}

TEST(PDF_FunctionPeer, SampledAsMutoolDrawsIt)
{
    // 4-bit samples 0, 15, 5, 10, 3 and 12; then 8-bit samples with three outputs per point.
    ExpectSameAsMutool(
        {{1, StreamBody("/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [6] /BitsPerSample 4",
                        std::string("\x0F\x5A\x3C", 3))}},
        1);
    ExpectSameAsMutool(
        {{1, StreamBody("/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [3] /BitsPerSample 8 "
                        "/Decode [0 1 1 0 0 0.5]",
                        std::string("\x00\x40\xFF\x80\xC0\x10\xFF\x00\x80", 9))}},
        3);
}

TEST(PDF_FunctionPeer, CalculatorAsMutoolDrawsIt)
{
    ExpectSameAsMutool(
        {{1, StreamBody("/FunctionType 4 /Domain [0 1] /Range [0 1]",
                        "{ dup 0.5 lt { dup mul 2 mul } { 1 exch sub dup mul 2 mul 1 exch sub } "
                        "ifelse }")}},
        1);
    ExpectSameAsMutool({{1, StreamBody("/FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1]",
                                       "{ dup 0.5 mul 1 index 1 exch sub 360 mul sin abs }")}},
                       3);
}

} // namespace
