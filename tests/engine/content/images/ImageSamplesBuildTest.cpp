#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "engine/content/colour/ColorSpace.h"
#include "engine/content/images/Image.h"
#include "engine/content/images/ImageSamples_Bitmap.h"
#include "engine/objects/filters/DecodeLimit.h"
#include "engine/objects/filters/ImageSamples.h"
#include "tests/engine/content/colour/ColourTestSupport.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// The spaces of the table, read from a small file: a four-entry Indexed space over DeviceRGB,
// a spot colour over DeviceCMYK and a Lab space.
class Spaces
{
public:
    Spaces()
        : m_file({{{2, "[/Indexed /DeviceRGB 3 <FF0000 00FF00 0000FF 808080>]"},
                   {3, "[/Separation /Spot /DeviceCMYK <</FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] "
                       "/C1 [0.1 0.8 0.2 0.05] /N 1>>]"},
                   {4, "[/Lab <</WhitePoint [0.9505 1 1.089] /Range [-128 127 -128 127]>>]"},
                   {5, "[/Indexed /DeviceGray 1 <00FF>]"}},
                  {},
                  {}})
    {
    }

    std::shared_ptr<ColorSpace> Get(const std::string& name)
    {
        if (name == "Gray")
            return std::make_shared<ColorSpaceDeviceGray>();
        if (name == "RGB")
            return std::make_shared<ColorSpaceDeviceRGB>();
        if (name == "CMYK")
            return std::make_shared<ColorSpaceDeviceCMYK>();
        if (name == "Indexed")
            return m_file.Direct(2);
        if (name == "Separation")
            return m_file.Direct(3);
        if (name == "Lab")
            return m_file.Direct(4);
        if (name == "Indexed2")
            return m_file.Direct(5);
        return nullptr;
    }

private:
    ColourFile m_file;
};

std::vector<uint32_t> PixelsOf(Image& image)
{
    std::vector<uint32_t> pixels;
    ImageBitsLock lock(image, false, PixelFormat::Argb32);
    if (!lock)
        return pixels;
    for (uint32_t y = 0; y < image.GetHeight(); ++y)
        pixels.insert(pixels.end(), lock.Pixels(static_cast<int32_t>(y)),
                      lock.Pixels(static_cast<int32_t>(y)) + image.GetWidth());
    return pixels;
}

std::vector<uint32_t> Built(const std::vector<uint8_t>& bytes, int32_t width, int32_t height, int32_t bits,
                            const std::vector<float>& decode, const std::shared_ptr<ColorSpace>& space)
{
    auto samples = ImageSamples::FromBytes(bytes);
    BuildBitmap(*samples, width, height, bits, decode, space);
    EXPECT_FALSE(samples->HasSampleBytes()); // freed once the bitmap exists
    return samples->GetImage() ? PixelsOf(*samples->GetImage()) : std::vector<uint32_t>{};
}

// What a colour value per pixel gives: each sample read, mapped through its decode range,
// made a colour of the space and turned into ARGB.
std::vector<uint32_t> PerPixel(const std::vector<uint8_t>& bytes, int32_t width, int32_t height, int32_t bits,
                               const std::vector<float>& decode, ColorSpace& space)
{
    const int32_t n = space.GetComponentCount();
    const size_t rowBytes = (static_cast<size_t>(n) * width * bits + 7) / 8;
    const float maxCode = static_cast<float>((1u << bits) - 1);
    const bool indexed = space.GetFamily() == ColorSpace::kFamilyIndexed;
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < height; ++y) {
        std::span<const uint8_t> row(bytes.data() + y * rowBytes, rowBytes);
        for (int32_t x = 0; x < width; ++x) {
            std::vector<float> components;
            for (int32_t k = 0; k < n; ++k) {
                const float low = decode.empty() ? 0.0f : decode[2 * k];
                const float high = decode.empty() ? (indexed ? maxCode : 1.0f) : decode[2 * k + 1];
                const uint32_t t = ImageSamples::ReadSample(static_cast<size_t>(x * n + k), bits, row);
                // low + (high - low) x t / m, in the form that keeps reversed ranges exact.
                components.push_back(t == 0 ? low
                                     : t >= static_cast<uint32_t>(maxCode)
                                         ? high
                                         : (low * (maxCode - t) + high * t) / maxCode);
            }
            pixels.push_back(ARGBOf(space, components));
        }
    }
    return pixels;
}

// Bytes that walk through every code of the depth, in some order.
std::vector<uint8_t> Walk(size_t count, uint8_t seed)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 37 + (i * i) / 3);
    return bytes;
}

} // namespace

// Every depth in every kind of space, with and without a Decode array: each pixel is what a
// colour value of its samples gives.
TEST(ImageBitmap, PixelsAreTheColoursOfTheirSamples)
{
    Spaces spaces;
    struct Case
    {
        const char* space;
        int32_t bits;
        std::vector<float> decode;
    };
    const std::vector<Case> cases = {
        {"Gray", 1, {}},
        {"Gray", 1, {1, 0}},
        {"Gray", 2, {}},
        {"Gray", 4, {1, 0}},
        {"Gray", 8, {}},
        {"Gray", 8, {0.2f, 0.6f}},
        {"Gray", 16, {}},
        {"Gray", 16, {1, 0}},
        {"RGB", 1, {}},
        {"RGB", 2, {}},
        {"RGB", 4, {0, 1, 1, 0, 0, 0.5f}},
        {"RGB", 8, {}},
        {"RGB", 8, {1, 0, 1, 0, 1, 0}},
        {"RGB", 16, {}},
        {"CMYK", 4, {}},
        {"CMYK", 8, {}},
        {"CMYK", 16, {1, 0, 1, 0, 1, 0, 1, 0}},
        {"Indexed", 1, {}},
        {"Indexed", 2, {}},
        {"Indexed", 8, {}},
        {"Indexed", 8, {3, 0}},
        {"Indexed2", 1, {1, 0}},
        {"Separation", 1, {}},
        {"Separation", 4, {}},
        {"Separation", 8, {1, 0}},
        {"Separation", 16, {}},
        {"Lab", 8, {0, 100, -128, 127, -128, 127}},
    };
    constexpr int32_t width = 7, height = 3; // rows that end inside a byte at the small depths
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.space << " " << c.bits << " bits, " << c.decode.size() << " decode values");
        const std::shared_ptr<ColorSpace> space = spaces.Get(c.space);
        ASSERT_TRUE(space);
        const size_t rowBytes = (static_cast<size_t>(space->GetComponentCount()) * width * c.bits + 7) / 8;
        const std::vector<uint8_t> bytes = Walk(rowBytes * height, static_cast<uint8_t>(c.bits));
        EXPECT_EQ(Built(bytes, width, height, c.bits, c.decode, space),
                  PerPixel(bytes, width, height, c.bits, c.decode, *space));
    }
}

TEST(ImageBitmap, FastPathsGiveWhatTheGeneralPathGives)
{
    Spaces spaces;
    const std::vector<uint8_t> rgb = Walk(3 * 16 * 4, 5);
    auto fast = ImageSamples::FromBytes(rgb);
    BuildBitmap(*fast, 16, 4, 8, {}, spaces.Get("RGB"));
    EXPECT_EQ(fast->GetImage()->GetPixelFormat(), PixelFormat::Argb32);
    // The default ranges written out take the general path.
    EXPECT_EQ(PixelsOf(*fast->GetImage()), Built(rgb, 16, 4, 8, {0, 1, 0, 1, 0, 1}, spaces.Get("RGB")));

    const std::vector<uint8_t> indices = {0, 1, 2, 3, 4, 200, 3, 2}; // above hival: entry hival
    auto indexed = ImageSamples::FromBytes(indices);
    BuildBitmap(*indexed, 4, 2, 8, {}, spaces.Get("Indexed"));
    EXPECT_EQ(indexed->GetImage()->GetPixelFormat(), PixelFormat::Indexed8);
    const std::vector<uint32_t> general = Built(indices, 4, 2, 8, {0, 255}, spaces.Get("Indexed"));
    EXPECT_EQ(PixelsOf(*indexed->GetImage()), general);
    EXPECT_EQ(general[4], 0xFF808080u);
    EXPECT_EQ(general[5], 0xFF808080u);
}

TEST(ImageBitmap, OneBitPicturesKeepABitPerPixelAndRecordTheirTwoColours)
{
    Spaces spaces;
    struct Case
    {
        const char* space;
        std::vector<float> decode;
        uint32_t zero, one;
    };
    for (const Case& c :
         {Case{"Gray", {}, 0xFF000000, 0xFFFFFFFF}, Case{"Gray", {1, 0}, 0xFFFFFFFF, 0xFF000000},
          Case{"Indexed", {}, 0xFFFF0000, 0xFF00FF00}}) {
        SCOPED_TRACE(testing::Message() << c.space << " " << c.decode.size());
        auto samples = ImageSamples::FromBytes(std::vector<uint8_t>{0xA5, 0x40, 0xFF, 0xC0});
        BuildBitmap(*samples, 10, 2, 1, c.decode, spaces.Get(c.space));
        const std::shared_ptr<Image> image = samples->GetImage();
        ASSERT_EQ(image->GetPixelFormat(), PixelFormat::Indexed1);
        EXPECT_EQ(image->GetPalette(), (std::vector<uint32_t>{c.zero, c.one}));
        const std::vector<uint32_t> pixels = PixelsOf(*image);
        EXPECT_EQ(pixels[0], c.one);
        EXPECT_EQ(pixels[1], c.zero);
        EXPECT_EQ(pixels[9], c.one);
        // The two colours as an Indexed space over DeviceRGB.
        const std::shared_ptr<ColorSpace> recorded = samples->GetColorSpace();
        ASSERT_TRUE(recorded);
        ASSERT_EQ(recorded->GetFamily(), ColorSpace::kFamilyIndexed);
        const auto& indexed = static_cast<ColorSpaceIndexed&>(*recorded);
        EXPECT_EQ(indexed.GetHival(), 1);
        EXPECT_EQ(indexed.GetBase()->GetFamily(), ColorSpace::kFamilyDeviceRGB);
        EXPECT_EQ(ARGBOf(*recorded, {1}), c.one);

        // Back to sample bytes: the rows as they came, two bytes each.
        samples->SetColorKind(ImageColorKind::Bilevel);
        const std::span<const uint8_t> bytes = GetSamples(*samples);
        ASSERT_EQ(bytes.size(), 4u);
        EXPECT_EQ(bytes[0], 0xA5);
        EXPECT_EQ(bytes[2], 0xFF);
    }
}

TEST(ImageBitmap, DecodedBytesBecomeTheBitmapRowsInPlace)
{
    // Decoded stream bytes of a 1-bit picture, and the 8-bit levels of a reduced one, are taken
    // over by its bitmap, widened in place to the bitmap's row layout when their buffer has room
    // (else copied); either way the bitmap's rows are the ones built from a copy of the bytes,
    // padding included.
    struct Case
    {
        const char* what;
        int32_t bits;
        int32_t width, height;
        size_t given;    // bytes of data
        size_t capacity; // room reserved for them
        bool inPlace;
    };
    for (const Case& c : {Case{"rows already word-aligned", 1, 64, 40, 320, 320, true},
                          Case{"rows widened in their buffer", 1, 70, 40, 360, 480, true},
                          Case{"too little room: copied", 1, 70, 40, 360, 360, false},
                          Case{"missing rows read as zero", 1, 70, 40, 200, 480, true},
                          Case{"bytes beyond the picture dropped", 1, 70, 40, 400, 480, true},
                          Case{"levels already word-aligned", 8, 64, 40, 2560, 2560, true},
                          Case{"levels widened in their buffer", 8, 70, 40, 2800, 2880, true},
                          Case{"levels with too little room: copied", 8, 70, 40, 2800, 2800, false}}) {
        SCOPED_TRACE(c.what);
        std::string data;
        data.reserve(c.capacity);
        for (size_t i = 0; i < c.given; ++i)
            data.push_back(static_cast<char>(i * 37 + 11));
        const auto bytes =
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data.data()), data.size());
        const bool levels = c.bits == 8;
        auto reference =
            levels ? ImageSamples::FromInterleaved(c.width, c.height, 1, {bytes.begin(), bytes.end()})
                   : ImageSamples::FromBytes(bytes);
        const char* buffer = data.data();
        auto samples = levels ? ImageSamples::FromInterleavedData(c.width, c.height, 1, std::move(data))
                              : ImageSamples::FromDecodedData(std::move(data));
        ASSERT_TRUE(reference && samples);
        ASSERT_EQ(samples->GetSampleBytes().data(), reinterpret_cast<const uint8_t*>(buffer));

        const std::vector<float> decode = levels ? std::vector<float>{} : std::vector<float>{1, 0};
        const auto gray = std::make_shared<ColorSpaceDeviceGray>();
        BuildBitmap(*reference, c.width, c.height, c.bits, decode, gray, levels);
        BuildBitmap(*samples, c.width, c.height, c.bits, decode, gray, levels);
        EXPECT_FALSE(samples->HasSampleBytes());
        const std::shared_ptr<Image> expected = reference->GetImage();
        const std::shared_ptr<Image> image = samples->GetImage();
        ASSERT_TRUE(image && image->HasBitmap());
        ASSERT_EQ(image->GetPixelFormat(), levels ? PixelFormat::Indexed8 : PixelFormat::Indexed1);
        EXPECT_EQ(image->GetKind(), levels ? 2 : 1);
        EXPECT_EQ(image->GetPalette(), expected->GetPalette());
        ASSERT_EQ(image->GetIndexStride(), expected->GetIndexStride());
        const size_t size = static_cast<size_t>(image->GetIndexStride()) * static_cast<size_t>(c.height);
        EXPECT_EQ(std::memcmp(image->GetIndexRows(), expected->GetIndexRows(), size), 0);
        EXPECT_EQ(PixelsOf(*image), PixelsOf(*expected));
        // Held once: the bitmap's rows are the decoded buffer itself.
        EXPECT_EQ(image->GetIndexRows() == reinterpret_cast<const uint8_t*>(buffer), c.inPlace);
    }
}

TEST(ImageBitmap, SixteenBitSamplesKeepTheirPrecision)
{
    auto samples = ImageSamples::FromBytes(std::vector<uint8_t>{0x80, 0x00, 0xFF, 0xFF, 0x00, 0x01});
    BuildBitmap(*samples, 3, 1, 16, {}, std::make_shared<ColorSpaceDeviceGray>());
    // 0x8000 is 32768 / 65535, a hair above half: 127.5 levels, truncated.
    const std::vector<uint32_t> pixels = PixelsOf(*samples->GetImage());
    EXPECT_EQ(pixels, (std::vector<uint32_t>{0xFF7F7F7F, 0xFFFFFFFF, 0xFF000000}));
}

// A reversed decode range gives every level its mirror exactly: 255 - t, never a level below
// (low + (high - low) x t / m in single precision falls a hair short for some t).
TEST(ImageBitmap, ReversedDecodeRangesKeepEveryLevel)
{
    std::vector<uint8_t> codes(256);
    for (int t = 0; t < 256; ++t)
        codes[t] = static_cast<uint8_t>(t);
    const std::vector<uint32_t> pixels =
        Built(codes, 256, 1, 8, {1, 0}, std::make_shared<ColorSpaceDeviceGray>());
    ASSERT_EQ(pixels.size(), 256u);
    for (uint32_t t = 0; t < 256; ++t)
        EXPECT_EQ(pixels[t], 0xFF000000u | (255 - t) * 0x010101u) << t;
}

// Damaged or hostile sizes: nothing is read past the bytes and nothing is made of an unchecked
// size.
TEST(ImageBitmap, SizesAreCheckedBeforeUse)
{
    Spaces spaces;
    // Truncated data: the missing rows read as code 0.
    const std::vector<uint32_t> cut = Built({0xFF, 0xFF, 0xFF, 0x80}, 2, 3, 8, {}, spaces.Get("RGB"));
    EXPECT_EQ(
        cut, (std::vector<uint32_t>{0xFFFFFFFF, 0xFF800000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}));
    EXPECT_EQ(Built({0xFF}, 9, 2, 1, {}, spaces.Get("Gray")).size(), 18u);

    struct Case
    {
        int32_t width, height, bits;
    };
    for (const Case& c : {Case{INT32_MAX, INT32_MAX, 8}, Case{1000000000, 1, 8}, Case{0, 5, 8},
                          Case{5, -5, 8}, Case{4, 4, 0}, Case{4, 4, 32}, Case{70000, 70000, 1}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.bits);
        auto samples = ImageSamples::FromBytes(std::vector<uint8_t>(64, 0x55));
        BuildBitmap(*samples, c.width, c.height, c.bits, {}, spaces.Get("CMYK"));
        EXPECT_FALSE(samples->GetImage() && samples->GetImage()->HasBitmap());
        EXPECT_FALSE(samples->HasSampleBytes());
    }
    // Without a colour space the picture stays black; without sample bytes nothing happens.
    EXPECT_EQ(Built({1, 2, 3}, 3, 1, 8, {}, nullptr), (std::vector<uint32_t>(3, 0xFF000000)));
    auto none = ImageSamples::FromBytes({});
    BuildBitmap(*none, 3, 1, 8, {}, spaces.Get("Gray"));
    EXPECT_EQ(none->GetImage(), nullptr);
}

// The JPEG and JPEG 2000 decoder gives 8-bit components whatever BitsPerComponent says, at the
// size it decoded.
TEST(ImageBitmap, DecodedComponentsAreEightBits)
{
    Spaces spaces;
    std::vector<uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
    for (int32_t bits : {0, 8, 16}) {
        auto samples = ImageSamples::FromInterleaved(2, 2, 3, rgb);
        BuildBitmap(*samples, 2, 2, bits, {}, spaces.Get("RGB"));
        ASSERT_TRUE(samples->GetImage());
        EXPECT_EQ(PixelsOf(*samples->GetImage()),
                  (std::vector<uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF0A141E}))
            << bits;
    }
    // Four components in a DeviceCMYK picture.
    auto cmyk = ImageSamples::FromInterleaved(1, 1, 4, {0, 255, 255, 0});
    BuildBitmap(*cmyk, 1, 1, 8, {}, spaces.Get("CMYK"));
    EXPECT_EQ(PixelsOf(*cmyk->GetImage()), std::vector<uint32_t>{ARGBOf(*spaces.Get("CMYK"), {0, 1, 1, 0})});
}

TEST(ImageBitmap, SampleBytesAreMadeAgainFromTheBitmap)
{
    Spaces spaces;
    const std::vector<uint8_t> rgb = Walk(3 * 5 * 2, 9);
    auto samples = ImageSamples::FromBytes(rgb);
    BuildBitmap(*samples, 5, 2, 8, {}, spaces.Get("RGB"));
    const std::span<const uint8_t> colour = GetSamples(*samples);
    EXPECT_EQ(std::vector<uint8_t>(colour.begin(), colour.end()), rgb);

    const std::vector<uint8_t> grey = Walk(5 * 2, 3);
    auto greySamples = ImageSamples::FromBytes(grey);
    BuildBitmap(*greySamples, 5, 2, 8, {}, spaces.Get("Gray"));
    greySamples->SetColorKind(ImageColorKind::Gray);
    const std::span<const uint8_t> levels = GetSamples(*greySamples);
    EXPECT_EQ(std::vector<uint8_t>(levels.begin(), levels.end()), grey);

    // A bilevel picture of 10 x 3 pixels: two bytes a row.
    ImageSamples bilevel(Image::Create(10, 3, PixelFormat::Argb32));
    bilevel.SetColorKind(ImageColorKind::Bilevel);
    EXPECT_EQ(GetSamples(bilevel).size(), 6u);

    // Other depths and decode ranges, reversed ones too, round trip.
    for (const std::vector<float>& decode : {std::vector<float>{}, std::vector<float>{1, 0}}) {
        const std::vector<uint8_t> nibbles = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
        auto four = ImageSamples::FromBytes(nibbles);
        BuildBitmap(*four, 4, 4, 4, decode, spaces.Get("Gray"));
        ASSERT_TRUE(EncodeSamples(*four, 4, decode, spaces.Get("Gray")));
        EXPECT_EQ(std::vector<uint8_t>(four->GetSampleBytes().begin(), four->GetSampleBytes().end()), nibbles)
            << decode.size();
    }
    // A space that cannot express the colours gives no bytes.
    auto lab = ImageSamples::FromBytes(rgb);
    BuildBitmap(*lab, 5, 2, 8, {}, spaces.Get("RGB"));
    EXPECT_FALSE(EncodeSamples(*lab, 8, {}, spaces.Get("Lab")));
    EXPECT_FALSE(lab->HasSampleBytes());
}
