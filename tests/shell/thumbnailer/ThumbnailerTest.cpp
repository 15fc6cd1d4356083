// zelkpdf-thumbnailer run as a process: its pictures against pdftoppm's, its refusals, and its
// bounds on files made to exhaust it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/shell/thumbnailer/ThumbnailerRuns.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

namespace ZelkTest {
namespace {

namespace fs = std::filesystem;

// A page of large shapes in two colours that any renderer draws alike: a black block over the
// lower left quarter of the media box, a red one over the upper right sixteenth, so that a turned
// or cropped page shows where it went. Pages and sizes are chosen so that every edge falls on a
// pixel's edge, where renderers agree to the pixel.
std::string ShapesPdf(const std::string& pageEntries, double width, double height)
{
    PdfBuilder builder;
    builder.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    builder.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    builder.SetObject(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R " + pageEntries + " >>");
    auto number = [](double value) { return std::to_string(value) + " "; };
    const std::string content = "0 0 0 rg 0 0 " + number(width / 2) + number(height / 2) + "re f 1 0 0 rg " +
                                number(width * 3 / 4) + number(height * 3 / 4) + number(width / 4) +
                                number(height / 4) + "re f";
    builder.SetStream(4, "", content);
    return builder.Build("/Root 1 0 R");
}

TEST(ThumbnailerTest, DrawsPageOneAsPdftoppmDoesWithTheLongerSideAtTheSize)
{
    struct Case
    {
        const char* name;
        std::string entries;
        double width, height; // the media box, points
        int size;
        int expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        {"portrait", "/MediaBox [0 0 600 800]", 600, 800, 128, 96, 128},
        {"landscape", "/MediaBox [0 0 800 600]", 800, 600, 256, 256, 192},
        {"turned", "/MediaBox [0 0 600 800] /Rotate 90", 600, 800, 256, 256, 192},
        // The crop box (the upper right part) is what shows, not the media box.
        {"cropped", "/MediaBox [0 0 600 800] /CropBox [200 300 600 800]", 600, 800, 200, 160, 200},
        // A small page is drawn up to the size.
        {"small", "/MediaBox [0 0 50 50]", 50, 50, 256, 256, 256},
    };
    ScratchFolder folder("thumbnail-shapes");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path input = folder / (std::string(c.name) + ".pdf");
        WriteFile(input, ShapesPdf(c.entries, c.width, c.height));
        const fs::path output = folder / (std::string(c.name) + ".png");
        const ProcessResult run = RunThumbnailer({"-s", std::to_string(c.size), input, output});
        ASSERT_EQ(run.exitCode, 0) << run.errorOutput;
        EXPECT_EQ(run.errorOutput, "");
        const RgbPicture ours = ReadPicture(output);
        ASSERT_EQ(ours.width, c.expectedWidth);
        ASSERT_EQ(ours.height, c.expectedHeight);
        const RgbPicture peer = PdftoppmPicture(input, c.size, folder / (std::string(c.name) + "-peer"));
        ASSERT_EQ(peer.width, ours.width);
        ASSERT_EQ(peer.height, ours.height);
        const PageFigures figures = ComparePages(ours, peer);
        EXPECT_LE(figures.differingShare, 0.01);
        EXPECT_FALSE(figures.oursBlank);
    }
}

TEST(ThumbnailerTest, LetterPageIsScaledAndRoundedAsTheDesktopAsks)
{
    ScratchFolder folder("thumbnail-letter");
    const fs::path input = fs::path(ZELK_CORPUS_DIR) / "pikepdf_pikepdf/fourpages.pdf";
    for (const auto& [size, width] : {std::pair{128, 99}, std::pair{256, 198}}) {
        ASSERT_EQ(RunThumbnailer({"-s", std::to_string(size), input, folder / "t.png"}).exitCode, 0);
        const RgbPicture picture = ReadPicture(folder / "t.png");
        EXPECT_EQ(picture.width, width);
        EXPECT_EQ(picture.height, size);
    }
}

TEST(ThumbnailerTest, CorpusPagesHaveThePeersSizeAndAreNotBlank)
{
    // A text page, a picture and a form.
    const char* files[] = {"pikepdf_pikepdf/fourpages.pdf", "MatthiasValvekens_pyHanko/base.pdf",
                           "Hopding_pdf-lib/PDF_2.0_image_with_BPC.pdf",
                           "Hopding_pdf-lib/form_to_flatten.pdf"};
    ScratchFolder folder("thumbnail-corpus");
    for (const char* file : files) {
        for (int size : {128, 256}) {
            SCOPED_TRACE(std::string(file) + " at " + std::to_string(size));
            const fs::path input = fs::path(ZELK_CORPUS_DIR) / file;
            const fs::path output = folder / "ours.png";
            const ProcessResult run = RunThumbnailer({"-s", std::to_string(size), input, output});
            ASSERT_EQ(run.exitCode, 0) << run.errorOutput;
            const RgbPicture ours = ReadPicture(output);
            EXPECT_EQ(std::max(ours.width, ours.height), size);
            const RgbPicture peer = PdftoppmPicture(input, size, folder / "peer");
            const PageFigures figures = ComparePages(ours, peer);
            EXPECT_TRUE(figures.sizesAgree)
                << ours.width << "x" << ours.height << " against " << peer.width << "x" << peer.height;
            EXPECT_TRUE(figures.peerBlank || !figures.oursBlank);
        }
    }
}

TEST(ThumbnailerTest, TakesAFileUri)
{
    ScratchFolder folder("thumbnail-uri");
    const fs::path input = folder / "a b.pdf";
    fs::copy_file(fs::path(ZELK_CORPUS_DIR) / "pikepdf_pikepdf/fourpages.pdf", input);
    const ProcessResult run =
        RunThumbnailer({"-s", "256", "file://" + (folder.Path() / "a%20b.pdf").string(), folder / "t.png"});
    ASSERT_EQ(run.exitCode, 0) << run.errorOutput;
    EXPECT_EQ(ReadPicture(folder / "t.png").height, 256);
}

TEST(ThumbnailerTest, RefusalsLeaveOneLineAndNothingAtTheOutput)
{
    ScratchFolder folder("thumbnail-refused");
    WriteFile(folder / "text.pdf", "This is not a PDF file.\n");
    WriteFile(folder / "empty.pdf", "");
    const std::string fourpages = (fs::path(ZELK_CORPUS_DIR) / "pikepdf_pikepdf/fourpages.pdf").string();
    const std::string locked =
        (fs::path(ZELK_CORPUS_DIR) / "MatthiasValvekens_pyHanko/minimal-rc4.pdf").string();
    const std::string out = (folder / "t.png").string();
    struct Case
    {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string output;
    };
    const Case cases[] = {
        {"a text file", {"-s", "256", folder / "text.pdf", out}, 1, out},
        {"an empty file", {"-s", "256", folder / "empty.pdf", out}, 1, out},
        {"no such file", {"-s", "256", folder / "none.pdf", out}, 1, out},
        {"a user password", {"-s", "256", locked, out}, 1, out},
        {"size 0", {"-s", "0", fourpages, out}, 2, out},
        {"size 5000", {"-s", "5000", fourpages, out}, 2, out},
        {"no size", {fourpages, out}, 2, out},
        {"one file", {"-s", "256", fourpages}, 2, out},
        {"a missing folder", {"-s", "256", fourpages, folder / "none/t.png"}, 1, folder / "none/t.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessResult run = RunThumbnailer(c.arguments);
        EXPECT_EQ(run.exitCode, c.status);
        EXPECT_EQ(std::count(run.errorOutput.begin(), run.errorOutput.end(), '\n'), 1) << run.errorOutput;
        EXPECT_TRUE(run.errorOutput.starts_with("zelkpdf-thumbnailer: ")) << run.errorOutput;
        EXPECT_FALSE(fs::exists(c.output));
        EXPECT_EQ(FilesIn(folder.Path()), (std::vector<std::string>{"empty.pdf", "text.pdf"}));
    }
}

// Page content that inflates to hundreds of megabytes of operators: drawing it takes far longer
// than the bound given.
std::string EndlessContentPdf()
{
    std::string operators;
    for (int i = 0; i < 1000; ++i)
        operators += "0 0 m 612 792 l 0 792 l h f\n";
    return DeflatedContentPdf(operators, 8000);
}

TEST(ThumbnailerTest, GivesUpAtTheTimeBoundLeavingNothing)
{
    ScratchFolder folder("thumbnail-time");
    WriteFile(folder / "slow.pdf", EndlessContentPdf());
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult run = RunThumbnailer({"-s", "256", "-t", "1", folder / "slow.pdf", folder / "t.png"});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(run.exitCode, 3) << run.errorOutput;
    EXPECT_EQ(run.errorOutput,
              "zelkpdf-thumbnailer: " + (folder / "slow.pdf").string() + ": gave up after 1 s\n");
    // The bound plus its tick and the start of the sanitized process, with room to spare.
    EXPECT_LT(seconds, 3.0);
    EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"slow.pdf"});
}

TEST(ThumbnailerTest, GivesUpAtTheMemoryBoundLeavingNothing)
{
    ScratchFolder folder("thumbnail-memory");
    const fs::path input = fs::path(ZELK_CORPUS_DIR) / "mozilla_pdf.js/issue12963.pdf";
    const ProcessResult run = RunThumbnailer({"-s", "256", "-m", "32", input, folder / "t.png"});
    EXPECT_EQ(run.exitCode, 4) << run.errorOutput;
    EXPECT_EQ(run.errorOutput, "zelkpdf-thumbnailer: " + input.string() + ": needs more than 32 MiB\n");
    EXPECT_TRUE(FilesIn(folder.Path()).empty());
    // The same file within the default bound is drawn.
    ASSERT_EQ(RunThumbnailer({"-s", "256", input, folder / "t.png"}).exitCode, 0);
}

} // namespace
} // namespace ZelkTest
