#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/content/canvas/BlendModes.h"
#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/images/Image.h"
#include "engine/content/images/ImageAttributes.h"
#include "engine/objects/geometry/Rectangle.h"
#include "tests/engine/content/canvas/FakeDevice.h"

namespace Zelk {
namespace {

using Test::FakeDevice;
using Test::PixelAt;

// An image of the straight ARGB pixels, rows of the width.
std::shared_ptr<Image> ImageOf(int width, const std::vector<uint32_t>& pixels)
{
    const int height = static_cast<int>(pixels.size()) / width;
    std::shared_ptr<Image> image = Image::Create(width, height, PixelFormat::Argb32);
    ImageBitsLock lock(*image, true);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            lock.Pixels(y)[x] = pixels[static_cast<size_t>(y * width + x)];
    return image;
}

// The canvas's pixels of the first row as straight ARGB, drawn over transparency at scale 1.
std::vector<uint32_t> DrawnRow(const Image& image, const ImageAttributes& attributes)
{
    FakeDevice device(static_cast<int>(image.GetWidth()), 1);
    CairoCanvas canvas(device, static_cast<float>(image.GetWidth()), 1);
    canvas.SetHighQualityInterpolation(false);
    canvas.DrawImageWithAttributes(image, attributes);
    std::vector<uint32_t> row;
    for (uint32_t x = 0; x < image.GetWidth(); ++x) {
        const uint32_t p = PixelAt(device.GetSurface(), static_cast<int>(x), 0), a = p >> 24;
        uint32_t straight = p & 0xFF000000u;
        for (int shift : {16, 8, 0})
            straight |= (a ? (((p >> shift) & 0xFF) * 255 + a / 2) / a : 0) << shift;
        row.push_back(straight);
    }
    return row;
}

ImageAttributes::ColorMatrix Identity()
{
    ImageAttributes::ColorMatrix matrix{};
    for (int i = 0; i < 5; ++i)
        matrix[i][i] = 1.0f;
    return matrix;
}

TEST(CairoCanvasImages, AttributesChangeThePixelsExactly)
{
    const std::shared_ptr<Image> image =
        ImageOf(5, {0xFF000000u, 0xFFFFFFFFu, 0xFF102030u, 0xFF0F2030u, 0x80FF8000u});

    // A remap table, as image masks use it: black to the fill colour, white to transparent.
    ImageAttributes mask;
    mask.SetRemapTable({{0xFF000000u, 0xFF00FF00u}, {0xFFFFFFFFu, 0x00000000u}, {0xFF000000u, 0xFF0000FFu}});
    EXPECT_EQ(DrawnRow(*image, mask),
              (std::vector<uint32_t>{0xFF00FF00u, 0, 0xFF102030u, 0xFF0F2030u, 0x80FF8000u}));

    // Colour keys: every channel within the range (the ends included), alpha disregarded.
    ImageAttributes keys;
    keys.SetColorKeys(0x00102030u, 0x00FF2030u);
    EXPECT_EQ(DrawnRow(*image, keys),
              (std::vector<uint32_t>{0xFF000000u, 0xFFFFFFFFu, 0, 0xFF0F2030u, 0x80FF8000u}));

    // Alpha times 0.5.
    ImageAttributes half;
    ImageAttributes::ColorMatrix matrix = Identity();
    matrix[3][3] = 0.5f;
    half.SetColorMatrix(matrix);
    const std::vector<uint32_t> halved = DrawnRow(*image, half);
    EXPECT_EQ(halved[0], 0x80000000u);
    EXPECT_EQ(halved[1], 0x80FFFFFFu);
    EXPECT_EQ(halved[4] >> 24, 0x40u);

    // An uncoloured pattern's matrix: the colour replaced by a constant, alpha kept.
    ImageAttributes uncoloured;
    ImageAttributes::ColorMatrix constant{};
    constant[3][3] = 1.0f;
    constant[4] = {1.0f, 0.0f, 1.0f, 0.0f, 1.0f};
    uncoloured.SetColorMatrix(constant);
    EXPECT_EQ(DrawnRow(*image, uncoloured),
              (std::vector<uint32_t>{0xFFFF00FFu, 0xFFFF00FFu, 0xFFFF00FFu, 0xFFFF00FFu, 0x80FF00FFu}));

    // No attributes: the pixels as they are.
    EXPECT_EQ(DrawnRow(*image, ImageAttributes()),
              (std::vector<uint32_t>{0xFF000000u, 0xFFFFFFFFu, 0xFF102030u, 0xFF0F2030u, 0x80FF8000u}));
}

TEST(CairoCanvasImages, DrawImageTakesFillAlphaAndEveryBlendMode)
{
    const std::vector<uint32_t> pixels{0xFFFF0000u, 0xFF00FF00u, 0xFF808080u, 0x80FFFFFFu};
    const std::shared_ptr<Image> image = ImageOf(4, pixels);
    FakeDevice device(4, 1);
    CairoCanvas canvas(device, 4, 1);
    canvas.SetHighQualityInterpolation(false);

    // fillAlpha 1 and Normal draw as DrawImageWithAttributes with fresh attributes.
    canvas.DrawImage(*image);
    std::vector<uint32_t> plain;
    for (int x = 0; x < 4; ++x)
        plain.push_back(PixelAt(device.GetSurface(), x, 0));
    FakeDevice other(4, 1);
    CairoCanvas second(other, 4, 1);
    second.SetHighQualityInterpolation(false);
    second.DrawImageWithAttributes(*image, ImageAttributes());
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(PixelAt(other.GetSurface(), x, 0), plain[static_cast<size_t>(x)]);

    // Half the fill alpha halves every alpha, with attributes or without.
    canvas.Clear(0);
    canvas.fillAlpha = 0.5f;
    canvas.DrawImage(*image);
    EXPECT_NEAR(static_cast<int>(PixelAt(device.GetSurface(), 0, 0) >> 24), 0x80, 1);
    EXPECT_NEAR(static_cast<int>(PixelAt(device.GetSurface(), 3, 0) >> 24), 0x40, 1);
    second.Clear(0);
    second.fillAlpha = 0.5f;
    ImageAttributes keys;
    keys.SetColorKeys(0xFF00FF00u, 0xFF00FF00u);
    second.DrawImageWithAttributes(*image, keys);
    EXPECT_NEAR(static_cast<int>(PixelAt(other.GetSurface(), 0, 0) >> 24), 0x80, 1);
    EXPECT_EQ(PixelAt(other.GetSurface(), 1, 0), 0u);

    // Over an opaque backdrop each pixel is BlendPixel of what lay beneath and the image, in
    // the separable and the non-separable modes alike.
    canvas.fillAlpha = 1.0f;
    for (int32_t mode = kBlendMultiply; mode <= kBlendLuminosity; ++mode) {
        canvas.Clear(0xFF336699u);
        canvas.blendMode = mode;
        canvas.DrawImage(*image);
        for (int x = 0; x < 3; ++x) {
            const uint32_t want = BlendPixel(0xFF336699u, pixels[static_cast<size_t>(x)], mode);
            const uint32_t got = PixelAt(device.GetSurface(), x, 0);
            for (int shift : {24, 16, 8, 0})
                EXPECT_NEAR(static_cast<int>(got >> shift & 0xFF), static_cast<int>(want >> shift & 0xFF), 2)
                    << "mode " << mode << ", pixel " << x;
        }
    }
    canvas.Clear(0xFF336699u);
    canvas.blendMode = kBlendMultiply;
    canvas.DrawImage(*image);
    EXPECT_EQ(PixelAt(device.GetSurface(), 0, 0), 0xFF330000u);
    EXPECT_EQ(PixelAt(device.GetSurface(), 1, 0), 0xFF006600u);
}

// A stencil painted with a brush: the brush shows where the mask's pixels are opaque, at the
// brush's own opacity, and nothing shows elsewhere.
TEST(CairoCanvasImages, FillMaskPaintsTheBrushThroughTheMask)
{
    const std::shared_ptr<Image> mask = ImageOf(4, {0xFF000000u, 0x00000000u, 0xFF000000u, 0x00000000u});
    FakeDevice device(4, 1);
    CairoCanvas canvas(device, 4, 1);
    canvas.Clear(0xFFFFFFFFu);
    const std::shared_ptr<Brush> brush = canvas.CreateBrush(0xFF2040C0u);
    canvas.FillMask(*mask, ImageAttributes(), Matrix(), *brush);
    EXPECT_EQ(PixelAt(device.GetSurface(), 0, 0), 0xFF2040C0u);
    EXPECT_EQ(PixelAt(device.GetSurface(), 1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(PixelAt(device.GetSurface(), 2, 0), 0xFF2040C0u);
    // Placed on the right half only, at half the width.
    canvas.Clear(0xFFFFFFFFu);
    canvas.FillMask(*mask, ImageAttributes(), Matrix(0.5f, 0.0f, 0.0f, 1.0f, 2.0f, 0.0f), *brush);
    EXPECT_EQ(PixelAt(device.GetSurface(), 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(PixelAt(device.GetSurface(), 2, 0), 0xFF2040C0u);
    EXPECT_EQ(PixelAt(device.GetSurface(), 3, 0), 0xFF2040C0u);
}

TEST(CairoCanvasImages, PreparedPixelsAreKeptUntilTheImageChanges)
{
    const size_t keptBefore = AttributedPixelsCache::GetTotalBytes();
    std::shared_ptr<Image> image = ImageOf(3, {0xFF102030u, 0xFFFFFFFFu, 0xFF000000u});
    const AttributedPixelsCache& cache = image->GetAttributedPixels();
    ImageAttributes keys;
    keys.SetColorKeys(0x00000000u, 0x00202040u);
    const std::vector<uint32_t> keyed{0, 0xFFFFFFFFu, 0};
    EXPECT_EQ(DrawnRow(*image, keys), keyed);
    EXPECT_EQ(cache.GetCount(), 1u);
    EXPECT_EQ(DrawnRow(*image, keys), keyed); // from the cache
    EXPECT_EQ(cache.GetCount(), 1u);
    EXPECT_GT(AttributedPixelsCache::GetTotalBytes(), keptBefore);

    // Attributes of equal values find the same picture; no attributes need none.
    ImageAttributes same;
    same.SetColorKeys(0x00000000u, 0x00202040u);
    EXPECT_EQ(DrawnRow(*image, same), keyed);
    EXPECT_EQ(DrawnRow(*image, ImageAttributes()),
              (std::vector<uint32_t>{0xFF102030u, 0xFFFFFFFFu, 0xFF000000u}));
    EXPECT_EQ(cache.GetCount(), 1u);

    // Pixels written through a lock, then drawn on by a canvas on the image: the next drawing
    // shows them, never the picture prepared before.
    {
        ImageBitsLock lock(*image, true);
        lock.Pixels(0)[0] = 0xFF808080u;
    }
    EXPECT_EQ(cache.GetCount(), 0u);
    EXPECT_EQ(DrawnRow(*image, keys), (std::vector<uint32_t>{0xFF808080u, 0xFFFFFFFFu, 0}));
    {
        CairoCanvas onImage(image);
        onImage.FillRectangle(Rectangle::ConstructFromValues(1, 0, 2, 1), Brush(0xFF000000u), Matrix());
    }
    EXPECT_EQ(DrawnRow(*image, keys), (std::vector<uint32_t>{0xFF808080u, 0, 0}));

    // Bounded per image: the least recently used set of attributes gives way.
    for (uint32_t level = 1; level <= 6; ++level) {
        ImageAttributes other;
        other.SetColorKeys(0, level * 0x00010101u);
        DrawnRow(*image, other);
        EXPECT_LE(cache.GetCount(), AttributedPixelsCache::kEntriesPerImage);
    }
    EXPECT_EQ(cache.GetCount(), AttributedPixelsCache::kEntriesPerImage);

    // Released with the image.
    image.reset();
    EXPECT_EQ(AttributedPixelsCache::GetTotalBytes(), keptBefore);
}

TEST(CairoCanvasImages, ThreadsDrawOneImageWithSharedPreparedPixels)
{
    std::vector<uint32_t> pixels;
    for (uint32_t i = 0; i < 64 * 64; ++i)
        pixels.push_back(0xFF000000u | (i * 2654435761u >> 8));
    const std::shared_ptr<Image> image = ImageOf(64, pixels);
    auto attributesOf = [](int which, ImageAttributes& attributes) {
        attributes.SetColorKeys(0, 0x00808080u);
        if (which % 2) {
            ImageAttributes::ColorMatrix matrix = Identity();
            matrix[3][3] = 0.5f;
            attributes.SetColorMatrix(matrix);
        }
    };
    // What one thread draws alone, with a fresh image, for each of the two sets of attributes.
    std::vector<uint32_t> expected[2];
    for (int which : {0, 1}) {
        ImageAttributes attributes;
        attributesOf(which, attributes);
        FakeDevice device(64, 64);
        CairoCanvas canvas(device, 64, 64);
        canvas.DrawImageWithAttributes(*ImageOf(64, pixels), attributes);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                expected[which].push_back(PixelAt(device.GetSurface(), x, y));
    }
    std::vector<int> mismatches(6, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                const int which = (t + round) % 2;
                ImageAttributes attributes;
                attributesOf(which, attributes);
                FakeDevice device(64, 64);
                CairoCanvas canvas(device, 64, 64);
                canvas.DrawImageWithAttributes(*image, attributes);
                for (int y = 0; y < 64; ++y)
                    for (int x = 0; x < 64; ++x)
                        mismatches[t] += PixelAt(device.GetSurface(), x, y) != expected[which][y * 64 + x];
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 6; ++t)
        EXPECT_EQ(mismatches[t], 0) << t;
    EXPECT_EQ(image->GetAttributedPixels().GetCount(), 2u);
}

TEST(CairoCanvasImages, ScaledImagesAreBlockyOrSmoothAndTheirEdgesDoNotBleed)
{
    // Black on the left, white on the right, scaled 8 times.
    const std::shared_ptr<Image> image = ImageOf(2, {0xFF000000u, 0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu});
    for (bool smooth : {false, true}) {
        FakeDevice device(16, 16);
        CairoCanvas canvas(device, 16, 16);
        canvas.SetHighQualityInterpolation(smooth);
        canvas.MatrixRef().ScalePercent(800, false);
        canvas.DrawImage(*image);
        std::vector<int> levels;
        for (int x = 0; x < 16; ++x)
            levels.push_back(static_cast<int>(PixelAt(device.GetSurface(), x, 8) & 0xFF));
        // The outermost columns keep their own colour: nothing of the other edge wraps round.
        EXPECT_EQ(levels[0], 0) << smooth;
        EXPECT_EQ(levels[15], 255) << smooth;
        const int between = static_cast<int>(std::count_if(
            levels.begin(), levels.end(), [](int level) { return level != 0 && level != 255; }));
        if (smooth)
            EXPECT_GE(between, 4);
        else
            EXPECT_EQ(between, 0);
    }
}

TEST(CairoCanvasImages, TextIsMeasuredAndDrawnInItsBox)
{
    FakeDevice device(200, 60);
    CairoCanvas canvas(device, 200, 60);
    EXPECT_EQ(canvas.MeasureText(CUString::FromUtf8("Abc")).width, 0.0f);
    canvas.SetBrush(0xFF000000u);
    canvas.DrawText(CUString::FromUtf8("Abc")); // no font: nothing
    EXPECT_EQ(PixelAt(device.GetSurface(), 10, 10) >> 24, 0u);

    canvas.SetFont(CUString::FromUtf8("sans-serif"), 20);
    const Extent abc = canvas.MeasureText(CUString::FromUtf8("Abc"));
    const Extent longer = canvas.MeasureText(CUString::FromUtf8("Abcdef"));
    const Extent spaced = canvas.MeasureText(CUString::FromUtf8("Abc  "));
    EXPECT_GT(abc.width, 10.0f);
    EXPECT_GT(longer.width, abc.width);
    EXPECT_GT(spaced.width, abc.width); // trailing spaces count
    EXPECT_GE(abc.height, 20.0f);
    EXPECT_LT(abc.height, 40.0f);
    canvas.SetFont(CUString::FromUtf8("sans-serif"), 40);
    EXPECT_GT(canvas.MeasureText(CUString::FromUtf8("Abc")).width, abc.width * 1.5f);

    canvas.SetFont(CUString::FromUtf8("sans-serif"), 20);
    canvas.MatrixRef().Translate(30, 10, false);
    canvas.DrawText(CUString::FromUtf8("Abc"));
    int inked = 0, outside = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x) {
            if (PixelAt(device.GetSurface(), x, y) >> 24 == 0)
                continue;
            const bool inBox = x >= 29 && x <= 31 + abc.width && y >= 9 && y <= 11 + abc.height;
            (inBox ? inked : outside)++;
        }
    EXPECT_GT(inked, 20);
    EXPECT_EQ(outside, 0);

    // Line breaks start new lines: the box is as wide as the widest line and one line high per
    // line, and nothing is drawn for the break itself.
    const Extent two = canvas.MeasureText(CUString::FromUtf8("Abcdef\r\nAbc"));
    EXPECT_EQ(two.width, longer.width);
    EXPECT_EQ(two.height, 2 * abc.height);
    EXPECT_EQ(canvas.MeasureText(CUString::FromUtf8("Abc\nAbc\rAbc")).height, 3 * abc.height);
    canvas.Clear(0);
    canvas.DrawText(CUString::FromUtf8("Abc\nAbc"));
    int firstLine = 0, secondLine = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            if (PixelAt(device.GetSurface(), x, y) >> 24 != 0) {
                EXPECT_LE(x, 31 + abc.width) << "a break drawn as a glyph";
                (y < 10 + abc.height ? firstLine : secondLine)++;
            }
    EXPECT_GT(firstLine, 20);
    EXPECT_NEAR(secondLine, firstLine, firstLine / 4);
}

} // namespace
} // namespace Zelk
