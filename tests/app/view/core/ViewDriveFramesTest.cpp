// The annotation and text-block frames driven over corpus files as a second process (view_drive),
// each saved file read by peers: a block dragged by its top edge or scaled by its corner saves what
// zelktool block-edit saves for the same edit (pdftotext's words, our renderer's pixels, qpdf's
// check); a stamp dragged down is listed and drawn where it went.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/view/core/ToolRender.h"
#include "tests/support/PageCompare.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

fs::path Corpus(const std::string& file)
{
    return fs::path(ZELK_CORPUS_DIR) / file;
}

ProcessResult Drive(const fs::path& in, const fs::path& out, std::vector<std::string> options)
{
    std::vector<std::string> command{
        ZELK_VIEW_DRIVE_PATH, "drag", in.string(), out.string(), "--page", "1", "--zoom", "75"};
    command.insert(command.end(), options.begin(), options.end());
    return RunProcess(command, 120);
}

std::string Point(double x, double y)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f,%.3f", x, y);
    return text;
}

std::string FirstPageText(const fs::path& file)
{
    const ProcessResult text = RunProcess({"pdftotext", "-f", "1", "-l", "1", file.string(), "-"}, 60);
    EXPECT_EQ(text.exitCode, 0) << text.errorOutput;
    return text.output;
}

} // namespace

TEST(ViewDriveFrames, ABlockDraggedSavesWhatBlockEditSaves)
{
    ScratchFolder folder("view-drive-blocks");
    const fs::path in = Corpus("mozilla_pdf.js/TAMReview.pdf");
    // Where the abstract (block 4) stands: a press beside it takes nothing.
    const ProcessResult probe =
        Drive(in, folder / "probe.pdf", {"--block", "4", "--press", "1,1", "--to", "1,1"});
    ASSERT_EQ(probe.exitCode, 0) << probe.errorOutput;
    double left = 0, top = 0, width = 0, height = 0;
    const size_t line = probe.output.find("block ");
    ASSERT_NE(line, std::string::npos) << probe.output;
    ASSERT_EQ(std::sscanf(probe.output.c_str() + line, "block %lf %lf %lf %lf", &left, &top, &width, &height),
              4);
    EXPECT_NE(probe.output.find("zone 0\n"), std::string::npos);
    EXPECT_NE(probe.output.find("recorded 0\n"), std::string::npos);

    const RgbPicture input = RenderedFirstPage(in, folder / "in.png");

    struct Case
    {
        const char* name;
        std::string press;
        std::string to;
        std::vector<std::string> edit;
        const char* zone;
        double differing; // the share of pixels that may differ from block-edit's
    };
    // At zoom 75 a pixel is a unit; the page (842 high) is shown from its top.
    const Case cases[] = {
        {"top edge 30 units right",
         Point(left + width / 2, 842 - top),
         Point(left + width / 2 + 30, 842 - top),
         {"--move", "30", "0"},
         "zone 1\n",
         0.0},
        // The factor is measured from the pointer in single precision: a few edge pixels of
        // glyphs may fall the other way.
        {"bottom-right corner to 150 %",
         Point(left + width, 842 - (top - height)),
         Point(left + width, 842 - (top - 1.5 * height)),
         {"--scale", "1.5"},
         "zone 7\n",
         0.0002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path ours = folder / "dragged.pdf";
        const fs::path peers = folder / "edited.pdf";
        const ProcessResult drag = Drive(in, ours, {"--block", "4", "--press", c.press, "--to", c.to});
        ASSERT_EQ(drag.exitCode, 0) << drag.errorOutput;
        EXPECT_NE(drag.output.find(c.zone), std::string::npos) << drag.output;
        EXPECT_NE(drag.output.find("recorded 1\n"), std::string::npos) << drag.output;
        std::vector<std::string> command{ZELK_TOOL_PATH, "block-edit", in.string(), peers.string(),
                                         "--page",       "1",          "--block",   "4"};
        command.insert(command.end(), c.edit.begin(), c.edit.end());
        const ProcessResult edited = RunProcess(command, 120);
        ASSERT_EQ(edited.exitCode, 0) << edited.errorOutput;

        EXPECT_EQ(FirstPageText(ours), FirstPageText(peers));
        const RgbPicture drawn = RenderedFirstPage(ours, folder / "dragged.png");
        const PageFigures figures = ComparePages(drawn, RenderedFirstPage(peers, folder / "edited.png"));
        EXPECT_TRUE(figures.sizesAgree);
        EXPECT_LE(figures.differingShare, c.differing);
        EXPECT_GT(ComparePages(drawn, input).differingShare, 0.001) << "the edit changed the page";
        const ProcessResult check = RunProcess({"qpdf", "--check", ours.string()}, 60);
        EXPECT_EQ(check.exitCode, 0) << check.output << check.errorOutput;
    }
}

TEST(ViewDriveFrames, AStampDraggedDownIsListedAndDrawnThere)
{
    ScratchFolder folder("view-drive-stamp");
    const fs::path in = Corpus("mozilla_pdf.js/red_stamp.pdf");
    const fs::path moved = folder / "moved.pdf";
    const fs::path undone = folder / "undone.pdf";
    // The stamp covers the whole crop box; 50 units down its top edge shows 25 units below the
    // crop box's top.
    const std::vector<std::string> drag{"--annot", "1", "--press", "150,150", "--to", "150,200"};
    const ProcessResult drive = Drive(in, moved, drag);
    ASSERT_EQ(drive.exitCode, 0) << drive.errorOutput;
    EXPECT_EQ(drive.output, "kind 128\ncursor 1\nrect 4.7505 331.749 410.251 737.25\nrecorded 1\n");
    std::vector<std::string> undo = drag;
    undo.push_back("--undo");
    ASSERT_EQ(Drive(in, undone, undo).exitCode, 0);

    auto stampLine = [](const fs::path& file) {
        const ProcessResult listed = RunProcess({ZELK_TOOL_PATH, "annots", file.string()}, 60);
        EXPECT_EQ(listed.exitCode, 0) << listed.errorOutput;
        const size_t at = listed.output.find("Stamp\t");
        return at == std::string::npos ? std::string()
                                       : listed.output.substr(at, listed.output.find('\t', at + 6) - at);
    };
    EXPECT_EQ(stampLine(in), "Stamp\t4.7505 381.749 410.251 787.25");
    EXPECT_EQ(stampLine(moved), "Stamp\t4.7505 331.749 410.251 737.25");
    EXPECT_EQ(stampLine(undone), stampLine(in));

    const fs::path png = folder / "moved.png";
    const ProcessResult drawn =
        RunProcess({"mutool", "draw", "-q", "-r", "72", "-o", png.string(), moved.string(), "1"}, 60);
    ASSERT_EQ(drawn.exitCode, 0) << drawn.errorOutput;
    RgbPicture picture;
    std::string error;
    ASSERT_TRUE(ReadPng(png.string(), picture, error)) << error;
    // Crop box top 762: white down to 737, red below.
    for (int32_t x : {10, picture.width / 2, picture.width - 10}) {
        for (int32_t y : {2, 22}) {
            const uint8_t* white = picture.Pixel(x, y);
            EXPECT_TRUE(white[0] > 240 && white[1] > 240 && white[2] > 240) << x << "," << y;
        }
        for (int32_t y : {27, picture.height / 2, picture.height - 3}) {
            const uint8_t* red = picture.Pixel(x, y);
            EXPECT_TRUE(red[0] > 240 && red[1] < 20 && red[2] < 20) << x << "," << y;
        }
    }
    for (const fs::path& file : {moved, undone}) {
        const ProcessResult check = RunProcess({"qpdf", "--check", file.string()}, 60);
        EXPECT_EQ(check.exitCode, 0) << file << check.output;
    }

    // What has no frame, or is not there, is refused.
    const ProcessResult popup =
        Drive(in, folder / "popup.pdf", {"--annot", "2", "--press", "1,1", "--to", "2,2"});
    EXPECT_EQ(popup.exitCode, 1);
    const ProcessResult missing =
        Drive(in, folder / "none.pdf", {"--annot", "3", "--press", "1,1", "--to", "2,2"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.errorOutput, "error: page 1 has no annotation 3\n");
    const ProcessResult both =
        Drive(in, folder / "both.pdf", {"--annot", "1", "--block", "0", "--press", "1,1", "--to", "2,2"});
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_FALSE(fs::exists(folder / "none.pdf"));
}
