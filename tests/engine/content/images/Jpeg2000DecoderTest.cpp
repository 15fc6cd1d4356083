#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/content/images/ImageDecoder.h"
#include "engine/content/images/ImageSamples_Bitmap.h"
#include "engine/content/images/Jpeg2000Decoder.h"
#include "engine/content/images/XObjectImage.h"
#include "engine/objects/filters/DecodeLimit.h"
#include "engine/objects/filters/ImageSamples.h"
#include "tests/engine/content/images/CodecFixtures.h"
#include "tests/engine/content/images/ImageSaveSupport.h"
#include "tests/support/TestPaths.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

constexpr int kWidth = 37;
constexpr int kHeight = 23;

// Component planes one after the other, each of its own (subsampled) size, as opj_compress
// reads raw input.
std::string RawPlanes(const std::vector<std::pair<int, int>>& subsampling, bool isSigned = false)
{
    std::string raw;
    int k = 0;
    for (auto [dx, dy] : subsampling) {
        const int w = (kWidth + dx - 1) / dx;
        const int h = (kHeight + dy - 1) / dy;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int value = (x * (5 + k) + y * (3 + 2 * k) + k * 70) % 256;
                raw.push_back(static_cast<char>(isSigned ? value - 128 : value));
            }
        ++k;
    }
    return raw;
}

// A source for opj_compress: a PNM test picture, or raw planes with opj_compress's -F
// description.
struct Source
{
    Source(int components, int maxValue = 255, std::string rawFormat = {},
           std::vector<std::pair<int, int>> subsampling = {}, bool isSigned = false)
        : components(components), maxValue(maxValue), rawFormat(std::move(rawFormat)),
          subsampling(std::move(subsampling)), isSigned(isSigned)
    {
    }

    int components;
    int maxValue;
    std::string rawFormat; // empty: a PNM picture
    std::vector<std::pair<int, int>> subsampling;
    bool isSigned;
};

std::vector<uint8_t> Compress(const ScratchFolder& folder, const Source& source, const std::string& outName,
                              const std::vector<std::string>& options)
{
    std::string input;
    if (source.rawFormat.empty()) {
        input = (folder / (source.components == 1 ? "source.pgm" : "source.ppm")).string();
        WriteFile(input, PnmText(TestPicture(kWidth, kHeight, source.components, source.maxValue)));
    } else {
        input = (folder / "source.raw").string();
        WriteFile(input, RawPlanes(source.subsampling, source.isSigned));
    }
    std::vector<std::string> arguments = {"opj_compress", "-i", input, "-o", (folder / outName).string(),
                                          "-n",           "3"};
    if (!source.rawFormat.empty())
        arguments.insert(arguments.end(), {"-F", source.rawFormat, "-mct", "0"});
    arguments.insert(arguments.end(), options.begin(), options.end());
    RunPeer(arguments);
    return FileBytes(folder / outName);
}

// What opj_decompress writes for the data (a PGM for one component, else a PPM); none when it
// refuses the data.
std::optional<Picture> OpjDecompress(const ScratchFolder& folder, std::span<const uint8_t> data,
                                     bool codestream, int components, std::vector<std::string> options = {})
{
    const auto in = folder / (codestream ? "in.j2k" : "in.jp2");
    const auto out = folder / (components == 1 ? "out.pgm" : "out.ppm");
    std::filesystem::remove(out);
    WriteFile(in, Bytes(data));
    std::vector<std::string> arguments = {"opj_decompress", "-i", in.string(), "-o", out.string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const ProcessResult result = RunProcess(arguments, 60);
    if (result.exitCode != 0 || !std::filesystem::exists(out))
        return std::nullopt;
    return ReadPnm(ReadFile(out));
}

struct EncodingCase
{
    const char* name;
    Source source;
    std::vector<std::string> options;
    bool codestream;
    int components;
    int precision;
    SampleColorSpace space;
};

void PrintTo(const EncodingCase& encoding, std::ostream* out)
{
    *out << encoding.name;
}

class Jpeg2000Encodings : public testing::TestWithParam<EncodingCase>
{
};

// Big-endian bytes of a value.
std::string Be(uint32_t value, int bytes)
{
    std::string text;
    for (int i = bytes - 1; i >= 0; --i)
        text.push_back(static_cast<char>(value >> (8 * i)));
    return text;
}

std::string Box(const char* type, const std::string& body)
{
    return Be(static_cast<uint32_t>(8 + body.size()), 4) + type + body;
}

// A JP2 file around a code stream: the header's colour box names the space by its enumerated
// code, and further header boxes (palette, component mapping, channel definitions) follow it.
std::vector<uint8_t> Jp2(std::span<const uint8_t> codestream, int components, uint32_t enumeratedSpace,
                         const std::string& moreHeaderBoxes = {})
{
    const std::string imageHeader =
        Box("ihdr", Be(kHeight, 4) + Be(kWidth, 4) + Be(static_cast<uint32_t>(components), 2) + "\x07\x07" +
                        std::string(2, '\0'));
    const std::string colour = Box("colr", std::string("\x01\x00\x00", 3) + Be(enumeratedSpace, 4));
    const std::string file = Box("jP  ", "\r\n\x87\n") + Box("ftyp", "jp2 " + Be(0, 4) + "jp2 ") +
                             Box("jp2h", imageHeader + colour + moreHeaderBoxes) +
                             Box("jp2c", Bytes(codestream));
    return std::vector<uint8_t>(file.begin(), file.end());
}

// A palette of 256 entries of that many 8-bit columns (entry i: i, 255 - i, i / 2, then 7 for
// every further column), and the mapping of each column from component 0.
std::string PaletteBoxes(int columns)
{
    std::string palette =
        Be(256, 2) + static_cast<char>(columns) + std::string(static_cast<size_t>(columns), '\x07');
    for (int i = 0; i < 256; ++i) {
        palette += {static_cast<char>(i), static_cast<char>(255 - i), static_cast<char>(i / 2)};
        palette += std::string(static_cast<size_t>(columns - 3), '\x07');
    }
    std::string mapping;
    for (int column = 0; column < columns; ++column)
        mapping += Be(0, 2) + "\x01" + static_cast<char>(column);
    return Box("pclr", palette) + Box("cmap", mapping);
}

} // namespace

// What opj_compress writes decodes to the bytes opj_decompress writes for it: components of more
// than 8 bits with their low bits dropped, subsampled chroma without a colour box (or named
// sYCC) converted to RGB on the full grid, signed components shifted.
TEST_P(Jpeg2000Encodings, DecodesAsOpjDecompress)
{
    const EncodingCase& encoding = GetParam();
    ScratchFolder folder("jpx");
    const std::vector<uint8_t> data =
        Compress(folder, encoding.source, encoding.codestream ? "out.j2k" : "out.jp2", encoding.options);
    EXPECT_EQ(DetectCodedImageFormat(data),
              encoding.codestream ? CodedImageFormat::Codestream : CodedImageFormat::Jp2);
    const std::optional<Picture> reference =
        OpjDecompress(folder, data, encoding.codestream, encoding.components, {"-upsample"});
    ASSERT_TRUE(reference);

    auto samples = DecodeCodedImage(data);
    ASSERT_TRUE(samples);
    EXPECT_EQ(GetWidth(*samples), kWidth);
    EXPECT_EQ(GetHeight(*samples), kHeight);
    EXPECT_EQ(samples->GetComponents(), encoding.components);
    EXPECT_EQ(samples->GetDataColorSpace(), encoding.space);
    EXPECT_TRUE(Bytes(samples->GetSampleBytes()) == Bytes(DroppedToBytes(*reference, encoding.precision)));
}

INSTANTIATE_TEST_SUITE_P(
    OpjCompress, Jpeg2000Encodings,
    testing::Values(
        EncodingCase{"GreyCodestream", {1}, {}, true, 1, 8, SampleColorSpace::Gray},
        EncodingCase{"GreyJp2", {1}, {}, false, 1, 8, SampleColorSpace::Gray},
        EncodingCase{"RgbCodestream", {3}, {}, true, 3, 8, SampleColorSpace::RGB},
        EncodingCase{"RgbJp2Lossy", {3}, {"-r", "20"}, false, 3, 8, SampleColorSpace::RGB},
        EncodingCase{"RgbTiledWithOrigin",
                     {3},
                     {"-t", "16,16", "-d", "3,5", "-p", "RPCL"},
                     true,
                     3,
                     8,
                     SampleColorSpace::RGB},
        EncodingCase{"Grey12Bits", {1, 4095}, {}, true, 1, 12, SampleColorSpace::Gray},
        EncodingCase{"Grey16BitsJp2", {1, 65535}, {}, false, 1, 16, SampleColorSpace::Gray},
        EncodingCase{"Rgb16BitsLossy", {3, 65535}, {"-r", "10"}, false, 3, 16, SampleColorSpace::RGB},
        EncodingCase{"Ycc420Codestream",
                     {3, 255, "37,23,3,8,u@1x1:2x2:2x2", {{1, 1}, {2, 2}, {2, 2}}},
                     {},
                     true,
                     3,
                     8,
                     SampleColorSpace::RGB},
        EncodingCase{"Ycc420Jp2",
                     {3, 255, "37,23,3,8,u@1x1:2x2:2x2", {{1, 1}, {2, 2}, {2, 2}}},
                     {},
                     false,
                     3,
                     8,
                     SampleColorSpace::RGB},
        EncodingCase{"Ycc422Codestream",
                     {3, 255, "37,23,3,8,u@1x1:2x1:2x1", {{1, 1}, {2, 1}, {2, 1}}},
                     {},
                     true,
                     3,
                     8,
                     SampleColorSpace::RGB},
        EncodingCase{
            "SignedGrey", {1, 255, "37,23,1,8,s", {{1, 1}}, true}, {}, true, 1, 8, SampleColorSpace::Gray},
        EncodingCase{"GreyLayersAndPrecincts",
                     {1},
                     {"-r", "40,20,10", "-c", "[64,64],[32,32]"},
                     true,
                     1,
                     8,
                     SampleColorSpace::Gray}),
    [](const testing::TestParamInfo<EncodingCase>& info) { return std::string(info.param.name); });

// JP2 headers that change what the samples are: a palette is expanded to its colours, an alpha
// channel is left out, CMYK stays CMYK, e-sYCC becomes RGB as opj_decompress makes it.
TEST(Jpeg2000Decoder, Jp2HeaderBoxesShapeTheSamples)
{
    ScratchFolder folder("jpx-boxes");
    const Picture grey = TestPicture(kWidth, kHeight, 1);

    // Palette: the grey picture's values index a palette of 256 colours.
    {
        const std::vector<uint8_t> indices = Compress(folder, {1}, "indices.j2k", {});
        const std::vector<uint8_t> data = Jp2(indices, 1, 16, PaletteBoxes(3));
        auto samples = DecodeCodedImage(data);
        ASSERT_TRUE(samples);
        EXPECT_EQ(samples->GetComponents(), 3);
        EXPECT_EQ(samples->GetDataColorSpace(), SampleColorSpace::RGB);
        std::string expected;
        for (uint8_t index : grey.bytes)
            expected +=
                {static_cast<char>(index), static_cast<char>(255 - index), static_cast<char>(index / 2)};
        EXPECT_TRUE(Bytes(samples->GetSampleBytes()) == expected);
        const std::optional<Picture> reference = OpjDecompress(folder, data, false, 3);
        ASSERT_TRUE(reference);
        EXPECT_TRUE(Bytes(reference->bytes) == expected);
    }
    // Alpha: a grey and an opacity channel, the second defined as opacity.
    {
        const std::vector<uint8_t> twoChannels =
            Compress(folder, {2, 255, "37,23,2,8,u", {{1, 1}, {1, 1}}}, "alpha.j2k", {});
        const std::string definitions =
            Be(2, 2) + Be(0, 2) + Be(0, 2) + Be(1, 2) + Be(1, 2) + Be(1, 2) + Be(0, 2);
        auto samples = DecodeCodedImage(Jp2(twoChannels, 2, 17, Box("cdef", definitions)));
        ASSERT_TRUE(samples);
        EXPECT_EQ(samples->GetComponents(), 1);
        EXPECT_EQ(samples->GetDataColorSpace(), SampleColorSpace::Gray);
        EXPECT_TRUE(Bytes(samples->GetSampleBytes()) == RawPlanes({{1, 1}}));
    }
    // CMYK, four full components kept as they are.
    {
        const std::vector<uint8_t> four =
            Compress(folder, {4, 255, "37,23,4,8,u", {{1, 1}, {1, 1}, {1, 1}, {1, 1}}}, "cmyk.j2k", {});
        auto samples = DecodeCodedImage(Jp2(four, 4, 12));
        ASSERT_TRUE(samples);
        EXPECT_EQ(samples->GetComponents(), 4);
        EXPECT_EQ(samples->GetDataColorSpace(), SampleColorSpace::CMYK);
        const std::string planes = RawPlanes({{1, 1}, {1, 1}, {1, 1}, {1, 1}});
        std::string interleaved;
        for (size_t i = 0; i < planes.size() / 4; ++i)
            for (size_t k = 0; k < 4; ++k)
                interleaved.push_back(planes[k * planes.size() / 4 + i]);
        EXPECT_TRUE(Bytes(samples->GetSampleBytes()) == interleaved);
    }
    // e-sYCC.
    {
        const std::vector<uint8_t> ycc =
            Compress(folder, {3, 255, "37,23,3,8,u", {{1, 1}, {1, 1}, {1, 1}}}, "eycc.j2k", {});
        const std::vector<uint8_t> data = Jp2(ycc, 3, 24);
        auto samples = DecodeCodedImage(data);
        ASSERT_TRUE(samples);
        EXPECT_EQ(samples->GetDataColorSpace(), SampleColorSpace::RGB);
        const std::optional<Picture> reference = OpjDecompress(folder, data, false, 3);
        ASSERT_TRUE(reference);
        EXPECT_TRUE(Bytes(samples->GetSampleBytes()) == Bytes(reference->bytes));
    }
}

// Damaged data never ends the process and never prints: a code stream cut short keeps what was
// decoded (as opj_decompress -allow-partial shows it), broken headers give no samples.
TEST(Jpeg2000Decoder, DamagedDataKeepsWhatWasDecodedOrFails)
{
    ScratchFolder folder("jpx-damaged");
    const std::vector<uint8_t> codestream = Compress(folder, {3}, "rgb.j2k", {"-t", "16,16"});
    const std::vector<uint8_t> jp2 = Compress(folder, {3}, "rgb.jp2", {});
    struct Damage
    {
        const char* name;
        const std::vector<uint8_t>* original;
        std::function<void(std::vector<uint8_t>&)> apply;
        bool decodes;
    };
    const std::vector<Damage> damages = {
        {"code stream cut at 70%", &codestream, [](auto& d) { d.resize(d.size() * 7 / 10); }, true},
        {"JP2 cut at 80%", &jp2, [](auto& d) { d.resize(d.size() * 8 / 10); }, true},
        {"code stream cut in its main header", &codestream, [](auto& d) { d.resize(30); }, false},
        {"JP2 cut in its header boxes", &jp2, [](auto& d) { d.resize(40); }, false},
        {"no components", &codestream, [](auto& d) { d[40] = d[41] = 0; }, false},
        {"zero width", &codestream, [](auto& d) { std::fill(d.begin() + 8, d.begin() + 12, uint8_t{0}); },
         false},
        {"JP2 box length past the end", &jp2, [](auto& d) { d[33] = 0x7F; }, false},
        {"tile data overwritten", &codestream,
         [](auto& d) {
             std::fill(d.begin() + static_cast<std::ptrdiff_t>(d.size() / 2), d.end() - 2, uint8_t{0xFF});
         },
         false},
    };
    testing::internal::CaptureStderr();
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        std::vector<uint8_t> data = *damage.original;
        damage.apply(data);
        auto samples = DecodeCodedImage(data);
        EXPECT_EQ(samples != nullptr, damage.decodes);
        if (!samples || damage.original != &codestream)
            continue;
        const std::optional<Picture> reference = OpjDecompress(folder, data, true, 3, {"-allow-partial"});
        ASSERT_TRUE(reference);
        EXPECT_TRUE(Bytes(samples->GetSampleBytes()) == Bytes(reference->bytes));
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Data that ends right at a tile-part's start-of-data marker (OpenJPEG's partial decoding, and
// opj_decompress -allow-partial, read such a tile-part far past its buffer): the tiles before it
// keep their pixels, and the process goes on.
TEST(Jpeg2000Decoder, DataEndingAtATilePartsStartOfDataKeepsTheTilesBeforeIt)
{
    ScratchFolder folder("jpx-ends-at-sod");
    const std::vector<uint8_t> codestream = Compress(folder, {3}, "rgb.j2k", {"-t", "16,16"});
    const std::vector<uint8_t> jp2 = Compress(folder, {3}, "rgb.jp2", {});
    const std::optional<Picture> whole = OpjDecompress(folder, codestream, true, 3);
    ASSERT_TRUE(whole);
    // Cut after the last start-of-data marker: of the 3 x 2 tiles of 16 x 16, the last has no data.
    const auto cutAtLastTilePart = [](std::vector<uint8_t> data) {
        const std::vector<uint8_t> marker = {0xFF, 0x93};
        const auto at = std::find_end(data.begin(), data.end(), marker.begin(), marker.end());
        data.erase(at + 2, data.end());
        return data;
    };
    testing::internal::CaptureStderr();

    const std::vector<uint8_t> cut = cutAtLastTilePart(codestream);
    ASSERT_LT(cut.size(), codestream.size());
    auto samples = DecodeCodedImage(cut);
    ASSERT_TRUE(samples);
    ASSERT_EQ(samples->GetSampleBytes().size(), whole->bytes.size());
    size_t differing = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c) {
                const size_t at = (size_t(y) * kWidth + size_t(x)) * 3 + size_t(c);
                const bool lastTile = x >= 32 && y >= 16;
                if (!lastTile)
                    EXPECT_EQ(samples->GetSampleBytes()[at], whole->bytes[at]) << x << "," << y;
                else if (samples->GetSampleBytes()[at] != whole->bytes[at])
                    ++differing;
            }
    EXPECT_GT(differing, 0u) << "the last tile drew without its data";

    // A JP2 file of one tile cut the same way, and what the fuzzer found (three 16-bit components,
    // nothing after the tile-part's marker).
    const std::vector<uint8_t> fuzzed =
        FileBytes(std::filesystem::path(ZELK_TEST_SOURCE_DIR) /
                  "engine/content/images/fixtures/fuzz-ends-at-start-of-data.j2k");
    ASSERT_FALSE(fuzzed.empty());
    for (const std::vector<uint8_t>& data : {cutAtLastTilePart(jp2), fuzzed}) {
        auto empty = DecodeCodedImage(data);
        ASSERT_TRUE(empty);
        EXPECT_GT(empty->GetSampleBytes().size(), 0u);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The picture's size, and the 32-bit samples OpenJPEG holds while it decodes, are checked
// against the decode bound from the headers before any buffer is made.
TEST(Jpeg2000Decoder, DeclaredSizeIsBoundedBeforeDecoding)
{
    ScratchFolder folder("jpx-huge");
    const std::vector<uint8_t> grey = Compress(folder, {1}, "grey.j2k", {});
    std::vector<uint8_t> huge = grey;
    const std::string size = Be(60000, 4) + Be(60000, 4) + Be(0, 4) + Be(0, 4) + Be(60000, 4) + Be(60000, 4);
    std::copy(size.begin(), size.end(), huge.begin() + 8); // Xsiz, Ysiz, origin, one tile
    EXPECT_FALSE(DecodeCodedImage(huge));

    const size_t samples = kWidth * kHeight;
    SetMaxDecodedSize(samples * 4 - 1);
    auto overLibrary = DecodeCodedImage(grey);
    SetMaxDecodedSize(samples * 4);
    auto within = DecodeCodedImage(grey);

    // A palette of 255 columns: the picture fits, the library's expanded palette does not.
    const std::vector<uint8_t> wide = Jp2(grey, 1, 16, PaletteBoxes(255));
    SetMaxDecodedSize(samples * 255 * 2);
    auto overPalette = DecodeCodedImage(wide);
    SetMaxDecodedSize(samples * 256 * 4);
    auto withinPalette = DecodeCodedImage(wide);
    SetMaxDecodedSize(0);
    EXPECT_FALSE(overLibrary);
    EXPECT_TRUE(within);
    EXPECT_FALSE(overPalette);
    ASSERT_TRUE(withinPalette);
    EXPECT_EQ(withinPalette->GetComponents(), 255);
}

namespace {

// A grey picture whose JP2 data carry an opacity channel, defined as such.
std::vector<uint8_t> GreyWithAlpha(const ScratchFolder& folder)
{
    const std::vector<uint8_t> twoChannels =
        Compress(folder, {2, 255, "37,23,2,8,u", {{1, 1}, {1, 1}}}, "alpha.j2k", {});
    const std::string definitions =
        Be(2, 2) + Be(0, 2) + Be(0, 2) + Be(1, 2) + Be(1, 2) + Be(1, 2) + Be(0, 2);
    return Jp2(twoChannels, 2, 17, Box("cdef", definitions));
}

} // namespace

// An image whose JPEG 2000 data hold its soft mask (SMaskInData) draws through that alpha, and
// keeps it when the picture is written anew, whose data carry no alpha: as its SMask.
TEST(Jpeg2000Decoder, AnImagesOwnAlphaIsItsSoftMaskAndSurvivesWritingAnew)
{
    ScratchFolder folder("jpx-smask-in-data");
    const std::vector<uint8_t> data = GreyWithAlpha(folder);
    const std::string planes = RawPlanes({{1, 1}, {1, 1}});
    const std::string alphaPlane = planes.substr(planes.size() / 2);
    const std::unique_ptr<ImageSamples> alpha = DecodeCodedImageAlpha(data);
    ASSERT_TRUE(alpha);
    EXPECT_EQ(alpha->GetComponents(), 1);
    EXPECT_TRUE(Bytes(alpha->GetSampleBytes()) == alphaPlane);
    EXPECT_FALSE(DecodeCodedImageAlpha(Compress(folder, {1}, "grey.j2k", {})));

    for (const int inData : {1, 0}) {
        SCOPED_TRACE("SMaskInData " + std::to_string(inData));
        PdfBuilder pdf = ImagePage(kWidth, kHeight);
        pdf.SetStream(5,
                      "/Type /XObject /Subtype /Image /Width 37 /Height 23 /ColorSpace /DeviceGray "
                      "/BitsPerComponent 8 /Filter /JPXDecode /SMaskInData " +
                          std::to_string(inData),
                      Bytes(data));
        ImageDocument document(folder, pdf);
        const auto image = document.Image();
        ASSERT_TRUE(image);
        // Without SMaskInData the alpha is no part of the picture.
        ASSERT_EQ(image->GetSoftMask() != nullptr, inData != 0);
        if (!inData)
            continue;
        image->SetChanged(true);
        const std::unique_ptr<PDFObject> saved = image->Save(document.Repository());
        ASSERT_TRUE(saved);
        const auto out = folder / "written.pdf";
        SaveWithImage(document, *saved, out);
        const std::string dictionary = WrittenImage(out, *saved);
        EXPECT_NE(dictionary.find("/SMask "), std::string::npos) << dictionary;
        EXPECT_NE(dictionary.find("/SMaskInData 0"), std::string::npos) << dictionary;
        const std::vector<ListedImage> listed = ListedIn(out);
        ASSERT_EQ(listed.size(), 2u);
        EXPECT_EQ(listed[1].type, "smask");
        EXPECT_EQ(listed[1].width, kWidth);
        EXPECT_EQ(listed[1].height, kHeight);
    }
}
