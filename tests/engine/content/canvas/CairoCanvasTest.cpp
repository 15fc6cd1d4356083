#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/canvas/BlendModes.h"
#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/DrawContext.h"
#include "engine/content/canvas/Region.h"
#include "engine/content/colour/Color.h"
#include "engine/content/images/Image.h"
#include "engine/objects/geometry/Path.h"
#include "engine/objects/geometry/Quadrangle.h"
#include "engine/objects/geometry/Rectangle.h"
#include "tests/engine/content/canvas/FakeDevice.h"

namespace Zelk {
namespace {

using Test::FakeDevice;
using Test::PixelAt;
using Test::SetPixelAt;

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// The box the rectangle operations draw: left x, top y, w × h.
Rectangle Box(float x, float y, float w, float h)
{
    return Rectangle::ConstructFromValues(x, y, x + w, y + h);
}

Matrix Translation(float dx, float dy)
{
    return Matrix(1, 0, 0, 1, dx, dy);
}

int CountPixels(cairo_surface_t* surface, uint32_t colour)
{
    int count = 0;
    for (int y = 0; y < cairo_image_surface_get_height(surface); ++y)
        for (int x = 0; x < cairo_image_surface_get_width(surface); ++x)
            count += PixelAt(surface, x, y) == colour;
    return count;
}

// The pixels equal to the colour, as rows of '#' and '.'.
std::string Picture(cairo_surface_t* surface, uint32_t colour)
{
    std::string text;
    for (int y = 0; y < cairo_image_surface_get_height(surface); ++y) {
        for (int x = 0; x < cairo_image_surface_get_width(surface); ++x)
            text += PixelAt(surface, x, y) == colour ? '#' : '.';
        text += '\n';
    }
    return text;
}

// The area of a region in device pixels, on a surface of the size.
double RegionArea(const Region& region, int width, int height)
{
    const CairoSurface mask = region.Rasterise(width, height, Matrix(), true);
    cairo_surface_flush(mask.get());
    double sum = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            sum +=
                cairo_image_surface_get_data(mask.get())[y * cairo_image_surface_get_stride(mask.get()) + x];
    return sum / 255.0;
}

std::vector<uint8_t> Bytes(cairo_surface_t* surface)
{
    cairo_surface_flush(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    return {data, data + cairo_image_surface_get_stride(surface) * cairo_image_surface_get_height(surface)};
}

// Every pixel a different colour, some of them translucent.
void FillWithPattern(cairo_surface_t* surface)
{
    for (int y = 0; y < cairo_image_surface_get_height(surface); ++y)
        for (int x = 0; x < cairo_image_surface_get_width(surface); ++x) {
            const uint32_t alpha = (x + y) % 3 == 0 ? 0x80 : 0xFF;
            const uint32_t r = (x * 13) % (alpha + 1), g = (y * 17) % (alpha + 1),
                           b = ((x + y) * 7) % (alpha + 1);
            SetPixelAt(surface, x, y, alpha << 24 | r << 16 | g << 8 | b);
        }
}

TEST(CairoCanvas, MemoryCanvasesTakeRoundedSizesAndTheirDevicesMetrics)
{
    FakeDevice device(300, 200, 150);
    CairoCanvas canvas(device, 300, 200);
    EXPECT_FALSE(canvas.IsMemoryCanvas());
    EXPECT_EQ(canvas.GetDeviceResolution().width, 300.0f);
    EXPECT_EQ(canvas.GetDeviceDPI().height, 150.0f);
    EXPECT_EQ(canvas.GetDeviceSizeMM().width, 50.0f);

    struct Case
    {
        float width, height;
        int pixelsWide, pixelsHigh;
    };
    const Case cases[] = {{10.5f, 4.49f, 11, 4}, {0.5f, 1.5f, 1, 2}, {0, 0, 1, 1}, {-2.5f, 3, 1, 1}};
    for (const Case& c : cases) {
        std::unique_ptr<Canvas> memory = canvas.CreateCompatible(c.width, c.height);
        ASSERT_NE(memory, nullptr) << c.width;
        auto& cairo = static_cast<CairoCanvas&>(*memory);
        EXPECT_TRUE(cairo.IsMemoryCanvas());
        EXPECT_EQ(cairo_image_surface_get_width(cairo.GetSurface()), c.pixelsWide) << c.width;
        EXPECT_EQ(cairo_image_surface_get_height(cairo.GetSurface()), c.pixelsHigh) << c.height;
        EXPECT_EQ(memory->GetWidth(), c.width);
        EXPECT_EQ(memory->GetDeviceDPI().width, 150.0f);
        EXPECT_EQ(memory->GetDeviceResolution().height, 200.0f);
        // A memory canvas makes none of its own.
        EXPECT_EQ(memory->CreateCompatible(5, 5), nullptr);
    }
    // Beyond what a surface may hold: none.
    EXPECT_EQ(canvas.CreateCompatible(40000, 10), nullptr);

    // Reset rebinds to the new size, drawing again on the pixels it has when they are big
    // enough, and takes the reference device's metrics.
    std::unique_ptr<Canvas> memory = canvas.CreateCompatible(100, 80);
    auto& cairo = static_cast<CairoCanvas&>(*memory);
    const unsigned char* pixels = cairo_image_surface_get_data(cairo.GetSurface());
    memory->MatrixRef().Translate(5, 5, false);
    FakeDevice other(50, 50, 300);
    CairoCanvas otherCanvas(other, 50, 50);
    memory->Reset(90.4f, 70, &otherCanvas);
    EXPECT_EQ(cairo_image_surface_get_width(cairo.GetSurface()), 90);
    EXPECT_EQ(cairo_image_surface_get_height(cairo.GetSurface()), 70);
    EXPECT_EQ(cairo_image_surface_get_data(cairo.GetSurface()), pixels);
    EXPECT_TRUE(memory->GetMatrix().IsIdentity());
    EXPECT_EQ(memory->GetDeviceDPI().width, 300.0f);
    memory->Clear(kRed);
    EXPECT_EQ(CountPixels(cairo.GetSurface(), kRed), 90 * 70);
    memory->Reset(200, 100, &canvas);
    EXPECT_EQ(cairo_image_surface_get_width(cairo.GetSurface()), 200);
    memory->Clear(kRed);
    EXPECT_EQ(CountPixels(cairo.GetSurface(), kRed), 200 * 100);
}

TEST(CairoCanvas, ImageCanvasesDrawIntoTheImage)
{
    std::shared_ptr<Image> image = Image::Create(40, 20, PixelFormat::Argb32);
    image->SetResolution(200, 100);
    CairoCanvas canvas(image);
    EXPECT_EQ(canvas.GetWidth(), 40.0f);
    EXPECT_EQ(canvas.GetDeviceResolution().height, 20.0f);
    EXPECT_EQ(canvas.GetDeviceDPI().width, 200.0f);
    EXPECT_FLOAT_EQ(canvas.GetDeviceSizeMM().width, 5.08f);
    EXPECT_FLOAT_EQ(canvas.GetDeviceSizeMM().height, 5.08f);
    std::unique_ptr<Canvas> memory = canvas.CreateCompatible(8, 8);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->GetDeviceDPI().height, 100.0f);

    canvas.FillRectangle(Box(0, 0, 10, 20), Brush(kRed), Matrix());
    {
        ImageBitsLock lock(*image, false);
        ASSERT_TRUE(lock);
        EXPECT_EQ(lock.Pixels(5)[9], kRed);
        EXPECT_EQ(lock.Pixels(5)[10], 0u);
    }

    // Indexed pixels cannot be drawn into: nothing happens.
    std::shared_ptr<Image> indexed = Image::Create(8, 8, PixelFormat::Indexed8);
    CairoCanvas onIndexed(indexed);
    EXPECT_EQ(onIndexed.GetSurface(), nullptr);
    onIndexed.FillRectangle(Box(0, 0, 8, 8), Brush(kRed), Matrix());
    onIndexed.Clear(kRed);
    ImageBitsLock lock(*indexed, false);
    EXPECT_EQ(lock.Row(3)[3], 0);
}

// Clearing sets every pixel, whatever the clip, as painting the colour with SOURCE does: written
// straight into the pixels for opaque and transparent colours, through cairo for the others.
TEST(CairoCanvas, ClearingSetsEveryPixelAsPaintingTheColourDoes)
{
    for (const uint32_t argb : {0xFFFFFFFFu, 0u, 0x00336699u, 0xFF336699u, 0xFF000000u, 0x80336699u}) {
        std::shared_ptr<Image> image = Image::Create(37, 11, PixelFormat::Argb32);
        CairoCanvas canvas(image);
        FillWithPattern(canvas.GetSurface());
        Region clip(Rectangle::ConstructFromValues(3, 9, 20, 2));
        canvas.SetClipRegion(clip, kClipReplace);
        canvas.Clear(argb);

        const CairoSurface painted(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 37, 11));
        FillWithPattern(painted.get());
        const CairoContext context(cairo_create(painted.get()));
        cairo_set_operator(context.get(), CAIRO_OPERATOR_SOURCE);
        const auto channel = [argb](int shift) {
            return static_cast<double>((argb >> shift) & 0xFF) / 255.0;
        };
        cairo_set_source_rgba(context.get(), channel(16), channel(8), channel(0), channel(24));
        cairo_paint(context.get());
        EXPECT_EQ(Bytes(canvas.GetSurface()), Bytes(painted.get())) << std::hex << argb;
        // Drawing goes on as before: the clip is kept.
        canvas.FillRectangle(Box(0, 0, 37, 11), Brush(kRed), Matrix());
        EXPECT_EQ(PixelAt(canvas.GetSurface(), 0, 0), PixelAt(painted.get(), 0, 0));
        EXPECT_EQ(PixelAt(canvas.GetSurface(), 5, 5), kRed);
    }
}

TEST(CairoCanvas, RectanglesStandOnTheirTopLeftAndPolygonsFillByTheirRule)
{
    FakeDevice device(12, 12);
    CairoCanvas canvas(device, 12, 12);
    canvas.SetAntialias(false);
    // Left x1, top y2, |x2 - x1| wide and |y2 - y1| high, also with the corners the other way.
    Rectangle flipped = Box(2, 3, 5, 4);
    flipped.x2 = -3;
    canvas.FillRectangle(flipped, Brush(kRed), Translation(1, 0));
    EXPECT_EQ(Picture(device.GetSurface(), kRed), "............\n"
                                                  "............\n"
                                                  "............\n"
                                                  "...#####....\n"
                                                  "...#####....\n"
                                                  "...#####....\n"
                                                  "...#####....\n"
                                                  "............\n"
                                                  "............\n"
                                                  "............\n"
                                                  "............\n"
                                                  "............\n");
    // The matrix acted for that call only.
    EXPECT_TRUE(canvas.GetMatrix().IsIdentity());

    // The Current forms draw only what is set.
    canvas.Clear(0);
    canvas.DrawRectangleCurrent(Box(0, 0, 12, 12));
    canvas.DrawEllipseCurrent(Box(0, 0, 12, 12));
    canvas.DrawLineCurrent({0, 6}, {12, 6});
    EXPECT_EQ(CountPixels(device.GetSurface(), 0), 144);

    // A pentagram: its centre is inside by the winding rule, outside by the even-odd rule, which
    // the Current form uses.
    const Point star[] = {{6, 0}, {9.5f, 11}, {0.5f, 4}, {11.5f, 4}, {2.5f, 11}};
    canvas.FillPolygon(star, Brush(kRed), Matrix());
    EXPECT_EQ(PixelAt(device.GetSurface(), 6, 6), kRed);
    canvas.Clear(0);
    canvas.SetBrush(kRed);
    canvas.DrawPolygonCurrent(star);
    EXPECT_EQ(PixelAt(device.GetSurface(), 6, 6), 0u);
    EXPECT_EQ(PixelAt(device.GetSurface(), 6, 2), kRed);

    // Draw forms fill, then outline; the Current forms outline, then fill, so that the brush
    // covers the inner half of the outline. A 4-unit outline of (2, 2, 8, 8) covers 0 to 3.
    constexpr uint32_t kBlue = 0xFF0000FFu;
    canvas.Clear(0);
    canvas.DrawRectangle(Box(2, 2, 8, 8), Pen(kRed, 4), Brush(kBlue), Matrix());
    EXPECT_EQ(PixelAt(device.GetSurface(), 3, 6), kRed);
    EXPECT_EQ(PixelAt(device.GetSurface(), 6, 6), kBlue);
    canvas.Clear(0);
    canvas.SetPen(kRed);
    canvas.DrawRectangleCurrent(Box(2, 2, 8, 8));
    EXPECT_EQ(PixelAt(device.GetSurface(), 2, 6), kRed);
    EXPECT_EQ(PixelAt(device.GetSurface(), 6, 6), kRed); // the current brush, set above
    canvas.Clear(0);
    canvas.SetBrush(kBlue);
    canvas.SetPen(kRed);
    canvas.DrawEllipseCurrent(Box(0, 0, 12, 12));
    EXPECT_EQ(PixelAt(device.GetSurface(), 6, 6), kBlue);

    // A region under a matrix: a rectangle less a hole, moved by (1, 1).
    canvas.Clear(0);
    Region region(Rectangle::ConstructFromValues(0, 6, 6, 0)); // (0, 0) to (6, 6)
    region.Exclude(Region(Rectangle::ConstructFromValues(2, 4, 4, 2)));
    canvas.FillRegion(region, Brush(kRed), Translation(1, 1));
    EXPECT_EQ(CountPixels(device.GetSurface(), kRed), 32);
    EXPECT_EQ(PixelAt(device.GetSurface(), 1, 1), kRed);
    EXPECT_EQ(PixelAt(device.GetSurface(), 3, 3), 0u);
    EXPECT_EQ(PixelAt(device.GetSurface(), 7, 7), 0u);
}

TEST(CairoCanvas, SavedStatesComeBackWhole)
{
    FakeDevice device(40, 40);
    CairoCanvas canvas(device, 40, 40);
    canvas.RestoreState(); // an empty stack: nothing
    const Matrix first(2, 0, 0, 2, 1, 1);
    canvas.MatrixRef() = first;
    canvas.SetAntialias(false);
    canvas.SetHighQualityInterpolation(false);
    canvas.strokeAlpha = 0.5f;
    canvas.fillAlpha = 0.25f;
    canvas.blendMode = 3;
    Path clip(Path::kFillWinding);
    clip.AddRectangle(0, 0, 10, 10); // device (1, 1) to (21, 21)
    canvas.SetClipPath(clip, kClipReplace);

    canvas.SaveState();
    canvas.MatrixRef().Translate(3, 3, true);
    canvas.SetAntialias(true);
    canvas.SetHighQualityInterpolation(true);
    canvas.strokeAlpha = canvas.fillAlpha = 1.0f;
    canvas.blendMode = 5;
    canvas.SetClipPath(clip, kClipIntersect);
    canvas.SaveState();
    canvas.MatrixRef().SetIdentity();
    Path far(Path::kFillWinding);
    far.AddRectangle(30, 30, 40, 40);
    canvas.SetClipPath(far, kClipUnion); // a mask of the surface
    canvas.blendMode = 7;
    EXPECT_EQ(RegionArea(*canvas.GetClip(), 40, 40), 14 * 14 + 100.0);
    canvas.RestoreState();
    EXPECT_EQ(canvas.blendMode, 5);
    EXPECT_EQ(RegionArea(*canvas.GetClip(), 40, 40), 14.0 * 14); // (7, 7) to (21, 21)
    canvas.RestoreState();

    EXPECT_EQ(canvas.GetMatrix(), first);
    EXPECT_FALSE(canvas.IsAntialias());
    EXPECT_FALSE(canvas.IsHighQualityInterpolation());
    EXPECT_EQ(canvas.strokeAlpha, 0.5f);
    EXPECT_EQ(canvas.fillAlpha, 0.25f);
    EXPECT_EQ(canvas.blendMode, 3);
    EXPECT_EQ(RegionArea(*canvas.GetClip(), 40, 40), 400.0);
    // And the restored state is the one drawing uses.
    canvas.FillRectangle(Box(-10, -10, 100, 100), Brush(kRed), Matrix());
    EXPECT_EQ(CountPixels(device.GetSurface(), kRed), 400);
    EXPECT_EQ(PixelAt(device.GetSurface(), 1, 1), kRed);
    EXPECT_EQ(PixelAt(device.GetSurface(), 21, 21), 0u);
    canvas.RestoreState();
    EXPECT_EQ(canvas.GetMatrix(), first);
}

// Each step combines a square with the clip; the clip read back and what a fill paints agree.
TEST(CairoCanvas, ClipsCombineByReplaceIntersectAndUnion)
{
    struct Step
    {
        float x1, y1, x2, y2;
        int32_t mode;
        bool asRegion;
        double area;
    };
    const Step steps[] = {
        {0, 0, 20, 20, kClipReplace, false, 400},
        {10, 10, 30, 30, kClipIntersect, true, 100},
        {30, 30, 40, 40, kClipUnion, false, 200},
        {0, 0, 35, 35, kClipIntersect, false, 125},
        {35, 0, 40, 5, kClipUnion, true, 150},
        {0, 0, 10, 40, 3, false, 150}, // not a mode: nothing changes
        {0, 0, 5, 5, kClipReplace, true, 25},
        {5, 5, 10, 10, kClipUnion, false, 50},
    };
    FakeDevice device(40, 40);
    CairoCanvas canvas(device, 40, 40);
    canvas.SetAntialias(false);
    EXPECT_EQ(RegionArea(*canvas.GetClip(), 40, 40), 1600.0);
    for (const Step& step : steps) {
        if (step.asRegion) {
            canvas.SetClipRegion(Region(Rectangle::ConstructFromValues(step.x1, step.y2, step.x2, step.y1)),
                                 step.mode);
        } else {
            Path path(Path::kFillWinding);
            path.AddRectangle(step.x1, step.y1, step.x2, step.y2);
            canvas.SetClipPath(path, step.mode);
        }
        EXPECT_EQ(RegionArea(*canvas.GetClip(), 40, 40), step.area) << step.x1 << " " << step.mode;
        canvas.Clear(0);
        canvas.FillRectangle(Box(0, 0, 40, 40), Brush(kRed), Matrix());
        EXPECT_EQ(CountPixels(device.GetSurface(), kRed), step.area) << step.x1 << " " << step.mode;
    }

    // A union with nothing clipped leaves nothing clipped; Clear paints past any clip.
    CairoCanvas fresh(device, 40, 40);
    Path path(Path::kFillWinding);
    path.AddRectangle(0, 0, 5, 5);
    fresh.SetClipPath(path, kClipUnion);
    EXPECT_EQ(RegionArea(*fresh.GetClip(), 40, 40), 1600.0);
    fresh.SetClipPath(path, kClipReplace);
    fresh.Clear(kRed);
    EXPECT_EQ(CountPixels(device.GetSurface(), kRed), 1600);
    // Without blending: a transparent clear leaves transparent pixels.
    fresh.Clear(0x00FFFFFFu);
    EXPECT_EQ(CountPixels(device.GetSurface(), 0), 1600);

    // FillClip paints the clip with the colour at the canvas's fill opacity.
    fresh.fillAlpha = 1.0f;
    fresh.FillClip(std::make_shared<ColorDeviceRGB>(nullptr, 1.0f, 0.0f, 0.0f));
    EXPECT_EQ(CountPixels(device.GetSurface(), kRed), 25);
}

// A smooth clip is smooth whether the canvas smoothed its drawings when it was made or not, and
// leaves that setting as it was: a fill of the whole canvas through a slanted clip is the clip's
// shape filled smoothly, and a stroke across the clip's edge draws the same pixels either way.
TEST(CairoCanvas, ASmoothClipIsSmoothWhateverTheSettingWhenItWasMade)
{
    Path triangle(Path::kFillWinding);
    triangle.AddLine(3.3f, 2.0f, 36.0f, 9.7f);
    triangle.AddLine(36.0f, 9.7f, 12.5f, 37.2f);
    triangle.CloseFigure();
    Path line(Path::kFillWinding);
    line.AddLine(0.0f, 30.0f, 40.0f, 4.0f);

    FakeDevice shapeDevice(40, 40);
    CairoCanvas shape(shapeDevice, 40, 40);
    shape.SetAntialias(true);
    shape.Clear(kWhite);
    shape.FillPath(triangle, Brush(kRed));
    std::vector<std::vector<uint8_t>> strokes;
    for (const bool smoothAtClip : {false, true}) {
        SCOPED_TRACE(smoothAtClip);
        FakeDevice device(40, 40);
        CairoCanvas canvas(device, 40, 40);
        canvas.SetAntialias(smoothAtClip);
        canvas.SetSmoothClipPath(triangle, kClipReplace);
        EXPECT_EQ(canvas.IsAntialias(), smoothAtClip);
        canvas.SetAntialias(true);
        canvas.Clear(kWhite);
        canvas.FillRectangle(Box(0, 0, 40, 40), Brush(kRed), Matrix());
        EXPECT_EQ(Bytes(device.GetSurface()), Bytes(shapeDevice.GetSurface()));
        canvas.Clear(kWhite);
        canvas.StrokePath(line, Pen(kRed, 3));
        strokes.push_back(Bytes(device.GetSurface()));
    }
    EXPECT_EQ(strokes[0], strokes[1]);
    // The edges are smooth: pixels between red and white.
    const int partial =
        40 * 40 - CountPixels(shapeDevice.GetSurface(), kRed) - CountPixels(shapeDevice.GetSurface(), kWhite);
    EXPECT_GT(partial, 40);
}

TEST(CairoCanvas, InvertingTwiceGivesThePixelsBack)
{
    FakeDevice device(24, 24);
    CairoCanvas canvas(device, 24, 24);
    FillWithPattern(device.GetSurface());
    const std::vector<uint8_t> before = Bytes(device.GetSurface());

    // Under a scale of 2 the corners (1.2, 1.2) and (5.6, 4.4) land on device (2.4, 2.4) and
    // (11.2, 8.8), rounded to 2 and 11, 9: pixels 2 to 10 across and 2 to 8 down.
    canvas.MatrixRef().ScalePercent(200, false);
    canvas.InvertRectangle(Rectangle::ConstructFromValues(1.2f, 1.2f, 5.6f, 4.4f), Matrix());
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const uint32_t was = reinterpret_cast<const uint32_t*>(before.data() + y * 96)[x];
            const uint32_t now = PixelAt(device.GetSurface(), x, y);
            const bool inside = x >= 2 && x <= 10 && y >= 2 && y <= 8;
            if (!inside) {
                EXPECT_EQ(now, was) << x << "," << y;
                continue;
            }
            // Alpha kept, each colour its complement within alpha (opaque: XOR with white).
            const uint32_t a = was >> 24;
            EXPECT_EQ(now >> 24, a);
            for (int shift : {16, 8, 0})
                EXPECT_EQ((now >> shift) & 0xFF, a - ((was >> shift) & 0xFF)) << x << "," << y;
            if (a == 0xFF) {
                EXPECT_EQ(now, was ^ 0x00FFFFFFu);
            }
        }
    canvas.InvertRectangle(Rectangle::ConstructFromValues(1.2f, 1.2f, 5.6f, 4.4f), Matrix());
    EXPECT_EQ(Bytes(device.GetSurface()), before);

    // A quadrangle by the winding rule, and a region mapped by the transform and then the matrix.
    const auto was = [&](int x, int y) {
        return reinterpret_cast<const uint32_t*>(before.data() + y * 96)[x];
    };
    const auto inverted = [&](int x, int y) {
        const uint32_t p = was(x, y), a = p >> 24;
        return (p & 0xFF000000u) | (a - ((p >> 16) & 0xFF)) << 16 | (a - ((p >> 8) & 0xFF)) << 8 |
               (a - (p & 0xFF));
    };
    Quadrangle diamond;
    diamond.points = {Point{3, 0.5f}, Point{5.5f, 3}, Point{3, 5.5f}, Point{0.5f, 3}};
    canvas.InvertQuadrangle(diamond, Translation(0.5f, 0));
    EXPECT_EQ(PixelAt(device.GetSurface(), 7, 6), inverted(7, 6)); // the centre (7, 6)
    EXPECT_EQ(PixelAt(device.GetSurface(), 7, 2), inverted(7, 2)); // near the top corner (7, 1)
    EXPECT_EQ(PixelAt(device.GetSurface(), 3, 2), was(3, 2));      // outside its upper left edge
    canvas.InvertQuadrangle(diamond, Translation(0.5f, 0));
    EXPECT_EQ(Bytes(device.GetSurface()), before);

    // (0, 0) to (2, 2) scaled by 2, then moved by 3: pixels 3 to 6 across, 0 to 3 down.
    canvas.InvertRegion(Region(Rectangle::ConstructFromValues(0, 2, 2, 0)), Translation(3, 0));
    EXPECT_EQ(PixelAt(device.GetSurface(), 3, 3), inverted(3, 3));
    EXPECT_EQ(PixelAt(device.GetSurface(), 6, 0), inverted(6, 0));
    EXPECT_EQ(PixelAt(device.GetSurface(), 7, 3), was(7, 3));
    EXPECT_EQ(PixelAt(device.GetSurface(), 3, 4), was(3, 4));
}

TEST(CairoCanvas, PixelTransfersPlaceThePixelsByBothMatrices)
{
    FakeDevice device(50, 50);
    CairoCanvas screen(device, 50, 50);
    std::unique_ptr<Canvas> image = screen.CreateCompatible(20, 20);
    cairo_surface_t* source = static_cast<CairoCanvas&>(*image).GetSurface();
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            SetPixelAt(source, x, y, 0xFF000000u | x << 16 | y << 8);
    SetPixelAt(source, 4, 3, 0x40202020u); // translucent: replaces what lies beneath

    screen.Clear(kWhite);
    ASSERT_TRUE(image->CopyTo(screen, {5, 4}, Translation(10, 20), Translation(3, 2)));
    for (int y = 18; y < 26; ++y)
        for (int x = 8; x < 17; ++x) {
            const bool copied = x >= 10 && x < 15 && y >= 20 && y < 24;
            const uint32_t expected = !copied                ? kWhite
                                      : (x == 11 && y == 21) ? 0x40202020u
                                                             : 0xFF000000u | (x - 7) << 16 | (y - 18) << 8;
            EXPECT_EQ(PixelAt(device.GetSurface(), x, y), expected) << x << "," << y;
        }

    // Twice as large: each source pixel becomes two by two.
    screen.Clear(kWhite);
    ASSERT_TRUE(image->StretchTo(screen, {10, 8}, {5, 4}, Translation(1, 1), Translation(3, 2)));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool copied = x >= 1 && x < 11 && y >= 1 && y < 9;
            const int sx = 3 + (x - 1) / 2, sy = 2 + (y - 1) / 2;
            const uint32_t expected = !copied ? kWhite : PixelAt(source, sx, sy);
            EXPECT_EQ(PixelAt(device.GetSurface(), x, y), expected) << x << "," << y;
        }

    // A canvas without pixels cannot take part; a canvas copies onto itself from a copy.
    std::shared_ptr<Image> indexed = Image::Create(8, 8, PixelFormat::Indexed8);
    CairoCanvas onIndexed(indexed);
    EXPECT_FALSE(image->CopyTo(onIndexed, {5, 5}, Matrix(), Matrix()));
    EXPECT_FALSE(onIndexed.CopyTo(screen, {5, 5}, Matrix(), Matrix()));
    ASSERT_TRUE(image->CopyTo(*image, {10, 10}, Translation(1, 0), Matrix()));
    EXPECT_EQ(PixelAt(source, 9, 5), 0xFF000000u | 8 << 16 | 5 << 8);
    EXPECT_EQ(PixelAt(source, 0, 5), 0xFF000000u | 0 << 16 | 5 << 8);
}

TEST(CairoCanvas, BlackAndWhiteByTheAverageOfTheColour)
{
    struct Case
    {
        uint32_t pixel, expected;
    };
    const Case cases[] = {
        {0xFF808080u, 0xFFFFFFFFu}, // (128, 128, 128): average 128
        {0xFF7F8080u, 0xFF000000u}, // (127, 128, 128): average 127
        {0xFFFF0000u, 0xFF000000u}, // 85
        {0xFFFFFF00u, 0xFFFFFFFFu}, // 170
        {0x80404040u, 0x80808080u}, // half opaque (128, 128, 128): white, alpha kept
        {0x00000000u, 0x00000000u},
    };
    FakeDevice device(6, 1);
    CairoCanvas canvas(device, 6, 1);
    for (int i = 0; i < 6; ++i)
        SetPixelAt(device.GetSurface(), i, 0, cases[i].pixel);
    canvas.ConvertToBlackAndWhite();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(PixelAt(device.GetSurface(), i, 0), cases[i].expected) << i;
}

TEST(CairoCanvas, AStopFlagAlreadySetLeavesTheCanvasUntouched)
{
    FakeDevice device(16, 16);
    CairoCanvas canvas(device, 16, 16);
    FillWithPattern(device.GetSurface());
    const std::vector<uint8_t> before = Bytes(device.GetSurface());
    std::unique_ptr<Canvas> other = canvas.CreateCompatible(16, 16);
    other->Clear(kRed);

    std::atomic<bool> stop{true};
    DrawContext context{&canvas, Rectangle::ConstructFromValues(0, 0, 0, 0), &stop};
    EXPECT_TRUE(context.IsStopped());
    EXPECT_TRUE(context.DrawsEverything());
    {
        CanvasStopScope scope(context);
        canvas.FillRectangle(Box(0, 0, 16, 16), Brush(kRed), Matrix());
        canvas.Clear(kRed);
        canvas.InvertRectangle(Box(0, 0, 16, 16), Matrix());
        canvas.ConvertToBlackAndWhite();
        canvas.FillEllipse(Box(0, 0, 16, 16), Brush(kRed), Matrix());
        EXPECT_FALSE(other->CopyTo(canvas, {16, 16}, Matrix(), Matrix()));
        canvas.StrokeLine({0, 0}, {16, 16}, Pen(kRed, 3), Matrix());
        EXPECT_EQ(Bytes(device.GetSurface()), before);
    }
    // The scope gave the flag back: drawing goes on.
    EXPECT_EQ(canvas.GetStopFlag(), nullptr);
    canvas.Clear(kRed);
    EXPECT_EQ(CountPixels(device.GetSurface(), kRed), 256);
}

TEST(CairoCanvas, ATransformWithoutInverseDrawsNothingAndIsNoted)
{
    FakeDevice device(8, 8);
    CairoCanvas canvas(device, 8, 8);
    canvas.MatrixRef().SetValues(0, 0, 0, 0, 1, 1);
    canvas.FillRectangle(Box(0, 0, 8, 8), Brush(kRed), Matrix());
    EXPECT_EQ(CountPixels(device.GetSurface(), kRed), 0);
    EXPECT_EQ(canvas.GetLastStatus(), CAIRO_STATUS_INVALID_MATRIX);
    // A singular matrix of one call draws nothing either, and leaves the canvas working.
    canvas.MatrixRef().SetIdentity();
    canvas.FillRectangle(Box(0, 0, 8, 8), Brush(kRed), Matrix(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(CountPixels(device.GetSurface(), kRed), 0);
    canvas.FillRectangle(Box(0, 0, 8, 4), Brush(kRed), Matrix());
    EXPECT_EQ(CountPixels(device.GetSurface(), kRed), 32);
}

// A knockout group covers only the device box of what its path's fill and stroke paint; whatever
// the width, joins, caps, pen matrix, transform and clip, it draws the pixels of a group that
// covers the whole canvas.
TEST(CairoCanvas, KnockoutGroupsBoundedByTheirPathDrawAsWholeCanvasOnes)
{
    struct Case
    {
        const char* name;
        Matrix transform;
        float width;
        int32_t join, cap;
        float miterLimit;
        Matrix penMatrix;
        bool clipped;
    };
    const Case cases[] = {
        {"long miter", Matrix(), 3.0f, 0, 0, 10.0f, Matrix(), false},
        {"square caps, scaled", Matrix(1.5f, 0, 0, 1.5f, -4, 2), 4.0f, 2, 2, 4.0f, Matrix(), false},
        {"round, rotated and skewed", Matrix(0.8f, 0.6f, -0.4f, 0.9f, 20, -6), 5.0f, 1, 1, 10.0f, Matrix(),
         false},
        {"hairline", Matrix(3, 0, 0, 3, -20, -20), 0.0f, 0, 0, 10.0f, Matrix(), false},
        {"thinnest width", Matrix(0.5f, 0, 0, 0.5f, 10, 10), 0.05f, 0, 2, 10.0f, Matrix(), false},
        {"pen matrix", Matrix(), 2.0f, 0, 2, 10.0f, Matrix(3, 0, 0.5f, 0.5f, 0, 0), false},
        {"clipped", Matrix(1, 0, 0, 1, 2, 3), 6.0f, 0, 2, 10.0f, Matrix(), true},
    };
    // A V whose tip is sharp enough for a long miter, an open line and a curve, some of them
    // reaching past the canvas.
    Path path(Path::kFillWinding);
    path.AddLine(8, 28, 48, 34);
    path.AddLine(48, 34, 8, 40);
    path.CloseFigure();
    path.StartFigure();
    path.AddLine(20, 8, 58, 12);
    path.StartFigure();
    path.AddBezier(4, 60, 30, 44, 50, 76, 70, 50);
    Path everything(Path::kFillWinding);
    everything.AddRectangle(-1000, -1000, 1000, 1000);

    for (const Case& c : cases) {
        auto draw = [&](bool bounded) {
            FakeDevice device(64, 64);
            CairoCanvas canvas(device, 64, 64);
            FillWithPattern(device.GetSurface());
            if (c.clipped) {
                // A union is kept as a mask, applied to the group once.
                Path left(Path::kFillWinding), right(Path::kFillWinding);
                left.AddRectangle(0, 0, 30.5f, 64);
                right.AddRectangle(44, 10, 64, 50);
                canvas.SetClipPath(left, kClipReplace);
                canvas.SetClipPath(right, kClipUnion);
            }
            canvas.MatrixRef() = c.transform;
            canvas.fillAlpha = 0.5f;
            canvas.strokeAlpha = 0.75f;
            canvas.blendMode = kBlendMultiply;
            Pen pen(0xC000A0FFu, c.width);
            pen.SetLineJoin(c.join);
            pen.SetLineCap(c.cap);
            pen.SetMiterLimit(c.miterLimit);
            pen.GetMatrix() = c.penMatrix;
            {
                KnockoutGroup group(canvas, true, bounded ? path : everything, bounded ? &pen : nullptr);
                canvas.FillPath(path, Brush(0x80FF4000u));
                group.KnockOut();
                canvas.StrokePath(path, pen);
            }
            return Bytes(device.GetSurface());
        };
        EXPECT_TRUE(draw(true) == draw(false)) << c.name;
    }
}

} // namespace
} // namespace Zelk

namespace Zelk {
namespace {

// A glyph-like outline of unit size: a filled triangle with a notch, curves included.
std::shared_ptr<const Path> NotchedGlyph()
{
    auto path = std::make_shared<Path>(Path::kFillWinding);
    path->AddLine(0.0f, 0.0f, 0.8f, 0.0f);
    path->AddBezier(0.8f, 0.0f, 0.9f, 0.4f, 0.6f, 0.5f, 0.4f, 0.9f);
    path->AddLine(0.4f, 0.9f, 0.3f, 0.4f);
    path->CloseFigure();
    return path;
}

// Glyphs filled under a matrix are the glyphs filled with the matrix multiplied onto the
// transform, pixel for pixel, whichever way the canvas paints them (masks straight into the pixels,
// masks through cairo under a clip that is not boxes, outlines for a brush that is no colour or
// without antialiasing), and the canvas's transform and cairo's are left as they were. A matrix
// without an inverse draws nothing.
TEST(CairoCanvas, GlyphsUnderAMatrixAreTheGlyphsUnderTheTransformTimesTheMatrix)
{
    const std::shared_ptr<const Path> glyph = NotchedGlyph();
    const std::vector<GlyphPlacement> run{{&glyph, 0.0f}, {&glyph, 9.5f, 1.25f}, {&glyph, 19.25f}};
    const Matrix glyphMatrix(11, 0, 0, -11, 2, 12);
    const Matrix transform(1.25f, 0, 0, 1.25f, 3.5f, 2.25f);
    // A clip across the run that is not a set of boxes.
    Path slant(Path::kFillWinding);
    slant.AddLine(-10, 60, 70, -20);
    slant.AddLine(70, -20, 70, 60);
    slant.CloseFigure();
    const GradientStop stops[] = {{0.0f, 0xFF0040C0u}, {1.0f, 0xFFC04000u}};
    const std::shared_ptr<Brush> gradient = Brush::LinearGradient({0, 0}, {30, 0}, stops, true, true);
    const Brush black(0xFF000000u), translucent(0x80C02040u);
    struct Case
    {
        const char* name;
        Matrix matrix;
        const Brush& brush;
        bool antialias;
        bool clipped;
    };
    const Case cases[] = {
        {"solid", Matrix(1, 0, 0, 1, 10.3f, 20.6f), black, true, false},
        {"translucent, turned", Matrix(0.8f, 0.6f, -0.6f, 0.8f, 30, 4), translucent, true, false},
        {"under a slanting clip", Matrix(1.5f, 0, 0.2f, 1.5f, 4, 8), black, true, true},
        {"without antialiasing", Matrix(1, 0, 0, 1, 10.3f, 20.6f), black, false, false},
        {"a gradient", Matrix(1.2f, 0, 0, 0.9f, 6, 18), *gradient, true, false},
        {"no inverse", Matrix(1, 2, 2, 4, 10, 10), black, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto draw = [&](const std::function<void(CairoCanvas&)>& fill) {
            std::shared_ptr<Image> image = Image::Create(64, 48, PixelFormat::Argb32);
            CairoCanvas canvas(image);
            canvas.Clear(kWhite);
            if (c.clipped)
                canvas.SetClipPath(slant, kClipReplace);
            canvas.MatrixRef() = transform;
            canvas.SetAntialias(c.antialias);
            fill(canvas);
            return Bytes(canvas.GetSurface());
        };
        const std::vector<uint8_t> under = draw([&](CairoCanvas& canvas) {
            canvas.FillGlyphs(run, glyphMatrix, c.brush, c.matrix);
            EXPECT_EQ(canvas.GetMatrix(), transform);
            // cairo's own transform too: a rectangle at the origin lands where the transform puts it.
            canvas.FillRectangle(Box(40, 30, 2, 2), Brush(kRed), Matrix());
            EXPECT_EQ(PixelAt(canvas.GetSurface(), 55, 41), kRed);
        });
        const std::vector<uint8_t> multiplied = draw([&](CairoCanvas& canvas) {
            canvas.SaveState();
            Matrix::Multiply(c.matrix, canvas.MatrixRef(), canvas.MatrixRef());
            canvas.FillGlyphs(run, glyphMatrix, c.brush);
            canvas.RestoreState();
            canvas.FillRectangle(Box(40, 30, 2, 2), Brush(kRed), Matrix());
        });
        EXPECT_EQ(under, multiplied);
        const std::vector<uint8_t> rectangleOnly = draw(
            [&](CairoCanvas& canvas) { canvas.FillRectangle(Box(40, 30, 2, 2), Brush(kRed), Matrix()); });
        EXPECT_EQ(under == rectangleOnly, std::string(c.name) == "no inverse");
    }
}

// Whatever is drawn, the box the canvas gives holds every pixel that is no longer the colour it
// was cleared to, and clearing that box alone on the next canvas over the same pixels leaves them
// as a whole clear does. Strokes reach by their width, joins and caps; glyphs by their masks,
// straight into the pixels or through cairo under a clip that is not a set of boxes; fills by
// their path; pictures by their box; the rest (groups, text) by the clip.
TEST(CairoCanvas, TheBoxDrawnSinceClearingHoldsEveryPixelThatChanged)
{
    Path vee(Path::kFillWinding);
    vee.AddLine(28, 28, 40, 32);
    vee.AddLine(40, 32, 28, 36);
    Path bar(Path::kFillWinding);
    bar.AddRectangle(20, 20, 30, 26);
    // A circle around (32, 29) of radius 8, of four curves.
    Path round(Path::kFillWinding);
    const float k = 0.5523f * 8;
    round.AddBezier(40, 29, 40, 29 + k, 32 + k, 37, 32, 37);
    round.AddBezier(32, 37, 32 - k, 37, 24, 29 + k, 24, 29);
    round.AddBezier(24, 29, 24, 29 - k, 32 - k, 21, 32, 21);
    round.AddBezier(32, 21, 32 + k, 21, 40, 29 - k, 40, 29);
    round.CloseFigure();
    const auto stroke = [&vee](float width, int32_t join, int32_t cap, Matrix penMatrix = Matrix()) {
        return [=, &vee](CairoCanvas& canvas) {
            Pen pen(0xFF2040C0u, width);
            pen.SetLineJoin(join);
            pen.SetLineCap(cap);
            pen.SetMiterLimit(10.0f);
            pen.GetMatrix() = penMatrix;
            canvas.StrokePath(vee, pen);
        };
    };
    const auto glyphs = [](uint32_t argb) {
        return [argb](CairoCanvas& canvas) {
            const std::shared_ptr<const Path> glyph = NotchedGlyph();
            const std::vector<GlyphPlacement> run{{&glyph, 0.0f}, {&glyph, 9.5f}, {&glyph, 19.25f}};
            canvas.FillGlyphs(run, Matrix(11, 0, 0, -11, 18, 40), Brush(argb));
        };
    };
    struct Case
    {
        const char* name;
        Matrix transform;
        std::function<void(CairoCanvas&)> clip;
        std::function<void(CairoCanvas&)> draw;
        bool narrowed; // the box is less than the whole canvas
    };
    const auto roundClip = [&round](CairoCanvas& canvas) { canvas.SetClipPath(round, kClipReplace); };
    const auto unionClip = [&bar, &round](CairoCanvas& canvas) {
        canvas.SetClipPath(bar, kClipReplace);
        canvas.SetClipPath(round, kClipUnion);
    };
    const Case cases[] = {
        {"long miter", Matrix(), nullptr, stroke(3.0f, 0, 0), true},
        {"square caps, scaled", Matrix(1.5f, 0, 0, 1.5f, -14, -14), nullptr, stroke(4.0f, 2, 2), true},
        {"round, rotated and skewed", Matrix(0.8f, 0.6f, -0.4f, 0.9f, 10, -16), nullptr, stroke(5.0f, 1, 1),
         true},
        {"hairline", Matrix(3, 0, 0, 3, -70, -70), nullptr, stroke(0.0f, 0, 0), true},
        {"thinnest width", Matrix(0.5f, 0, 0, 0.5f, 16, 16), nullptr, stroke(0.05f, 0, 2), true},
        {"pen matrix", Matrix(), nullptr, stroke(2.0f, 1, 2, Matrix(3, 0, 0.5f, 0.5f, 0, 0)), true},
        {"stroke under a union", Matrix(), unionClip, stroke(6.0f, 1, 2), true},
        {"stroke in a blend mode", Matrix(), nullptr,
         [&](CairoCanvas& canvas) {
             canvas.blendMode = kBlendMultiply;
             stroke(3.0f, 0, 0)(canvas);
         },
         true},
        {"glyphs", Matrix(), nullptr, glyphs(0xFF000000u), true},
        {"translucent glyphs", Matrix(1, 0, 0, 1, 0.3f, 0.6f), nullptr, glyphs(0x80C02040u), true},
        {"glyphs under a round clip", Matrix(), roundClip, glyphs(0xFF000000u), true},
        {"glyphs under a union", Matrix(), unionClip, glyphs(0xFF000000u), true},
        {"a fill", Matrix(), nullptr, [&](CairoCanvas& canvas) { canvas.FillPath(bar, Brush(kRed)); }, true},
        {"a curved fill, turned and scaled", Matrix(1.2f, 0.7f, -0.7f, 1.2f, 20, -30), nullptr,
         [&](CairoCanvas& canvas) { canvas.FillPath(round, Brush(0x80FF4000u)); }, true},
        {"a fill across the canvas edge", Matrix(1, 0, 0, 1, 30, 30), nullptr,
         [&](CairoCanvas& canvas) { canvas.FillPath(round, Brush(kRed)); }, true},
        {"a fill under a round clip", Matrix(), roundClip,
         [&](CairoCanvas& canvas) { canvas.FillPath(bar, Brush(kRed)); }, true},
        {"a picture, turned", Matrix(), nullptr,
         [&](CairoCanvas& canvas) {
             std::shared_ptr<Image> picture = Image::Create(6, 4, PixelFormat::Argb32);
             FillWithPattern(CairoCanvas(picture).GetSurface());
             canvas.MatrixRef() = Matrix(2.5f, 1.5f, -1.0f, 3.0f, 30, 12);
             canvas.MatrixChanged();
             canvas.DrawImage(*picture);
         },
         true},
        {"a picture at half opacity", Matrix(), nullptr,
         [&](CairoCanvas& canvas) {
             std::shared_ptr<Image> picture = Image::Create(6, 4, PixelFormat::Argb32);
             FillWithPattern(CairoCanvas(picture).GetSurface());
             canvas.fillAlpha = 0.5f;
             canvas.MatrixRef() = Matrix(4, 0, 0, 4, 40, 44);
             canvas.MatrixChanged();
             canvas.DrawImage(*picture);
         },
         true},
        {"a knockout group", Matrix(), nullptr,
         [&](CairoCanvas& canvas) {
             canvas.fillAlpha = 0.5f;
             Pen pen(0xC000A0FFu, 4.0f);
             KnockoutGroup group(canvas, true, vee, &pen);
             canvas.FillPath(vee, Brush(0x80FF4000u));
             group.KnockOut();
             canvas.StrokePath(vee, pen);
         },
         true},
        {"nothing", Matrix(), nullptr, [](CairoCanvas&) {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drawn twice, to be cleared once by the box and once row by row.
        std::shared_ptr<Image> image = Image::Create(64, 64, PixelFormat::Argb32);
        std::shared_ptr<Image> again = Image::Create(64, 64, PixelFormat::Argb32);
        std::optional<PixelBox> drawn;
        std::optional<DrawnRows> rows;
        for (const std::shared_ptr<Image>& pixels : {image, again}) {
            CairoCanvas canvas(pixels);
            EXPECT_FALSE(canvas.GetDrawnSinceClear(kWhite).has_value()) << "not cleared yet";
            EXPECT_FALSE(canvas.GetDrawnRowsSinceClear(kWhite).has_value()) << "not cleared yet";
            canvas.Clear(kWhite);
            if (c.clip)
                c.clip(canvas);
            canvas.MatrixRef() = c.transform;
            canvas.MatrixChanged();
            c.draw(canvas);
            EXPECT_FALSE(canvas.GetDrawnSinceClear(kRed).has_value()) << "cleared to white, not red";
            EXPECT_FALSE(canvas.GetDrawnRowsSinceClear(kRed).has_value()) << "cleared to white, not red";
            drawn = canvas.GetDrawnSinceClear(kWhite);
            ASSERT_TRUE(drawn.has_value());
            rows = canvas.GetDrawnRowsSinceClear(kWhite);
            ASSERT_TRUE(rows.has_value());
            ASSERT_EQ(rows->size(), 64u);
            int changed = 0, outside = 0, outsideRows = 0;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x) {
                    if (PixelAt(canvas.GetSurface(), x, y) == kWhite)
                        continue;
                    ++changed;
                    outside += x < drawn->x0 || x >= drawn->x1 || y < drawn->y0 || y >= drawn->y1;
                    outsideRows += x < (*rows)[y].x0 || x >= (*rows)[y].x1;
                }
            EXPECT_EQ(outside, 0) << "of " << changed << " pixels changed";
            EXPECT_EQ(outsideRows, 0) << "of " << changed << " pixels changed";
            EXPECT_EQ(drawn->IsEmpty(), changed == 0);
            EXPECT_EQ(c.narrowed,
                      drawn->IsEmpty() || (drawn->x1 - drawn->x0) * (drawn->y1 - drawn->y0) < 64 * 64);
        }
        CairoCanvas next(image);
        next.ClearWithin(kWhite, *drawn);
        EXPECT_EQ(CountPixels(next.GetSurface(), kWhite), 64 * 64);
        ASSERT_TRUE(next.GetDrawnSinceClear(kWhite).has_value());
        EXPECT_TRUE(next.GetDrawnSinceClear(kWhite)->IsEmpty());
        CairoCanvas nextByRows(again);
        nextByRows.ClearWithin(kWhite, *rows);
        EXPECT_EQ(CountPixels(nextByRows.GetSurface(), kWhite), 64 * 64);
        const std::optional<DrawnRows> none = nextByRows.GetDrawnRowsSinceClear(kWhite);
        ASSERT_TRUE(none.has_value());
        for (const RowSpan& span : *none)
            EXPECT_LE(span.x1, span.x0);
    }
}

// Row by row, what two shapes drew leaves the rows between them and the columns beside each
// alone (the spans reach at most the pixel that a shape's box rounds out to), and clearing by the
// rows writes only their spans; rows of another surface's size clear everything.
TEST(CairoCanvas, TheRowsDrawnSinceClearingSpanOnlyWhatEachRowDrew)
{
    std::shared_ptr<Image> image = Image::Create(64, 64, PixelFormat::Argb32);
    std::optional<DrawnRows> rows;
    {
        CairoCanvas canvas(image);
        canvas.Clear(kWhite);
        for (const std::array<float, 4>& box : {std::array<float, 4>{4, 4, 12, 10}, {40, 50, 60, 56}}) {
            Path shape(Path::kFillWinding);
            shape.AddRectangle(box[0], box[1], box[2], box[3]);
            canvas.FillPath(shape, Brush(0xFF000000u));
        }
        rows = canvas.GetDrawnRowsSinceClear(kWhite);
        ASSERT_TRUE(rows.has_value());
        ASSERT_EQ(rows->size(), 64u);
        int emptyRows = 0;
        for (int y = 0; y < 64; ++y) {
            SCOPED_TRACE(y);
            int left = 64, right = 0;
            for (int x = 0; x < 64; ++x)
                if (PixelAt(canvas.GetSurface(), x, y) != kWhite) {
                    left = std::min(left, x);
                    right = x + 1;
                }
            const RowSpan& span = (*rows)[y];
            if (span.x1 <= span.x0) {
                EXPECT_EQ(right, 0) << "drawn outside the rows";
                ++emptyRows;
                continue;
            }
            EXPECT_LE(span.x0, left);
            EXPECT_GE(span.x1, right);
            if (right > 0) {
                EXPECT_GE(span.x0, left - 2);
                EXPECT_LE(span.x1, right + 2);
            }
        }
        EXPECT_GE(emptyRows, 64 - 2 * (6 + 4)); // each shape 6 rows high, and 2 more on each side
    }

    // Marks outside the spans: clearing by the rows leaves them, the shapes go.
    int markRow = 0;
    while ((*rows)[markRow].x1 > (*rows)[markRow].x0)
        ++markRow;
    SetPixelAt(CairoCanvas(image).GetSurface(), 30, markRow, kRed);
    {
        CairoCanvas next(image);
        next.ClearWithin(kWhite, *rows);
        EXPECT_EQ(CountPixels(next.GetSurface(), kRed), 1);
        EXPECT_EQ(CountPixels(next.GetSurface(), kWhite), 64 * 64 - 1);
    }
    {
        CairoCanvas next(image);
        next.ClearWithin(kWhite, DrawnRows(32));
        EXPECT_EQ(CountPixels(next.GetSurface(), kWhite), 64 * 64);
    }
}

} // namespace
} // namespace Zelk
