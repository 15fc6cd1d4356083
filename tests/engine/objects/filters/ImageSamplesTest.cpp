/*
 * Exercises how picture samples are gathered into one interleaved byte buffer, from separate
 * planes, loose bytes or a ready-made vector, and how single samples and row sizes are worked out
 * from a bit depth. The factories and size functions report unusable dimensions through a result
 * that tests false, so callers must check it before use. Reading a sample never fails that way:
 * out-of-range requests give 0.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "engine/objects/base/Bytes.h"
#include "engine/objects/filters/ImageSamples.h"

using namespace Zelk;

TEST(ImageSamples, ComponentsInterleavePixelByPixel)
{
    // A 3 x 2 picture takes 6 bytes from each plane; the third is longer and its tail is ignored.
    const std::span<const uint8_t> planes[] = {AsBytes("RRRRRR"), AsBytes("GGGGGG"), AsBytes("bbbbbbEXTRA")};
    auto samples = ImageSamples::FromComponents(3, 2, planes);
    ASSERT_TRUE(samples);
    EXPECT_EQ(std::string(samples->GetSampleBytes().begin(), samples->GetSampleBytes().end()),
              "RGbRGbRGbRGbRGbRGb");
    EXPECT_EQ(samples->GetDataWidth(), 3);
    EXPECT_EQ(samples->GetDataHeight(), 2);
    EXPECT_EQ(samples->GetComponents(), 3);

    // One byte short of the 6 needed: a plane that cannot cover the picture is refused, not
    // padded.
    const std::span<const uint8_t> shortPlane[] = {AsBytes("RRRRRR"), AsBytes("GGGGG")};
    EXPECT_FALSE(ImageSamples::FromComponents(3, 2, shortPlane));
    EXPECT_FALSE(ImageSamples::FromComponents(0, 2, planes));
    EXPECT_FALSE(ImageSamples::FromComponents(65536, 65536, planes)); // would not fit in 32 bits
}

TEST(ImageSamples, BytesAreCopied)
{
    std::string bytes = "abc";
    auto samples = ImageSamples::FromBytes(AsBytes(bytes));
    // Changing the source afterwards shows that the samples own their bytes and do not refer to
    // the caller's string.
    bytes[0] = 'X';
    EXPECT_EQ(std::string(samples->GetSampleBytes().begin(), samples->GetSampleBytes().end()), "abc");
    // Loose bytes carry no dimensions, so the width stays 0.
    EXPECT_EQ(samples->GetDataWidth(), 0);
}

TEST(ImageSamples, InterleavedBytesAreTakenWhenTheyFillThePicture)
{
    auto samples = ImageSamples::FromInterleaved(2, 3, 4, std::vector<uint8_t>(24, 7));
    ASSERT_TRUE(samples);
    EXPECT_EQ(samples->GetSampleBytes().size(), 24u);
    EXPECT_EQ(samples->GetComponents(), 4);
    EXPECT_EQ(samples->GetDataColorSpace(), SampleColorSpace::None);
    samples->SetDataColorSpace(SampleColorSpace::CMYK);
    EXPECT_EQ(samples->GetDataColorSpace(), SampleColorSpace::CMYK);

    // Unlike planes, which may run long, an interleaved vector must hold exactly 2 * 3 * 4 = 24
    // bytes.
    EXPECT_FALSE(ImageSamples::FromInterleaved(2, 3, 4, std::vector<uint8_t>(23)));
    EXPECT_FALSE(ImageSamples::FromInterleaved(2, 3, 4, std::vector<uint8_t>(25)));
    EXPECT_FALSE(ImageSamples::FromInterleaved(0, 3, 4, {}));
    EXPECT_FALSE(ImageSamples::FromInterleaved(2, -3, 4, std::vector<uint8_t>(24)));
    EXPECT_FALSE(ImageSamples::FromInterleaved(2, 3, 0, {}));
}

TEST(ImageSamples, ReadSampleTakesEachDepthMostSignificantFirst)
{
    // In binary the row starts 1011 0100 0101 1010. Index counts samples, not bytes: 2-bit sample
    // 4 starts at bit 8 and reads 01, and 16-bit sample 1 joins 0x80 and 0x01 into 0x8001.
    const uint8_t row[] = {0xB4, 0x5A, 0x80, 0x01};
    struct Case
    {
        size_t index;
        int32_t bits;
        uint32_t expected;
    };
    const Case cases[] = {
        {0, 1, 1},       {1, 1, 0},       {2, 1, 1},    {5, 1, 1}, {7, 1, 0},
        {31, 1, 1},      {32, 1, 0}, // beyond the row
        {0, 2, 2},       {1, 2, 3},       {2, 2, 1},    {3, 2, 0}, {4, 2, 1},
        {16, 2, 0},      {0, 4, 0xB},     {1, 4, 4},    {2, 4, 5}, {3, 4, 0xA},
        {7, 4, 1},       {8, 4, 0},       {1, 8, 0x5A}, {3, 8, 1}, {4, 8, 0},
        {0, 16, 0xB45A}, {1, 16, 0x8001}, {2, 16, 0},   {0, 3, 0}, // no such depth
        {0, 0, 0},       {0, 32, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageSamples::ReadSample(c.index, c.bits, row), c.expected)
            << c.index << " at " << c.bits << " bits";
    const uint8_t odd[] = {0x12, 0x34, 0x56}; // a 16-bit row cut short
    // Sample 1 needs bytes 2 and 3 but only byte 2 exists, so the result is 0 and not a
    // half-filled 0x5600.
    EXPECT_EQ(ImageSamples::ReadSample(1, 16, odd), 0u);
}

TEST(ImageSamples, RowLayoutIsCheckedBeforeUse)
{
    EXPECT_EQ(ImageSamples::RowBytes(10, 1, 1), 2u);
    EXPECT_EQ(ImageSamples::RowBytes(5, 3, 2), 4u); // 30 bits
    EXPECT_EQ(ImageSamples::RowBytes(3, 3, 16), 18u);
    // Each row is padded to whole bytes on its own: 10 bits take 2 bytes, times 3 rows is 6, where
    // 30 bits packed together would need only 4.
    EXPECT_EQ(ImageSamples::PictureBytes(10, 3, 1, 1), 6u);
    EXPECT_EQ(ImageSamples::PictureBytes(3000, 3000, 4, 8), 36000000u);
    for (auto [width, components, bits] : {std::tuple{0, 1, 8}, {-4, 1, 8}, {4, 0, 8}, {4, 1, 0}, {4, 1, 17}})
        EXPECT_FALSE(ImageSamples::RowBytes(width, components, bits))
            << width << " " << components << " " << bits;
    // Sizes beyond the decode bound, and products that overflow 32 bits.
    EXPECT_FALSE(ImageSamples::RowBytes(INT32_MAX, 32, 16));
    EXPECT_FALSE(ImageSamples::PictureBytes(INT32_MAX, INT32_MAX, 4, 8));
    // 65536 * 65536 is 2^32, which would wrap to 0 in 32 bits and pass for a tiny picture.
    EXPECT_FALSE(ImageSamples::PictureBytes(65536, 65536, 1, 8));
    EXPECT_FALSE(ImageSamples::PictureBytes(10, 0, 1, 8));
}
