#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/DrawContext.h"
#include "engine/content/canvas/DrawingBudgets.h"
#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/shading/MeshPixels.h"
#include "engine/content/shading/Shading.h"
#include "engine/content/shading/ShadingCoonsPatch.h"
#include "engine/objects/base/Exceptions.h"
#include "tests/engine/content/canvas/FakeDevice.h"
#include "tests/engine/content/resources/ResourceTestSupport.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

using ListException = ZelkList<float>::ZelkListException;

constexpr const char* kRedToBlue = "<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 0 1]/N 1>>";

std::shared_ptr<Shading> Load(TestDocument& document, uint32_t number)
{
    PDFObjectReference reference(number, 0);
    return std::dynamic_pointer_cast<Shading>(document.repository->GetResource(&reference, ERK_Shading, 0));
}

std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

// A flag-0 patch at 8 bits: the flag, 24 coordinates (first + i) and 12 colour bytes (colour + i).
std::string FullPatch(int first, int colour)
{
    std::string bytes(1, '\0');
    for (int i = 0; i < 24; ++i)
        bytes.push_back(static_cast<char>(first + i));
    for (int i = 0; i < 12; ++i)
        bytes.push_back(static_cast<char>(colour + i));
    return bytes;
}

// A flag-f patch sharing an edge: 16 coordinates and 6 colour bytes.
std::string EdgePatch(int flag, int first, int colour)
{
    std::string bytes(1, static_cast<char>(flag));
    for (int i = 0; i < 16; ++i)
        bytes.push_back(static_cast<char>(first + i));
    for (int i = 0; i < 6; ++i)
        bytes.push_back(static_cast<char>(colour + i));
    return bytes;
}

constexpr const char* kMesh8 =
    "/ShadingType 6/ColorSpace/DeviceRGB/BitsPerCoordinate 8/BitsPerComponent 8/BitsPerFlag 8"
    "/Decode[0 255 0 255 0 1 0 1 0 1]";

} // namespace

// Every type reads its keys; the gradients refuse a shading without its axis or its function,
// naming the loader; entries of the wrong kind keep their defaults.
TEST(ShadingLoad, TypesReadTheirKeys)
{
    FixtureObjects content;
    content.objects = {
        {10, "<</ShadingType 1/ColorSpace/DeviceRGB/Domain[0 2 0 3]/Matrix[2 0 0 2 10 20]/BBox[0 0 10 10]"
             "/Function 50 0 R/Background[0 1 0]/AntiAlias true>>"},
        {11,
         std::string("<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 100 0]/Extend[true(x)]/Function ") +
             kRedToBlue + "/Domain[1 /A]>>"},
        {12, "<</ShadingType 3/Coords[0 0 1 5 5 20]/Domain[0 2]/Function[51 0 R 52 0 R 51 0 R]"
             "/ColorSpace/DeviceRGB>>"},
        {13, "<</ShadingType 2/Function 50 0 R>>"},
        {14, "<</ShadingType 2/Coords[0 0 1 0]>>"},
        {15, "<</ShadingType 2/Coords[0 0 1]/Function 50 0 R>>"},
        {16, "<</ShadingType 3/Coords[0 0 0 /A 1 1]/Function 50 0 R>>"},
        {17, "<</ShadingType 3/Coords[0 0 0 1 1 1]/Function/Identity>>"},
        {18, "<</ShadingType 2/Coords 53 0 R/Function[/X 50 0 R]>>"},
        {50, kRedToBlue},
        {51, "<</FunctionType 2/Domain[0 2]/C0[0]/C1[1]/N 1>>"},
        {52, "<</FunctionType 2/Domain[0 2]/C0[1]/C1[0]/N 1>>"},
        {53, "[0 0 5 5]"},
    };
    content.streams = {{20, "/ShadingType 4/BBox[1 2 3 4]/AntiAlias true", ""},
                       {21, "/ShadingType 5/ColorSpace/DeviceCMYK", ""},
                       {22, "/ShadingType 7", ""}};
    TestDocument document(WriteFixture(content));

    const auto function = std::dynamic_pointer_cast<ShadingFunction>(Load(document, 10));
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(function->GetDomain(), (std::array<float, 4>{0, 2, 0, 3}));
    const Rectangle box = function->GetBBox();
    EXPECT_EQ(std::vector<float>({box.x1, box.y1, box.x2, box.y2}), std::vector<float>({10, 20, 30, 40}));
    EXPECT_TRUE(function->GetAntiAlias());
    ASSERT_NE(function->GetBackground(), nullptr);
    EXPECT_EQ(function->GetBackground()->ToARGB(1.0f), 0xFF00FF00u);
    EXPECT_EQ(function->ColorAt(0.0f, 0.0f)->ToARGB(1.0f), 0xFFFF0000u);

    const auto axial = std::dynamic_pointer_cast<ShadingAxial>(Load(document, 11));
    ASSERT_NE(axial, nullptr);
    EXPECT_EQ(axial->GetExtend(), (std::array<bool, 2>{true, false}));
    EXPECT_EQ(axial->GetDomain(), (std::array<float, 2>{0, 1}));
    EXPECT_EQ(axial->GetCoords(), std::vector<float>({0, 0, 100, 0}));
    const Rectangle fallback = axial->GetBBox();
    EXPECT_EQ(std::vector<float>({fallback.x1, fallback.y1, fallback.x2, fallback.y2}),
              std::vector<float>({0, 0, 1000, 1000}));
    EXPECT_EQ(axial->ColorAt(1.0f)->ToARGB(1.0f), 0xFF0000FFu);
    EXPECT_EQ(axial->GetBackground(), nullptr);

    // One function per component of the list.
    const auto radial = std::dynamic_pointer_cast<ShadingRadial>(Load(document, 12));
    ASSERT_NE(radial, nullptr);
    EXPECT_EQ(radial->ColorAt(2.0f)->ToARGB(1.0f), 0xFFFF00FFu);
    EXPECT_EQ(radial->ColorAt(0.0f)->ToARGB(1.0f), 0xFF00FF00u);

    for (uint32_t number : {13u, 14u, 15u, 16u, 17u}) {
        SCOPED_TRACE(number);
        try {
            Load(document, number);
            ADD_FAILURE() << "loaded";
        } catch (const CObjects_Exception& error) {
            EXPECT_EQ(error.GetCode(), 21);
            const std::string text = error.GetText().GetData();
            EXPECT_NE(text.find("Error while loading shading"), std::string::npos);
            EXPECT_NE(text.find("In file: Shading\n"), std::string::npos);
            const char* where = number >= 16 ? "Zelk::ShadingRadial::DoLoad" : "Zelk::ShadingAxial::DoLoad";
            EXPECT_NE(text.find(where), std::string::npos) << text;
        }
    }
    // Coords by reference, and a list that skips what is no function.
    const auto referenced = std::dynamic_pointer_cast<ShadingAxial>(Load(document, 18));
    ASSERT_NE(referenced, nullptr);
    EXPECT_EQ(referenced->GetCoords(), std::vector<float>({0, 0, 5, 5}));

    const std::shared_ptr<Shading> free = Load(document, 20);
    ASSERT_NE(free, nullptr);
    EXPECT_EQ(free->GetShadingType(), 4);
    EXPECT_EQ(free->GetColorSpace(), nullptr);
    EXPECT_TRUE(free->GetAntiAlias());
    EXPECT_EQ(free->GetBBox().x2, 3.0f);
    ASSERT_NE(Load(document, 21), nullptr);
    EXPECT_EQ(Load(document, 21)->GetColorSpace()->GetComponentCount(), 4);
    EXPECT_EQ(Load(document, 22)->GetShadingType(), 7);
}

// A list function that gives no output cannot make a colour.
TEST(ShadingLoad, ListFunctionWithoutOutputRaises)
{
    FixtureObjects content;
    content.objects = {{10, "<</ShadingType 2/ColorSpace/DeviceGray/Coords[0 0 1 0]/Function[50 0 R]>>"},
                       {50, "<</FunctionType 2/Domain[0 1]/C0[]/C1[]/N 1>>"}};
    TestDocument document(WriteFixture(content));
    const auto axial = std::dynamic_pointer_cast<ShadingAxial>(Load(document, 10));
    ASSERT_NE(axial, nullptr);
    EXPECT_THROW(axial->ColorAt(0.5f), ListException);
}

TEST(ShadingCoons, ReadsFieldsHighBitFirstAcrossBytes)
{
    const uint8_t data[] = {0xAB, 0xCD, 0xEF};
    uint32_t value = 0;
    struct Case
    {
        uint64_t bit;
        int32_t width;
        uint32_t expected;
    };
    for (const Case& c : {Case{0, 4, 0xA}, Case{4, 4, 0xB}, Case{4, 12, 0xBCD}, Case{0, 1, 1}, Case{1, 1, 0},
                          Case{2, 3, 0x5}, Case{0, 24, 0xABCDEF}, Case{8, 16, 0xCDEF}}) {
        ASSERT_TRUE(ShadingCoonsPatch::ReadBits(data, c.bit, c.width, value)) << c.bit << " " << c.width;
        EXPECT_EQ(value, c.expected) << c.bit << " " << c.width;
    }
    EXPECT_FALSE(ShadingCoonsPatch::ReadBits(data, 12, 16, value));
    EXPECT_FALSE(ShadingCoonsPatch::ReadBits(data, 0, 33, value));
    EXPECT_FALSE(ShadingCoonsPatch::ReadBits(data, 0, 0, value));
}

// A flag-0 patch takes 37 bytes, a following flag-2 patch 23 and shares points 6 to 9 and
// colours c2, c3; a truncated patch or a flag above 3 ends the mesh; a first patch continuing
// nothing is refused.
TEST(ShadingCoons, DecodesPatchRecords)
{
    const std::string pair = FullPatch(0, 100) + EdgePatch(2, 50, 200);
    ASSERT_EQ(pair.size(), 60u);
    FixtureObjects content;
    content.streams = {
        {10, kMesh8, pair},
        {11, kMesh8, pair + FullPatch(0, 0).substr(0, 20)},
        {12, kMesh8, pair + Bytes({7}) + FullPatch(0, 0).substr(1)},
        {13, kMesh8, EdgePatch(1, 0, 0)},
        {14,
         "/ShadingType 6/ColorSpace/DeviceGray/BitsPerCoordinate 32/BitsPerComponent 8/BitsPerFlag 8"
         "/Decode[-10 10 100 300 0 1]",
         Bytes({0}) + Bytes({0, 0, 0, 0, 255, 255, 255, 255}) + std::string(88, '\x80') +
             Bytes({0, 1, 2, 3})},
        {15,
         "/ShadingType 6/ColorSpace/DeviceRGB/BitsPerCoordinate 8/BitsPerComponent 8/BitsPerFlag 8"
         "/Decode[0 255]",
         pair},
        {16,
         "/ShadingType 6/ColorSpace/DeviceRGB/BitsPerCoordinate 8/BitsPerComponent 8/BitsPerFlag 8"
         "/Decode[0 255 0 255 0 1]",
         pair},
    };
    TestDocument document(WriteFixture(content));

    const auto mesh = std::dynamic_pointer_cast<ShadingCoonsPatch>(Load(document, 10));
    ASSERT_NE(mesh, nullptr);
    const std::vector<ShadingCoonsPatch::Patch> patches = mesh->GetPatches();
    ASSERT_EQ(patches.size(), 2u);
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(patches[0].points[i].x, static_cast<float>(2 * i));
        EXPECT_EQ(patches[0].points[i].y, static_cast<float>(2 * i + 1));
    }
    for (size_t i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(patches[0].colours[i], static_cast<float>(100 + i) / 255.0f);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(patches[1].points[i].x, patches[0].points[6 + i].x);
        EXPECT_EQ(patches[1].points[i].y, patches[0].points[6 + i].y);
    }
    EXPECT_EQ(patches[1].points[4].x, 50.0f);
    EXPECT_EQ(patches[1].points[11].y, 65.0f);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(patches[1].colours[i], patches[0].colours[6 + i]);
    EXPECT_FLOAT_EQ(patches[1].colours[6], 200.0f / 255.0f);

    EXPECT_EQ(std::dynamic_pointer_cast<ShadingCoonsPatch>(Load(document, 11))->GetPatchCount(), 2);
    EXPECT_EQ(std::dynamic_pointer_cast<ShadingCoonsPatch>(Load(document, 12))->GetPatchCount(), 2);
    EXPECT_THROW(Load(document, 13), ZelkList<ShadingCoonsPatch::Patch>::ZelkListException);

    // 32-bit coordinates reach both ends of the Decode ranges.
    const std::vector<ShadingCoonsPatch::Patch> wide =
        std::dynamic_pointer_cast<ShadingCoonsPatch>(Load(document, 14))->GetPatches();
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_EQ(wide[0].points[0].x, -10.0f);
    EXPECT_EQ(wide[0].points[0].y, 300.0f);
    EXPECT_FLOAT_EQ(wide[0].colours[3], 3.0f / 255.0f);

    // A Decode without the y range gives no patches; one without colour ranges maps them to 0 ... 1.
    EXPECT_EQ(std::dynamic_pointer_cast<ShadingCoonsPatch>(Load(document, 15))->GetPatchCount(), 0);
    const auto defaults = std::dynamic_pointer_cast<ShadingCoonsPatch>(Load(document, 16));
    EXPECT_FLOAT_EQ(defaults->GetPatches()[0].colours[1], 101.0f / 255.0f);
}

// The Coons surface of a square whose points lie evenly on its sides is the square; unloading
// drops the patches, and loading again gives the same mesh rather than a second copy of it.
TEST(ShadingCoons, SurfacePointAndUnload)
{
    // p00 p01 p02 p03 p13 p23 p33 p32 p31 p30 p20 p10 round the square (0, 0)-(3, 3), x = u·3.
    const int points[12][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3},
                               {3, 3}, {3, 2}, {3, 1}, {3, 0}, {2, 0}, {1, 0}};
    std::string data(1, '\0');
    for (const auto& point : points)
        data += Bytes({point[0], point[1]});
    data += std::string(12, '\0');
    FixtureObjects content;
    content.streams = {{10, kMesh8, data + data}};
    TestDocument document(WriteFixture(content));
    const auto mesh = std::dynamic_pointer_cast<ShadingCoonsPatch>(Load(document, 10));
    ASSERT_NE(mesh, nullptr);
    const Point middle = mesh->SurfacePoint(0, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(middle.x, 1.5f);
    EXPECT_FLOAT_EQ(middle.y, 1.5f);
    const Point corner = mesh->SurfacePoint(1, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(corner.x, 3.0f);
    EXPECT_FLOAT_EQ(corner.y, 0.0f);
    EXPECT_THROW(mesh->SurfacePoint(2, 0, 0), ZelkList<ShadingCoonsPatch::Patch>::ZelkListException);

    mesh->Unload();
    EXPECT_FALSE(mesh->IsLoaded());
    EXPECT_EQ(mesh->GetPatchCount(), 2);
}

// A drawing with a step of 0 ends, and a stop set by another thread makes it return; a flag set
// before drawing paints nothing at all.
TEST(ShadingDraw, StepZeroEndsAndStopReturns)
{
    FixtureObjects content;
    content.objects = {
        {10, "<</ShadingType 1/ColorSpace/DeviceRGB/Function 50 0 R/Matrix[400 0 0 400 0 0]>>"},
        {11, std::string("<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 400 0]/Function ") + kRedToBlue +
                 ">>"},
        {12, std::string("<</ShadingType 3/ColorSpace/DeviceRGB/Coords[200 200 0 200 200 300]/Function ") +
                 kRedToBlue + ">>"}};
    content.streams = {{50, "/FunctionType 4/Domain[0 1 0 1]/Range[0 1 0 1 0 1]",
                        "{ 2 copy mul 3 1 roll 2 copy add 2 div 3 1 roll pop pop 1 index 1 exch sub }"}};
    TestDocument document(WriteFixture(content));
    for (uint32_t number : {10u, 11u, 12u}) {
        SCOPED_TRACE(number);
        const std::shared_ptr<Shading> shading = Load(document, number);
        ASSERT_NE(shading, nullptr);
        Zelk::Test::FakeDevice device(400, 400, 72);
        CairoCanvas canvas(device, 400, 400);
        canvas.Clear(0xFFFFFFFFu);
        std::atomic<bool> stop{false};
        DrawContext context;
        context.canvas = &canvas;
        context.stop = &stop;
        shading->Draw(context, 0.0f);
        EXPECT_NE(Zelk::Test::PixelAt(device.GetSurface(), 100, 100), 0xFFFFFFFFu);

        canvas.Clear(0xFFFFFFFFu);
        std::thread drawing([&] { shading->Draw(context, 0.0f); });
        stop = true;
        drawing.join();
        canvas.Clear(0xFFFFFFFFu);
        shading->Draw(context, 0.0f);
        EXPECT_EQ(Zelk::Test::PixelAt(device.GetSurface(), 100, 100), 0xFFFFFFFFu);
        // The canvas's state is as it was.
        EXPECT_TRUE(canvas.GetMatrix().IsIdentity());
    }
}

// A mesh stopped at a poll inside its loop over patches returns there: it makes no further poll
// per patch and fills nothing. Drawn to the end, it polls once per patch and paints.
TEST(ShadingDraw, AStopInsideTheLoopOverPatchesEndsIt)
{
    // Each patch the square (0, 0)-(100, 100), its points evenly on the sides.
    const int points[12][2] = {{0, 0},     {0, 85},    {0, 170},  {0, 255}, {85, 255}, {170, 255},
                               {255, 255}, {255, 170}, {255, 85}, {255, 0}, {170, 0},  {85, 0}};
    std::string patch(1, '\0');
    for (const auto& point : points)
        patch += Bytes({point[0], point[1]});
    patch += std::string(12, static_cast<char>(100));
    std::string data;
    for (int i = 0; i < 100; ++i)
        data += patch;
    FixtureObjects content;
    content.streams = {{10,
                        "/ShadingType 6/ColorSpace/DeviceRGB/BitsPerCoordinate 8/BitsPerComponent 8"
                        "/BitsPerFlag 8/Decode[0 100 0 100 0 1 0 1 0 1]",
                        data}};
    TestDocument document(WriteFixture(content));
    const std::shared_ptr<Shading> shading = Load(document, 10);
    ASSERT_NE(shading, nullptr);
    for (const int64_t stopAt : {int64_t{0}, int64_t{20}}) {
        SCOPED_TRACE(stopAt);
        Zelk::Test::FakeDevice device(100, 100, 72);
        CairoCanvas canvas(device, 100, 100);
        canvas.Clear(0xFFFFFFFFu);
        std::atomic<bool> stop{false};
        DrawContext::StopCountdown countdown;
        countdown.polls = stopAt == 0 ? int64_t{1} << 40 : stopAt;
        countdown.flag = &stop;
        DrawContext context;
        context.canvas = &canvas;
        context.stop = &stop;
        context.stopCountdown = &countdown;
        shading->Draw(context, 0.0f);
        const int64_t polls = (stopAt == 0 ? int64_t{1} << 40 : stopAt) - countdown.polls.load();
        if (stopAt == 0) {
            EXPECT_GE(polls, 100);
            EXPECT_NE(Zelk::Test::PixelAt(device.GetSurface(), 50, 50), 0xFFFFFFFFu);
        } else {
            EXPECT_TRUE(stop.load());
            EXPECT_LT(polls, stopAt + 5);
            EXPECT_EQ(Zelk::Test::PixelAt(device.GetSurface(), 50, 50), 0xFFFFFFFFu);
        }
    }
}

// A mesh of more patches than a page draws keeps the first of them.
TEST(ShadingCoons, PatchesPastTheBudgetAreDropped)
{
    std::string data = FullPatch(0, 100);
    for (size_t i = 1; i < ShadingCoonsPatch::kMaxPatches + 10; ++i)
        data += EdgePatch(1, static_cast<int>(i % 200), 7);
    FixtureObjects content;
    content.streams = {{10, kMesh8, data}};
    TestDocument document(WriteFixture(content));
    const auto mesh = std::dynamic_pointer_cast<ShadingCoonsPatch>(Load(document, 10));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(static_cast<size_t>(mesh->GetPatchCount()), ShadingCoonsPatch::kMaxPatches);
    static_assert(ShadingCoonsPatch::kMaxPatches == kBudgetMeshPatches);
}

namespace {

// One patch over the device square (0, 0)-(100, 100), its sides bent inwards a little, corners of
// the colours given (components bytes per corner), repeated the number of times.
std::string FoldedPatches(const std::string& cornerColours, int times)
{
    const int points[12][2] = {{0, 0},     {30, 85},   {0, 170},  {0, 255}, {85, 225}, {170, 255},
                               {255, 255}, {225, 170}, {255, 85}, {255, 0}, {170, 30}, {85, 0}};
    std::string patch(1, '\0');
    for (const auto& point : points)
        patch += Bytes({point[0], point[1]});
    patch += cornerColours;
    std::string data;
    for (int i = 0; i < times; ++i)
        data += patch;
    return data;
}

// The device's pixels after the shading is drawn on white.
std::vector<uint32_t> Drawn(Shading& shading)
{
    Zelk::Test::FakeDevice device(100, 100, 72);
    CairoCanvas canvas(device, 100, 100);
    canvas.Clear(0xFFFFFFFFu);
    DrawContext context;
    context.canvas = &canvas;
    shading.Draw(context, 0.0f);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            pixels.push_back(Zelk::Test::PixelAt(device.GetSurface(), x, y));
    return pixels;
}

int LargestDifference(uint32_t a, uint32_t b)
{
    int largest = 0;
    for (int shift = 0; shift < 32; shift += 8)
        largest = std::max(
            largest, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return largest;
}

// A triangle over the device square, flag 0 before each vertex (a free-form mesh), corners of the
// colours given, repeated the number of times.
std::string FoldedTriangles(const std::string& cornerColours, int times)
{
    const size_t perCorner = cornerColours.size() / 3;
    const int points[3][2] = {{0, 0}, {255, 20}, {110, 255}};
    std::string triangle;
    for (size_t k = 0; k < 3; ++k)
        triangle += Bytes({0, points[k][0], points[k][1]}) + cornerColours.substr(k * perCorner, perCorner);
    std::string data;
    for (int i = 0; i < times; ++i)
        data += triangle;
    return data;
}

// Rows of two vertices of a lattice mesh, alternately along the bottom and the top of the device
// square, so that each two rows make a quad over it: rows + 1 rows, colours per vertex along a row.
std::string FoldedLattice(const std::string& rowColours, int rows)
{
    const size_t perVertex = rowColours.size() / 2;
    std::string data;
    for (int row = 0; row <= rows; ++row) {
        const int y = row % 2 == 0 ? 0 : 255;
        data += Bytes({0, y}) + rowColours.substr(0, perVertex);
        data += Bytes({255, y}) + rowColours.substr(perVertex, perVertex);
    }
    return data;
}

} // namespace

// A mesh whose patches or triangles span the device many times over (here a thousand copies of
// one patch, of one triangle, or a lattice folded a thousand times) is painted by our own scan
// conversion, and looks as the single patch does through cairo, or the single triangle (triangles
// are always ours): the same shape and, inside it, colours within a few levels, with the corner
// colours or through a function. Under a lowered pixel budget it is painted reduced and scaled up,
// still close.
TEST(ShadingDraw, AMeshSpanningTheDeviceManyTimesOverLooksAsItDrawsOnce)
{
    struct Case
    {
        const char* name;
        std::string keys;
        std::function<std::string(int)> data;
        size_t pixelBudget;
        int tolerance;
    };
    const std::string direct = "/ColorSpace/DeviceRGB/Decode[0 100 0 100 0 1 0 1 0 1]";
    const std::string function =
        std::string("/ColorSpace/DeviceRGB/Decode[0 100 0 100 0 1]/Function ") + kRedToBlue;
    const std::string corners = Bytes({255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0});
    const std::string patches = "/ShadingType 6/BitsPerFlag 8";
    const std::string triangles = "/ShadingType 4/BitsPerFlag 8";
    const std::string lattice = "/ShadingType 5/VerticesPerRow 2";
    const Case cases[] = {
        {"corner colours", patches + direct, [&](int n) { return FoldedPatches(corners, n); }, 0, 4},
        {"through a function", patches + function,
         [](int n) {
             return FoldedPatches(Bytes({0, 80, 255, 160}), n);
         },
         0, 4},
        {"reduced", patches + direct, [&](int n) { return FoldedPatches(corners, n); }, 2'000'000, 16},
        {"triangles", triangles + direct, [&](int n) { return FoldedTriangles(corners.substr(0, 9), n); }, 0,
         4},
        {"triangles through a function", triangles + function,
         [](int n) {
             return FoldedTriangles(Bytes({0, 200, 90}), n);
         },
         0, 4},
        {"triangles reduced", triangles + direct,
         [&](int n) { return FoldedTriangles(corners.substr(0, 9), n); }, 2'000'000, 16},
        {"lattice", lattice + direct,
         [](int n) {
             return FoldedLattice(Bytes({255, 0, 0, 0, 0, 255}), n);
         },
         0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string keys = "/BitsPerCoordinate 8/BitsPerComponent 8" + c.keys;
        FixtureObjects content;
        content.streams = {{10, keys, c.data(1)}, {11, keys, c.data(1000)}};
        TestDocument document(WriteFixture(content));
        const std::shared_ptr<Shading> once = Load(document, 10);
        const std::shared_ptr<Shading> folded = Load(document, 11);
        ASSERT_TRUE(once && folded);
        const bool triangles = once->GetShadingType() == 4 || once->GetShadingType() == 5;
        int64_t before = MeshPixels::GetDrawnCount();
        const std::vector<uint32_t> expected = Drawn(*once);
        EXPECT_EQ(MeshPixels::GetDrawnCount(), before + (triangles ? 1 : 0)); // patches through cairo
        before = MeshPixels::GetDrawnCount();
        SetMeshPixelBudget(c.pixelBudget);
        const std::vector<uint32_t> drawn = Drawn(*folded);
        SetMeshPixelBudget(0);
        EXPECT_EQ(MeshPixels::GetDrawnCount(), before + 1);
        // Inside the shape (two pixels or more from its outside, where cairo's sides and ours
        // fall a pixel apart) colours agree within the tolerance; the outlines differ little.
        auto outside = [&](int x, int y) {
            return expected[static_cast<size_t>(y * 100 + x)] == 0xFFFFFFFFu;
        };
        int painted = 0, largest = 0, outlineDifferences = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                const size_t i = static_cast<size_t>(y * 100 + x);
                painted += drawn[i] != 0xFFFFFFFFu;
                outlineDifferences += (drawn[i] == 0xFFFFFFFFu) != outside(x, y);
                bool inside = true;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx)
                        inside = inside && x + dx >= 0 && x + dx < 100 && y + dy >= 0 && y + dy < 100 &&
                                 !outside(x + dx, y + dy);
                if (inside)
                    largest = std::max(largest, LargestDifference(drawn[i], expected[i]));
            }
        EXPECT_GT(painted, 4000); // the triangle covers about half the square
        EXPECT_LE(largest, c.tolerance);
        EXPECT_LT(outlineDifferences, 300);
    }
}

// The bitmap of a mesh covers the patches' bounds on the device; past the pixel budget it is
// reduced by the square root of the excess, counted with overlaps.
TEST(MeshPixels, ReducesByTheCoveredPixelsPastTheBudget)
{
    MeshPixels::Net square;
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = 0; j < 4; ++j)
            square[i][j] = {static_cast<float>(i) * 40.0f, static_cast<float>(j) * 40.0f};
    const struct
    {
        size_t budget;
        int copies;
        double scale;
    } cases[] = {{0, 1, 1.0}, {14400, 1, 1.0}, {3600, 1, 0.5}, {3600, 4, 0.25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copies);
        SetMeshPixelBudget(c.budget);
        MeshPixels pixels(1000.0f, 1000.0f);
        for (int i = 0; i < c.copies; ++i)
            pixels.Measure(square);
        ASSERT_TRUE(pixels.Begin());
        EXPECT_DOUBLE_EQ(pixels.GetScale(), c.scale);
        SetMeshPixelBudget(0);
    }
    // A patch off the device area paints nothing.
    MeshPixels off(10.0f, 10.0f);
    MeshPixels::Net far = square;
    for (auto& row : far)
        for (Point& point : row)
            point.x += 500.0f;
    off.Measure(far);
    EXPECT_FALSE(off.Begin());
}
