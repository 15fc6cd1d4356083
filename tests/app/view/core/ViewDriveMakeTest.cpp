// Annotations and form fields made by the view's tools through view_drive on corpus files, read
// back by the peers: qpdf --check finds the file sound, zelktool annots lists the new object on its
// page with its rectangle, and mutool draws something where it lies that was not drawn before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// A page drawn by mutool at 72 dpi: one byte triple a pixel, rows from the top.
struct Drawing
{
    int width = 0;
    int height = 0;
    std::string pixels;
};

Drawing Draw(const fs::path& file, int page, const fs::path& picture)
{
    const ProcessResult drawn = RunProcess(
        {"mutool", "draw", "-q", "-r", "72", "-c", "rgb", "-o", picture.string(), file.string(), std::to_string(page)},
        120);
    EXPECT_EQ(drawn.exitCode, 0) << drawn.errorOutput;
    std::ifstream in(picture, std::ios::binary);
    std::string magic;
    int maximum = 0;
    Drawing drawing;
    in >> magic >> drawing.width >> drawing.height >> maximum;
    in.get();
    drawing.pixels.assign(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(drawing.pixels.size(), static_cast<size_t>(drawing.width) * drawing.height * 3);
    return drawing;
}

// How many pixels inside the page rectangle (x0 y0 x1 y1, page units from the foot) differ.
int ChangedPixels(const Drawing& before, const Drawing& after, const std::vector<float>& rect)
{
    if (before.pixels.size() != after.pixels.size())
        return -1;
    int changed = 0;
    for (int y = static_cast<int>(before.height - rect[3]); y < static_cast<int>(before.height - rect[1]); ++y)
        for (int x = static_cast<int>(rect[0]); x < static_cast<int>(rect[2]); ++x) {
            if (x < 0 || y < 0 || x >= before.width || y >= before.height)
                continue;
            const size_t at = (static_cast<size_t>(y) * before.width + x) * 3;
            changed += before.pixels.compare(at, 3, after.pixels, at, 3) != 0 ? 1 : 0;
        }
    return changed;
}

} // namespace

TEST(ViewDriveMake, PeersFindTheNewObjectOnItsPage)
{
    const struct
    {
        const char* file;
        int page;
        std::vector<std::string> make;
        const char* subtype;
        const char* listed;      // Rect as zelktool lists it
        std::vector<float> rect; // where the drawing changes: x0 y0 x1 y1
    } cases[] = {
        {"mikehaertl_php-pdftk/document1.pdf", 3, {"--note", "100,700"}, "Text", "100 682 118 700",
         {100, 682, 118, 700}},
        {"Hopding_pdf-lib/with_annots.pdf", 2, {"--stamp", "100,400,300,500"}, "Stamp", "100 400 300 500",
         {100, 400, 300, 500}},
        // The highlight's rectangle takes in the room its rounded ends need.
        {"mikehaertl_php-pdftk/document1.pdf", 1, {"--highlight", "72,600,300,620"}, "Highlight", "70 598 302 622",
         {72, 600, 300, 620}},
        {"mikehaertl_php-pdftk/form.pdf", 1, {"--field", "check", "400,100,420,120"}, "Widget", "400 100 420 120",
         {400, 100, 420, 120}},
        {"Hopding_pdf-lib/PDF_2.0_image_with_BPC.pdf", 1, {"--field", "list", "20,20,200,80"}, "Widget",
         "20 20 200 80", {20, 20, 200, 80}},
    };
    ScratchFolder folder("view-drive-make");
    int number = 0;
    for (const auto& one : cases) {
        SCOPED_TRACE(std::string(one.file) + " " + one.make[0]);
        const fs::path in = fs::path(ZELK_CORPUS_DIR) / one.file;
        const fs::path out = folder.Path() / ("made" + std::to_string(++number) + ".pdf");
        std::vector<std::string> command = {ZELK_VIEW_DRIVE_PATH, "make", in.string(), out.string(), "--page",
                                            std::to_string(one.page)};
        command.insert(command.end(), one.make.begin(), one.make.end());
        const ProcessResult made = RunProcess(command, 120);
        ASSERT_EQ(made.exitCode, 0) << made.output << made.errorOutput;
        ASSERT_EQ(made.output.rfind("made ", 0), 0u) << made.output;
        const std::string reference = made.output.substr(5, made.output.find('\n') - 5);

        const ProcessResult check = RunProcess({"qpdf", "--check", out.string()}, 120);
        EXPECT_EQ(check.exitCode, 0) << check.output << check.errorOutput;

        // The object printed is the new one: qpdf shows it with its subtype.
        const std::string objectNumber = reference.substr(0, reference.find(' '));
        const ProcessResult shown =
            RunProcess({"qpdf", "--show-object=" + objectNumber, out.string()}, 60);
        EXPECT_NE(shown.output.find(std::string("/Subtype /") + one.subtype), std::string::npos) << shown.output;

        const ProcessResult annots =
            RunProcess({ZELK_TOOL_PATH, "annots", out.string(), "--page", std::to_string(one.page)}, 60);
        EXPECT_EQ(annots.exitCode, 0) << annots.errorOutput;
        const std::string listed = std::to_string(one.page) + "\t" + one.subtype + "\t" + one.listed + "\t";
        EXPECT_NE(annots.output.find(listed), std::string::npos) << listed << "\n" << annots.output;

        const Drawing before = Draw(in, one.page, folder.Path() / "before.ppm");
        const Drawing after = Draw(out, one.page, folder.Path() / "after.ppm");
        EXPECT_GT(ChangedPixels(before, after, one.rect), 0);
    }
}

TEST(ViewDriveMake, WrongArgumentsAndMissingPagesAreRefused)
{
    ScratchFolder folder("view-drive-make-refused");
    const std::string in = (fs::path(ZELK_CORPUS_DIR) / "mikehaertl_php-pdftk/document1.pdf").string();
    const std::string out = (folder.Path() / "out.pdf").string();
    const struct
    {
        std::vector<std::string> arguments;
        int exitCode;
    } cases[] = {
        {{"--page", "1", "--note", "100"}, 2},
        {{"--page", "0", "--note", "1,2"}, 2},
        {{"--page", "1", "--field", "slider", "1,2,3,4"}, 2},
        {{"--page", "1", "--note", "1,2", "--stamp", "1,2,3,4"}, 2},
        {{"--page", "9", "--note", "1,2"}, 1},
    };
    for (const auto& one : cases) {
        std::vector<std::string> command = {ZELK_VIEW_DRIVE_PATH, "make", in, out};
        command.insert(command.end(), one.arguments.begin(), one.arguments.end());
        EXPECT_EQ(RunProcess(command, 60).exitCode, one.exitCode) << testing::PrintToString(one.arguments);
        EXPECT_FALSE(fs::exists(out));
    }
}
