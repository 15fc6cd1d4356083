// Pictures encoded for writing: JPEG through libjpeg-turbo at the quality of each level (its
// quantisation tables read back), JPEG 2000 through OpenJPEG with and without tiles (its code
// stream read back), both decoded by the peers' decoders close to the picture; the default
// encoding of new pictures by size and palette; BMP buffers, grey bytes and PNG files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include <jpeglib.h>

#include "engine/content/images/Image.h"
#include "engine/content/images/ImageSamples_Bitmap.h"
#include "engine/content/images/encoding/BitmapBuffers.h"
#include "engine/content/images/encoding/CompressorImages.h"
#include "engine/content/images/encoding/ImageEncoders.h"
#include "engine/content/images/encoding/Jpeg2000Encoder.h"
#include "engine/content/images/encoding/JpegEncoder.h"
#include "engine/objects/filters/Compressor.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "engine/objects/syntax/PDF_Objects.h"
#include "tests/engine/content/images/encoding/EncodingSupport.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// The JPEG standard's example tables (luminance, chrominance), in natural order.
constexpr int kLuminance[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
// Natural order matters for both tables, because libjpeg hands its tables out that way and not in
// the zigzag order of the file, so they can be compared index by index.
constexpr int kChrominance[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                  24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                  99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                  99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// A standard table scaled to a quality as the JPEG standard's scaling does, kept to baseline.
int Scaled(int base, int quality)
{
    // The scale is a percentage, and quality must be at least 1 because of the division. Quality
    // 10 gives 500 and turns 16 into 80; quality 50 gives 100 and leaves the table as it is;
    // quality 90 gives 20 and turns 16 into 3.
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    // Adding 50 rounds to the nearest whole number. Baseline JPEG stores a step in one byte and
    // zero is not a valid step, hence the limits: at quality 10 an entry of 99 would become 495
    // and is held at 255.
    return std::clamp((base * scale + 50) / 100, 1, 255);
}

// The first two quantisation tables of JPEG data, read back through libjpeg.
std::vector<std::vector<int>> QuantisationTables(const std::vector<uint8_t>& data)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    // The error manager has to be in place before the decompressor is created, since creating it
    // can already report errors. The standard one ends the process on a fatal error, so the data
    // must be a readable JPEG.
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    // The source reads straight from the vector without copying it, so the data must live until
    // the decompressor is destroyed.
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    // Reading the header runs up to the first scan, by which time the tables are loaded; no pixel
    // needs decoding.
    jpeg_read_header(&info, TRUE);
    std::vector<std::vector<int>> tables;
    for (int t = 0; t < 2; ++t) {
        // A table the data lacks stays an empty entry, so the result has two entries either way
        // and callers check for 64 values before indexing.
        std::vector<int> table;
        if (info.quant_tbl_ptrs[t])
            for (int i = 0; i < 64; ++i)
                table.push_back(info.quant_tbl_ptrs[t]->quantval[i]);
        tables.push_back(table);
    }
    jpeg_destroy_decompress(&info);
    return tables;
}

// A photograph-like picture: smooth shading with a few edges, what JPEG and JPEG 2000 are for.
Picture SmoothPicture(int width, int height)
{
    Picture picture{width, height, 3, 255, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
            // The disc has a radius of about 0.245 in fractions of the picture, so it becomes an
            // ellipse when the sides differ. Its rim is the sharp edge, and it shows in green
            // only.
            const bool disc = (u - 0.5) * (u - 0.5) + (v - 0.5) * (v - 0.5) < 0.06;
            // The three formulas stay within a byte, so the casts never wrap: red runs from 7 to
            // 247, green from 20 to below 220, blue from 27 to 227.
            picture.bytes.push_back(static_cast<uint8_t>(127 + 120 * std::sin(6 * u + 2 * v)));
            picture.bytes.push_back(static_cast<uint8_t>(disc ? 40 : 200 * v + 20));
            picture.bytes.push_back(static_cast<uint8_t>(127 + 100 * std::cos(9 * v * u)));
        }
    return picture;
}

TEST(JpegEncoding, EachLevelHasItsQualityAndDecodesCloseToThePicture)
{
    ScratchFolder folder("jpeg-encoding");
    const Picture picture = SmoothPicture(120, 80);
    const auto samples = SamplesOf(picture);
    // Levels 5 and -1 lie outside the known range and are encoded at quality 75. The PSNR floors
    // are lower bounds for this one picture, so changing SmoothPicture may call for new ones.
    struct Case
    {
        int32_t level;
        int quality;
        double psnr; // at least, against the picture
    } cases[] = {{0, 10, 22}, {1, 20, 24}, {2, 30, 25}, {3, 60, 28}, {4, 90, 33}, {5, 75, 27}, {-1, 75, 27}};
    double last = 0.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // For a level outside 0 to 4 the lookup answers 0, although EncodeJpeg then works at 75;
        // the two results are checked apart for that reason.
        EXPECT_EQ(JpegQualityOfLevel(c.level), c.level >= 0 && c.level <= 4 ? c.quality : 0);
        std::vector<uint8_t> data;
        ASSERT_TRUE(EncodeJpeg(*samples, c.level, data));
        const auto tables = QuantisationTables(data);
        // Both sizes are asserted first, as the loop below would read past the end of an empty
        // table.
        ASSERT_EQ(tables[0].size(), 64u);
        ASSERT_EQ(tables[1].size(), 64u);
        for (int i = 0; i < 64; ++i) {
            EXPECT_EQ(tables[0][i], Scaled(kLuminance[i], c.quality)) << i;
            EXPECT_EQ(tables[1][i], Scaled(kChrominance[i], c.quality)) << i;
        }
        const std::optional<Picture> decoded = DecodedByPeer(folder, data, true);
        ASSERT_TRUE(decoded);
        ASSERT_EQ(decoded->width, 120);
        ASSERT_EQ(decoded->height, 80);
        ASSERT_EQ(decoded->components, 3);
        const double psnr = Psnr(picture.bytes, decoded->bytes);
        EXPECT_GE(psnr, c.psnr);
        // The two cases at quality 75 come after level 4 at 90 and must decode worse than it, so
        // they stay out of the rising comparison.
        if (c.level >= 0 && c.level <= 4) {
            EXPECT_GT(psnr, last); // better with every level
            last = psnr;
        }
    }
}

TEST(Jpeg2000Encoding, TilesFrom128To2048AndRatesByLevel)
{
    ScratchFolder folder("jpx-encoding");
    const Picture picture = SmoothPicture(300, 260);
    const auto samples = SamplesOf(picture);
    // Sizes 127 and 2049 fall just outside the accepted range and mean no tiling, like 0: one tile
    // as wide as the picture. At 128 the 300 columns need three tiles, at 256 two. At 2048 a
    // single tile covers the picture, yet the header keeps the nominal width.
    struct Case
    {
        int32_t tileSize;
        uint32_t tileWidth;
        uint32_t tilesAcross;
    } cases[] = {{0, 300, 1}, {127, 300, 1}, {128, 128, 3}, {256, 256, 2}, {2048, 2048, 1}, {2049, 300, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tileSize);
        // A tile width of 300 marks the untiled cases here, for which the options must carry a
        // tile size of 0.
        EXPECT_EQ(Jpeg2000OptionsOf(3, c.tileSize).tileSize, c.tileWidth == 300 ? 0 : c.tileSize);
        std::vector<uint8_t> data;
        ASSERT_TRUE(EncodeJpeg2000(*samples, 3, c.tileSize, data));
        const std::optional<Jpeg2000Header> header = ReadJpeg2000Header(data);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->tileWidth, c.tileWidth);
        EXPECT_EQ(header->tilesAcross, c.tilesAcross);
        EXPECT_EQ(header->components, 3u);
        EXPECT_TRUE(header->irreversible); // "mode=real": the 9/7 wavelet
    }

    // The rate of each level bounds the size; every level decodes close to the picture.
    const double raw = 300.0 * 260.0 * 3.0;
    // Shares of the raw 234000 bytes: level 0 may take 0.024 of them, 5616 bytes, plus the 400
    // allowed for headers. There is no entry for level 5, so the array may be indexed only inside
    // the branch for levels up to 4.
    const float rates[] = {0.024f, 0.04f, 0.06f, 0.09f, 0.107f};
    double last = 0.0, first = 0.0;
    for (int32_t level = 0; level <= 5; ++level) {
        SCOPED_TRACE(level);
        std::vector<uint8_t> data;
        ASSERT_TRUE(EncodeJpeg2000(*samples, level, 0, data));
        const std::optional<Picture> decoded = DecodedByPeer(folder, data, false);
        ASSERT_TRUE(decoded);
        ASSERT_EQ(decoded->width, 300);
        ASSERT_EQ(decoded->height, 260);
        const double psnr = Psnr(picture.bytes, decoded->bytes);
        if (level <= 4) {
            EXPECT_FLOAT_EQ(Jpeg2000OptionsOf(level, 0).rate, rates[level]);
            // The headers come on top of the rate's share of the raw size.
            EXPECT_LE(static_cast<double>(data.size()), raw * rates[level] + 400.0);
            EXPECT_GE(psnr, 20.0);
            EXPECT_GE(psnr, last); // a smooth picture stops gaining once the rate allows all
            last = psnr;
            // Keeps the PSNR of level 0 for the comparison after the loop.
            first = level == 0 ? psnr : first;
        } else {
            EXPECT_EQ(Jpeg2000OptionsOf(level, 0).rate, 0.0f); // no rate: as good as it gets
            EXPECT_GE(psnr, 40.0);
        }
    }
    // The step by step check also passes when nothing improves, so this one demands a real gain of
    // over 3 dB from level 0 to level 4.
    EXPECT_GT(last, first + 3.0);
    // Pictures smaller than the default number of wavelet levels allows still encode.
    const auto tiny = SamplesOf(TestPicture(3, 2, 3));
    std::vector<uint8_t> data;
    EXPECT_TRUE(EncodeJpeg2000(*tiny, 2, 0, data));
    // Samples without an image make both encoders return false.
    auto none = std::make_unique<ImageSamples>(std::shared_ptr<Image>());
    EXPECT_FALSE(EncodeJpeg2000(*none, 2, 0, data));
    EXPECT_FALSE(EncodeJpeg(*none, 2, data));
}

// The indexed bitmap of the palette, indices 0, 1, 2, ... along each row.
std::shared_ptr<Image> IndexedBitmap(int width, int height, std::vector<uint32_t> palette)
{
    // The count is taken before the palette is moved into the bitmap, after which its size can no
    // longer be relied on. It must not be zero, as it is the divisor below.
    const auto count = static_cast<int>(palette.size());
    auto bitmap = Image::Create(width, height, PixelFormat::Indexed8, std::move(palette));
    ImageBitsLock lock(*bitmap, true);
    // Row y starts at index y % count, so with three colours row 1 runs 1, 2, 0. Rows therefore
    // differ, and a mix-up of rows would show.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            lock.Row(y)[x] = static_cast<uint8_t>((x + y) % count);
    return bitmap;
}

std::string NameOf(const PDFObject* object)
{
    // An object of another kind gives an empty string, so the caller's comparison fails with a
    // readable message instead of reading through a null pointer.
    const auto* name = ObjectCast<PDFObjectName>(object);
    return name ? name->GetName().Str() : "";
}

TEST(DefaultEncoding, BySizeAndPalette)
{
    // JPEG 2000 is chosen only when both sides exceed 256: 257 x 257 gets it, 256 x 300 and 300 x
    // 200 do not. One coloured palette entry is enough for DeviceRGB, even beside a grey one;
    // DeviceGray needs a palette of greys alone.
    struct Case
    {
        const char* name;
        std::shared_ptr<Image> bitmap;
        const char* filter;
        const char* space;
        int bits;
    } cases[] = {
        {"300 x 300 RGB", BitmapOf(TestPicture(300, 300, 3)), "JPXDecode", "DeviceRGB", 8},
        {"300 x 200 RGB", BitmapOf(TestPicture(300, 200, 3)), "FlateDecode", "DeviceRGB", 8},
        {"257 x 257 RGB", BitmapOf(TestPicture(257, 257, 3)), "JPXDecode", "DeviceRGB", 8},
        {"256 x 300 RGB", BitmapOf(TestPicture(256, 300, 3)), "FlateDecode", "DeviceRGB", 8},
        {"coloured palette", IndexedBitmap(20, 10, {0xFFFF0000u, 0xFF00FF00u, 0xFF808080u}), "FlateDecode",
         "DeviceRGB", 8},
        {"grey palette", IndexedBitmap(20, 10, {0xFF000000u, 0xFF404040u, 0xFFFFFFFFu}), "FlateDecode",
         "DeviceGray", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto samples = std::make_unique<ImageSamples>(c.bitmap);
        std::unique_ptr<PDFObjectStream> stream = EncodeDefault(samples.get());
        ASSERT_TRUE(stream);
        ASSERT_TRUE(stream->GetFilter());
        EXPECT_EQ(stream->GetFilter()->GetName().Str(), c.filter);
        EXPECT_EQ(stream->GetDataState(), StreamDataState::Decrypted);
        EXPECT_EQ(NameOf(stream->Get("ColorSpace")), c.space);
        const auto* bits = ObjectCast<PDFObjectInt>(stream->Get("BitsPerComponent"));
        ASSERT_TRUE(bits);
        EXPECT_EQ(bits->GetInteger(), c.bits);
        const auto data = stream->GetDataBytes();
        const std::vector<uint8_t> bytes(data.begin(), data.end());
        // JPEG 2000 may change pixel values, so its cases are checked by the header and leave
        // before the exact comparison.
        if (std::string(c.filter) == "JPXDecode") {
            const std::optional<Jpeg2000Header> header = ReadJpeg2000Header(bytes);
            ASSERT_TRUE(header);
            EXPECT_EQ(header->tilesAcross * header->tilesDown, 1u); // no tiles
            continue;
        }
        // Flate data of exactly the picture's colours.
        ASSERT_TRUE(CCompressor::Decode(*stream));
        // Decoding works on the stream itself, so the same call that gave the coded bytes now
        // gives the plain ones.
        const auto decoded = stream->GetDataBytes();
        const size_t components = std::string(c.space) == "DeviceRGB" ? 3 : 1;
        // The exact size shows that rows are not padded and that palette indices were replaced by
        // colours: the 20 x 10 grey bitmap gives 200 bytes, the coloured one 600.
        ASSERT_EQ(decoded.size(), c.bitmap->GetWidth() * c.bitmap->GetHeight() * components);
        // Locking as Rgb32 gives colours for the indexed bitmaps too, so one comparison serves all
        // cases.
        ImageBitsLock lock(*c.bitmap, false, PixelFormat::Rgb32);
        for (uint32_t y = 0; y < c.bitmap->GetHeight(); y += 7)
            for (uint32_t x = 0; x < c.bitmap->GetWidth(); x += 5) {
                const uint32_t pixel = lock.Pixels(static_cast<int32_t>(y))[x];
                const size_t at = (y * c.bitmap->GetWidth() + x) * components;
                // With a single component, red stands for the grey value, since the three channels
                // of a grey palette entry are equal.
                EXPECT_EQ(decoded[at], (pixel >> 16) & 0xFF);
                if (components == 3) {
                    EXPECT_EQ(decoded[at + 1], (pixel >> 8) & 0xFF);
                    EXPECT_EQ(decoded[at + 2], pixel & 0xFF);
                }
            }
    }
    EXPECT_FALSE(EncodeDefault(nullptr));
}

TEST(ImageEncoding, EncodeImageByFilterKind)
{
    RegisterEngineResourceClasses(); // installs the JPEG and JPEG 2000 decoder
    auto samples = SamplesOf(SmoothPicture(40, 30));
    // LZW and CCITT fax are not written as asked: both come out as Flate, and the stream's filter
    // must say so.
    struct Case
    {
        FilterType filter;
        const char* label;
    } cases[] = {{FilterType::ASCIIHexDecode, "ASCIIHexDecode"},
                 {FilterType::ASCII85Decode, "ASCII85Decode"},
                 {FilterType::LZWDecode, "FlateDecode"},
                 {FilterType::RunLengthDecode, "RunLengthDecode"},
                 {FilterType::CCITTFaxDecode, "FlateDecode"},
                 {FilterType::DCTDecode, "DCTDecode"},
                 {FilterType::JPXDecode, "JPXDecode"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::unique_ptr<PDFObjectStream> stream = EncodeImage(samples.get(), 4, c.filter, 256);
        ASSERT_TRUE(stream);
        EXPECT_EQ(stream->GetFilter()->GetName().Str(), c.label);
        // Every one decodes to the picture's RGB samples (exactly, but for JPEG and JPEG 2000).
        std::unique_ptr<ImageSamples> decoded;
        ASSERT_TRUE(CCompressor::Decode(*stream, {}, &decoded));
        ASSERT_TRUE(decoded);
        const std::span<const uint8_t> expected = GetSamples(*samples);
        const bool lossy = c.filter == FilterType::DCTDecode || c.filter == FilterType::JPXDecode;
        // For this picture 99 means identical bytes. A single one of its 3600 samples off by one
        // already lowers the PSNR to about 83.7, and a wrong length gives 0.
        EXPECT_GE(Psnr(expected, decoded->GetSampleBytes()), lossy ? 28.0 : 99.0);
    }
    // Missing samples, the filter None and the filter value 10 each give a null stream.
    EXPECT_FALSE(EncodeImage(nullptr, 4, FilterType::FlateDecode, 0));
    EXPECT_FALSE(EncodeImage(samples.get(), 4, FilterType::None, 0));
    EXPECT_FALSE(EncodeImage(samples.get(), 4, static_cast<FilterType>(10), 0));
}

TEST(ImageEncoding, BmpBufferAndGreyBytes)
{
    ScratchFolder folder("bmp-buffer");
    auto bitmap = Image::Create(3, 2, PixelFormat::Rgb32);
    const uint32_t colours[2][3] = {{0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu},
                                    {0xFF102030u, 0xFFFFFFFFu, 0xFF000000u}};
    {
        ImageBitsLock lock(*bitmap, true);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                lock.Pixels(y)[x] = colours[y][x];
    }
    ImageSamples samples(bitmap);
    std::vector<uint8_t> bmp;
    ASSERT_TRUE(GdiplusBitmapToBmpBuffer(samples, bmp));
    // BMP fields are little-endian. The top byte is widened to unsigned before its shift, because
    // as an int a value of 128 or more would run into the sign bit.
    auto u32 = [&](size_t at) {
        return bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | uint32_t{bmp[at + 3]} << 24;
    };
    auto u16 = [&](size_t at) { return bmp[at] | bmp[at + 1] << 8; };
    const uint32_t stride = 12; // 9 bytes padded to four
    // A file header of 14 bytes and an info header of 40 make 54, and two rows of 12 bring the
    // file to 78.
    ASSERT_EQ(bmp.size(), 54u + stride * 2);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(u32(2), 54u + stride * 2);
    EXPECT_EQ(u32(6), 0u);
    EXPECT_EQ(u32(10), 54u);
    EXPECT_EQ(u32(14), 40u);
    EXPECT_EQ(u32(18), 3u);
    EXPECT_EQ(static_cast<int32_t>(u32(22)), -2); // rows top-down
    EXPECT_EQ(u16(26), 1);
    EXPECT_EQ(u16(28), 24);
    EXPECT_EQ(u32(30), 0u);
    EXPECT_EQ(u32(34), stride * 2);
    // The last 16 bytes of the info header, its resolution and palette counts, are left at zero.
    for (size_t at = 38; at < 54; ++at)
        EXPECT_EQ(bmp[at], 0) << at;
    // A peer reads the same pixels.
    WriteFile(folder / "picture.bmp", std::string(bmp.begin(), bmp.end()));
    const ProcessResult read =
        RunProcess({"/usr/bin/python3", "-c",
                    "import sys; from PIL import Image; i = Image.open(sys.argv[1]).convert('RGB'); "
                    "print(i.size, [i.getpixel((x, y)) for y in range(2) for x in range(3)])",
                    (folder / "picture.bmp").string()},
                   60);
    EXPECT_EQ(read.output, "(3, 2) [(255, 0, 0), (0, 255, 0), (0, 0, 255), (16, 32, 48), (255, 255, 255), "
                           "(0, 0, 0)]\n")
        << read.errorOutput;

    const std::vector<uint8_t> grey = BitmapToGray8(samples);
    // Grey is the plain mean of the channels, not a weighted brightness: pure red, green and blue
    // all give 255 / 3 = 85, and (16, 32, 48) gives 96 / 3 = 32. The six bytes follow one another
    // without row padding.
    EXPECT_EQ(grey, (std::vector<uint8_t>{85, 85, 85, 32, 255, 0}));
}

TEST(ImageEncoding, EncoderListFindsPngAndJpeg)
{
    ScratchFolder folder("image-encoders");
    std::string identifier = "untouched";
    // An unknown type returns -1 and must leave the caller's identifier alone. Names are matched
    // with their case, so the upper-case form is unknown as well.
    EXPECT_EQ(GetEncoderClsid("image/gif", identifier), -1);
    EXPECT_EQ(identifier, "untouched");
    EXPECT_EQ(GetEncoderClsid("IMAGE/PNG", identifier), -1);
    // The return value is the encoder's index in GetImageEncoders, so reordering that list breaks
    // these checks.
    ASSERT_EQ(GetEncoderClsid("image/png", identifier), 0);
    EXPECT_EQ(identifier, GetImageEncoders()[0].identifier);
    std::string jpegIdentifier;
    ASSERT_EQ(GetEncoderClsid("image/jpeg", jpegIdentifier), 1);
    EXPECT_NE(jpegIdentifier, identifier);

    auto bitmap = Image::Create(2, 1, PixelFormat::Argb32);
    {
        ImageBitsLock lock(*bitmap, true);
        lock.Pixels(0)[0] = 0xFFFF0000u;
        // Half-transparent blue shows whether alpha survives: 0x80 must come back from the PNG as
        // 128.
        lock.Pixels(0)[1] = 0x800000FFu;
    }
    ImageSamples samples(bitmap);
    for (const ImageEncoderInfo& encoder : GetImageEncoders()) {
        SCOPED_TRACE(encoder.mimeType);
        std::vector<uint8_t> file;
        ASSERT_TRUE(encoder.encode(samples, file));
        // The name has no extension, so the peer has to recognise the format from the content.
        // Both encoders write to this one path in turn.
        const auto path = folder / "picture";
        WriteFile(path, std::string(file.begin(), file.end()));
        const ProcessResult read =
            RunProcess({"/usr/bin/python3", "-c",
                        "import sys; from PIL import Image; i = Image.open(sys.argv[1]); "
                        "print(i.format, i.size, i.convert('RGBA').getpixel((0, 0)), "
                        "i.convert('RGBA').getpixel((1, 0)))",
                        path.string()},
                       60);
        // PNG keeps pixels and alpha exactly. JPEG has no alpha and changes colours, so only the
        // first 11 characters of the output, format and size, are compared.
        if (std::string(encoder.mimeType) == "image/png")
            EXPECT_EQ(read.output, "PNG (2, 1) (255, 0, 0, 255) (0, 0, 255, 128)\n") << read.errorOutput;
        else
            EXPECT_EQ(read.output.substr(0, 11), "JPEG (2, 1)") << read.errorOutput;
    }
}

} // namespace
