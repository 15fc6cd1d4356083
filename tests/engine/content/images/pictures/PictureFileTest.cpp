// Picture files decoded into images: every format gives the fixtures' pattern (exactly, or within
// a few levels for JPEG), in a format that says whether it has alpha; damaged, unknown and empty
// files are refused with a reason, never half decoded.
#include <gtest/gtest.h>

#include <zlib.h>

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

namespace Zelk {
namespace {

std::string FixtureBytes(const std::string& file)
{
    return ZelkTest::ReadFile(ZelkTest::PictureFixturePath(file));
}

std::string BigEndian(uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// The JPEG fixture with its JFIF density set: the unit (0 shape only, 1 per inch, 2 per cm), then
// across and down.
std::string JpegWithDensity(uint8_t unit, uint16_t across, uint16_t down)
{
    std::string bytes = FixtureBytes("picture.jpg");
    bytes[13] = static_cast<char>(unit);
    bytes[14] = static_cast<char>(across >> 8);
    bytes[15] = static_cast<char>(across);
    bytes[16] = static_cast<char>(down >> 8);
    bytes[17] = static_cast<char>(down);
    return bytes;
}

// The PNG fixture with a chunk put right after its header chunk; the length written is the
// data's unless another is given.
std::string PngWithChunk(const std::string& type, const std::string& data, int64_t length = -1)
{
    std::string bytes = FixtureBytes("picture-8.png");
    const std::string typed = type + data;
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())));
    const std::string chunk =
        BigEndian(static_cast<uint32_t>(length < 0 ? data.size() : length)) + typed + BigEndian(crc);
    bytes.insert(33, chunk);
    return bytes;
}

std::string Physical(uint32_t across, uint32_t down, uint8_t unit)
{
    return BigEndian(across) + BigEndian(down) + std::string(1, static_cast<char>(unit));
}

TEST(PictureFile, TheResolutionIsTheOneTheFileNames)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        float across, down;
    };
    const Case cases[] = {
        {"JPEG per inch", JpegWithDensity(1, 300, 150), 300.0f, 150.0f},
        {"JPEG per centimetre", JpegWithDensity(2, 236, 236), 599.44f, 599.44f},
        {"JPEG shape only", JpegWithDensity(0, 2, 1), 96.0f, 96.0f},
        {"JPEG of no density", JpegWithDensity(1, 0, 300), 96.0f, 96.0f},
        {"PNG per metre", PngWithChunk("pHYs", Physical(23622, 11811, 1)), 599.9988f, 299.9994f},
        {"PNG of unknown unit", PngWithChunk("pHYs", Physical(23622, 23622, 0)), 96.0f, 96.0f},
        {"PNG without pHYs", FixtureBytes("picture-8.png"), 96.0f, 96.0f},
        {"PNG pHYs too short", PngWithChunk("pHYs", Physical(23622, 23622, 1).substr(0, 8)), 96.0f, 96.0f},
    };
    ScratchFolder folder("picture-resolution");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder / "picture").string();
        ZelkTest::WriteFile(path, c.bytes);
        const PictureLoad picture = LoadPictureFile(CUString::FromUtf8(path));
        ASSERT_TRUE(picture) << picture.error;
        EXPECT_NEAR(picture.image->GetHorizontalResolution(), c.across, 0.01f);
        EXPECT_NEAR(picture.image->GetVerticalResolution(), c.down, 0.01f);
    }
    // A chunk whose length runs past the file: the picture is refused, nothing is read past it.
    ZelkTest::WriteFile((folder / "long").string(),
                        PngWithChunk("pHYs", Physical(23622, 23622, 1), 0x7FFFFFF0));
    EXPECT_FALSE(LoadPictureFile(CUString::FromUtf8((folder / "long").string())));
}

} // namespace
} // namespace Zelk
