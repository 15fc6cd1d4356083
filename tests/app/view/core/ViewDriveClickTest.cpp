// The pointer of the view driven through view_drive on a corpus file: each tool's band or click
// makes its object where the pointer went, read back by the peers (zelktool annots lists it on its
// page with its rectangle, qpdf --check finds the file sound); wrong arguments are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

const char* const kFile = "pdf-association_pdf20examples/Simple_PDF_2.0_file.pdf"; // 612 x 396

// The rectangle zelktool lists for the first annotation of the subtype; empty when none.
std::vector<float> ListedRect(const std::string& listing, const std::string& subtype)
{
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string page, kind, rect;
        std::getline(fields, page, '\t');
        std::getline(fields, kind, '\t');
        std::getline(fields, rect, '\t');
        if (kind != subtype)
            continue;
        std::istringstream numbers(rect);
        std::vector<float> values(4);
        numbers >> values[0] >> values[1] >> values[2] >> values[3];
        return values;
    }
    return {};
}

} // namespace

TEST(ViewDriveClick, EachToolMakesItsObjectWhereThePointerWent)
{
    const struct
    {
        const char* name;
        std::vector<std::string> pointer;
        const char* subtype;
        std::vector<float> rect;
    } cases[] = {
        // Points from the page's top-left corner; the page is 396 high.
        {"text field band",
         {"--mode", "10", "--press", "100,100", "--to", "250,140"},
         "Widget",
         {100, 256, 250, 296}},
        {"check box from a narrow band",
         {"--mode", "12", "--press", "100,100", "--to", "103,140"},
         "Widget",
         {103, 246, 113, 256}},
        {"stamp band",
         {"--mode", "6", "--press", "100,100", "--to", "300,200"},
         "Stamp",
         {100, 196, 300, 296}},
        {"note click", {"--mode", "3", "--press", "100,100"}, "Text", {100, 278, 118, 296}},
    };
    ScratchFolder folder("view-drive-click");
    int number = 0;
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        const fs::path in = fs::path(ZELK_CORPUS_DIR) / kFile;
        const fs::path out = folder.Path() / ("clicked" + std::to_string(++number) + ".pdf");
        std::vector<std::string> command = {ZELK_VIEW_DRIVE_PATH, "click",  in.string(),
                                            out.string(),         "--page", "1"};
        command.insert(command.end(), one.pointer.begin(), one.pointer.end());
        const ProcessResult clicked = RunProcess(command, 120);
        ASSERT_EQ(clicked.exitCode, 0) << clicked.output << clicked.errorOutput;
        // Each tool ends in the select mode with one undoable step.
        EXPECT_NE(clicked.output.find("mode 0\nrecorded 1\nmodified 1\n"), std::string::npos)
            << clicked.output;

        const ProcessResult check = RunProcess({"qpdf", "--check", out.string()}, 120);
        EXPECT_EQ(check.exitCode, 0) << check.output << check.errorOutput;
        const ProcessResult annots = RunProcess({ZELK_TOOL_PATH, "annots", out.string(), "--page", "1"}, 60);
        ASSERT_EQ(annots.exitCode, 0) << annots.errorOutput;
        const std::vector<float> rect = ListedRect(annots.output, one.subtype);
        ASSERT_EQ(rect.size(), 4u) << annots.output;
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(rect[i], one.rect[i], 0.5f) << annots.output;
    }
}

TEST(ViewDriveClick, APressWithoutATargetChangesNothingAndWrongArgumentsAreRefused)
{
    ScratchFolder folder("view-drive-click-refused");
    const std::string in = (fs::path(ZELK_CORPUS_DIR) / kFile).string();
    const std::string out = (folder.Path() / "out.pdf").string();

    // The hand drags over the page and the select mode clicks on empty space: nothing is made.
    for (const std::vector<std::string>& pointer :
         {std::vector<std::string>{"--mode", "1", "--press", "300,300", "--to", "300,200"},
          std::vector<std::string>{"--press", "500,350"}}) {
        std::vector<std::string> command = {ZELK_VIEW_DRIVE_PATH, "click", in, out, "--page", "1"};
        command.insert(command.end(), pointer.begin(), pointer.end());
        const ProcessResult clicked = RunProcess(command, 120);
        ASSERT_EQ(clicked.exitCode, 0) << clicked.errorOutput;
        EXPECT_NE(clicked.output.find("recorded 0\nmodified 0\n"), std::string::npos) << clicked.output;
        fs::remove(out);
    }

    // A press on a word, where pdftotext finds it, shows the I-beam; a drag along the line too.
    const ProcessResult words = RunProcess({"pdftotext", "-bbox", in, "-"}, 60);
    ASSERT_EQ(words.exitCode, 0) << words.errorOutput;
    const size_t hello = words.output.find(">Hello<");
    ASSERT_NE(hello, std::string::npos) << words.output;
    float xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    const size_t open = words.output.rfind("<word", hello);
    ASSERT_EQ(std::sscanf(words.output.c_str() + open,
                          "<word xMin=\"%f\" yMin=\"%f\" xMax=\"%f\" yMax=\"%f\"", &xMin, &yMin, &xMax,
                          &yMax),
              4);
    const std::string inWord = std::to_string((xMin + xMax) / 2) + "," + std::to_string((yMin + yMax) / 2);
    const std::string further = std::to_string(xMax + 30) + "," + std::to_string((yMin + yMax) / 2);
    const ProcessResult pressed = RunProcess(
        {ZELK_VIEW_DRIVE_PATH, "click", in, out, "--page", "1", "--press", inWord, "--to", further}, 120);
    ASSERT_EQ(pressed.exitCode, 0) << pressed.errorOutput;
    EXPECT_EQ(pressed.output.rfind("cursor 6\ncursor 6\n", 0), 0u) << pressed.output;
    fs::remove(out);

    const struct
    {
        std::vector<std::string> arguments;
        int exitCode;
    } cases[] = {
        {{"--page", "1"}, 2},
        {{"--page", "0", "--press", "1,2"}, 2},
        {{"--page", "1", "--press", "1"}, 2},
        {{"--page", "1", "--double", "1,2", "--to", "3,4"}, 2},
        {{"--page", "1", "--press", "1,2", "--mode", "42"}, 2},
        {{"--page", "9", "--press", "1,2"}, 1},
    };
    for (const auto& one : cases) {
        std::vector<std::string> command = {ZELK_VIEW_DRIVE_PATH, "click", in, out};
        command.insert(command.end(), one.arguments.begin(), one.arguments.end());
        EXPECT_EQ(RunProcess(command, 60).exitCode, one.exitCode) << testing::PrintToString(one.arguments);
        EXPECT_FALSE(fs::exists(out));
    }
}

// The hand on links of a generated two-page file (612 x 792): a link to page 2 shows that page, a
// link with an action hands its chain to the view (the action before a destination it also has),
// and a press that leaves its link before the release does nothing.
TEST(ViewDriveClick, TheHandFollowsTheLinkReleasedOnItsActionFirst)
{
    ScratchFolder folder("view-drive-click-links");
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << >> "
                     "/Annots [5 0 R 6 0 R] >>");
    pdf.SetObject(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << >> >>");
    // From the top: y 92-112 and 192-212.
    pdf.SetObject(5, "<< /Type /Annot /Subtype /Link /Rect [100 680 200 700] /Border [0 0 1] "
                     "/Dest [4 0 R /XYZ null null null] >>");
    pdf.SetObject(6, "<< /Type /Annot /Subtype /Link /Rect [100 580 200 600] /Border [0 0 1] "
                     "/Dest [4 0 R /Fit] /A << /S /URI /URI (https://example.org/) >> >>");
    const fs::path in = folder.Path() / "links.pdf";
    WriteFile(in, pdf.Build("/Root 1 0 R"));

    const struct
    {
        const char* name;
        std::vector<std::string> pointer;
        const char* followed; // null: nothing
    } cases[] = {
        {"destination", {"--press", "150,100"}, "link destination 2\n"},
        {"action before destination", {"--press", "150,200"}, "link actions 1\n"},
        {"released off the link", {"--press", "150,100", "--to", "150,300"}, nullptr},
        {"beside every link", {"--press", "300,100"}, nullptr},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        const fs::path out = folder.Path() / "out.pdf";
        std::vector<std::string> command = {
            ZELK_VIEW_DRIVE_PATH, "click", in.string(), out.string(), "--page", "1", "--mode", "1"};
        command.insert(command.end(), one.pointer.begin(), one.pointer.end());
        const ProcessResult clicked = RunProcess(command, 120);
        ASSERT_EQ(clicked.exitCode, 0) << clicked.output << clicked.errorOutput;
        if (one.followed) {
            EXPECT_NE(clicked.output.find(one.followed), std::string::npos) << clicked.output;
        }
        EXPECT_EQ(clicked.output.find("link "),
                  one.followed ? clicked.output.find(one.followed) : std::string::npos)
            << "one link outcome at most: " << clicked.output;
        EXPECT_NE(clicked.output.find("recorded 0\nmodified 0\n"), std::string::npos) << clicked.output;
        fs::remove(out);
    }
}
