// The clipping mode and the group frame driven over a file as a second process (view_drive): a
// shared clip moved for one picture changes only that picture in our renderer's page, a band adds
// a clip qpdf finds sound, the group of two pictures moves as one, and every edit undone draws the
// page as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/view/core/ToolRender.h"
#include "tests/engine/editing/page/PageActionsPdf.h"
#include "tests/support/PageCompare.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// Red and blue pictures under one clip of (10, 10)-(110, 110), and a plain red one.
const char* const kContent =
    "q 10 10 100 100 re W n q 40 0 0 40 20 20 cm /Im1 Do Q q 40 0 0 40 60 60 cm /Im2 Do Q Q\n"
    "q 40 0 0 40 140 140 cm /Im1 Do Q\n";

ProcessResult Drive(const std::string& command, const fs::path& in, const fs::path& out,
                    const std::vector<std::string>& options)
{
    std::vector<std::string> line{
        ZELK_VIEW_DRIVE_PATH, command, in.string(), out.string(), "--page", "1", "--zoom", "75"};
    line.insert(line.end(), options.begin(), options.end());
    return RunProcess(line, 120);
}

RgbPicture Rendered(const fs::path& file)
{
    return RenderedFirstPage(file, file.parent_path() / (file.stem().string() + ".png"));
}

// How many pixels of the page-space box differ between the two pictures (one pixel a unit).
int Differing(const RgbPicture& a, const RgbPicture& b, int x0, int y0, int x1, int y1)
{
    int differing = 0;
    for (int y = 200 - y1; y < 200 - y0; ++y)
        for (int x = x0; x < x1; ++x)
            for (int c = 0; c < 3; ++c)
                differing += std::abs(a.Pixel(x, y)[c] - b.Pixel(x, y)[c]) > 2;
    return differing;
}

} // namespace

TEST(ViewDriveGroups, ASharedClipMovedChangesOnlyTheDraggedPicture)
{
    ScratchFolder folder("view-drive-clip");
    const fs::path in = PageActionsPdf(folder.Path(), kContent, "");
    const fs::path moved = folder / "moved.pdf";
    const fs::path undone = folder / "undone.pdf";
    const fs::path banded = folder / "banded.pdf";
    // The clip's box pressed on and dragged 25 units right: the red picture (20..60) loses its left
    // 15 units, the blue one (60..100) stays whole.
    const std::vector<std::string> drag{"--image", "1", "--press", "50,150", "--to", "75,150"};
    const ProcessResult drive = Drive("clip", in, moved, drag);
    ASSERT_EQ(drive.exitCode, 0) << drive.errorOutput;
    EXPECT_EQ(drive.output, "clips [35 10 135 110]\nrecorded 1\n");
    std::vector<std::string> undo = drag;
    undo.push_back("--undo");
    ASSERT_EQ(Drive("clip", in, undone, undo).exitCode, 0);
    const ProcessResult band = Drive("clip", in, banded, {"--image", "3", "--band", "145,15:175,45"});
    ASSERT_EQ(band.exitCode, 0) << band.errorOutput;
    EXPECT_EQ(band.output, "clips [145 155 175 185]\nrecorded 1\n");

    const RgbPicture before = Rendered(in);
    const RgbPicture after = Rendered(moved);
    EXPECT_EQ(Differing(before, after, 60, 60, 100, 100), 0) << "the blue picture";
    EXPECT_GT(Differing(before, after, 20, 20, 35, 60), 500) << "the dragged picture's left part";
    EXPECT_EQ(Differing(before, after, 36, 20, 60, 60), 0);
    EXPECT_EQ(Rendered(undone).rgb, before.rgb) << "undone as it was";
    EXPECT_GT(Differing(before, Rendered(banded), 140, 140, 180, 180), 200) << "the band's clip";
    for (const fs::path& file : {moved, undone, banded}) {
        const ProcessResult check = RunProcess({"qpdf", "--check", file.string()}, 60);
        EXPECT_EQ(check.exitCode, 0) << file << check.output;
    }

    const ProcessResult wrong = Drive("clip", in, folder / "wrong.pdf", {"--image", "4", "--delete"});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_EQ(wrong.errorOutput, "error: page 1 has no image 4\n");
    EXPECT_EQ(Drive("clip", in, folder / "wrong.pdf", {"--image", "1"}).exitCode, 2);
}

TEST(ViewDriveGroups, TwoPicturesMoveAsOneGroup)
{
    ScratchFolder folder("view-drive-multi");
    const fs::path in = PageActionsPdf(folder.Path(), kContent, "");
    const fs::path moved = folder / "moved.pdf";
    // The group of the two clipped pictures spans (20, 20)-(100, 100); its band left of it, 30 up.
    const ProcessResult drive =
        Drive("multi", in, moved, {"--image", "1", "--image", "2", "--press", "15,150", "--to", "15,120"});
    ASSERT_EQ(drive.exitCode, 0) << drive.errorOutput;
    EXPECT_EQ(drive.output, "frame 20 50 100 130\nrecorded 1\n");
    const RgbPicture before = Rendered(in);
    const RgbPicture after = Rendered(moved);
    EXPECT_GT(Differing(before, after, 20, 20, 100, 110), 1000);
    EXPECT_EQ(Differing(before, after, 140, 140, 180, 180), 0) << "the picture left out";
    const ProcessResult check = RunProcess({"qpdf", "--check", moved.string()}, 60);
    EXPECT_EQ(check.exitCode, 0) << check.output;
}
