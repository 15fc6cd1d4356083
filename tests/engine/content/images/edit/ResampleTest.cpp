// Pictures cut and resampled: the crop rectangle in fractions of the picture, resolution changes
// by the bitmap's own resolution, and the downsampling of an optimised save by its threshold.
#include <gtest/gtest.h>

#include "engine/content/images/Image.h"
#include "engine/content/images/ImageSamples_Bitmap.h"
#include "engine/content/images/edit/ImageEditParams.h"
#include "engine/content/images/edit/ImageSamples_Edit.h"
#include "engine/content/images/edit/Resampler.h"
#include "engine/objects/filters/ImageSamples.h"
#include "engine/objects/geometry/Rectangle.h"
#include "tests/engine/content/images/ImageElementSupport.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// A picture whose every pixel tells where it lies: red x, green y, blue 0x40, opaque.
std::shared_ptr<Image> Positions(int width, int height, float dpi = Image::kDefaultResolution)
{
    // One byte holds a coordinate up to 255, so a pixel names its place without doubt only in
    // pictures of at most 256 a side. In wider ones red wraps round, x = 256 giving red 0 again,
    // which does no harm where a test reads sizes alone.
    auto bitmap = Image::Create(width, height, PixelFormat::Argb32);
    bitmap->SetResolution(dpi, dpi);
    ImageBitsLock lock(*bitmap, true);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            lock.Pixels(y)[x] = 0xFF000040u | static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>(y) << 8;
    return bitmap;
}

TEST(ImageCrop, TheRectangleCountsFromTheTopInFractionsOfThePicture)
{
    // Marked grey although the pixels are coloured, so that the record shows an old colour kind
    // that differs from the new one.
    ImageSamples samples(Positions(100, 50));
    samples.SetColorKind(ImageColorKind::Gray);
    ImageEditValues record;
    // Across, 0.25 and 0.75 of 100 give columns 25 to 75; down, 0.1 and 0.9 of 50 give rows 5 to
    // 45. The far edges are left out, hence 50 x 40 pixels ending at (74, 44).
    CropInto(samples, Rectangle::ConstructFromValues(0.25f, 0.1f, 0.75f, 0.9f), record);
    ASSERT_TRUE(record.newBitmap);
    EXPECT_EQ(record.newBitmap->GetWidth(), 50u);
    EXPECT_EQ(record.newBitmap->GetHeight(), 40u);
    EXPECT_EQ(record.newBitmap->GetPixelFormat(), PixelFormat::Argb32);
    EXPECT_EQ(record.newBitmap->GetHorizontalResolution(), Image::kDefaultResolution);
    const Pixels cut = PixelsOf(*record.newBitmap);
    EXPECT_EQ(cut.At(0, 0), 0xFF190540u);   // from (25, 5)
    EXPECT_EQ(cut.At(49, 39), 0xFF4A2C40u); // to (74, 44)
    // The old bitmap is the very object the samples hold, compared by pointer, not an equal copy.
    EXPECT_EQ(record.oldBitmap, samples.GetImage());
    EXPECT_EQ(record.oldColorKind, ImageColorKind::Gray);
    EXPECT_EQ(record.newColorKind, ImageColorKind::Color);
    EXPECT_EQ(GetWidth(samples), 100); // the samples are not touched

    // Nothing to cut: an empty area, or one reaching outside the picture.
    for (const Rectangle& area : {Rectangle::ConstructFromValues(0.3f, 0.2f, 0.3f, 0.8f),
                                  Rectangle::ConstructFromValues(0.5f, 0.0f, 1.25f, 1.0f)}) {
        // A fresh record for either area, so that null bitmaps prove the refused crop wrote
        // nothing into it.
        ImageEditValues none;
        CropInto(samples, area, none);
        EXPECT_FALSE(none.newBitmap);
        EXPECT_FALSE(none.oldBitmap);
    }
}

TEST(ImageResample, TheNewSizeFollowsTheBitmapsResolution)
{
    // The new side is side * resolution / dpi: 300 * 150 / 300 = 150, and 100 * 96 / 72 = 133.3,
    // cut to 133. The last case asks for the resolution the bitmap has and must still yield a new
    // bitmap, of the same 90 pixels.
    struct Case
    {
        int side;
        float dpi;
        uint32_t resolution;
        uint32_t newSide;
    } cases[] = {{300, 300.0f, 150, 150}, {100, 72.0f, 96, 133}, {90, 96.0f, 96, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        ImageSamples samples(Positions(c.side, c.side, c.dpi));
        ResolutionParams record;
        ResampleInto(samples, c.resolution, c.resolution, record, InterpolationMode::Bicubic);
        ASSERT_TRUE(record.newBitmap);
        EXPECT_EQ(record.newBitmap->GetWidth(), c.newSide);
        EXPECT_EQ(record.newBitmap->GetHeight(), c.newSide);
        EXPECT_EQ(record.oldResolutionX, static_cast<uint32_t>(c.dpi));
        EXPECT_EQ(record.newResolutionY, c.resolution);
        // The new bitmap has the resolution of every new bitmap until the action sets its own.
        EXPECT_EQ(record.newBitmap->GetVerticalResolution(), Image::kDefaultResolution);
    }
}

TEST(ImageResample, EveryModeKeepsThePictureInPlace)
{
    // Left half red, right half half-transparent blue: each mode halves it without moving the
    // edge or bleeding colour into the transparent side.
    auto bitmap = Image::Create(40, 20, PixelFormat::Argb32);
    {
        // The inner scope ends the write lock before the bitmap is resampled.
        ImageBitsLock lock(*bitmap, true);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                lock.Pixels(y)[x] = x < 20 ? 0xFFFF0000u : 0x800000FFu;
    }
    for (InterpolationMode mode : {InterpolationMode::NearestNeighbor, InterpolationMode::Bilinear,
                                   InterpolationMode::Bicubic, InterpolationMode::HighQualityBicubic}) {
        SCOPED_TRACE(static_cast<int>(mode));
        const std::shared_ptr<Image> half = ResampleBitmap(*bitmap, 20, 10, mode);
        ASSERT_TRUE(half);
        const Pixels pixels = PixelsOf(*half);
        // At 20 pixels wide the colours meet at x = 10, at 80 wide at x = 40. The probes stay well
        // away from there, because smoothing modes may blend the pixels next to the edge, while
        // flat areas must come back exactly.
        EXPECT_EQ(pixels.At(2, 5), 0xFFFF0000u);
        EXPECT_EQ(pixels.At(17, 5), 0x800000FFu);
        const std::shared_ptr<Image> twice = ResampleBitmap(*bitmap, 80, 40, mode);
        ASSERT_TRUE(twice);
        EXPECT_EQ(PixelsOf(*twice).At(5, 20), 0xFFFF0000u);
        EXPECT_EQ(PixelsOf(*twice).At(75, 20), 0x800000FFu);
    }
    // A side of zero, or one above the largest allowed, gives a null image instead of a clamped
    // size.
    EXPECT_FALSE(ResampleBitmap(*bitmap, 0, 10, InterpolationMode::Bicubic));
    EXPECT_FALSE(ResampleBitmap(*bitmap, Image::kMaxSide + 1, 10, InterpolationMode::Bicubic));
}

TEST(ImageDownsample, OnlyAboveTheThresholdAndByAKnownMethod)
{
    // The threshold itself is not enough: 300 dpi against 300 leaves the picture alone, 301 dpi
    // does not. Methods 1 to 3 work; 0 and 4 are refused even at 300 dpi over a threshold of 225.
    struct Case
    {
        float dpi;
        int32_t method;
        int32_t threshold;
        bool downsampled;
    } cases[] = {{300, 3, 300, false}, {301, 3, 300, true},  {300, 1, 225, true}, {300, 2, 225, true},
                 {200, 3, 225, false}, {300, 0, 225, false}, {300, 4, 225, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dpi) + " dpi, method " + std::to_string(c.method));
        ImageSamples samples(Positions(300, 200, c.dpi));
        const std::shared_ptr<Image> before = samples.GetImage();
        EXPECT_EQ(Downsample(samples, c.method, 150, c.threshold), c.downsampled);
        if (!c.downsampled) {
            // Same pointer as before, so the image was not even replaced by an equal one.
            EXPECT_EQ(samples.GetImage(), before);
            continue;
        }
        // The size is truncated, not rounded: at 301 dpi, 300 / 301 * 150 = 149.5 gives 149 and
        // 200 / 301 * 150 = 99.7 gives 99. At 300 dpi the result is 150 x 100.
        EXPECT_EQ(GetWidth(samples), static_cast<int32_t>(300 / c.dpi * 150));
        EXPECT_EQ(GetHeight(samples), static_cast<int32_t>(200 / c.dpi * 150));
    }
}

} // namespace
