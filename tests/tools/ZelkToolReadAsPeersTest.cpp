// The text a person reads on a page, as `zelktool text` prints it and `zelktool find` searches it,
// against pdftotext run as a second process: header and footer blocks read and found on every page
// they show on, words set apart by a narrow gap across a font change, the visible-space glyph at a
// typewriter font's space code, whole words bounded by punctuation, as the text prints them, and
// words hyphenated at a line's end read whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Corpus.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/tools/ToolOutput.h"

using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// Pages of one font F1 (Helvetica), each with the content given.
std::string PagesPdf(const std::vector<std::string>& contents, const std::string& otherFonts = "")
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    std::string kids;
    for (size_t i = 0; i < contents.size(); ++i) {
        const int page = 10 + 2 * static_cast<int>(i);
        pdf.SetObject(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents " +
                                std::to_string(page + 1) + " 0 R /Resources << /Font << /F1 3 0 R " +
                                otherFonts + " >> >> >>");
        pdf.SetStream(page + 1, "", contents[i]);
        kids += std::to_string(page) + " 0 R ";
    }
    pdf.SetObject(2,
                  "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>");
    return pdf.Build("/Root 1 0 R");
}

// How many times the word stands in the text as a whole word (no letter or digit on either side).
size_t WholeWords(const std::string& text, const std::string& word)
{
    const std::regex pattern("(^|[^A-Za-z0-9])" + word + "(?=$|[^A-Za-z0-9])", std::regex::icase);
    return static_cast<size_t>(
        std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()));
}

// The page numbers of find's hits, one a line.
std::vector<int> HitPages(const ProcessResult& found)
{
    std::vector<int> pages;
    for (const std::string& line : Lines(found.output))
        pages.push_back(std::stoi(line.substr(0, line.find(' '))));
    return pages;
}

std::string PageTextOf(const std::string& path, int page)
{
    return RunTool({"text", path, "--page", std::to_string(page)}).output;
}

} // namespace

// A running title made a header block of every page is still read and found on each page, where
// pdftotext reads it.
TEST(ZelkToolReadAsPeers, HeaderBlocksAreReadAndFoundOnEveryPage)
{
    ScratchFolder folder("read-headers");
    constexpr int kPages = 5;
    std::vector<std::string> contents;
    for (int i = 0; i < kPages; ++i)
        contents.push_back("BT /F1 10 Tf 1 0 0 1 20 180 Tm (Running title) Tj ET "
                           "BT /F1 12 Tf 1 0 0 1 40 90 Tm (Chapter body " +
                           std::to_string(i + 1) + ") Tj ET");
    const fs::path titled = folder / "titled.pdf";
    WriteFile(titled, PagesPdf(contents));
    const fs::path headed = folder / "headed.pdf";
    const ProcessResult made = RunTool({"make-header", titled.string(), headed.string(), "--page", "1"});
    ASSERT_EQ(made.exitCode, 0) << made.errorOutput;
    ASSERT_NE(made.output.find("pages 0 1 2 3 4"), std::string::npos) << made.output;

    const std::string peer = RunProcess({"pdftotext", headed.string(), "-"}).output;
    ASSERT_EQ(WholeWords(peer, "running"), static_cast<size_t>(kPages));
    const ProcessResult found = RunTool({"find", headed.string(), "running"});
    ASSERT_EQ(found.exitCode, 0) << found.errorOutput;
    EXPECT_EQ(HitPages(found), (std::vector<int>{1, 2, 3, 4, 5}));
    for (int page = 1; page <= kPages; ++page) {
        SCOPED_TRACE(page);
        const std::string text = PageTextOf(headed.string(), page);
        EXPECT_EQ(WholeWords(text, "running"), 1u) << text;
        EXPECT_EQ(WholeWords(text, "body"), 1u) << text;
    }
}

// "WEB" in one font and "system" in another that has no space of its own, a narrow gap apart:
// pdftotext parts the words from a tenth of an em on; text, find and the Word export do too.
TEST(ZelkToolReadAsPeers, ANarrowGapAcrossAFontChangePartsWords)
{
    ScratchFolder folder("read-gaps");
    // Helvetica's lower-case widths, the font's only codes: it has no space.
    const std::string widths = "556 556 500 556 556 278 556 556 222 222 500 222 833 556 556 556 556 333 500 "
                               "278 556 500 722 500 500 500";
    const std::string fonts = "/F2 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >> "
                              "/F3 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 97 "
                              "/LastChar 122 /Widths [" +
                              widths + "] >>";
    // "WEB" in Helvetica-Bold is 2.333 em wide at 12 points.
    struct Case
    {
        double gapEm;
        bool parted;
    };
    const std::vector<Case> cases{{0.03, false}, {0.13, true}, {0.2, true}, {0.35, true}};
    std::string content;
    double y = 170;
    for (const Case& c : cases) {
        const double x = 20 + 2.333 * 12 + c.gapEm * 12;
        content += "BT /F2 12 Tf 20 " + std::to_string(y) + " Td (WEB) Tj ET BT /F3 12 Tf " +
                   std::to_string(x) + " " + std::to_string(y) + " Td (system) Tj ET\n";
        y -= 30;
    }
    const fs::path path = folder / "gaps.pdf";
    WriteFile(path, PagesPdf({content}, fonts));

    const std::string peer = RunProcess({"pdftotext", path.string(), "-"}).output;
    const std::string text = RunTool({"text", path.string()}).output;
    const fs::path docx = folder / "gaps.docx";
    ASSERT_EQ(RunTool({"export-word", path.string(), docx.string()}).exitCode, 0);
    // The document's runs joined: a space stands in a run's text or between them.
    std::string exported = RunProcess({"unzip", "-p", docx.string(), "word/document.xml"}).output;
    exported = std::regex_replace(exported, std::regex("</w:p>"), "\n");
    exported = std::regex_replace(exported, std::regex("<[^>]*>"), "");
    const size_t joined = cases.size() - 3;
    EXPECT_EQ(WholeWords(peer, "WEBsystem"), joined) << peer;
    EXPECT_EQ(WholeWords(peer, "system"), 3u) << peer;
    EXPECT_EQ(WholeWords(text, "WEBsystem"), joined) << text;
    EXPECT_EQ(WholeWords(text, "system"), 3u) << text;
    EXPECT_EQ(WholeWords(exported, "system"), 3u) << exported;
    EXPECT_EQ(Lines(RunTool({"find", path.string(), "WEB system"}).output).size(), 3u);
}

// A typewriter font whose space code draws the visible-space glyph: what the text means there is
// a space, for text, find and the RTF copy.
TEST(ZelkToolReadAsPeers, TheVisibleSpaceAtTheSpaceCodeReadsAsASpace)
{
    ScratchFolder folder("read-visible-space");
    const std::string font =
        "/F2 << /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding << /Type /Encoding "
        "/BaseEncoding /WinAnsiEncoding /Differences [32 /uni2423] >> >>";
    const fs::path path = folder / "typewriter.pdf";
    WriteFile(path, PagesPdf({"BT /F2 12 Tf 20 100 Td (where y is the vector) Tj ET"}, font));
    EXPECT_NE(RunTool({"text", path.string()}).output.find("where y is the vector"), std::string::npos);
    EXPECT_EQ(Lines(RunTool({"find", path.string(), "y is the"}).output).size(), 1u);
    EXPECT_EQ(RunTool({"find", path.string(), "\xE2\x90\xA3"}).output, "");
    const std::string rtf = RunTool({"text", path.string(), "--rtf"}).output;
    EXPECT_EQ(rtf.find("\\u9251"), std::string::npos) << rtf;
}

// A word followed or led by punctuation is a whole word, as in the text printed: find with
// --whole-words gives, page by page, the occurrences the text holds; on corpus documents too, and
// within a little of pdftotext.
TEST(ZelkToolReadAsPeers, WholeWordsAreThoseTheTextPrints)
{
    ScratchFolder folder("read-whole-words");
    const fs::path path = folder / "words.pdf";
    WriteFile(path, PagesPdf({"BT /F1 12 Tf 20 150 Td (page, pages page. apage \\(page\\) page-break) Tj ET",
                              "BT /F1 12 Tf 20 150 Td (A page; paged \"page\" page) Tj ET"}));
    const ProcessResult found = RunTool({"find", path.string(), "page", "--whole-words"});
    ASSERT_EQ(found.exitCode, 0) << found.errorOutput;
    EXPECT_EQ(HitPages(found), (std::vector<int>{1, 1, 1, 1, 2, 2, 2}));

    struct Case
    {
        std::string file;
        std::vector<std::string> words;
    };
    const std::vector<Case> cases{
        {"mozilla_pdf.js/tracemonkey_with_annotations.pdf", {"the", "trace", "loop", "page"}},
        {"Hopding_pdf-lib/us_constitution.pdf", {"the", "state", "congress", "shall"}},
    };
    for (const Case& c : cases) {
        const std::string file = CorpusFolder() + "/" + c.file;
        const std::string text = RunTool({"text", file}).output;
        const std::string peer = RunProcess({"pdftotext", file, "-"}).output;
        for (const std::string& word : c.words) {
            SCOPED_TRACE(c.file + ": " + word);
            const size_t hits = Lines(RunTool({"find", file, word, "--whole-words"}).output).size();
            EXPECT_EQ(hits, WholeWords(text, word));
            const size_t expected = WholeWords(peer, word);
            EXPECT_GT(expected, 0u);
            EXPECT_LE(hits, expected + expected / 50 + 2);
            EXPECT_GE(hits + expected / 50 + 2, expected);
        }
    }
}

// A word hyphenated at a line's end inside a paragraph reads whole, as pdftotext joins it: the text
// prints it on its first line without the hyphen, find finds it (its hit covering both lines) and
// counts neither part as a whole word. A hyphen after a digit is no hyphenation here.
TEST(ZelkToolReadAsPeers, WordsHyphenatedAtALineEndReadWhole)
{
    ScratchFolder folder("read-hyphenated");
    const fs::path path = folder / "hyphenated.pdf";
    // Courier: lines of nearly one width make one paragraph.
    const std::string font = "/F2 << /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>";
    WriteFile(path, PagesPdf({"BT /F2 10 Tf 12 TL 12 150 Td (Lines of one width run on to the right, exam-) ' "
                              "(ple words and all the words until a hyphen-) ' (ation joins them, 1990-) ' "
                              "(2000 does not.) ' ET"},
                             font));
    const std::string text = RunTool({"text", path.string()}).output;
    const std::string peer = RunProcess({"pdftotext", path.string(), "-"}).output;
    EXPECT_NE(text.find("right, example\n"), std::string::npos) << text;
    struct Case
    {
        std::string word;
        size_t found;       // find's hits
        size_t wholeWords;  // find's hits with --whole-words, the text's and pdftotext's whole words
    };
    const Case cases[] = {{"example", 1, 1}, {"hyphenation", 1, 1}, {"exam", 1, 0}, {"ation", 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(Lines(RunTool({"find", path.string(), c.word}).output).size(), c.found);
        EXPECT_EQ(Lines(RunTool({"find", path.string(), c.word, "--whole-words"}).output).size(), c.wholeWords);
        EXPECT_EQ(WholeWords(text, c.word), c.wholeWords);
        EXPECT_EQ(WholeWords(peer, c.word), c.wholeWords);
    }
    EXPECT_EQ(WholeWords(text, "1990"), 1u);
    // The hit of "example" marks "exam" at the end of the first line and "ple" at the start of the
    // next: its symbols stand on two baselines.
    const std::vector<std::string> hit = Lines(RunTool({"find", path.string(), "example"}).output);
    ASSERT_EQ(hit.size(), 1u);
    std::istringstream numbers(hit.front().substr(hit.front().find(' ')));
    std::set<long> bottoms;
    std::vector<double> quad(8);
    while (numbers >> quad[0] >> quad[1] >> quad[2] >> quad[3] >> quad[4] >> quad[5] >> quad[6] >> quad[7])
        bottoms.insert(std::lround(std::min({quad[1], quad[3], quad[5], quad[7]})));
    EXPECT_EQ(bottoms.size(), 2u) << hit.front();
}
