// The figures the corpus rendering test compares pages by, on small made-up picture pairs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <png.h>
#include <string>

#include "tests/support/ScratchFolder.h"
#include "tests/support/PageCompare.h"

using namespace ZelkTest;

namespace {

RgbPicture Filled(int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b)
{
    RgbPicture picture{width, height, {}};
    for (int32_t i = 0; i < width * height; ++i)
        picture.rgb.insert(picture.rgb.end(), {r, g, b});
    return picture;
}

void SetPixel(RgbPicture& picture, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b)
{
    uint8_t* at = picture.rgb.data() + (static_cast<size_t>(y) * static_cast<size_t>(picture.width) + x) * 3;
    at[0] = r;
    at[1] = g;
    at[2] = b;
}

// A white page with a dark bar across its middle rows.
RgbPicture Drawn(int32_t width, int32_t height)
{
    RgbPicture picture = Filled(width, height, 255, 255, 255);
    for (int32_t y = height / 3; y < 2 * height / 3; ++y)
        for (int32_t x = 0; x < width; ++x)
            SetPixel(picture, x, y, 20, 30, 40);
    return picture;
}

RgbPicture WithPixel(RgbPicture picture, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b)
{
    SetPixel(picture, x, y, r, g, b);
    return picture;
}

// The picture in the top left corner of a larger white one whose last pixel is black.
RgbPicture Grown(const RgbPicture& picture, int32_t width, int32_t height)
{
    RgbPicture larger = Filled(width, height, 255, 255, 255);
    for (int32_t y = 0; y < picture.height; ++y)
        for (int32_t x = 0; x < picture.width; ++x) {
            const uint8_t* p = picture.Pixel(x, y);
            SetPixel(larger, x, y, p[0], p[1], p[2]);
        }
    SetPixel(larger, width - 1, height - 1, 0, 0, 0);
    return larger;
}

constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace

TEST(PageCompare, FiguresOfPicturePairs)
{
    const RgbPicture page = Drawn(40, 30);
    struct Case
    {
        const char* what;
        RgbPicture ours;
        RgbPicture peer;
        bool agree;
        int32_t width, height;
        double differing;
        double psnr; // kInf, or a lower bound when finite
        bool oursBlank, peerBlank;
    };
    const Case cases[] = {
        {"identical", page, page, true, 40, 30, 0.0, kInf, false, false},
        // One channel 17 levels off is a differing pixel; one 16 off is not, but still lowers
        // the PSNR.
        {"one pixel off", page, WithPixel(page, 3, 2, 255, 238, 255), true, 40, 30, 1.0 / 1200, 40.0, false,
         false},
        {"one pixel within", page, WithPixel(page, 3, 2, 255, 239, 255), true, 40, 30, 0.0, 40.0, false,
         false},
        {"blank against drawn", Filled(40, 30, 255, 255, 255), page, true, 40, 30, 400.0 / 1200, 0.0, true,
         false},
        {"both blank", Filled(40, 30, 0, 0, 0), Filled(40, 30, 0, 0, 0), true, 40, 30, 0.0, kInf, true, true},
        // A column and a row more on the peer's side: compared on the overlap, where they agree.
        // A column and a row more on the peer's side, black there: compared on the overlap, where
        // they agree.
        {"one pixel larger", page, Grown(page, 41, 31), true, 40, 30, 0.0, kInf, false, false},
        {"two pixels larger", page, Drawn(42, 30), false, 40, 30, 0.0, kInf, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PageFigures figures = ComparePages(c.ours, c.peer);
        EXPECT_EQ(figures.sizesAgree, c.agree);
        EXPECT_EQ(figures.width, c.width);
        EXPECT_EQ(figures.height, c.height);
        EXPECT_DOUBLE_EQ(figures.differingShare, c.differing);
        if (std::isinf(c.psnr)) {
            EXPECT_TRUE(std::isinf(figures.psnr)) << figures.psnr;
        } else {
            EXPECT_TRUE(std::isfinite(figures.psnr) && figures.psnr >= c.psnr) << figures.psnr;
        }
        EXPECT_EQ(figures.oursBlank, c.oursBlank);
        EXPECT_EQ(figures.peerBlank, c.peerBlank);
    }
}

TEST(PageCompare, PsnrOfAKnownError)
{
    // Every channel of every pixel 10 levels off: 20 log10(255 / 10).
    const PageFigures figures = ComparePages(Filled(8, 8, 100, 100, 100), Filled(8, 8, 110, 90, 110));
    EXPECT_NEAR(figures.psnr, 20.0 * std::log10(25.5), 1e-9);
    EXPECT_EQ(figures.differingShare, 0.0);
}

TEST(PageCompare, ReadsPngFilesAndRefusesOthers)
{
    ZelkTest::ScratchFolder folder;
    const std::string path = (folder.Path() / "page.png").string();
    // Grey with alpha, half transparent black over white: 128 after reading.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 3;
    image.height = 2;
    image.format = PNG_FORMAT_GA;
    const uint8_t pixels[] = {0, 128, 0, 128, 0, 128, 255, 255, 255, 255, 255, 255};
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels, 0, nullptr));

    RgbPicture picture;
    std::string error;
    ASSERT_TRUE(ReadPng(path, picture, error)) << error;
    EXPECT_EQ(picture.width, 3);
    EXPECT_EQ(picture.height, 2);
    EXPECT_NEAR(picture.Pixel(0, 0)[0], 128, 1);
    EXPECT_EQ(picture.Pixel(2, 1)[2], 255);

    const std::string text = (folder.Path() / "text.png").string();
    std::FILE* f = std::fopen(text.c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs("not a picture", f);
    std::fclose(f);
    EXPECT_FALSE(ReadPng(text, picture, error));
    EXPECT_NE(error.find("text.png"), std::string::npos);
    EXPECT_FALSE(ReadPng((folder.Path() / "missing.png").string(), picture, error));
}
