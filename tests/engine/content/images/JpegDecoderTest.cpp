#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/colour/ColorSpace.h"
#include "engine/content/images/Image.h"
#include "engine/content/images/ImageDecoder.h"
#include "engine/content/images/ImageSamples_Bitmap.h"
#include "engine/content/images/JpegDecoder.h"
#include "engine/objects/filters/DecodeLimit.h"
#include "engine/objects/filters/ImageSamples.h"
#include "tests/engine/content/images/CodecFixtures.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// A JPEG made by cjpeg from a test picture, and what djpeg makes of it.
struct JpegFixture
{
    std::vector<uint8_t> jpeg;
    Picture reference;
};

JpegFixture MakeJpeg(const ScratchFolder& folder, int components, const std::vector<std::string>& options,
                     int width = 37, int height = 23)
{
    JpegFixture fixture;
    const auto source = folder / "source.pnm";
    WriteFile(source, PnmText(TestPicture(width, height, components)));
    std::vector<std::string> arguments = {"cjpeg"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), {"-outfile", (folder / "out.jpg").string(), source.string()});
    RunPeer(arguments);
    fixture.jpeg = FileBytes(folder / "out.jpg");
    return fixture;
}

// What djpeg writes for the data; none when it refuses the data. Warnings (exit code 2) still
// give a picture.
std::optional<Picture> Djpeg(const ScratchFolder& folder, std::span<const uint8_t> jpeg)
{
    WriteFile(folder / "in.jpg", Bytes(jpeg));
    const ProcessResult result = RunProcess(
        {"djpeg", "-pnm", "-outfile", (folder / "djpeg.pnm").string(), (folder / "in.jpg").string()});
    if (result.exitCode != 0 && result.exitCode != 2)
        return std::nullopt;
    return ReadPnm(ReadFile(folder / "djpeg.pnm"));
}

// The offset of the SOFn segment's height field.
size_t FrameSizeOffset(const std::vector<uint8_t>& jpeg)
{
    size_t at = 2;
    while (at + 4 < jpeg.size() && jpeg[at] == 0xFF) {
        const uint8_t marker = jpeg[at + 1];
        if (marker >= 0xC0 && marker <= 0xC2)
            return at + 5;
        at += 2 + ((jpeg[at + 2] << 8) | jpeg[at + 3]);
    }
    ADD_FAILURE() << "no frame header";
    return 0;
}

// The middle of the entropy-coded data of the scan of that index (from 0).
size_t MiddleOfScan(const std::vector<uint8_t>& jpeg, int index)
{
    int seen = -1;
    for (size_t i = 2; i + 3 < jpeg.size(); ++i) {
        if (jpeg[i] != 0xFF || jpeg[i + 1] != 0xDA || ++seen < index)
            continue;
        const size_t start = i + 2 + ((jpeg[i + 2] << 8) | jpeg[i + 3]);
        size_t end = start;
        while (end + 1 < jpeg.size() &&
               !(jpeg[end] == 0xFF && jpeg[end + 1] != 0 && (jpeg[end + 1] < 0xD0 || jpeg[end + 1] > 0xD7)))
            ++end;
        return (start + end) / 2;
    }
    ADD_FAILURE() << "no scan " << index;
    return jpeg.size();
}

void SetFrameSize(std::vector<uint8_t>& jpeg, int width, int height)
{
    const size_t at = FrameSizeOffset(jpeg);
    jpeg[at] = static_cast<uint8_t>(height >> 8);
    jpeg[at + 1] = static_cast<uint8_t>(height);
    jpeg[at + 2] = static_cast<uint8_t>(width >> 8);
    jpeg[at + 3] = static_cast<uint8_t>(width);
}

// The bitmap built from the samples in the space of their components.
std::shared_ptr<Image> BuildPicture(ImageSamples& samples)
{
    std::shared_ptr<ColorSpace> space;
    if (samples.GetComponents() == 1)
        space = std::make_shared<ColorSpaceDeviceGray>();
    else
        space = std::make_shared<ColorSpaceDeviceRGB>();
    BuildBitmap(samples, GetWidth(samples), GetHeight(samples), 8, {}, space);
    return samples.GetImage();
}

// The data decoded a row at a time into the bitmap hold no samples before it is built and give
// the very picture that decoding them whole first gives, or none when that gives none.
void ExpectRowsBuildTheSamePicture(const std::vector<uint8_t>& jpeg)
{
    std::unique_ptr<ImageSamples> whole = DecodeJpeg(jpeg);
    std::unique_ptr<ImageSamples> rows = OpenJpegRows(std::string(jpeg.begin(), jpeg.end()));
    if (!rows) {
        EXPECT_FALSE(whole);
        return;
    }
    EXPECT_TRUE(rows->HasRowReader());
    EXPECT_FALSE(rows->HasSampleBytes());
    const std::shared_ptr<Image> fromRows = BuildPicture(*rows);
    EXPECT_FALSE(rows->HasRowReader()); // used up
    const std::shared_ptr<Image> fromWhole = whole ? BuildPicture(*whole) : nullptr;
    ASSERT_EQ(fromRows != nullptr, fromWhole != nullptr);
    if (!fromRows)
        return;
    ASSERT_EQ(fromRows->GetPixelFormat(), fromWhole->GetPixelFormat());
    ASSERT_EQ(fromRows->GetWidth(), fromWhole->GetWidth());
    ASSERT_EQ(fromRows->GetHeight(), fromWhole->GetHeight());
    std::vector<uint32_t> a(fromRows->GetWidth()), b(fromWhole->GetWidth());
    for (int32_t y = 0; y < static_cast<int32_t>(fromRows->GetHeight()); ++y) {
        fromRows->CopyRow(y, a);
        fromWhole->CopyRow(y, b);
        ASSERT_EQ(a, b) << "row " << y;
    }
}

struct EncodingCase
{
    const char* name;
    int components;
    std::vector<std::string> options;
    SampleColorSpace space;
};

void PrintTo(const EncodingCase& encoding, std::ostream* out)
{
    *out << encoding.name;
}

class JpegEncodings : public testing::TestWithParam<EncodingCase>
{
};

} // namespace

// Every kind of JPEG cjpeg writes decodes to exactly the bytes djpeg writes: the same library
// with the same settings, so any difference is ours (colour conversion, row layout, the output
// space chosen for the data).
TEST_P(JpegEncodings, DecodesAsDjpeg)
{
    const EncodingCase& encoding = GetParam();
    ScratchFolder folder("jpeg");
    JpegFixture fixture = MakeJpeg(folder, encoding.components, encoding.options);
    const std::optional<Picture> reference = Djpeg(folder, fixture.jpeg);
    ASSERT_TRUE(reference);

    auto samples = DecodeJpeg(fixture.jpeg);
    ASSERT_TRUE(samples);
    EXPECT_EQ(GetWidth(*samples), 37);
    EXPECT_EQ(GetHeight(*samples), 23);
    EXPECT_EQ(samples->GetComponents(), reference->components);
    EXPECT_EQ(samples->GetDataColorSpace(), encoding.space);
    EXPECT_TRUE(Bytes(samples->GetSampleBytes()) == Bytes(reference->bytes));
    ExpectRowsBuildTheSamePicture(fixture.jpeg);
}

INSTANTIATE_TEST_SUITE_P(
    Cjpeg, JpegEncodings,
    testing::Values(EncodingCase{"Grey", 1, {"-grayscale"}, SampleColorSpace::Gray},
                    EncodingCase{
                        "GreyProgressive", 1, {"-grayscale", "-progressive"}, SampleColorSpace::Gray},
                    EncodingCase{"YCbCr420", 3, {"-quality", "85"}, SampleColorSpace::RGB},
                    EncodingCase{"YCbCr444", 3, {"-sample", "1x1"}, SampleColorSpace::RGB},
                    EncodingCase{"YCbCr422", 3, {"-sample", "2x1"}, SampleColorSpace::RGB},
                    EncodingCase{"StoredAsRgb", 3, {"-rgb"}, SampleColorSpace::RGB},
                    EncodingCase{"Progressive", 3, {"-progressive"}, SampleColorSpace::RGB},
                    EncodingCase{"RestartEveryRow", 3, {"-restart", "1"}, SampleColorSpace::RGB},
                    EncodingCase{"RestartEveryTwoBlocks", 3, {"-restart", "2B"}, SampleColorSpace::RGB},
                    EncodingCase{"Arithmetic", 3, {"-arithmetic"}, SampleColorSpace::RGB},
                    EncodingCase{"Optimized", 3, {"-optimize", "-quality", "30"}, SampleColorSpace::RGB}),
    [](const testing::TestParamInfo<EncodingCase>& info) { return std::string(info.param.name); });

// Damaged data never ends the process and never prints: data that ends early or has damaged
// entropy-coded bytes keeps what the library makes of it (djpeg's picture, with its warning),
// damaged headers give no samples, as djpeg gives no picture.
TEST(JpegDecoder, DamagedDataKeepsWhatDjpegShowsOrFails)
{
    ScratchFolder folder("jpeg-damaged");
    struct Damage
    {
        const char* name;
        bool progressive;
        std::function<void(std::vector<uint8_t>&)> apply;
        bool decodes;
    };
    const std::vector<Damage> damages = {
        {"cut at 60%", false, [](auto& d) { d.resize(d.size() * 6 / 10); }, true},
        {"cut in the first scan, progressive", true, [](auto& d) { d.resize(MiddleOfScan(d, 0)); }, true},
        {"cut in the fourth scan, progressive", true, [](auto& d) { d.resize(MiddleOfScan(d, 3)); }, true},
        {"cut in the last scan, progressive", true, [](auto& d) { d.resize(MiddleOfScan(d, 9)); }, true},
        {"entropy bytes overwritten", false,
         [](auto& d) { std::fill(d.end() - 200, d.end() - 150, uint8_t{0x5A}); }, true},
        {"no end marker", false, [](auto& d) { d.resize(d.size() - 2); }, true},
        {"cut in the headers", false, [](auto& d) { d.resize(100); }, false},
        {"only the start marker", false, [](auto& d) { d.resize(2); }, false},
        {"precision 0", false, [](auto& d) { d[FrameSizeOffset(d) - 1] = 0; }, false},
        {"width 0", false, [](auto& d) { SetFrameSize(d, 0, 23); }, false},
        {"huffman table cut", false,
         [](auto& d) {
             for (size_t i = 2; i + 1 < d.size(); ++i)
                 if (d[i] == 0xFF && d[i + 1] == 0xC4) {
                     d.resize(i + 8);
                     break;
                 }
         },
         false},
    };
    testing::internal::CaptureStderr();
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        ScratchFolder made("jpeg-damaged-source");
        JpegFixture fixture = MakeJpeg(made, 3,
                                       damage.progressive ? std::vector<std::string>{"-progressive"}
                                                          : std::vector<std::string>{},
                                       64, 48);
        damage.apply(fixture.jpeg);
        auto samples = DecodeJpeg(fixture.jpeg);
        const std::optional<Picture> reference = Djpeg(folder, fixture.jpeg);
        EXPECT_EQ(samples != nullptr, damage.decodes);
        EXPECT_EQ(reference.has_value(), damage.decodes);
        if (samples && reference) {
            EXPECT_TRUE(Bytes(samples->GetSampleBytes()) == Bytes(reference->bytes));
        }
        ExpectRowsBuildTheSamePicture(fixture.jpeg);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The picture's size is checked against the decode bound from the headers, before any buffer
// is made: a frame header claiming 65500 x 65500 fails at once, and with a lowered bound a
// picture just over it fails while one under it decodes (what the data lacks filled in).
TEST(JpegDecoder, DeclaredSizeIsBoundedBeforeDecoding)
{
    ScratchFolder folder("jpeg-huge");
    JpegFixture fixture = MakeJpeg(folder, 1, {"-grayscale"});
    std::vector<uint8_t> huge = fixture.jpeg;
    SetFrameSize(huge, 65500, 65500);
    EXPECT_FALSE(DecodeJpeg(huge));

    SetMaxDecodedSize(100000);
    std::vector<uint8_t> over = fixture.jpeg;
    SetFrameSize(over, 400, 251);
    std::vector<uint8_t> under = fixture.jpeg;
    SetFrameSize(under, 400, 250);
    auto overSamples = DecodeJpeg(over);
    auto underSamples = DecodeJpeg(under);
    SetMaxDecodedSize(0);
    EXPECT_FALSE(overSamples);
    ASSERT_TRUE(underSamples);
    EXPECT_EQ(underSamples->GetSampleBytes().size(), 100000u);
}

// A progressive JPEG whose last scan is repeated hundreds of times (each repeat a full pass over
// the picture) is refused past 500 scans; a few hundred still decode.
TEST(JpegDecoder, ScanCountIsBounded)
{
    ScratchFolder folder("jpeg-scans");
    JpegFixture fixture = MakeJpeg(folder, 3, {"-progressive"});
    const std::vector<uint8_t>& jpeg = fixture.jpeg;
    size_t lastScan = 0;
    for (size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            lastScan = i;
    ASSERT_GT(lastScan, 0u);
    const std::vector<uint8_t> scan(jpeg.begin() + static_cast<std::ptrdiff_t>(lastScan), jpeg.end() - 2);
    auto repeated = [&](int times) {
        std::vector<uint8_t> data(jpeg.begin(), jpeg.end() - 2);
        for (int i = 0; i < times; ++i)
            data.insert(data.end(), scan.begin(), scan.end());
        data.insert(data.end(), {0xFF, 0xD9});
        return data;
    };
    EXPECT_TRUE(DecodeJpeg(repeated(300)));
    EXPECT_FALSE(DecodeJpeg(repeated(600)));
    // Decoded a row at a time, the scans are counted as the decompression starts.
    testing::internal::CaptureStderr();
    ExpectRowsBuildTheSamePicture(repeated(600));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(ImageDecoder, FormatIsToldByTheData)
{
    const struct
    {
        std::vector<uint8_t> data;
        CodedImageFormat format;
    } cases[] = {
        {{0xFF, 0xD8, 0xFF, 0xE0}, CodedImageFormat::Jpeg},
        {{0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A}, CodedImageFormat::Jp2},
        {{0xFF, 0x4F, 0xFF, 0x51, 0x00}, CodedImageFormat::Codestream},
        {{0xFF, 0x4F, 0xFF, 0x52}, CodedImageFormat::Unknown},
        {{0xFF}, CodedImageFormat::Unknown},
        {{}, CodedImageFormat::Unknown},
        {{'G', 'I', 'F', '8', '9', 'a'}, CodedImageFormat::Unknown},
        {{0x00, 0xFF, 0xD8}, CodedImageFormat::Unknown},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(DetectCodedImageFormat(test.data), test.format);
        if (test.format != CodedImageFormat::Jpeg) {
            EXPECT_FALSE(DecodeCodedImage(test.data));
        }
    }
}
