// zelktool annotate: each kind of annotation added to a page of text as the view adds it, as qpdf
// reads the written file, drawn by zelktool render as mutool and pdftoppm draw it (the highlight
// translucent over its text in all three); and the refusals: no such page, an unreadable file, a
// save that cannot be made, malformed arguments and unknown stamp names.
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/PageCompare.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/tools/ToolOutput.h"
#include "tests/support/TestPaths.h"

using ZelkTest::ProcessResult;
using ZelkTest::RunProcess;
using ZelkTest::RunTool;

namespace {

// A page of 300 by 200 with one line of black text, 24 units high, from (40, 120).
std::string TextPage()
{
    // Each object is written by hand so that its number is known: the annotate test later expects
    // the page still to name object 4 as its content.
    ZelkTest::PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    // The MediaBox starts at the origin, so at 72 dpi one page unit is one pixel. CountPixels
    // relies on the height of 200; change both together.
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R "
                     "/Resources << /Font << /F1 5 0 R >> >> >>");
    pdf.SetStream(4, "", "BT /F1 24 Tf 40 120 Td (Marked words) Tj ET");
    pdf.SetObject(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    return pdf.Build("/Root 1 0 R");
}

// The annotation's keys as qpdf reads them (qpdf_annotation.py).
std::map<std::string, std::string> QpdfKeys(const std::string& path, const std::string& number)
{
    // The object number comes from the line the tool prints, so the script looks up the very
    // annotation that was just added.
    const ProcessResult result = RunProcess(
        {"python3", "-S", std::string(ZELK_SOURCE_DIR) + "/tests/tools/qpdf_annotation.py", path, number},
        60);
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    std::map<std::string, std::string> keys;
    for (const std::string& line : ZelkTest::Lines(result.output)) {
        const std::vector<std::string> columns = ZelkTest::Columns(line);
        // Lines that do not split into exactly two columns are skipped. A key lost this way shows
        // up later as a failed comparison in the caller, not here.
        if (columns.size() == 2)
            keys[columns[0]] = columns[1];
    }
    return keys;
}

// Takes the name from the password database for the effective user, not from the environment. The
// tool runs as a child under the same user, so its T entry can be compared with this.
std::string LoginName()
{
    const passwd* entry = getpwuid(geteuid());
    // Both pointers are tested because getpwuid returns null for a user without an entry, and a
    // std::string must not be built from null.
    return entry && entry->pw_name ? entry->pw_name : "";
}

// The command has to write the picture to the path given as png itself; this only runs it and then
// reads that path.
bool Drawn(const std::vector<std::string>& command, const std::string& png, ZelkTest::RgbPicture& picture)
{
    std::string error;
    const ProcessResult result = RunProcess(command, 120);
    EXPECT_EQ(result.exitCode, 0) << command[0] << ": " << result.errorOutput;
    // The exit code is tested first, so a picture is not read after a failed run. Callers assert
    // on the result, since the picture is of use only when this is true.
    return result.exitCode == 0 && ZelkTest::ReadPng(png, picture, error);
}

// Pixels of the rectangle (page units at 72 dpi on a page 200 high) that are dark (text) and that
// are yellow (the highlight over white).
struct Counts
{
    // The two counts cannot overlap: a dark pixel has red below 110, a yellow one has red above
    // 200. Pixels between, such as smoothed letter edges, may count as neither.
    int dark = 0;
    int yellow = 0;
};

Counts CountPixels(const ZelkTest::RgbPicture& picture, int x1, int y1, int x2, int y2)
{
    Counts counts;
    // Page y grows upwards and picture rows grow downwards, so the bounds swap. For y1 114 and y2
    // 140 the rows run from 60 to 85; the upper bounds of both loops are exclusive.
    for (int y = 200 - y2; y < 200 - y1; ++y)
        for (int x = x1; x < x2; ++x) {
            const uint8_t* p = picture.Pixel(x, y);
            if (p[0] < 110 && p[1] < 110 && p[2] < 110)
                ++counts.dark;
            // The limit on blue keeps white paper out, yet leaves room for a pale yellow:
            // half-strength yellow over white has blue near 128 and counts.
            if (p[0] > 200 && p[1] > 200 && p[2] < 220)
                ++counts.yellow;
        }
    return counts;
}

struct Case
{
    const char* name;
    // What follows IN and OUT on the command line.
    std::vector<std::string> args;
    std::string subtype;
    // Compared as text with what qpdf reads, so the digits must match exactly, not just the value.
    std::string rect;
    std::string color;
};

} // namespace

TEST(ZelkToolAnnotate, AddsEachKindAsTheViewDoesAndDrawsAsThePeersDo)
{
    ZelkTest::ScratchFolder folder("annotate");
    const std::string in = (folder / "text.pdf").string();
    ZelkTest::WriteFile(in, TextPage());
    // The highlight's corners may come in any order: 200,140,38,114 spans 38 to 200 by 114 to 140.
    // Its height is 26, so it grows by 2.6 on each side to 35.4 111.4 202.6 142.6. The ink's
    // points span 20 to 220 by 20 to 80, and its Rect lies 12 beyond them on each side.
    const Case cases[] = {
        {"note",
         {"--note", "1", "250,190", "Gr\u00fc\u00dfe \u2713"},
         "/Text",
         "250 172 268 190",
         "1 0.780392 0.407843"},
        // The line of text under a highlight grown by a tenth of its height.
        {"highlight",
         {"--highlight", "1", "200,140,38,114"},
         "/Highlight",
         "35.4 111.4 202.6 142.6",
         "1 1 0"},
        {"stamp", {"--stamp", "1", "Draft"}, "/Stamp", "36 112 178 164", "0.423529 0.54902 0.780392"},
        {"ink", {"--ink", "1", "20,20;120.5,80;220,30"}, "/Ink", "8 8 232 92", "0 0 0"},
    };
    const std::regex guid("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = (folder / (std::string(c.name) + ".pdf")).string();
        std::vector<std::string> args{"annotate", in, out};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProcessResult added = RunTool(args);
        // A failed ASSERT leaves the whole test, so the remaining kinds are not tried either.
        ASSERT_EQ(added.exitCode, 0) << added.errorOutput;
        std::smatch printed;
        // The output must be this one line and nothing more, for example "Ink 1 9 0 R". The match
        // points into added.output, which must therefore outlive its use below.
        ASSERT_TRUE(
            std::regex_match(added.output, printed, std::regex(c.subtype.substr(1) + " 1 ([0-9]+) 0 R\n")))
            << added.output;
        // qpdf exits with 0 only when it has neither errors nor warnings.
        EXPECT_EQ(ZelkTest::RunProcess({"qpdf", "--check", out}, 60).exitCode, 0);

        std::map<std::string, std::string> keys = QpdfKeys(out, printed[1]);
        EXPECT_EQ(keys["Subtype"], c.subtype);
        EXPECT_EQ(keys["Rect"], c.rect);
        EXPECT_EQ(keys["C"], c.color);
        EXPECT_TRUE(std::regex_match(keys["NM"], guid)) << keys["NM"];
        EXPECT_EQ(keys["T"], LoginName());
        // rfind from position 0 tests the prefix alone, as the rest of the date changes with each
        // run.
        EXPECT_EQ(keys["M"].rfind("D:20", 0), 0u) << keys["M"];
        EXPECT_NE(keys["Popup"], "");
        // The page keeps the content it had.
        EXPECT_EQ(keys["page-contents"], "\"4 0 R\"");
        if (c.subtype == "/Text") {
            // The check mark has no place in PDFDocEncoding, so the text survives only if it is
            // stored as Unicode.
            EXPECT_EQ(keys["Contents"], "Gr\u00fc\u00dfe \u2713");
        }
        if (c.subtype == "/Stamp") {
            EXPECT_EQ(keys["Name"], "/Draft");
        }

        // zelktool draws the page as mutool and pdftoppm draw it.
        ZelkTest::RgbPicture ours, mutool, poppler;
        const std::string base = (folder / c.name).string();
        ASSERT_TRUE(
            Drawn({ZELK_TOOL_PATH, "render", out, "-o", base + ".zelk.png"}, base + ".zelk.png", ours));
        ASSERT_TRUE(Drawn({"mutool", "draw", "-q", "-r", "72", "-o", base + ".mutool.png", out, "1"},
                          base + ".mutool.png", mutool));
        // pdftoppm adds ".png" to the name it is given, and -singlefile keeps it from adding a
        // page number as well.
        ASSERT_TRUE(Drawn({"pdftoppm", "-r", "72", "-png", "-singlefile", out, base + ".poppler"},
                          base + ".poppler.png", poppler));
        for (const auto* peer : {&mutool, &poppler}) {
            const ZelkTest::PageFigures figures = ZelkTest::ComparePages(ours, *peer);
            EXPECT_TRUE(figures.sizesAgree);
            EXPECT_LE(figures.differingShare, 0.02) << "PSNR " << figures.psnr;
        }
        if (c.subtype != "/Highlight")
            continue;
        // Translucent: the words still show through the yellow in all three drawings.
        for (const auto* picture : {&ours, &mutool, &poppler}) {
            // Counts inside the rectangle asked for, not the grown one: 162 by 26, or 4212 pixels.
            // An opaque highlight would fail the dark count, a missing one the yellow count.
            const Counts counts = CountPixels(*picture, 38, 114, 200, 140);
            EXPECT_GT(counts.dark, 150);
            EXPECT_GT(counts.yellow, 2000);
        }
    }
}

TEST(ZelkToolAnnotate, RefusesWhatItCannotDo)
{
    ZelkTest::ScratchFolder folder("annotate-refused");
    const std::string in = (folder / "text.pdf").string();
    ZelkTest::WriteFile(in, TextPage());
    const std::string out = (folder / "out.pdf").string();
    // Has a PDF header but no objects or trailer, so the file can be opened but holds no document.
    ZelkTest::WriteFile(folder / "broken.pdf", "%PDF-1.7\nnothing else\n");
    const struct
    {
        std::vector<std::string> args;
        // 1 when a well-formed command fails on its files or pages, 2 when the command line itself
        // is wrong: page 2 of this one-page file gives 1, page 0 gives 2.
        int exitCode;
        std::string error; // a line standard error holds
    } cases[] = {
        {{"annotate", in, out, "--note", "2", "1,2", "x"}, 1, "error: no page 2"},
        {{"annotate", (folder / "broken.pdf").string(), out, "--stamp", "1", "Void"}, 1, "error: "},
        {{"annotate", (folder / "missing.pdf").string(), out, "--stamp", "1", "Void"}, 1, "error: "},
        {{"annotate", in, (folder / "no-folder" / "out.pdf").string(), "--stamp", "1", "Void"},
         1,
         "error: cannot write"},
        {{"annotate", in, out, "--stamp", "1", "approved"},
         2,
         "             InformationOnly PreliminaryResults Void"},
        {{"annotate", in, out}, 2, "zelktool: annotate needs one of --note, --highlight, --stamp and --ink"},
        {{"annotate", in, "--stamp", "1", "Void"}, 2, "zelktool: annotate needs IN and OUT"},
        {{"annotate", in, out, "--stamp", "1", "Void", "--ink", "1", "1,2;3,4"}, 2, ""},
        {{"annotate", in, out, "--ink", "1", "1,2"}, 2, ""},
        {{"annotate", in, out, "--ink", "1", "1,2;3"}, 2, ""},
        {{"annotate", in, out, "--highlight", "1", "1,2,3"}, 2, ""},
        {{"annotate", in, out, "--highlight", "1", "1,2,3,nan"}, 2, ""},
        {{"annotate", in, out, "--note", "0", "1,2", "x"}, 2, ""},
        {{"annotate", in, out, "--note", "1", "1,2"}, 2, ""},
        {{"annotate", in, out, "--note", "1", "1;2", "x"}, 2, ""},
        {{"annotate", in, out, "--stamp", "1", "Void", "--frobnicate"}, 2, ""},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& arg : c.args)
            line += arg + " ";
        // The cases have no names, so the joined arguments tell which one failed.
        SCOPED_TRACE(line);
        const ProcessResult result = RunTool(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.errorOutput;
        EXPECT_EQ(result.output, "");
        EXPECT_NE(result.errorOutput.find(c.error), std::string::npos) << result.errorOutput;
        // The cases share this path, so a file left behind by one would fail those after it too.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // Negative coordinates are numbers, not options.
    const ProcessResult ink = RunTool({"annotate", in, out, "--ink", "1", "-5,-5;10,10"});
    // This run succeeds and so has to stay after the loop, which needs the output path to be free.
    EXPECT_EQ(ink.exitCode, 0) << ink.errorOutput;
}
