#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/content/canvas/Brush.h"
#include "tests/engine/content/canvas/CairoPixels.h"

namespace Zelk {
namespace {

using Zelk::Test::CairoPixels;
using Zelk::Test::NearPixel;

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

// Red and blue mixed at t (0 red, 1 blue), opaque.
uint32_t RedToBlue(double t)
{
    const auto red = static_cast<uint32_t>(255 * (1 - t) + 0.5), blue = static_cast<uint32_t>(255 * t + 0.5);
    return 0xFF000000u | red << 16 | blue;
}

void FillWith(CairoPixels& pixels, const Brush& brush)
{
    brush.SetSource(pixels.Context());
    cairo_paint(pixels.Context());
}

TEST(Brush, SolidColour)
{
    CairoPixels pixels(4, 4);
    Brush brush(0x80336699);
    EXPECT_EQ(brush.GetKind(), Brush::Kind::Solid);
    EXPECT_EQ(brush.GetColor(), 0x80336699u);
    FillWith(pixels, brush);
    EXPECT_TRUE(NearPixel(pixels.Straight(2, 2), 0x80336699, 1));
}

TEST(Brush, LinearGradientExtendsEachEndOnlyWhenAsked)
{
    // Red at x = 10 to blue at x = 50, along a 64-pixel row.
    const std::vector<GradientStop> stops = {{1.0f, kBlue}, {0.0f, kRed}}; // taken in offset order
    struct Case
    {
        bool extendStart, extendEnd;
        uint32_t before, after;
    };
    for (const Case& c : {Case{false, false, 0, 0}, Case{true, true, kRed, kBlue}, Case{true, false, kRed, 0},
                          Case{false, true, 0, kBlue}}) {
        SCOPED_TRACE(testing::Message() << "extend " << c.extendStart << c.extendEnd);
        CairoPixels pixels(64, 2);
        auto brush = Brush::LinearGradient({10, 0}, {50, 0}, stops, c.extendStart, c.extendEnd);
        EXPECT_EQ(brush->GetKind(), Brush::Kind::LinearGradient);
        FillWith(pixels, *brush);
        EXPECT_EQ(pixels.Straight(3, 1), c.before);
        EXPECT_EQ(pixels.Straight(60, 1), c.after);
        // Inside, the colours run evenly with the pixel centres.
        for (int x : {11, 19, 29, 48})
            EXPECT_TRUE(NearPixel(pixels.Straight(x, 1), RedToBlue((x + 0.5 - 10) / 40), 2))
                << x << ": " << std::hex << pixels.Straight(x, 1);
    }
}

TEST(Brush, RadialGradientBetweenTwoCircles)
{
    // From the centre (32, 32) out to the circle of radius 20: green to white.
    const std::vector<GradientStop> stops = {{0.0f, kGreen}, {1.0f, kWhite}};
    for (bool extend : {false, true}) {
        CairoPixels pixels(64, 64);
        auto brush = Brush::RadialGradient({32, 32}, 0, {32, 32}, 20, stops, extend, extend);
        FillWith(pixels, *brush);
        // The pixel whose centre is (42.5, 32.5) lies about half way out.
        EXPECT_TRUE(NearPixel(pixels.Straight(42, 32), 0xFF84FF84, 4)) << std::hex << pixels.Straight(42, 32);
        EXPECT_EQ(pixels.Straight(60, 60), extend ? kWhite : 0u);
    }

    // A negative radius paints what a radius of 0 paints, instead of nothing at all.
    CairoPixels pixels(64, 64);
    FillWith(pixels, *Brush::RadialGradient({32, 32}, -5, {32, 32}, 20, stops, false, false));
    EXPECT_TRUE(NearPixel(pixels.Straight(42, 32), 0xFF84FF84, 4));
}

TEST(Brush, GradientMovesWithItsMatrix)
{
    const std::vector<GradientStop> stops = {{0.0f, kRed}, {1.0f, kBlue}};
    CairoPixels pixels(64, 2);
    auto brush = Brush::LinearGradient({0, 0}, {20, 0}, stops, false, false);
    brush->GetMatrix().Translate(30, 0, false); // now from x = 30 to x = 50
    FillWith(pixels, *brush);
    EXPECT_EQ(pixels.Straight(20, 1), 0u);
    EXPECT_TRUE(NearPixel(pixels.Straight(39, 1), RedToBlue((39.5 - 30) / 20), 2))
        << std::hex << pixels.Straight(39, 1);
}

// A 2 x 2 image: red, green over blue, white; as 32-bit pixels or as indices into a palette.
std::shared_ptr<Image> Checker(PixelFormat format)
{
    const uint32_t texels[2][2] = {{kRed, kGreen}, {kBlue, kWhite}};
    const bool indexed = format == PixelFormat::Indexed8;
    auto image = Image::Create(
        2, 2, format, indexed ? std::vector<uint32_t>{kRed, kGreen, kBlue, kWhite} : std::vector<uint32_t>{});
    const LockedBits bits = image->LockBits(true);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            uint8_t* row = bits.scan0 + y * bits.stride;
            if (indexed)
                row[x] = static_cast<uint8_t>(y * 2 + x);
            else
                reinterpret_cast<uint32_t*>(row)[x] = texels[y][x];
        }
    image->UnlockBits();
    return image;
}

// The texel colour a pixel mostly shows: the channel set in the texel is high, the others low
// (bilinear filtering lends the neighbours a little).
uint32_t Dominant(uint32_t pixel)
{
    uint32_t result = 0xFF000000;
    for (int shift : {16, 8, 0})
        if (((pixel >> shift) & 0xFF) > 170)
            result |= 0xFFu << shift;
    return result;
}

TEST(Brush, TextureRepeatsUnderItsMatrix)
{
    for (PixelFormat format : {PixelFormat::Argb32, PixelFormat::Indexed8}) {
        SCOPED_TRACE(static_cast<int>(format));
        std::shared_ptr<Image> image = Checker(format);
        auto brush = Brush::BrushFromImage(image);
        image.reset(); // the brush shares the image
        ASSERT_EQ(brush->GetKind(), Brush::Kind::Texture);
        ASSERT_NE(brush->GetTexture(), nullptr);

        // Texels of 4 x 4 pixels, shifted right by one texel: the columns swap.
        brush->GetMatrix().ScalePercent(400, false);
        brush->GetMatrix().Translate(4, 0, false);
        CairoPixels pixels(24, 24);
        FillWith(pixels, *brush);
        const uint32_t texels[2][2] = {{kRed, kGreen}, {kBlue, kWhite}};
        for (int y = 1; y < 24; y += 4) {
            for (int x = 1; x < 24; x += 4) {
                const uint32_t expected = texels[(y / 4) % 2][(x / 4 + 1) % 2];
                EXPECT_EQ(Dominant(pixels.Straight(x, y)), expected) << x << ", " << y;
                EXPECT_EQ(Dominant(pixels.Straight(x + 1, y + 1)), expected) << x + 1 << ", " << y + 1;
            }
        }
    }

    // No image, or one without a bitmap: a brush that paints nothing.
    for (const auto& image : {std::shared_ptr<Image>(), Image::Create(0, 5, PixelFormat::Argb32)}) {
        CairoPixels empty(4, 4);
        FillWith(empty, *Brush::BrushFromImage(image));
        EXPECT_EQ(empty.Premultiplied(1, 1), 0u);
        EXPECT_EQ(cairo_status(empty.Context()), CAIRO_STATUS_SUCCESS);
    }
}

// The boundary of the square (0, 0)-(size, size) with straight sides, walked from (0, 0) up.
std::array<Point, 12> SquareBoundary(float size)
{
    std::array<Point, 12> points;
    const Point corners[4] = {{0, 0}, {0, size}, {size, size}, {size, 0}};
    for (int side = 0; side < 4; ++side) {
        const Point& from = corners[side];
        const Point& to = corners[(side + 1) % 4];
        points[side * 3] = from;
        points[side * 3 + 1] = {from.x + (to.x - from.x) / 3, from.y + (to.y - from.y) / 3};
        points[side * 3 + 2] = {from.x + 2 * (to.x - from.x) / 3, from.y + 2 * (to.y - from.y) / 3};
    }
    return points;
}

TEST(Brush, MeshPatchesColourTheirCorners)
{
    const std::array<uint32_t, 4> colours = {kRed, kGreen, kBlue, kWhite};
    const std::array<Point, 12> boundary = SquareBoundary(32);

    CairoPixels coons(32, 32);
    auto mesh = Brush::Mesh();
    mesh->AddCoonsPatch(boundary, colours);
    FillWith(coons, *mesh);
    EXPECT_TRUE(NearPixel(coons.Straight(0, 0), kRed, 24)) << std::hex << coons.Straight(0, 0);
    EXPECT_TRUE(NearPixel(coons.Straight(0, 31), kGreen, 24)) << std::hex << coons.Straight(0, 31);
    EXPECT_TRUE(NearPixel(coons.Straight(31, 31), kBlue, 24)) << std::hex << coons.Straight(31, 31);
    EXPECT_TRUE(NearPixel(coons.Straight(31, 0), kWhite, 24)) << std::hex << coons.Straight(31, 0);

    // A tensor patch whose inner points are those a Coons patch implies for straight sides, in
    // the order nearest corner 0, 1, 2, 3, paints the same.
    const std::array<Point, 4> inner = {Point{32.0f / 3, 32.0f / 3}, Point{32.0f / 3, 64.0f / 3},
                                        Point{64.0f / 3, 64.0f / 3}, Point{64.0f / 3, 32.0f / 3}};
    CairoPixels tensor(32, 32);
    auto tensorMesh = Brush::Mesh();
    tensorMesh->AddTensorPatch(boundary, inner, colours);
    FillWith(tensor, *tensorMesh);
    for (int y = 0; y < 32; y += 3)
        for (int x = 0; x < 32; x += 3)
            ASSERT_TRUE(NearPixel(tensor.Straight(x, y), coons.Straight(x, y), 2)) << x << ", " << y;

    // Patches go only into a mesh: a solid brush, which has no cairo pattern, paints its colour still.
    Brush solid(kRed);
    solid.AddCoonsPatch(boundary, colours);
    EXPECT_EQ(solid.GetPattern(), nullptr);
    CairoPixels plain(4, 4);
    FillWith(plain, solid);
    EXPECT_TRUE(NearPixel(plain.Straight(1, 1), kRed, 0));
}

} // namespace
} // namespace Zelk
