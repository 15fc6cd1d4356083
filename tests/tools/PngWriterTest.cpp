// zelktool's PNG files read back by libpng: the pixels of the image written, over white, for a
// drawn page (opaque), for a picture with transparency, and for the other pixel formats; a file
// that cannot be written leaves its target as it was.
#include <gtest/gtest.h>
#include <png.h>

#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/content/images/Image.h"
#include "engine/document/document/Zelk_Document.h"
#include "tests/support/Corpus.h"
#include "tests/support/ScratchFolder.h"
#include "tools/zelktool/PageRenderer.h"
#include "tools/zelktool/PngWriter.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

struct Decoded
{
    uint32_t width = 0;
    uint32_t height = 0;
    bool rgb = false; // the file itself is 8-bit RGB without alpha
    std::vector<uint8_t> pixels;
};

// The file read by libpng as 8-bit RGB; empty pixels when libpng refuses it.
Decoded ReadPng(const std::filesystem::path& path)
{
    Decoded decoded;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return decoded;
    decoded.rgb = image.format == PNG_FORMAT_RGB;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return decoded;
    }
    decoded.width = image.width;
    decoded.height = image.height;
    decoded.pixels = std::move(pixels);
    return decoded;
}

// The image over white as RGB, from the surface's premultiplied pixels: each colour value plus
// what the white shows through.
std::vector<uint8_t> SurfaceOverWhite(const Image& image)
{
    CairoSurface surface = image.GetSurface();
    cairo_surface_flush(surface.get());
    const bool alpha = cairo_image_surface_get_format(surface.get()) == CAIRO_FORMAT_ARGB32;
    const uint8_t* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    std::vector<uint8_t> rgb;
    for (uint32_t y = 0; y < image.GetHeight(); ++y)
        for (uint32_t x = 0; x < image.GetWidth(); ++x) {
            const uint32_t pixel = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
            const uint32_t through = alpha ? 255 - (pixel >> 24) : 0;
            for (int shift : {16, 8, 0})
                rgb.push_back(static_cast<uint8_t>(((pixel >> shift) & 0xFF) + through));
        }
    return rgb;
}

// The image's straight ARGB rows over white, rounded.
std::vector<uint8_t> StraightOverWhite(const Image& image)
{
    std::vector<uint8_t> rgb;
    std::vector<uint32_t> row(image.GetWidth());
    for (uint32_t y = 0; y < image.GetHeight(); ++y) {
        image.CopyRow(static_cast<int32_t>(y), row);
        for (uint32_t pixel : row) {
            const uint32_t alpha = pixel >> 24;
            for (int shift : {16, 8, 0})
                rgb.push_back(static_cast<uint8_t>(
                    (((pixel >> shift) & 0xFF) * alpha + 255 * (255 - alpha) + 127) / 255));
        }
    }
    return rgb;
}

// Pixels of every alpha and colour, with rows of each kind a page has: all opaque, all clear,
// and mixed.
std::vector<uint32_t> PatternRow(uint32_t width, uint32_t y)
{
    std::vector<uint32_t> row(width);
    for (uint32_t x = 0; x < width; ++x) {
        const uint32_t alpha = y % 3 == 0 ? 255 : y % 3 == 1 ? 0 : (x * 37 + y * 11) & 0xFF;
        // Colours that deflate can hardly shrink: the file takes several IDAT chunks.
        const uint32_t noise = (x * 2654435761u) ^ (y * 40503u + 0x9E3779B9u) * 2246822519u;
        row[x] = alpha << 24 | (noise & 0xFFFFFF);
    }
    return row;
}

struct FormatCase
{
    const char* name;
    PixelFormat format;
    bool exactFromSurface; // 32-bit: the surface's pixels composited exactly
};

class PngWriterFormats : public testing::TestWithParam<FormatCase>
{
};

TEST_P(PngWriterFormats, PixelsReadBackAsTheImageOverWhite)
{
    const FormatCase& param = GetParam();
    ScratchFolder folder("png-writer");
    // Odd sizes: rows that are not a multiple of anything, and more rows than one IDAT chunk
    // of deflated noise holds.
    const uint32_t width = 301;
    const uint32_t height = 1237;
    auto image = Image::Create(static_cast<int32_t>(width), static_cast<int32_t>(height), param.format);
    ASSERT_TRUE(image && image->HasBitmap());
    for (uint32_t y = 0; y < height; ++y)
        image->SetRow(static_cast<int32_t>(y), PatternRow(width, y));
    image->EndRowWrites();

    const auto path = folder.Path() / "out.png";
    std::string error;
    ASSERT_TRUE(ZelkTool::WritePng(path.string(), *image, error)) << error;
    const Decoded decoded = ReadPng(path);
    ASSERT_FALSE(decoded.pixels.empty());
    EXPECT_TRUE(decoded.rgb);
    EXPECT_EQ(decoded.width, width);
    EXPECT_EQ(decoded.height, height);
    const std::vector<uint8_t> expected =
        param.exactFromSurface ? SurfaceOverWhite(*image) : StraightOverWhite(*image);
    ASSERT_EQ(decoded.pixels.size(), expected.size());
    size_t differing = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        differing += decoded.pixels[i] != expected[i];
    EXPECT_EQ(differing, 0u);
    if (param.exactFromSurface) {
        // And within rounding of the straight colours over white.
        const std::vector<uint8_t> straight = StraightOverWhite(*image);
        for (size_t i = 0; i < straight.size(); ++i)
            ASSERT_LE(std::abs(int(decoded.pixels[i]) - int(straight[i])), 1) << "byte " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, PngWriterFormats,
                         testing::Values(FormatCase{"Argb32", PixelFormat::Argb32, true},
                                         FormatCase{"Rgb32", PixelFormat::Rgb32, true},
                                         FormatCase{"Indexed8", PixelFormat::Indexed8, false}),
                         [](const testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

class FileDocument final : public Document
{
public:
    bool RequestPassword() override { return false; }
};

// Pages as zelktool render draws them: opaque, the file's pixels those of the page drawn.
TEST(PngWriter, DrawnPagesReadBackAsDrawn)
{
    if (CorpusFiles().empty())
        GTEST_SKIP() << "no corpus";
    ScratchFolder folder("png-writer");
    for (const char* file : {"mozilla_pdf.js/tracemonkey_with_annotations.pdf",
                             "Hopding_pdf-lib/embed_png_and_jpeg_images.pdf"}) {
        SCOPED_TRACE(file);
        FileDocument document;
        ASSERT_TRUE(document.Load(CUString::FromUtf8(CorpusFolder() + "/" + file), DocumentInfoDefaults{}));
        ZelkTool::PageRenderer renderer;
        std::string error;
        ASSERT_EQ(renderer.Draw(document, 0, 100.0f, error), ZelkTool::PageRenderer::Result::Drawn) << error;
        const Image& page = *renderer.GetImage();
        const auto path = folder.Path() / "page.png";
        ASSERT_TRUE(ZelkTool::WritePng(path.string(), page, error)) << error;
        const Decoded decoded = ReadPng(path);
        ASSERT_TRUE(decoded.rgb);
        ASSERT_EQ(decoded.width, page.GetWidth());
        ASSERT_EQ(decoded.height, page.GetHeight());
        // Every pixel of a page drawn on white is opaque: the file holds the surface's colours.
        std::vector<uint8_t> surface;
        std::vector<uint32_t> row(page.GetWidth());
        bool opaque = true;
        for (uint32_t y = 0; y < page.GetHeight(); ++y) {
            page.CopyRow(static_cast<int32_t>(y), row);
            for (uint32_t pixel : row) {
                opaque = opaque && (pixel >> 24) == 0xFF;
                for (int shift : {16, 8, 0})
                    surface.push_back(static_cast<uint8_t>(pixel >> shift));
            }
        }
        EXPECT_TRUE(opaque);
        EXPECT_TRUE(decoded.pixels == surface);
    }
}

TEST(PngWriter, AFileThatCannotBeWrittenLeavesTheTargetAsItWas)
{
    ScratchFolder folder("png-writer");
    auto image = Image::Create(20, 10, PixelFormat::Argb32);
    ASSERT_TRUE(image && image->HasBitmap());
    std::string error;
    EXPECT_FALSE(ZelkTool::WritePng((folder.Path() / "missing" / "out.png").string(), *image, error));
    EXPECT_NE(error.find("cannot replace"), std::string::npos) << error;
    // A folder in the target's place is not replaced.
    std::filesystem::create_directory(folder.Path() / "taken.png");
    error.clear();
    EXPECT_FALSE(ZelkTool::WritePng((folder.Path() / "taken.png").string(), *image, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / "taken.png"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

} // namespace
