// zelktool render: pages drawn to PNG files at a resolution, their sizes beside pdftoppm's,
// their pictures beside mutool's, the naming of several pages, and every way it refuses.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ContentPictures.h"
#include "tests/support/Corpus.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/tools/PngPictures.h"
#include "tests/support/TestPaths.h"

using namespace ZelkTest;

namespace {

const std::string kTool = ZELK_TOOL_PATH;

ProcessResult Tool(std::vector<std::string> args)
{
    args.insert(args.begin(), kTool);
    return RunProcess(args, 120);
}

// A file of pages of the media boxes and rotations, each page filled blue over its box.
std::filesystem::path PagesFile(const std::filesystem::path& folder, const std::vector<std::string>& boxes,
                                const std::vector<int>& rotations, const std::string& trailer = "")
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const int number = 10 + 2 * static_cast<int>(i);
        pdf.SetObject(number, "<< /Type /Page /Parent 2 0 R /MediaBox " + boxes[i] + " /Rotate " +
                                  std::to_string(rotations[i]) + " /Contents " + std::to_string(number + 1) +
                                  " 0 R /Resources << >> >>");
        pdf.SetStream(number + 1, "", "0 0 1 rg 0 0 50 50 re f");
        kids += std::to_string(number) + " 0 R ";
    }
    pdf.SetObject(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(boxes.size()) + " >>");
    const auto path = folder / "pages.pdf";
    WriteFile(path, pdf.Build("/Root 1 0 R " + trailer));
    return path;
}

// The one line a refusal gives.
bool IsRefusal(const ProcessResult& result)
{
    return result.exitCode == 1 && result.errorOutput.rfind("error: ", 0) == 0 &&
           result.errorOutput.find('\n') == result.errorOutput.size() - 1;
}

TEST(ZelkToolRender, PagesHaveThePixelSizesPdftoppmGives)
{
    ScratchFolder folder("render-sizes");
    // US Letter, A4 turned a quarter, an odd box off the origin turned three quarters.
    const auto pdf = PagesFile(folder.Path(), {"[0 0 612 792]", "[0 0 595 842]", "[10 20 333.3 121.7]"},
                               {0, 90, 270});
    for (const char* dpi : {"150", "72", "97"}) {
        SCOPED_TRACE(dpi);
        const ProcessResult ours =
            Tool({"render", pdf.string(), "--dpi", dpi, "-o", (folder.Path() / "ours-%d.png").string()});
        ASSERT_EQ(ours.exitCode, 0) << ours.errorOutput;
        const ProcessResult theirs =
            RunProcess({"pdftoppm", "-r", dpi, "-png", pdf.string(), (folder.Path() / "theirs").string()});
        ASSERT_EQ(theirs.exitCode, 0) << theirs.errorOutput;
        // Each page's size after /Rotate: where its size in pixels is a whole number pdftoppm
        // agrees; a fraction is rounded to the nearest (pdftoppm rounds up).
        const double sizes[3][2] = {{612, 792}, {842, 595}, {101.7, 323.3}};
        const double scale = std::stod(dpi) / 72.0;
        for (int page = 1; page <= 3; ++page) {
            const Picture mine = ReadPng(folder.Path() / ("ours-" + std::to_string(page) + ".png"));
            const Picture peer = ReadPng(folder.Path() / ("theirs-" + std::to_string(page) + ".png"));
            const double width = sizes[page - 1][0] * scale, height = sizes[page - 1][1] * scale;
            EXPECT_EQ(mine.width, std::lround(width)) << "page " << page;
            EXPECT_EQ(mine.height, std::lround(height)) << "page " << page;
            if (width == std::floor(width)) {
                EXPECT_EQ(mine.width, peer.width) << "page " << page;
            }
            if (height == std::floor(height)) {
                EXPECT_EQ(mine.height, peer.height) << "page " << page;
            }
        }
    }
    const Picture letter = ReadPng(folder.Path() / "ours-1.png");
    EXPECT_EQ(letter.width, 97 * 612 / 72 + 1); // the last run, at 97 dpi: 824.5 rounds up
    const ProcessResult at150 =
        Tool({"render", pdf.string(), "--page", "1", "--dpi", "150", "-o", (folder.Path() / "letter.png").string()});
    ASSERT_EQ(at150.exitCode, 0) << at150.errorOutput;
    const Picture page = ReadPng(folder.Path() / "letter.png");
    EXPECT_EQ(page.width, 1275);
    EXPECT_EQ(page.height, 1650);
    // The blue square sits at the page's bottom left corner, white elsewhere.
    auto rgb = [&](int x, int y) {
        const uint8_t* p = &page.bytes[(static_cast<size_t>(y) * page.width + x) * 3];
        return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    };
    EXPECT_EQ(rgb(10, 1640), 0x0000FFu);
    EXPECT_EQ(rgb(10, 10), 0xFFFFFFu);
    EXPECT_EQ(rgb(200, 1640), 0xFFFFFFu);
}

// mutool's drawing of the file's first page at the resolution, as 8-bit RGB.
Picture MutoolFirstPage(const std::filesystem::path& pdf, const std::filesystem::path& ppm, int dpi)
{
    const ProcessResult drawn = RunProcess(
        {"mutool", "draw", "-q", "-r", std::to_string(dpi), "-c", "rgb", "-o", ppm.string(), pdf.string(), "1"}, 120);
    EXPECT_EQ(drawn.exitCode, 0) << drawn.errorOutput;
    std::optional<Picture> picture = ReadPnm(ReadFile(ppm));
    return picture ? *picture : Picture{};
}

// Page 1 of corpus files of text (standard and embedded TrueType fonts) and pictures, beside
// mutool draw at 72 dpi, where both agree on the pixel size: every pixel finds its colour near
// the same place in the other picture, but for a few edges that antialiasing (mutool's, not the
// engine's page drawing) moves.
TEST(ZelkToolRender, FirstPagesAgreeWithMutool)
{
    if (CorpusFiles().empty())
        GTEST_SKIP() << "no corpus";
    ScratchFolder folder("render-mutool");
    for (const char* file : {"pikepdf_pikepdf/fourpages.pdf", "mikehaertl_php-pdftk/document1.pdf",
                             "qpdf_qpdf/image-streams-small.pdf"}) {
        SCOPED_TRACE(file);
        const std::filesystem::path source = CorpusFolder() + "/" + file;
        const auto png = folder.Path() / (source.stem().string() + ".png");
        const ProcessResult ours = Tool({"render", source.string(), "--page", "1", "-o", png.string()});
        ASSERT_EQ(ours.exitCode, 0) << ours.errorOutput;
        const Picture mine = ReadPng(png);
        const Picture peer = MutoolFirstPage(source, folder.Path() / "mutool.ppm", 72);
        ASSERT_GT(mine.width, 0);
        ASSERT_EQ(mine.width, peer.width);
        ASSERT_EQ(mine.height, peer.height);
        // What mutool marks (pixels not white) is what the comparison weighs.
        int marked = 0;
        for (size_t i = 0; i < peer.bytes.size(); i += 3)
            marked += peer.bytes[i] < 200 || peer.bytes[i + 1] < 200 || peer.bytes[i + 2] < 200;
        std::string where;
        const int unmatched = UnmatchedPixels(mine, peer, source.stem().string(), where);
        EXPECT_LT(unmatched, marked / 10) << where;
    }
}

TEST(ZelkToolRender, SeveralPagesAreNamedByTheirNumbers)
{
    ScratchFolder folder("render-names");
    const auto pdf = PagesFile(folder.Path(), {"[0 0 100 100]", "[0 0 200 100]", "[0 0 300 100]"}, {0, 0, 0});
    const auto pattern = (folder.Path() / "p%d-of-%d.png").string();
    const ProcessResult some = Tool({"render", pdf.string(), "--pages", "2-3", "-o", pattern});
    ASSERT_EQ(some.exitCode, 0) << some.errorOutput;
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "p1-of-1.png"));
    EXPECT_EQ(ReadPng(folder.Path() / "p2-of-2.png").width, 200);
    EXPECT_EQ(ReadPng(folder.Path() / "p3-of-3.png").width, 300);
    // Every page by default; one page needs no %d.
    ASSERT_EQ(Tool({"render", pdf.string(), "-o", (folder.Path() / "all-%d.png").string()}).exitCode, 0);
    for (int page = 1; page <= 3; ++page)
        EXPECT_EQ(ReadPng(folder.Path() / ("all-" + std::to_string(page) + ".png")).width, 100 * page);
    ASSERT_EQ(Tool({"render", pdf.string(), "--page", "3", "-o", (folder.Path() / "third.png").string()}).exitCode, 0);
    EXPECT_EQ(ReadPng(folder.Path() / "third.png").width, 300);
}

TEST(ZelkToolRender, PageListsAndThreadsDrawTheSamePictures)
{
    ScratchFolder folder("render-lists");
    std::vector<std::string> boxes;
    for (int page = 1; page <= 7; ++page)
        boxes.push_back("[0 0 " + std::to_string(50 + 10 * page) + " 100]");
    const auto pdf = PagesFile(folder.Path(), boxes, {0, 0, 0, 0, 0, 0, 0});
    const auto one = (folder.Path() / "one-%d.png").string();
    const auto four = (folder.Path() / "four-%d.png").string();
    ASSERT_EQ(Tool({"render", pdf.string(), "--pages", "1,3-4,7", "-o", one}).exitCode, 0);
    const ProcessResult parallel = Tool({"render", pdf.string(), "--pages", "1,3-4,7", "--jobs", "4", "-o", four});
    ASSERT_EQ(parallel.exitCode, 0) << parallel.errorOutput;
    for (int page = 1; page <= 7; ++page) {
        SCOPED_TRACE(page);
        const bool asked = page == 1 || page == 3 || page == 4 || page == 7;
        const auto first = folder.Path() / ("one-" + std::to_string(page) + ".png");
        const auto second = folder.Path() / ("four-" + std::to_string(page) + ".png");
        ASSERT_EQ(std::filesystem::exists(first), asked);
        ASSERT_EQ(std::filesystem::exists(second), asked);
        if (asked) {
            EXPECT_EQ(ReadPng(first).width, 50 + 10 * page);
            EXPECT_EQ(ReadPng(first).bytes, ReadPng(second).bytes);
        }
    }
    // --discard draws every page and writes nothing.
    const ProcessResult discarded = Tool({"render", pdf.string(), "--discard", "--jobs", "3"});
    EXPECT_EQ(discarded.exitCode, 0) << discarded.errorOutput;
    EXPECT_EQ(discarded.output, "");
}

TEST(ZelkToolRender, RefusalsAndUsageErrorsHaveTheirExitCodes)
{
    ScratchFolder folder("render-errors");
    const auto pdf = PagesFile(folder.Path(), {"[0 0 100 100]", "[0 0 100 100]"}, {0, 0});
    const auto out = (folder.Path() / "out.png").string();
    struct Case
    {
        std::vector<std::string> args;
        int exitCode;
    };
    const Case cases[] = {
        {{"render", pdf.string()}, 2},                                          // no -o
        {{"render", pdf.string(), "-o", out}, 2},                               // two pages, no %d
        {{"render", pdf.string(), "--pages", "1-2", "-o", out}, 2},             // the same
        {{"render", pdf.string(), "--page", "0", "-o", out}, 2},                // pages count from 1
        {{"render", pdf.string(), "--pages", "2-1", "-o", out}, 2},             // backwards
        {{"render", pdf.string(), "--dpi", "0", "-o", out}, 2},                 // no resolution
        {{"render", pdf.string(), "--dpi", "99999", "-o", out}, 2},             // beyond the bound
        {{"render", pdf.string(), "--page", "1", "--pages", "1-2", "-o", out}, 2},
        {{"render", pdf.string(), "--pages", "1,,2", "-o", out}, 2},            // an empty item
        {{"render", pdf.string(), "--pages", "1-99999999", "-o", out}, 2},      // beyond any file
        {{"render", pdf.string(), "--jobs", "0", "-o", out}, 2},                // no threads
        {{"render", pdf.string(), "--page", "1", "--discard", "-o", out}, 2},   // both
        {{"render", pdf.string(), "--pages", "1,3", "--discard"}, 1},           // no such page
        {{"render", pdf.string(), "--page", "3", "-o", out}, 1},                // no such page
        {{"render", pdf.string(), "--pages", "2-5", "-o", folder.Path().string() + "/x%d.png"}, 1},
        {{"render", (folder.Path() / "missing.pdf").string(), "--page", "1", "-o", out}, 1},
        {{"render", pdf.string(), "--page", "1", "-o", (folder.Path() / "no/such/folder.png").string()}, 1},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& arg : c.args)
            line += arg + " ";
        SCOPED_TRACE(line);
        const ProcessResult result = Tool(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.errorOutput;
        if (c.exitCode == 1) {
            EXPECT_TRUE(IsRefusal(result)) << result.errorOutput;
        }
        EXPECT_FALSE(result.crashed);
    }
    EXPECT_FALSE(std::filesystem::exists(out));
    // A page refused draws nothing, not even the pages asked for before the refusal is known.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "x2.png"));
}

TEST(ZelkToolRender, EncryptedFilesDrawWithTheirPasswordAndRefuseAWrongOne)
{
    const std::string path = CorpusFolder() + "/qpdf_qpdf/c-r2.pdf";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "no corpus";
    ScratchFolder folder("render-password");
    const auto out = (folder.Path() / "page.png").string();
    const ProcessResult wrong = Tool({"render", path, "--page", "1", "--password", "nope", "-o", out});
    EXPECT_TRUE(IsRefusal(wrong)) << wrong.errorOutput;
    EXPECT_EQ(wrong.errorOutput, "error: Wrong password (code 14)\n");
    EXPECT_FALSE(std::filesystem::exists(out));
    for (const char* password : {"user1", "owner1"}) {
        const ProcessResult right = Tool({"render", path, "--page", "1", "--password", password, "-o", out});
        EXPECT_EQ(right.exitCode, 0) << right.errorOutput;
        EXPECT_GT(ReadPng(out).width, 0);
    }
}

} // namespace
