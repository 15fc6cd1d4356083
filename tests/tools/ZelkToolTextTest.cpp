// zelktool text: the text of a file's pages as their text blocks read it, line by line from the
// paragraphs' line starts; and resave --text-blocks, whose output reads and draws as its input.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/engine/editing/text/BlockBuildingFixtures.h"
#include "tests/support/FileChecks.h"
#include "tests/support/PageCompare.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

const std::string kTool = ZELK_TOOL_PATH;

// Page 1: a paragraph of two lines and a block far below it; page 2: Helvetica whose ToUnicode
// maps "a" to a lone surrogate and "b" to a form feed; page 3: no text.
std::string TextFile()
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [10 0 R 12 0 R 14 0 R] /Count 3 >>");
    pdf.SetObject(4, SquareFont("0 -2 4 6"));
    pdf.SetStream(6, "", "4 0 d0");
    pdf.SetStream(7, "", "4 0 0 -2 4 6 d1 0.5 0 3 5.5 re f");
    pdf.SetObject(8, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding "
                     "/ToUnicode 9 0 R >>");
    pdf.SetStream(9, "",
                  "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Lone def "
                  "/CMapType 2 def 1 begincodespacerange <00> <FF> endcodespacerange "
                  "2 beginbfchar <61> <D800> <62> <000C> endbfchar endcmap CMapName currentdict /CMap "
                  "defineresource pop "
                  "end end");
    const std::vector<std::string> contents{
        Shown(20, 700, "aaaa bbbb") + Shown(20, 689, "aa") + Shown(20, 400, "cc"),
        Shown(20, 700, "ab", 10, "/F3"),
        "",
    };
    for (size_t p = 0; p < contents.size(); ++p) {
        const int number = 10 + 2 * static_cast<int>(p);
        pdf.SetObject(number, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Contents " +
                                  std::to_string(number + 1) +
                                  " 0 R /Resources << /Font << /F1 4 0 R /F3 8 0 R >> >> >>");
        pdf.SetStream(number + 1, "", contents[p]);
    }
    return pdf.Build("/Root 1 0 R");
}

TEST(ZelkToolText, PrintsEachLineOfEachParagraphWithEmptyLinesAndAFormFeedPerPage)
{
    ScratchFolder folder("zelktool-text");
    const fs::path file = folder / "text.pdf";
    WriteFile(file, TextFile());
    const std::string page1 = "aaaa bbbb\naa\n\n\ncc\n\n\n\f";
    // Both a lone surrogate and a form feed from the font's map are written as U+FFFD.
    const std::string page2 = "\xEF\xBF\xBD\xEF\xBF\xBD\n\n\n\f";
    struct Case
    {
        std::vector<std::string> options;
        std::string output;
    };
    for (const Case& c :
         {Case{{}, page1 + page2 + "\f"}, Case{{"--page", "2"}, page2}, Case{{"--page=3"}, "\f"}}) {
        std::vector<std::string> command{kTool, "text", file.string()};
        command.insert(command.end(), c.options.begin(), c.options.end());
        const ProcessResult result = RunProcess(command, 120);
        EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
        EXPECT_EQ(result.output, c.output);
    }
}

TEST(ZelkToolText, RefusesMissingPagesAndDamagedFilesAndWrongArguments)
{
    ScratchFolder folder("zelktool-text-errors");
    const fs::path file = folder / "text.pdf";
    WriteFile(file, TextFile());
    const fs::path damaged = folder / "damaged.pdf";
    WriteFile(damaged, "%PDF-1.4\nnothing here\n");
    struct Case
    {
        std::vector<std::string> arguments;
        int exitCode;
        std::string error; // the start of standard error
    };
    const std::vector<Case> cases{
        {{"text", file.string(), "--page", "4"}, 1, "error: page 4 does not exist"},
        {{"text", damaged.string()}, 1, "error: "},
        {{"text", (folder / "absent.pdf").string()}, 1, "error: "},
        {{"text"}, 2, "zelktool: wrong number of arguments"},
        {{"text", file.string(), "--page", "0"}, 2, "zelktool: --page takes"},
        {{"text", file.string(), "--dpi", "72"}, 2, "zelktool: unknown option"},
        {{"resave", file.string(), (folder / "out.pdf").string(), "--through-document", "--text-blocks"},
         2,
         "zelktool: --text-blocks needs --rewrite-content"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        std::vector<std::string> command{kTool};
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        const ProcessResult result = RunProcess(command, 60);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.errorOutput.substr(0, c.error.size()), c.error) << result.errorOutput;
        EXPECT_TRUE(result.output.empty()) << result.output;
    }
    EXPECT_FALSE(fs::exists(folder / "out.pdf"));
}

// Built blocks split the runs at their spaces and lay them out; written anew the file reads the
// same text in pdftotext and in zelktool, and mutool draws it as the input.
TEST(ZelkToolText, ResavingWithTextBlocksKeepsTheTextAndTheDrawing)
{
    ScratchFolder folder("zelktool-text-resave");
    const fs::path in = folder / "in.pdf";
    const fs::path out = folder / "out.pdf";
    WriteFile(in, BlockPagesPdf({Shown(20, 700, "aaaa bbbb cc") + Shown(20, 689, "dd eeee") +
                                 Shown(200, 689, "ff  gg", 12) + ShownUnder("0 1 -1 0 400 300", "hh ab")}));
    const ProcessResult resaved = RunProcess({kTool, "resave", in.string(), out.string(),
                                              "--through-document", "--rewrite-content", "--text-blocks"},
                                             120);
    ASSERT_EQ(resaved.exitCode, 0) << resaved.errorOutput;
    EXPECT_EQ(RunProcess({"qpdf", "--check", out.string()}).exitCode, 0);
    for (const char* program : {"pdftotext", "zelktool"}) {
        SCOPED_TRACE(program);
        const auto read = [&](const fs::path& path) {
            return std::string(program) == "pdftotext"
                       ? RunProcess({"pdftotext", "-q", path.string(), "-"}).output
                       : RunProcess({kTool, "text", path.string()}).output;
        };
        EXPECT_EQ(read(out), read(in));
    }
    // The content now shows every space on its own: "aaaa", " ", "bbbb", " ", "cc"; "dd", " ",
    // "eeee"; "ff", " ", " ", "gg"; "hh", " ", "ab".
    const fs::path expanded = folder / "expanded.pdf";
    ASSERT_EQ(
        RunProcess({"qpdf", "--qdf", "--object-streams=disable", out.string(), expanded.string()}).exitCode,
        0);
    const std::string bytes = ReadFile(expanded);
    int shows = 0;
    for (size_t at = bytes.find("Tj"); at != std::string::npos; at = bytes.find("Tj", at + 2))
        ++shows;
    EXPECT_EQ(shows, 15);
    RgbPicture before, after;
    std::string error;
    for (const auto& [pdf, picture] : {std::pair{in, &before}, std::pair{out, &after}}) {
        const std::string png = pdf.string() + ".png";
        ASSERT_EQ(RunProcess({"mutool", "draw", "-q", "-r", "72", "-o", png, pdf.string(), "1"}, 60).exitCode,
                  0);
        ASSERT_TRUE(ReadPng(png, *picture, error)) << error;
    }
    const PageFigures figures = ComparePages(after, before);
    EXPECT_TRUE(figures.sizesAgree);
    EXPECT_LE(figures.differingShare, 0.001);
}

} // namespace
