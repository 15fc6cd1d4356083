// Real files saved optimised: the first page is loaded and written back with the image settings
// on, so that its images are written by the optimised save, and the file is saved. qpdf finds it
// sound, pdfimages lists the filters, colour spaces and sizes the settings ask for, and the page
// draws close to the original in our renderer and in mutool.
#include <gtest/gtest.h>

#include <array>

#include "tests/engine/content/images/PdfImagesList.h"
#include "tests/engine/content/images/encoding/EncodingSupport.h"
#include "tests/engine/content/images/encoding/OptimizeSettingsScope.h"
#include "tests/engine/document/pages/PageFixtures.h"
#include "tests/support/Corpus.h"
#include "tests/support/FileChecks.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// The RGB bytes of a screen.
std::vector<uint8_t> RgbOf(const TestScreen& screen)
{
    cairo_surface_t* surface = screen.Surface();
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    std::vector<uint8_t> bytes;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = screen.Pixel(x, y);
            bytes.insert(bytes.end(), {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                                       static_cast<uint8_t>(pixel)});
        }
    return bytes;
}

// Page 1 as mutool draws it at 36 dpi.
std::optional<Picture> MutoolPage(const ScratchFolder& folder, const std::filesystem::path& pdf)
{
    const auto out = folder / "page.ppm";
    std::filesystem::remove(out);
    const ProcessResult result =
        RunProcess({"mutool", "draw", "-q", "-r", "36", "-c", "rgb", "-o", out.string(), pdf.string(), "1"}, 120);
    if (result.exitCode != 0)
        return std::nullopt;
    return ReadPnm(ReadFile(out));
}

struct CorpusCase
{
    const char* file;
    std::array<ImageOptimizeGroup, 3> groups;
    // What pdfimages lists: type, width, height, colour, bits, encoding, one line per image.
    std::vector<std::string> listed;
};

class OptimizedSaveCorpus : public ::testing::TestWithParam<CorpusCase>
{
};

TEST_P(OptimizedSaveCorpus, ImagesAreWrittenByTheSettingsAndThePageDrawsAlike)
{
    const CorpusCase& c = GetParam();
    ScratchFolder folder("optimized-corpus");
    const std::filesystem::path original = std::filesystem::path(CorpusFolder()) / c.file;
    const auto out = folder / "optimized.pdf";
    std::unique_ptr<TestScreen> before;
    {
        OpenedPages file(original);
        auto page = file.MakePage(0);
        page->Load(nullptr);
        ASSERT_FALSE(page->IsIncomplete());
        before = DrawAt72Dpi(*page);
        {
            OptimizeSettingsScope settings(c.groups);
            page->SetModified(true);
            page->RewriteContent();
        }
        ASSERT_TRUE(SaveFile(file.open->file, out));
    }
    EXPECT_EQ(QpdfCheckFailure(out), "");

    std::vector<std::string> listed;
    for (const ListedImage& image : ListImagesAt(out.string()))
        listed.push_back(image.type + " " + std::to_string(image.width) + "x" + std::to_string(image.height) + " " +
                         image.colour + " " + std::to_string(image.bits) + " " + image.encoding);
    EXPECT_EQ(listed, c.listed);

    OpenedPages written(out);
    auto again = written.MakePage(0);
    again->Load(nullptr);
    const auto after = DrawAt72Dpi(*again);
    EXPECT_GE(Psnr(RgbOf(*before), RgbOf(*after)), 25.0);

    const std::optional<Picture> theirsBefore = MutoolPage(folder, original);
    const std::optional<Picture> theirsAfter = MutoolPage(folder, out);
    ASSERT_TRUE(theirsBefore && theirsAfter);
    ASSERT_EQ(theirsBefore->bytes.size(), theirsAfter->bytes.size());
    EXPECT_GE(Psnr(theirsBefore->bytes, theirsAfter->bytes), 25.0);
}

ImageOptimizeGroup Compression(int32_t compression, int32_t quality = 3, int32_t tileSize = 256)
{
    // Downsampling asked for above 600 dpi: the group takes every image, none of these is that fine.
    return {3, 300, 600, compression, quality, tileSize};
}

INSTANTIATE_TEST_SUITE_P(
    Files, OptimizedSaveCorpus,
    ::testing::Values(
        // A JPEG and an indexed PNG with its soft mask: colour pictures as JPEG 2000, the soft mask
        // (a grey image) as Flate whatever its group says, since a mask holds grey levels.
        CorpusCase{"Hopding_pdf-lib/embed_png_and_jpeg_images.pdf",
                   {Compression(1), Compression(2), Compression(0)},
                   {"image 1920x1080 rgb 8 jpx", "image 960x640 rgb 8 jpx", "smask 960x640 gray 8 image"}},
        // JPEG 2000 pictures become JPEG.
        CorpusCase{"pikepdf_pikepdf/pike-jp2.pdf",
                   {Compression(2), Compression(0), Compression(0)},
                   {"image 120x44 rgb 8 jpeg"}},
        // CCITT data kept by a bilevel group become Flate of the same two colours.
        CorpusCase{"pikepdf_pikepdf/ccitt-endofline-true.pdf",
                   {Compression(0), Compression(0), Compression(0)},
                   {"image 2416x3437 index 1 image"}}),
    [](const ::testing::TestParamInfo<CorpusCase>& info) {
        return std::to_string(info.index);
    });

} // namespace
