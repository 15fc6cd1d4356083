// Picture files decoded into images: every format gives the fixtures' pattern (exactly, or within
// a few levels for JPEG), in a format that says whether it has alpha; damaged, unknown and empty
// files are refused with a reason, never half decoded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/content/images/Image.h"
#include "engine/content/images/pictures/PictureFile.h"
#include "engine/objects/base/UString.h"
#include "tests/engine/content/images/pictures/PictureFixtures.h"
#include "tests/support/ScratchFolder.h"

namespace Zelk {
namespace {

using namespace ZelkTest;

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(PictureFile, EveryFormatGivesThePattern)
{
    for (const PictureFixture& fixture : PictureFixtures()) {
        SCOPED_TRACE(fixture.file);
        const PictureLoad picture = LoadPictureFile(CUString::FromUtf8(PictureFixturePath(fixture.file)));
        ASSERT_TRUE(picture) << picture.error;
        EXPECT_EQ(picture.error, "");
        Image& image = *picture.image;
        ASSERT_EQ(image.GetWidth(), static_cast<uint32_t>(kPictureWidth));
        ASSERT_EQ(image.GetHeight(), static_cast<uint32_t>(kPictureHeight));
        EXPECT_EQ(image.GetPixelFormat(), fixture.alpha ? PixelFormat::Argb32 : PixelFormat::Rgb32);
        ImageBitsLock lock(image, false, PixelFormat::Argb32);
        ASSERT_TRUE(lock);
        int wrong = 0;
        for (int y = 0; y < kPictureHeight; ++y)
            for (int x = 0; x < kPictureWidth; ++x) {
                const uint32_t expected = PatternPixel(x, y, fixture.alpha);
                const uint32_t got = lock.Pixels(y)[x];
                if (!Near(got, expected, fixture.tolerance + PremultipliedLevels(expected)) && wrong++ < 3)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << got << ", not "
                                  << expected;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(PictureFile, TheReadersOtherLayoutsGiveThePatternToo)
{
    // Block 5 (the dark one) is see-through in the masked icon and the transparent GIF.
    struct Case
    {
        const char* file;
        bool alphaPattern;
        bool clearBlock;
        int tolerance;
    } cases[] = {
        {"picture-top-down.bmp", false, false, 0},  {"picture-rle8.bmp", false, false, 0},
        {"picture-565.bmp", false, false, 8}, // 5 bits a channel: within 255 / 31 levels
        {"picture-alpha32.bmp", true, false, 0},    {"picture-masked.ico", false, true, 0},
        {"picture-interlaced.gif", false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const PictureLoad picture = LoadPictureFile(CUString::FromUtf8(PictureFixturePath(c.file)));
        ASSERT_TRUE(picture) << picture.error;
        Image& image = *picture.image;
        ASSERT_EQ(image.GetWidth(), static_cast<uint32_t>(kPictureWidth));
        ASSERT_EQ(image.GetHeight(), static_cast<uint32_t>(kPictureHeight));
        EXPECT_EQ(image.GetPixelFormat(),
                  c.alphaPattern || c.clearBlock ? PixelFormat::Argb32 : PixelFormat::Rgb32);
        ImageBitsLock lock(image, false, PixelFormat::Argb32);
        ASSERT_TRUE(lock);
        int wrong = 0;
        for (int y = 0; y < kPictureHeight; ++y)
            for (int x = 0; x < kPictureWidth; ++x) {
                const uint32_t got = lock.Pixels(y)[x];
                const bool clear = c.clearBlock && y >= 8 && x >= 16;
                const uint32_t expected = PatternPixel(x, y, c.alphaPattern);
                const bool right = clear ? (got >> 24) == 0
                                         : Near(got, expected, c.tolerance + PremultipliedLevels(expected));
                if (!right && wrong++ < 3)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << got;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(PictureFile, DamagedUnknownAndEmptyFilesAreRefusedWithAReason)
{
    // Each format's file cut to half its length, and bytes no format claims.
    for (const PictureFixture& fixture : PictureFixtures()) {
        SCOPED_TRACE(fixture.file);
        const std::string whole = ReadFile(PictureFixturePath(fixture.file));
        const std::vector<uint8_t> half(whole.begin(),
                                        whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
        const PictureLoad picture = DecodePicture(half);
        EXPECT_FALSE(picture);
        EXPECT_NE(picture.error, "");
    }
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason; // a part of the error
    } cases[] = {
        {"text", Bytes("plain text"), "not a picture"},
        {"empty", {}, "empty"},
        {"BMP of 0 x 0", Bytes(ReadFile(PictureFixturePath("empty.bmp"))), "no pixels"},
        // Claims 100000 x 100000 pixels in a few bytes.
        {"BMP too large",
         [] {
             std::string bmp = ReadFile(PictureFixturePath("picture-24.bmp"));
             bmp[18] = '\xA0', bmp[19] = '\x86', bmp[20] = '\x01', bmp[21] = 0;
             return Bytes(bmp);
         }(),
         "too large"},
        // An icon whose only image lies beyond the end of the file.
        {"ICO entry outside",
         Bytes(std::string("\0\0\1\0\1\0\x18\x10\0\0\1\0\x20\0\0\1\0\0\xFF\xFF\0\0", 22)), "within the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureLoad picture = DecodePicture(c.bytes);
        EXPECT_FALSE(picture);
        EXPECT_NE(picture.error.find(c.reason), std::string::npos) << picture.error;
    }
}

} // namespace
} // namespace Zelk
