#include <gtest/gtest.h>

#include <string>

#include "engine/objects/filters/ImageSamples.h"
#include "engine/objects/base/Bytes.h"

using namespace Zelk;

TEST(ImageSamples, ComponentsInterleavePixelByPixel)
{
    const std::span<const uint8_t> planes[] = {AsBytes("RRRRRR"), AsBytes("GGGGGG"), AsBytes("bbbbbbEXTRA")};
    auto samples = ImageSamples::FromComponents(3, 2, planes);
    ASSERT_TRUE(samples);
    EXPECT_EQ(std::string(samples->GetSamples().begin(), samples->GetSamples().end()), "RGbRGbRGbRGbRGbRGb");
    EXPECT_EQ(samples->GetWidth(), 3);
    EXPECT_EQ(samples->GetHeight(), 2);
    EXPECT_EQ(samples->GetComponents(), 3);

    const std::span<const uint8_t> shortPlane[] = {AsBytes("RRRRRR"), AsBytes("GGGGG")};
    EXPECT_FALSE(ImageSamples::FromComponents(3, 2, shortPlane));
    EXPECT_FALSE(ImageSamples::FromComponents(0, 2, planes));
    EXPECT_FALSE(ImageSamples::FromComponents(65536, 65536, planes)); // would not fit in 32 bits
}

TEST(ImageSamples, BytesAreCopied)
{
    std::string bytes = "abc";
    auto samples = ImageSamples::FromBytes(AsBytes(bytes));
    bytes[0] = 'X';
    EXPECT_EQ(std::string(samples->GetSamples().begin(), samples->GetSamples().end()), "abc");
    EXPECT_EQ(samples->GetWidth(), 0);
}

TEST(ImageSamples, InterleavedBytesAreTakenWhenTheyFillThePicture)
{
    auto samples = ImageSamples::FromInterleaved(2, 3, 4, std::vector<uint8_t>(24, 7));
    ASSERT_TRUE(samples);
    EXPECT_EQ(samples->GetSamples().size(), 24u);
    EXPECT_EQ(samples->GetComponents(), 4);
    EXPECT_EQ(samples->GetDataColorSpace(), SampleColorSpace::None);
    samples->SetDataColorSpace(SampleColorSpace::CMYK);
    EXPECT_EQ(samples->GetDataColorSpace(), SampleColorSpace::CMYK);

    EXPECT_FALSE(ImageSamples::FromInterleaved(2, 3, 4, std::vector<uint8_t>(23)));
    EXPECT_FALSE(ImageSamples::FromInterleaved(2, 3, 4, std::vector<uint8_t>(25)));
    EXPECT_FALSE(ImageSamples::FromInterleaved(0, 3, 4, {}));
    EXPECT_FALSE(ImageSamples::FromInterleaved(2, -3, 4, std::vector<uint8_t>(24)));
    EXPECT_FALSE(ImageSamples::FromInterleaved(2, 3, 0, {}));
}
