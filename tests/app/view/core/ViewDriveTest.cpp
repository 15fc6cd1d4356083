// The transformer driven over a corpus picture as a second process (view_drive), its saved file
// checked by peers: qpdf finds it sound, pdfimages lists the same pictures, and our renderer draws
// the page with the picture shifted by exactly the drag (and, undone, as it was).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/app/view/core/ToolRender.h"
#include "tests/support/PageCompare.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// A 200 x 100 page whose picture covers it all and more.
fs::path CorpusPicture()
{
    return fs::path(ZELK_CORPUS_DIR) / "mozilla_pdf.js" / "xobject-image.pdf";
}

RgbPicture Rendered(const fs::path& file, const fs::path& png)
{
    return RenderedFirstPage(file, png);
}

std::string ImageList(const fs::path& file)
{
    const ProcessResult listed = RunProcess({"pdfimages", "-list", file.string()}, 60);
    EXPECT_EQ(listed.exitCode, 0) << listed.errorOutput;
    return listed.output;
}

} // namespace

TEST(ViewDrive, AMovedPictureIsSavedShiftedAndUndoneAsItWas)
{
    ScratchFolder folder("view-drive");
    const fs::path in = CorpusPicture();
    const fs::path moved = folder / "moved.pdf";
    const fs::path undone = folder / "undone.pdf";
    // At zoom 75 a device pixel is one page unit: 20 pixels right is 20 units.
    const ProcessResult drag =
        RunProcess({ZELK_VIEW_DRIVE_PATH, "drag", in.string(), moved.string(), "--page", "1", "--image", "1",
                    "--zoom", "75", "--press", "100,50", "--to", "120,50"},
                   120);
    ASSERT_EQ(drag.exitCode, 0) << drag.errorOutput;
    EXPECT_EQ(drag.output, "kind 2\ncursor 1\nmatrix 500 0 0 400 20 0\nrecorded 1\n");
    const ProcessResult undo =
        RunProcess({ZELK_VIEW_DRIVE_PATH, "drag", in.string(), undone.string(), "--page", "1", "--image", "1",
                    "--zoom", "75", "--press", "100,50", "--to", "120,50", "--undo"},
                   120);
    ASSERT_EQ(undo.exitCode, 0) << undo.errorOutput;

    for (const fs::path& file : {moved, undone}) {
        const ProcessResult check = RunProcess({"qpdf", "--check", file.string()}, 60);
        EXPECT_EQ(check.exitCode, 0) << file << check.output << check.errorOutput;
        EXPECT_EQ(ImageList(file), ImageList(in)) << file;
    }

    const RgbPicture before = Rendered(in, folder / "in.png");
    const RgbPicture after = Rendered(moved, folder / "moved.png");
    const RgbPicture back = Rendered(undone, folder / "undone.png");
    ASSERT_EQ(after.width, before.width);
    ASSERT_EQ(after.height, before.height);
    ASSERT_EQ(back.rgb, before.rgb) << "undone, the page is drawn as it was";
    int32_t differing = 0;
    for (int32_t y = 0; y < before.height; ++y)
        for (int32_t x = 0; x + 20 < before.width; ++x)
            for (int c = 0; c < 3; ++c)
                differing += std::abs(after.Pixel(x + 20, y)[c] - before.Pixel(x, y)[c]) > 2;
    EXPECT_EQ(differing, 0) << "the page drawn again is the picture shifted by 20 pixels";
    EXPECT_NE(after.rgb, before.rgb);
}

TEST(ViewDrive, WrongPicturesAndArgumentsAreRefused)
{
    ScratchFolder folder("view-drive-refused");
    const std::string in = CorpusPicture().string();
    const std::string out = (folder / "out.pdf").string();
    const ProcessResult missing = RunProcess({ZELK_VIEW_DRIVE_PATH, "drag", in, out, "--page", "1", "--image",
                                              "2", "--press", "1,1", "--to", "2,2"},
                                             60);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.errorOutput, "error: page 1 has no image 2\n");
    const ProcessResult noPage = RunProcess({ZELK_VIEW_DRIVE_PATH, "drag", in, out, "--page", "3", "--image",
                                             "1", "--press", "1,1", "--to", "2,2"},
                                            60);
    EXPECT_EQ(noPage.exitCode, 1);
    EXPECT_EQ(noPage.errorOutput, "error: page 3 has no image 1\n");
    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{ZELK_VIEW_DRIVE_PATH, "drag", in, out, "--page", "1", "--image", "1"},
          std::vector<std::string>{ZELK_VIEW_DRIVE_PATH, "drag", in, out, "--page", "1", "--image", "1",
                                   "--press", "1;1", "--to", "2,2"},
          std::vector<std::string>{ZELK_VIEW_DRIVE_PATH, "drag", in, out, "--page", "1", "--image", "1",
                                   "--press", "1,1", "--to", "2,2", "--nudge", "sideways"}}) {
        const ProcessResult refused = RunProcess(wrong, 60);
        EXPECT_EQ(refused.exitCode, 2) << wrong.back();
    }
    EXPECT_FALSE(fs::exists(out)) << "nothing is written for a refused drag";
}

// The drives the view makes besides a plain move, each saved into a file qpdf finds sound.
TEST(ViewDrive, NudgesUnderATurnedViewAndCropsAreRecorded)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> options;
        std::string output;
    };
    const Case cases[] = {
        // Turned by 90 degrees the page is 100 pixels wide, its top edge on the left: a click, then
        // the right arrow moves the picture one unit right on screen, which is down the page.
        {"nudge at 90 degrees",
         {"--rotate", "90", "--press", "50,100", "--to", "50,100", "--nudge", "right"},
         "kind 2\ncursor 1\nmatrix 500 0 0 400 0 -1\nrecorded 1\n"},
        // The crop frame's bottom-left handle, on the page's bottom-left corner, dragged 10 units in.
        {"crop from a corner",
         {"--crop", "--press", "0,100", "--to", "10,90"},
         "kind 16\ncursor 4\nmatrix 487.5 0 0 390 12.5 10\nrecorded 1\n"},
    };
    for (const Case& c : cases) {
        ScratchFolder folder("view-drive-cases");
        const fs::path out = folder / "out.pdf";
        std::vector<std::string> command = {ZELK_VIEW_DRIVE_PATH,
                                            "drag",
                                            CorpusPicture().string(),
                                            out.string(),
                                            "--page",
                                            "1",
                                            "--image",
                                            "1",
                                            "--zoom",
                                            "75"};
        command.insert(command.end(), c.options.begin(), c.options.end());
        const ProcessResult drive = RunProcess(command, 120);
        ASSERT_EQ(drive.exitCode, 0) << c.name << drive.errorOutput;
        EXPECT_EQ(drive.output, c.output) << c.name;
        const ProcessResult check = RunProcess({"qpdf", "--check", out.string()}, 60);
        EXPECT_EQ(check.exitCode, 0) << c.name << check.output;
    }
}

// An encrypted file opens with its password only; a click on its picture records nothing and the
// file saved stays sound.
TEST(ViewDrive, AnEncryptedFileOpensWithItsPassword)
{
    ScratchFolder folder("view-drive-password");
    const std::string in = (fs::path(ZELK_CORPUS_DIR) / "mozilla_pdf.js" / "issue3371.pdf").string();
    const std::string out = (folder / "out.pdf").string();
    const std::vector<std::string> click = {ZELK_VIEW_DRIVE_PATH,
                                            "drag",
                                            in,
                                            out,
                                            "--page",
                                            "1",
                                            "--image",
                                            "1",
                                            "--press",
                                            "10,10",
                                            "--to",
                                            "10,10"};
    const ProcessResult refused = RunProcess(click, 120);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_FALSE(fs::exists(out));
    std::vector<std::string> withPassword = click;
    withPassword.insert(withPassword.end(), {"--password", "ELXRTQWS"});
    const ProcessResult opened = RunProcess(withPassword, 120);
    ASSERT_EQ(opened.exitCode, 0) << opened.errorOutput;
    EXPECT_EQ(opened.output, "kind 2\ncursor 1\nmatrix 595.2 0 0 841.68 0 0\nrecorded 0\n");
    const ProcessResult check = RunProcess({"qpdf", "--password=ELXRTQWS", "--check", out}, 60);
    EXPECT_EQ(check.exitCode, 0) << check.output << check.errorOutput;
}
