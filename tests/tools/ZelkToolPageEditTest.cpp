// zelktool page-edit: a page turned, or an element brought to the front or sent to the back,
// through the document's undo history and saved, then read back by peers: pdfinfo's rotation,
// mutool's drawing of the new stacking, qpdf's check; with --undo the file reads and draws as
// the input did.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/engine/editing/page/PageActionsPdf.h"
#include "tests/support/Corpus.h"
#include "tests/support/FileChecks.h"
#include "tests/support/PageCompare.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

const std::string kTool = ZELK_TOOL_PATH;

ProcessResult PageEdit(const fs::path& in, const fs::path& out, const std::vector<std::string>& options)
{
    std::vector<std::string> command{kTool, "page-edit", in.string(), out.string()};
    command.insert(command.end(), options.begin(), options.end());
    return RunProcess(command, 120);
}

// The page's rotation as pdfinfo reads it; -1 when it cannot.
int PdfinfoRotation(const fs::path& path, int page)
{
    const std::string number = std::to_string(page);
    const ProcessResult info = RunProcess({"pdfinfo", "-f", number, "-l", number, path.string()}, 60);
    std::smatch match;
    const std::regex line("Page +" + number + " rot: +([0-9]+)");
    return info.exitCode == 0 && std::regex_search(info.output, match, line) ? std::stoi(match[1]) : -1;
}

// Page 1 drawn by mutool into the folder; an empty picture (and a failure) when it cannot be.
RgbPicture Draw(const fs::path& pdf, int dpi, const ScratchFolder& folder)
{
    const std::string png = (folder / (pdf.stem().string() + "-drawn.png")).string();
    RgbPicture picture;
    const ProcessResult drawn =
        RunProcess({"mutool", "draw", "-q", "-r", std::to_string(dpi), "-o", png, pdf.string(), "1"}, 60);
    std::string error;
    if (drawn.exitCode != 0 || !ReadPng(png, picture, error))
        ADD_FAILURE() << "mutool cannot draw " << pdf << ": " << drawn.errorOutput << error;
    return picture;
}

// The pixel's colour as 0xRRGGBB.
uint32_t Colour(const RgbPicture& picture, int x, int y)
{
    const uint8_t* pixel = picture.Pixel(x, y);
    return static_cast<uint32_t>(pixel[0]) << 16 | static_cast<uint32_t>(pixel[1]) << 8 | pixel[2];
}

void ExpectDrawnAlike(const RgbPicture& ours, const RgbPicture& input)
{
    const PageFigures figures = ComparePages(ours, input);
    EXPECT_TRUE(figures.sizesAgree);
    EXPECT_EQ(figures.differingShare, 0.0);
}

TEST(ZelkToolPageEdit, TurnsAPageAndUndoesItBackToTheInputsRotation)
{
    struct Case
    {
        const char* file;
        int page;
        int rotation; // the input's
    };
    const Case cases[] = {
        {"Hopding_pdf-lib/embed_png_and_jpeg_images.pdf", 1, 0},
        {"mozilla_pdf.js/issue5747.pdf", 1, 270},
        {"mikehaertl_php-pdftk/document1.pdf", 3, 0},
    };
    ScratchFolder folder("page-edit-rotate");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path in = CorpusFolder() + "/" + c.file;
        ASSERT_EQ(PdfinfoRotation(in, c.page), c.rotation);
        const fs::path turned = folder / "turned.pdf";
        const ProcessResult result =
            PageEdit(in, turned, {"--page", std::to_string(c.page), "--rotate", "90"});
        ASSERT_EQ(result.exitCode, 0) << result.errorOutput;
        EXPECT_EQ(result.output + result.errorOutput, "");
        EXPECT_EQ(PdfinfoRotation(turned, c.page), 90);
        if (c.page > 1) {
            EXPECT_EQ(PdfinfoRotation(turned, 1), PdfinfoRotation(in, 1)) << "another page turned";
        }
        EXPECT_EQ(QpdfCheckFailure(turned), "");

        const fs::path undone = folder / "undone.pdf";
        const ProcessResult back =
            PageEdit(in, undone, {"--page", std::to_string(c.page), "--rotate", "90", "--undo"});
        ASSERT_EQ(back.exitCode, 0) << back.errorOutput;
        EXPECT_EQ(PdfinfoRotation(undone, c.page), c.rotation);
        EXPECT_EQ(QpdfCheckFailure(undone), "");
    }
}

TEST(ZelkToolPageEdit, FrontAndBackRestackTwoOverlappingPictures)
{
    // Red Im1 (element 0) under blue Im2 (element 1); at 72 dpi the pixel (75, 125) lies where
    // both overlap, (25, 175) on red alone and (125, 75) on blue alone.
    ScratchFolder folder("page-edit-stack");
    const fs::path in = PageActionsPdf(
        folder.Path(), "q 100 0 0 100 0 0 cm /Im1 Do Q\nq 100 0 0 100 50 50 cm /Im2 Do Q\n", "");
    const RgbPicture input = Draw(in, 72, folder);
    ASSERT_EQ(Colour(input, 75, 125), 0x0000FFu);
    struct Case
    {
        std::vector<std::string> edit;
        uint32_t overlap;
    };
    const Case cases[] = {
        {{"--front", "0"}, 0xFF0000u},
        {{"--back", "1"}, 0xFF0000u},
        {{"--front", "1"}, 0x0000FFu}, // in front already
        {{"--back", "0"}, 0x0000FFu},  // at the back already
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit[0] + " " + c.edit[1]);
        std::vector<std::string> options{"--page", "1"};
        options.insert(options.end(), c.edit.begin(), c.edit.end());
        const fs::path out = folder / "stacked.pdf";
        const ProcessResult result = PageEdit(in, out, options);
        ASSERT_EQ(result.exitCode, 0) << result.errorOutput;
        EXPECT_EQ(QpdfCheckFailure(out), "");
        const RgbPicture drawn = Draw(out, 72, folder);
        ASSERT_EQ(drawn.width, input.width);
        EXPECT_EQ(Colour(drawn, 75, 125), c.overlap);
        EXPECT_EQ(Colour(drawn, 25, 175), 0xFF0000u);
        EXPECT_EQ(Colour(drawn, 125, 75), 0x0000FFu);

        options.push_back("--undo");
        const fs::path undone = folder / "undone.pdf";
        const ProcessResult back = PageEdit(in, undone, options);
        ASSERT_EQ(back.exitCode, 0) << back.errorOutput;
        EXPECT_EQ(QpdfCheckFailure(undone), "");
        ExpectDrawnAlike(Draw(undone, 72, folder), input);
    }
}

TEST(ZelkToolPageEdit, APictureSentBackInACorpusFileGoesUnderTheOtherWhereTheyOverlap)
{
    // The minions (element 1, a PNG with a soft mask) overlap the bottom of the unicorn (element
    // 0, a JPEG): x 132.64 to 537.64 and y 285.945 to 420.945 of the A4 page.
    ScratchFolder folder("page-edit-corpus");
    const fs::path in = CorpusFolder() + "/Hopding_pdf-lib/embed_png_and_jpeg_images.pdf";
    const fs::path out = folder / "back.pdf";
    const ProcessResult result = PageEdit(in, out, {"--page", "1", "--back", "1"});
    ASSERT_EQ(result.exitCode, 0) << result.errorOutput;
    EXPECT_EQ(QpdfCheckFailure(out), "");
    const RgbPicture input = Draw(in, 36, folder);
    const RgbPicture drawn = Draw(out, 36, folder);
    ASSERT_EQ(drawn.width, input.width);
    ASSERT_EQ(drawn.height, input.height);
    // At 36 dpi (half a pixel a point, y from the top of the 841.89-point page), with a margin
    // of two pixels for the edges' smoothing.
    const int left = 66 - 2, right = 269 + 2, top = 210 - 2, bottom = 278 + 2;
    int changedInside = 0, changedOutside = 0;
    for (int y = 0; y < drawn.height; ++y)
        for (int x = 0; x < drawn.width; ++x) {
            if (Colour(drawn, x, y) == Colour(input, x, y))
                continue;
            const bool inside = x >= left && x <= right && y >= top && y <= bottom;
            ++(inside ? changedInside : changedOutside);
        }
    EXPECT_EQ(changedOutside, 0);
    // The minions' hair and hands reach into the unicorn's picture: they are hidden now.
    EXPECT_GT(changedInside, 200);

    const fs::path undone = folder / "undone.pdf";
    const ProcessResult back = PageEdit(in, undone, {"--page", "1", "--back", "1", "--undo"});
    ASSERT_EQ(back.exitCode, 0) << back.errorOutput;
    EXPECT_EQ(QpdfCheckFailure(undone), "");
    ExpectDrawnAlike(Draw(undone, 36, folder), input);
}

TEST(ZelkToolPageEdit, RefusesWhatItCannotEditAndWritesNothing)
{
    ScratchFolder folder("page-edit-refused");
    const fs::path in = PageActionsPdf(folder.Path(), PageActionsContent());
    const fs::path out = folder / "out.pdf";
    struct Case
    {
        std::vector<std::string> options;
        int exitCode;
        std::string said;
    };
    const Case cases[] = {
        {{"--page", "1", "--front", "3"}, 1, "error: no element 3 on page 1\n"},
        {{"--page", "2", "--rotate", "90"}, 1, "error: page 2 does not exist (the file has 1 pages)\n"},
        {{"--rotate", "90"}, 2, "zelktool: page-edit needs --page N\n"},
        {{"--page", "1"}, 2, "zelktool: page-edit needs one of --rotate, --front and --back\n"},
        {{"--page", "1", "--rotate", "45"}, 2, "zelktool: --rotate takes 0, 90, 180 or 270\n"},
        {{"--page", "1", "--rotate", "90", "--back", "0"}, 2, "zelktool: page-edit takes one of --rotate"},
        {{"--page", "0", "--back", "0"}, 2, "zelktool: --page takes one page number from 1\n"},
        {{"--page", "1", "--front", "-1"}, 2, "zelktool: --front takes an element index from 0\n"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& option : c.options)
            joined += option + " ";
        SCOPED_TRACE(joined);
        const ProcessResult result = PageEdit(in, out, c.options);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.errorOutput.substr(0, c.said.size()), c.said);
        EXPECT_FALSE(fs::exists(out));
    }
    // A file that cannot be opened: the usual refusal.
    const ProcessResult missing = PageEdit(folder / "missing.pdf", out, {"--page", "1", "--rotate", "90"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.errorOutput.substr(0, 7), "error: ");
    EXPECT_FALSE(fs::exists(out));
}

} // namespace
