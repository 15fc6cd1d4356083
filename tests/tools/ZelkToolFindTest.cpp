// zelktool find and the text command's copies: each hit's symbols inside the word pdftotext
// places, the laid-out copy's columns, and the RTF read back
// by unrtf (the page's words, no control word of the document's, widths as the face's advances).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/editing/text/TextModelFixtures.h"
#include "tests/support/Corpus.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/tools/ToolOutput.h"

using namespace ZelkTest;

namespace {

struct PeerBox
{
    std::string text;
    double xMin, yMin, xMax, yMax; // user space, y upwards
};

std::vector<PeerBox> PeerWords(const std::string& path, int page)
{
    const std::string number = std::to_string(page);
    const ProcessResult peer = RunProcess({"pdftotext", "-f", number, "-l", number, "-bbox", path, "-"});
    std::vector<PeerBox> words;
    std::smatch match;
    if (!std::regex_search(peer.output, match, std::regex(R"(<page width="[0-9.]+" height="([0-9.]+)\")")))
        return words;
    const double height = std::stod(match[1]);
    const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(peer.output.begin(), peer.output.end(), word);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& w = *it;
        words.push_back(
            {w[5], std::stod(w[1]), height - std::stod(w[4]), std::stod(w[3]), height - std::stod(w[2])});
    }
    return words;
}

TEST(ZelkToolFind, EachHitLiesInsideTheWordPdftotextPlaces)
{
    const std::string path = CorpusFolder() + "/mozilla_pdf.js/tracemonkey_with_annotations.pdf";
    const std::vector<PeerBox> words = PeerWords(path, 2);
    ASSERT_FALSE(words.empty());
    for (const std::string word : {"trace", "compiler", "the"}) {
        SCOPED_TRACE(word);
        const ProcessResult result = RunTool({"find", path, word, "--whole-words", "--match-case"});
        ASSERT_EQ(result.exitCode, 0) << result.errorOutput;
        int checked = 0;
        for (const std::string& line : Lines(result.output)) {
            std::istringstream in(line);
            int page = 0;
            in >> page;
            if (page != 2)
                continue;
            std::vector<double> numbers;
            for (double value; in >> value;)
                numbers.push_back(value);
            ASSERT_EQ(numbers.size(), 8 * std::string(word).size()) << line;
            double x1 = 1e9, y1 = 1e9, x2 = -1e9, y2 = -1e9;
            for (size_t i = 0; i < numbers.size(); i += 2) {
                x1 = std::min(x1, numbers[i]);
                x2 = std::max(x2, numbers[i]);
                y1 = std::min(y1, numbers[i + 1]);
                y2 = std::max(y2, numbers[i + 1]);
            }
            // A word of pdftotext's that holds the hit's centre and spells the hit holds its box.
            const double cx = (x1 + x2) / 2.0;
            const double cy = (y1 + y2) / 2.0;
            const auto holder = std::find_if(words.begin(), words.end(), [&](const PeerBox& box) {
                return cx >= box.xMin && cx <= box.xMax && cy >= box.yMin && cy <= box.yMax;
            });
            ASSERT_NE(holder, words.end()) << line;
            EXPECT_NE(holder->text.find(word), std::string::npos) << holder->text;
            EXPECT_GE(x1, holder->xMin - 1.0);
            EXPECT_LE(x2, holder->xMax + 1.0);
            // Our boxes reach the font's ascent, pdftotext's a little less: the height is only
            // checked to hold the peer's middle.
            EXPECT_LT(y1, (holder->yMin + holder->yMax) / 2.0);
            EXPECT_GT(y2, (holder->yMin + holder->yMax) / 2.0);
            ++checked;
        }
        EXPECT_GT(checked, 0);
    }
}

// How often a text occurs in another, overlapping occurrences not counted.
size_t Occurrences(const std::string& text, const std::string& wanted)
{
    size_t count = 0;
    for (size_t at = text.find(wanted); at != std::string::npos; at = text.find(wanted, at + wanted.size()))
        ++count;
    return count;
}

// Helvetica whose ToUnicode map gives "a" the two letters "ff" and "b" a character beyond the
// basic plane (a surrogate pair); the page shows "xaby".
std::string MultipleUnitsFile()
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
                     "/Resources << /Font << /F1 5 0 R >> >> >>");
    pdf.SetStream(4, "", "BT /F1 20 Tf 20 40 Td (xaby) Tj ET");
    pdf.SetObject(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding "
                     "/ToUnicode 6 0 R >>");
    pdf.SetStream(6, "",
                  "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Units def "
                  "1 begincodespacerange <00> <FF> endcodespacerange 4 beginbfchar <61> <00660066> "
                  "<62> <D83DDE00> <78> <0078> <79> <0079> endbfchar endcmap CMapName currentdict /CMap "
                  "defineresource pop end end");
    return pdf.Build("/Root 1 0 R");
}

// A glyph whose ToUnicode map (or, without one, its ligature name) gives several characters
// carries them all: the text, its RTF copy, the selection and the search read "first" where
// pdftotext does, and edit-text finds the word.
TEST(ZelkToolFind, LigaturesKeepAllTheirLetters)
{
    ScratchFolder folder("find-ligatures");
    const std::string fixture = (folder / "units.pdf").string();
    WriteFile(fixture, MultipleUnitsFile());
    const ProcessResult text = RunTool({"text", fixture});
    ASSERT_EQ(text.exitCode, 0) << text.errorOutput;
    EXPECT_NE(text.output.find("xff\xF0\x9F\x98\x80y"), std::string::npos) << text.output;
    for (const std::string wanted : {"ff", "\xF0\x9F\x98\x80", "xffy"}) {
        const ProcessResult found = RunTool({"find", fixture, wanted});
        EXPECT_EQ(Lines(found.output).size(), wanted == "xffy" ? 0u : 1u) << wanted;
    }
    const ProcessResult selected = RunTool({"select", fixture, "--page", "1", "--at", "30", "45", "--word"});
    EXPECT_NE(selected.output.find("text: xff\xF0\x9F\x98\x80y"), std::string::npos) << selected.output;

    struct Case
    {
        std::string file;
        std::string word; // drawn with a ligature glyph
        std::string page; // one where the word stands, for the RTF copy
    };
    // Type 1 subsets with a ToUnicode map, and without one (the glyph names "fi", "fl").
    const Case cases[] = {
        {"py-pdf_sample-files/pdflatex-outline.pdf", "difference", "2"},
        {"mozilla_pdf.js/issue7014.pdf", "specific", "1"},
        {"mozilla_pdf.js/issue7014.pdf", "identifies", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + ": " + c.word);
        const std::string path = CorpusFolder() + "/" + c.file;
        const ProcessResult peer = RunProcess({"pdftotext", path, "-"});
        const size_t expected = Occurrences(peer.output, c.word);
        ASSERT_GT(expected, 0u);
        EXPECT_EQ(Occurrences(RunTool({"text", path}).output, c.word), expected);
        // The RTF copy of the page; a word's pieces between kerns are groups of their own, joined here.
        const std::string rtf = std::regex_replace(RunTool({"text", path, "--rtf", "--page", c.page}).output,
                                                   std::regex(R"(\}\{(\\[a-z]+-?[0-9]*)+ ?)"), "");
        EXPECT_EQ(
            Occurrences(rtf, c.word),
            Occurrences(RunProcess({"pdftotext", "-f", c.page, "-l", c.page, path, "-"}).output, c.word));
        EXPECT_EQ(Lines(RunTool({"find", path, c.word, "--match-case"}).output).size(), expected);
    }
    const std::string outline = CorpusFolder() + "/py-pdf_sample-files/pdflatex-outline.pdf";
    const ProcessResult edited = RunTool({"edit-text", outline, (folder / "edited.pdf").string(), "--page",
                                          "2", "--find", "difference", "--replace", "distance"});
    EXPECT_EQ(edited.exitCode, 0) << edited.errorOutput;
}

TEST(ZelkToolFind, ExitStatusAndArguments)
{
    const std::string path = CorpusFolder() + "/mozilla_pdf.js/TAMReview.pdf";
    struct Case
    {
        std::vector<std::string> args;
        int exitCode;
    };
    const std::vector<Case> cases{
        {{"find", path, "zqxjv"}, 0}, // no hits
        {{"find", path, ""}, 2},      // an empty text
        {{"find", path}, 2},
        {{"find", path, "the", "--sideways"}, 2},
        {{"find", path, "the", "extra"}, 2},
        {{"find", path + ".missing", "the"}, 1},
        {{"text", path, "--layout", "--page", "0"}, 2},
        {{"text", path, "--rtf", "--page", "99"}, 1},
    };
    for (const Case& c : cases) {
        const ProcessResult result = RunTool(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.args.back() << ": " << result.errorOutput;
        if (c.exitCode != 0) {
            EXPECT_TRUE(result.output.empty());
        }
    }
    EXPECT_TRUE(RunTool({"find", path, "zqxjv"}).output.empty());
}

// Two columns of text apart by a wide gap: each line is the left column's text, a tab, the right
// column's, a tab; the page ends in a form feed.
TEST(ZelkToolText, LayoutPutsColumnsApartByTabs)
{
    ScratchFolder folder{"tool-layout"};
    const std::string path = CourierPdf(folder.Path() / "columns.pdf", {{{20.0f, 700.0f, "left one"},
                                                                         {160.0f, 700.0f, "right one"},
                                                                         {20.0f, 688.0f, "left two"},
                                                                         {160.0f, 688.0f, "right two"}}})
                                 .string();
    const ProcessResult result = RunTool({"text", path, "--layout"});
    ASSERT_EQ(result.exitCode, 0) << result.errorOutput;
    EXPECT_EQ(result.output, "left one \tright one \t\nleft two \tright two \t\f");
}

// The page's words come back out of the RTF of its flowing copy.
TEST(ZelkToolText, RtfReadsBackAsThePagesWords)
{
    const std::string path = CorpusFolder() + "/mozilla_pdf.js/TAMReview.pdf";
    ScratchFolder folder{"tool-rtf"};
    const ProcessResult rtf = RunTool({"text", path, "--page", "1", "--rtf"});
    ASSERT_EQ(rtf.exitCode, 0) << rtf.errorOutput;
    const std::string file = (folder.Path() / "page.rtf").string();
    WriteFile(file, rtf.output);
    const ProcessResult unrtf = RunProcess({"unrtf", "--text", file});
    ASSERT_EQ(unrtf.exitCode, 0) << unrtf.errorOutput;
    const ProcessResult peer = RunProcess({"pdftotext", "-f", "1", "-l", "1", path, "-"});
    std::set<std::string> read;
    std::istringstream back(unrtf.output);
    for (std::string word; back >> word;)
        read.insert(word);
    std::istringstream page(peer.output);
    int words = 0;
    int found = 0;
    for (std::string word; page >> word;) {
        ++words;
        found += read.count(word) != 0;
    }
    ASSERT_GT(words, 100);
    EXPECT_GE(found, words * 95 / 100) << found << " of " << words;
}

// Backslashes and braces of the document are text in the RTF, never control words or groups; a
// letter above ASCII comes back as itself. Both writers.
TEST(ZelkToolText, DocumentTextIsEscapedInRtf)
{
    ScratchFolder folder{"tool-rtf-escape"};
    // In the content string: \\ is a backslash, \{ \} braces, \351 é in WinAnsi.
    const std::string path =
        CourierPdf(folder.Path() / "hostile.pdf", {{{20.0f, 700.0f, "x\\\\y {} \\\\object \\351t\\351"}}})
            .string();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"text", path, "--rtf"},
          std::vector<std::string>{"text", path, "--rtf", "--layout"}}) {
        SCOPED_TRACE(args.back());
        const ProcessResult rtf = RunTool(args);
        ASSERT_EQ(rtf.exitCode, 0) << rtf.errorOutput;
        // Only the writer's own control words: none named "object", and \y is no control word.
        EXPECT_EQ(rtf.output.find("\\object"), rtf.output.find("\\\\object") + 1);
        EXPECT_NE(rtf.output.find("x\\\\y"), std::string::npos);
        EXPECT_NE(rtf.output.find("\\{\\}"), std::string::npos);
        EXPECT_NE(rtf.output.find("\\u233?t\\u233?"), std::string::npos);
        const std::string file = (folder.Path() / "copy.rtf").string();
        WriteFile(file, rtf.output);
        const ProcessResult unrtf = RunProcess({"unrtf", "--text", file});
        ASSERT_EQ(unrtf.exitCode, 0) << unrtf.errorOutput;
        EXPECT_NE(unrtf.output.find("x\\y"), std::string::npos) << unrtf.output;
        EXPECT_NE(unrtf.output.find("{}"), std::string::npos) << unrtf.output;
        EXPECT_NE(unrtf.output.find("\\object"), std::string::npos) << unrtf.output;
        // unrtf writes characters above ASCII as entities in HTML only.
        const ProcessResult html = RunProcess({"unrtf", "--html", file});
        EXPECT_NE(html.output.find("&eacute;"), std::string::npos) << html.output;
    }
}

// The cell of a one-line selection is 1.1 times the line's width, measured in the face that
// fontconfig gives the run's font name: a Courier face, whose every advance is 0.6 em.
TEST(ZelkToolText, CellWidthsFollowTheFacesAdvances)
{
    ScratchFolder folder{"tool-rtf-width"};
    const std::string text = "Hello wide world";
    const std::string path = CourierPdf(folder.Path() / "line.pdf", {{{20.0f, 700.0f, text}}}).string();
    const ProcessResult rtf = RunTool({"text", path, "--rtf", "--layout"});
    ASSERT_EQ(rtf.exitCode, 0) << rtf.errorOutput;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(rtf.output, match, std::regex(R"(\\cellx([0-9]+))")));
    const double cell = std::stod(match[1]);
    // The runs' whole text, the trailing space included, at 10 points: 13 pixels at 96 dpi.
    const double twips = (text.size() + 1) * 0.6 * 13.0 / 96.0 * 1440.0;
    EXPECT_NEAR(cell, twips * 1.1, twips * 1.1 * 0.05) << rtf.output;
    // Twice the text in a second run on the line doubles the width.
    const std::string wider =
        CourierPdf(folder.Path() / "wider.pdf", {{{20.0f, 700.0f, text + " " + text}}}).string();
    const ProcessResult second = RunTool({"text", wider, "--rtf", "--layout"});
    ASSERT_TRUE(std::regex_search(second.output, match, std::regex(R"(\\cellx([0-9]+))")));
    EXPECT_NEAR(std::stod(match[1]), 2 * cell, 2 * cell * 0.02);
}

} // namespace
