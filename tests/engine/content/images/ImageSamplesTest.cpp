/*
 * Exercises the masking side of image samples on tiny hand-written pictures: a mask's grey levels
 * become a picture's alpha, and a picture's alpha becomes a separate grey soft mask. Picture
 * writes ARGB values into an image of the wanted format, ApplyMask or CreateSoftMask does the
 * work, and Pixels reads the result back as ARGB for comparison. ApplyMask changes the picture it
 * is given, so the tests fetch the image from the picture again after the call. Ownership matters
 * too: one test holds a second reference to the image or its surface and checks that the old
 * pixels survive.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/content/images/Image.h"
#include "engine/content/images/ImageSamples_Bitmap.h"
#include "engine/objects/filters/ImageSamples.h"

using namespace Zelk;

namespace {

// A picture of straight ARGB pixels.
std::shared_ptr<Image> Picture(int width, int height, const std::vector<uint32_t>& pixels,
                               PixelFormat format = PixelFormat::Argb32)
{
    // The lock below asks for Argb32 whatever format the image has, so callers write the same
    // 0xAARRGGBB values for an Rgb32 picture too.
    auto image = Image::Create(width, height, format);
    const LockedBits bits = image->LockBits(true, PixelFormat::Argb32);
    // Rows are copied one at a time because the stride is in bytes and may exceed width * 4.
    for (int y = 0; y < height; ++y)
        std::memcpy(bits.scan0 + y * bits.stride, pixels.data() + y * width, static_cast<size_t>(width) * 4);
    image->UnlockBits();
    return image;
}

std::vector<uint32_t> Pixels(Image& image)
{
    std::vector<uint32_t> pixels;
    const LockedBits bits = image.LockBits(false, PixelFormat::Argb32);
    for (uint32_t y = 0; y < image.GetHeight(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(bits.scan0 + y * bits.stride);
        pixels.insert(pixels.end(), row, row + image.GetWidth());
    }
    image.UnlockBits();
    return pixels;
}

// Multiplying by 0x010101 repeats the level in all three channels: 0x80 gives 0xFF808080. The
// level must stay within 0 to 255, or it carries into the next channel.
uint32_t Grey(uint32_t level)
{
    return 0xFF000000u | level * 0x010101u;
}

} // namespace

TEST(ImageSamples, MasksBecomeAlpha)
{
    const std::vector<uint32_t> colours = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF808080};
    const std::vector<uint32_t> levels = {Grey(255), Grey(0), Grey(128), 0xFF30C090}; // the last averages 128
    struct Case
    {
        bool invert;
        uint32_t alphas[4];
    };
    // With invert the alpha is 255 minus the level, so level 128 gives 127; without it the level
    // is the alpha, so 128 stays 128.
    for (const Case& c : {Case{true, {0, 255, 127, 127}}, Case{false, {255, 0, 128, 128}}}) {
        SCOPED_TRACE(c.invert ? "stencil" : "soft");
        ImageSamples picture(Picture(4, 1, colours, PixelFormat::Rgb32));
        ImageSamples mask(Picture(4, 1, levels, PixelFormat::Rgb32));
        ApplyMask(picture, mask, c.invert);
        ASSERT_EQ(picture.GetImage()->GetPixelFormat(), PixelFormat::Argb32);
        const std::vector<uint32_t> result = Pixels(*picture.GetImage());
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(result[x] >> 24, c.alphas[x]) << x;
            // Colour is compared only at full alpha; for the other pixels the test checks the
            // alpha alone.
            if (c.alphas[x] == 255) {
                EXPECT_EQ(result[x], colours[x]) << x; // the colour stays
            }
        }
    }

    // A mask of a quarter of the picture's size is scaled up first: the corners keep their
    // quadrant's level, the pixels between them lie between.
    ImageSamples picture(Picture(8, 8, std::vector<uint32_t>(64, 0xFF204060)));
    // The quadrants are 0 and 255 on top, 255 and 0 below, so indices 0, 7, 56 and 63 of the 8 x 8
    // result are its four corners.
    ImageSamples mask(
        Picture(4, 4,
                {Grey(0), Grey(0), Grey(255), Grey(255), Grey(0), Grey(0), Grey(255), Grey(255), Grey(255),
                 Grey(255), Grey(0), Grey(0), Grey(255), Grey(255), Grey(0), Grey(0)}));
    ApplyMask(picture, mask, false);
    const std::vector<uint32_t> scaled = Pixels(*picture.GetImage());
    ASSERT_EQ(scaled.size(), 64u);
    EXPECT_EQ(scaled[0] >> 24, 0u);
    EXPECT_EQ(scaled[7] >> 24, 255u);
    EXPECT_EQ(scaled[56] >> 24, 255u);
    EXPECT_EQ(scaled[63] >> 24, 0u);
    EXPECT_EQ(scaled[7] & 0xFFFFFF, 0x204060u);
    // Row 3, column 4 lies in the 255 quadrant right beside the centre. Repeating the nearest mask
    // pixel would give exactly 255 here, so the strict bounds require blending.
    const uint32_t between = scaled[3 * 8 + 4] >> 24;
    EXPECT_GT(between, 0u);
    EXPECT_LT(between, 255u);

    // Without a bitmap on either side nothing changes.
    auto before = picture.GetImage();
    // The mask has sample bytes but no image; the call after it swaps the roles.
    ApplyMask(picture, *ImageSamples::FromBytes(std::vector<uint8_t>{1, 2, 3}), true);
    EXPECT_EQ(picture.GetImage(), before);
    auto bytesOnly = ImageSamples::FromBytes(std::vector<uint8_t>{1, 2, 3});
    ApplyMask(*bytesOnly, mask, true);
    EXPECT_EQ(bytesOnly->GetImage(), nullptr);
}

// A picture takes its mask's alpha in place only when nobody else holds it or its surface: a
// picture shared with a brush or a canvas keeps its pixels and its format.
TEST(ImageSamples, AMaskLeavesAPictureHeldElsewhereAsItWas)
{
    const std::vector<uint32_t> colours = {0xFFFF0000, 0xFF00FF00};
    const std::vector<uint32_t> levels = {Grey(0), Grey(255)};
    for (const bool surfaceHeld : {false, true}) {
        SCOPED_TRACE(surfaceHeld ? "surface held" : "image held");
        std::shared_ptr<Image> shared = Picture(2, 1, colours, PixelFormat::Rgb32);
        CairoSurface surface = surfaceHeld ? shared->GetSurface() : nullptr;
        // Moving the pointer leaves the picture as the image's sole owner, so the surface
        // reference is the only thing held elsewhere. Otherwise the pointer is copied and the
        // image itself has two owners.
        ImageSamples picture(surfaceHeld ? std::move(shared) : shared);
        // A raw pointer, so that the test adds no owner of its own.
        const Image* before = picture.GetImage().get();
        ImageSamples mask(Picture(2, 1, levels, PixelFormat::Rgb32));
        ApplyMask(picture, mask, false);
        ASSERT_NE(picture.GetImage().get(), before);
        const std::vector<uint32_t> result = Pixels(*picture.GetImage());
        EXPECT_EQ(result[0] >> 24, 0u);
        EXPECT_EQ(result[1], colours[1]);
        if (surfaceHeld) {
            // The image was moved into the picture and may be gone by now, so the old pixels are
            // read through the surface, which its own reference keeps alive. Cairo leaves the top
            // byte of RGB24 pixels undefined, hence the 0xFFFFFF mask.
            const auto* pixels =
                reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface.get()));
            EXPECT_EQ(cairo_image_surface_get_format(surface.get()), CAIRO_FORMAT_RGB24);
            EXPECT_EQ(pixels[0] & 0xFFFFFFu, 0xFF0000u);
        } else {
            EXPECT_EQ(shared->GetPixelFormat(), PixelFormat::Rgb32);
            EXPECT_EQ(Pixels(*shared), colours);
        }
    }
}

TEST(ImageSamples, SoftMaskOfTheAlphaChannel)
{
    ImageSamples picture(Picture(3, 1, {0x00000000, 0x80FF0000, 0xFF00FF00}));
    auto softMask = CreateSoftMask(picture);
    ASSERT_TRUE(softMask);
    auto alpha = softMask->GetImage();
    ASSERT_EQ(alpha->GetPixelFormat(), PixelFormat::Indexed8);
    ASSERT_EQ(alpha->GetPalette().size(), 256u);
    EXPECT_EQ(alpha->GetPalette()[0x80], Grey(0x80));
    // Reading the Indexed8 image as Argb32 goes through its palette, so alpha 0x80 comes back as
    // opaque grey 0xFF808080.
    EXPECT_EQ(Pixels(*alpha), (std::vector<uint32_t>{Grey(0), Grey(0x80), Grey(0xFF)}));
    EXPECT_EQ(softMask->GetColorKind(), ImageColorKind::Color);
    EXPECT_EQ(GetWidth(*softMask), 3);

    // No alpha channel, or no bitmap: no soft mask.
    EXPECT_FALSE(CreateSoftMask(ImageSamples(Picture(3, 1, {0, 0, 0}, PixelFormat::Rgb32))));
    // Indexed8 is the format a soft mask itself has, yet as a source it carries no alpha channel
    // to extract.
    EXPECT_FALSE(CreateSoftMask(ImageSamples(Image::Create(3, 1, PixelFormat::Indexed8))));
    EXPECT_FALSE(CreateSoftMask(ImageSamples(nullptr)));
}
