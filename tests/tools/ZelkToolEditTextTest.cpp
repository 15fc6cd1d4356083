// zelktool edit-text: words of corpus pages replaced in place by another word of their line, typed
// at the caret in the document's fonts, and the saved files read by peers: qpdf's check,
// pdftotext's word at the old word's place, mutool's and our own drawing changed only on the
// edited line, and every keystroke undone giving back the input's text and drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Corpus.h"
#include "tests/support/FileChecks.h"
#include "tests/support/PageCompare.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/tools/PageWords.h"
#include "tests/tools/ToolOutput.h"

using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

fs::path Corpus(const std::string& file)
{
    return fs::path(CorpusFolder()) / file;
}

ProcessResult EditText(const fs::path& in, const fs::path& out, const std::vector<std::string>& more)
{
    std::vector<std::string> args{"edit-text", in.string(), out.string(), "--page", "1"};
    args.insert(args.end(), more.begin(), more.end());
    return RunTool(args, 300);
}

TEST(ZelkToolEditText, AWordReplacedByAnotherOfItsLineChangesOnlyThatLine)
{
    struct Case
    {
        std::string file;
        std::string find;
        std::string replace; // as many letters, no wider: the line keeps its words
    };
    // Type 1 (standard, embedded, Type 1C), TrueType (a simple subset, with form fields) and CID
    // fonts (TrueType, Type 0C).
    const Case cases[] = {
        {"mozilla_pdf.js/TAMReview.pdf", "User", "over"},
        {"Hopding_pdf-lib/dod_character.pdf", "HEIGHT", "WEIGHT"},
        {"mozilla_pdf.js/160F-2019.pdf", "cette", "faire"},
        {"mozilla_pdf.js/calgray.pdf", "WhitePoint", "BlackPoint"},
        {"mozilla_pdf.js/issue6099.pdf", "logo", "test"},
        {"mozilla_pdf.js/prefilled_f1040.pdf", "Revenue", "Service"},
    };
    ScratchFolder folder("edit-text-lines");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + ": " + c.find + " -> " + c.replace);
        const fs::path in = Corpus(c.file);
        if (!fs::exists(in))
            GTEST_SKIP() << "corpus not present";
        const std::vector<PlacedWord> before = PlacedWords(in);
        const auto old =
            std::find_if(before.begin(), before.end(), [&](const PlacedWord& w) { return w.text == c.find; });
        ASSERT_NE(old, before.end());

        const fs::path out = folder / "edited.pdf";
        const ProcessResult edited = EditText(in, out, {"--find", c.find, "--replace", c.replace});
        ASSERT_EQ(edited.exitCode, 0) << edited.errorOutput;
        EXPECT_EQ(edited.output, "replaced 1\n");
        EXPECT_EQ(QpdfCheckFailure(out), "");
        // The new word stands where the old one stood; the old one is gone.
        const std::vector<PlacedWord> after = PlacedWords(out);
        EXPECT_TRUE(std::any_of(after.begin(), after.end(), [&](const PlacedWord& w) {
            return w.text == c.replace && std::abs(w.xMin - old->xMin) < 1.5 &&
                   std::abs(w.yMin - old->yMin) < 1.5;
        }));
        EXPECT_TRUE(
            std::none_of(after.begin(), after.end(), [&](const PlacedWord& w) { return w.text == c.find; }));

        // Both drawings change, and only between the old word's top and bottom (a point of
        // anti-aliasing either side).
        const int top = static_cast<int>(old->yMin) - 2;
        const int bottom = static_cast<int>(old->yMax) + 2;
        for (const bool ours : {false, true}) {
            SCOPED_TRACE(ours ? "zelktool render" : "mutool draw");
            auto draw = ours ? OurDraw : MutoolDraw;
            const std::pair<int, int> rows =
                DifferingRows(draw(in, folder / "input.png"), draw(out, folder / "edited.png"));
            EXPECT_GE(rows.first, top);
            EXPECT_LE(rows.second, bottom);
            EXPECT_GE(rows.first, 0) << "the drawing did not change";
        }

        // Undone, the file reads and draws as the input.
        const fs::path undone = folder / "undone.pdf";
        const ProcessResult back = EditText(in, undone, {"--find", c.find, "--replace", c.replace, "--undo"});
        ASSERT_EQ(back.exitCode, 0) << back.errorOutput;
        // pdftotext may read the rewritten page's lines in another order: the words are compared.
        EXPECT_EQ(WordCounts(FirstPageText(undone)), WordCounts(FirstPageText(in)));
        EXPECT_EQ(
            DifferingRows(MutoolDraw(in, folder / "input.png"), MutoolDraw(undone, folder / "undone.png")),
            std::make_pair(-1, -1));
    }
}

// The font names pdffonts lists for a page.
std::set<std::string> PageFontNames(const fs::path& pdf, int page)
{
    const std::string number = std::to_string(page);
    const ProcessResult listed = RunProcess({"pdffonts", "-f", number, "-l", number, pdf.string()}, 60);
    EXPECT_EQ(listed.exitCode, 0) << listed.errorOutput;
    std::set<std::string> names;
    const std::vector<std::string> lines = Lines(listed.output);
    for (size_t i = 2; i < lines.size(); ++i)
        names.insert(lines[i].substr(0, lines[i].find(' ')));
    return names;
}

TEST(ZelkToolEditText, EveryHitAndTheDocumentsFonts)
{
    ScratchFolder folder("edit-text-all");
    const fs::path in = Corpus("mozilla_pdf.js/TAMReview.pdf");
    if (!fs::exists(in))
        GTEST_SKIP() << "corpus not present";
    const fs::path out = folder / "all.pdf";
    // "the" stands in many words of the page; overlapping hits ("thethe") do not occur here.
    const ProcessResult all = EditText(in, out, {"--find", "Model", "--replace", "Frame", "--all"});
    ASSERT_EQ(all.exitCode, 0) << all.errorOutput;
    const std::string before = FirstPageText(in);
    size_t count = 0;
    for (size_t at = before.find("Model"); at != std::string::npos; at = before.find("Model", at + 1))
        ++count;
    ASSERT_GT(count, 2u);
    EXPECT_EQ(all.output, "replaced " + std::to_string(count) + "\n");
    const std::string after = FirstPageText(out);
    EXPECT_EQ(after.find("Model"), std::string::npos);
    // Non-embedded Times-Roman keeps the text in its own font: no font is added (a save leaves
    // out the fonts no content uses).
    const std::set<std::string> fontsBefore = PageFontNames(in, 1);
    const std::set<std::string> fontsAfter = PageFontNames(out, 1);
    EXPECT_TRUE(std::includes(fontsBefore.begin(), fontsBefore.end(), fontsAfter.begin(), fontsAfter.end()));
    EXPECT_EQ(QpdfCheckFailure(out), "");

    // An empty replacement deletes: the words around close up.
    const fs::path deleted = folder / "deleted.pdf";
    const ProcessResult removed = EditText(in, deleted, {"--find", "Although ", "--replace", ""});
    ASSERT_EQ(removed.exitCode, 0) << removed.errorOutput;
    EXPECT_NE(FirstPageText(deleted).find("now. many models"), std::string::npos);
    EXPECT_EQ(QpdfCheckFailure(deleted), "");
}

// One page of a Type 1 font with a custom encoding, as a subsetting producer writes it: its
// ToUnicode map gives "r" first to a code whose glyph the program lacks, and leaves out the "a"
// that the encoding still names. The page shows "rest".
std::string CustomEncodedType1Page(const std::string& program)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Contents 4 0 R "
                     "/Resources << /Font << /F1 5 0 R >> >> >>");
    pdf.SetStream(4, "", "BT /F1 24 Tf 40 40 Td <11121314> Tj ET");
    // Widths of NimbusRoman's rdropped (none), r, e, s, t and a.
    pdf.SetObject(5,
                  "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+NimbusRoman-Regular /FirstChar 16 "
                  "/LastChar 21 /Widths [0 333 444 389 278 444] /Encoding << /Type /Encoding "
                  "/Differences [16 /rdropped /r /e /s /t /a] >> /FontDescriptor 6 0 R /ToUnicode 7 0 R >>");
    pdf.SetObject(6, "<< /Type /FontDescriptor /FontName /ABCDEF+NimbusRoman-Regular /Flags 4 "
                     "/FontBBox [-168 -281 1000 924] /ItalicAngle 0 /Ascent 683 /Descent -217 /CapHeight 662 "
                     "/StemV 85 /FontFile 8 0 R >>");
    pdf.SetStream(7, "",
                  "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Custom def "
                  "1 begincodespacerange <00> <FF> endcodespacerange 5 beginbfchar <10> <0072> <11> <0072> "
                  "<12> <0065> <13> <0073> <14> <0074> endbfchar endcmap CMapName currentdict /CMap "
                  "defineresource pop end end");
    pdf.SetStream(8, "/Length1 " + std::to_string(program.size()) + " /Length2 0 /Length3 0", program);
    return pdf.Build("/Root 1 0 R");
}

// A word replaced by its own letters reversed is typed in the page's own font, whatever maps its
// letters to codes: the ToUnicode map (a code without a glyph passed over), the encoding's names,
// a font the space before the word does not share. No font joins the page; pdftotext reads it.
TEST(ZelkToolEditText, AWordsOwnLettersAreTypedInItsOwnFont)
{
    struct Case
    {
        std::string file; // a corpus file, or a fixture's name in the scratch folder
        int page;
        std::string find;
        std::string replace;
    };
    ScratchFolder folder("edit-text-own-font");
    const fs::path program = "/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1";
    if (!fs::exists(program))
        GTEST_SKIP() << "fonts-urw-base35 not installed";
    WriteFile(folder / "custom-type1.pdf", CustomEncodedType1Page(ReadFile(program)));
    const Case cases[] = {
        {"custom-type1.pdf", 1, "rest", "tsar"},
        // Type 1C with a custom encoding, after a formula's letter in another font.
        {"py-pdf_sample-files/GeoTopo-komprimiert.pdf", 8, "erzeugt", "tguezre"},
        // Type 1C subsets with ToUnicode; Type 1 subsets of a TeX paper without it.
        {"mozilla_pdf.js/TAMReview.pdf", 1, "acceptance", "ecnatpecca"},
        {"mozilla_pdf.js/tracemonkey_with_annotations.pdf", 2, "recording", "gnidrocer"},
        // A TrueType subset with WinAnsi and ToUnicode.
        {"mozilla_pdf.js/bug1771477.pdf", 1, "annyeonghaseyo", "oyesahgnoeynna"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + ": " + c.find + " -> " + c.replace);
        const fs::path in = fs::exists(folder / c.file) ? folder / c.file : Corpus(c.file);
        if (!fs::exists(in))
            continue;
        const fs::path out = folder / "typed.pdf";
        fs::remove(out);
        const ProcessResult edited =
            EditText(in, out, {"--find", c.find, "--replace", c.replace, "--page", std::to_string(c.page)});
        ASSERT_EQ(edited.exitCode, 0) << edited.errorOutput;
        const std::string page = std::to_string(c.page);
        const ProcessResult text = RunProcess({"pdftotext", "-f", page, "-l", page, out.string(), "-"}, 60);
        EXPECT_NE(WordCounts(text.output).count(c.replace), 0u) << text.output;
        const std::set<std::string> before = PageFontNames(in, c.page);
        const std::set<std::string> after = PageFontNames(out, c.page);
        EXPECT_TRUE(std::includes(before.begin(), before.end(), after.begin(), after.end()));
        EXPECT_EQ(QpdfCheckFailure(out), "");
    }
}

// A letter that the run's embedded subset lacks (the Q of a TeX title's Type 1 subset) comes from
// the installed font most like it that has the letter, embedded as a subset with its ToUnicode:
// pdftotext and mutool read the word as typed.
TEST(ZelkToolEditText, ALetterTheSubsetLacksComesFromAnInstalledFont)
{
    ScratchFolder folder("edit-text-lacking");
    const fs::path in = Corpus("mozilla_pdf.js/tracemonkey_with_annotations.pdf");
    if (!fs::exists(in))
        GTEST_SKIP() << "corpus not present";
    const fs::path out = folder / "typed.pdf";
    const ProcessResult edited = EditText(in, out, {"--find", "Trace", "--replace", "TraQe"});
    ASSERT_EQ(edited.exitCode, 0) << edited.errorOutput;
    EXPECT_EQ(QpdfCheckFailure(out), "");
    const ProcessResult poppler = RunProcess({"pdftotext", "-f", "1", "-l", "1", out.string(), "-"}, 60);
    EXPECT_NE(poppler.output.find("TraQe-based"), std::string::npos) << poppler.output;
    const ProcessResult mupdf = RunProcess({"mutool", "draw", "-q", "-F", "txt", "-o", "-", out.string(), "1"}, 60);
    EXPECT_NE(mupdf.output.find("TraQe-based"), std::string::npos) << mupdf.output;
    // The one font added is embedded, a subset, with a ToUnicode map.
    const std::set<std::string> before = PageFontNames(in, 1);
    const ProcessResult listed = RunProcess({"pdffonts", "-f", "1", "-l", "1", out.string()}, 60);
    int added = 0;
    for (const std::string& line : Lines(listed.output)) {
        if (before.count(line.substr(0, line.find(' '))) != 0 || line.find('+') == std::string::npos)
            continue;
        ++added;
        EXPECT_NE(line.find(" yes yes yes "), std::string::npos) << line;
    }
    EXPECT_EQ(added, 1) << listed.output;
}

// A space typed into a word of a font that has no space glyph (the TeX papers' subsets) still
// parts the words: the text after it moves by a word space, as the page's own spaces do.
TEST(ZelkToolEditText, ATypedSpaceTakesRoomInAFontWithoutASpaceGlyph)
{
    struct Case
    {
        std::string file;
        int page;
        std::string find;
        std::vector<std::string> words; // the replacement's words and the word after them
    };
    const Case cases[] = {
        // Type 1 subsets without a space, words set apart by moving the text.
        {"mozilla_pdf.js/tracemonkey_with_annotations.pdf", 2, "recording", {"record", "ing", "and"}},
        // Type 1C with a custom encoding.
        {"py-pdf_sample-files/GeoTopo-komprimiert.pdf", 8, "erzeugt", {"er", "zeugt", "werden"}},
    };
    ScratchFolder folder("edit-text-space");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path in = Corpus(c.file);
        if (!fs::exists(in))
            continue;
        const fs::path out = folder / "spaced.pdf";
        fs::remove(out);
        const std::string replace = c.words[0] + " " + c.words[1];
        const ProcessResult edited =
            EditText(in, out, {"--find", c.find, "--replace", replace, "--page", std::to_string(c.page)});
        ASSERT_EQ(edited.exitCode, 0) << edited.errorOutput;
        EXPECT_EQ(QpdfCheckFailure(out), "");
        // The three words in a row on one line, each a clear gap (a fifth of their height) apart.
        const std::vector<PlacedWord> words = PlacedWords(out, c.page);
        const auto first = std::find_if(words.begin(), words.end(), [&](const PlacedWord& w) {
            return w.text == c.words[0] && &w + 2 < words.data() + words.size() && (&w)[1].text == c.words[1];
        });
        ASSERT_NE(first, words.end());
        for (size_t k = 0; k + 1 < c.words.size(); ++k) {
            const PlacedWord& left = first[k];
            const PlacedWord& right = first[k + 1];
            EXPECT_EQ(right.text, c.words[k + 1]);
            EXPECT_NEAR(right.yMin, left.yMin, 0.5);
            EXPECT_GT(right.xMin - left.xMax, (left.yMax - left.yMin) / 5.0)
                << left.text << " " << right.text;
        }
    }
}

TEST(ZelkToolEditText, RefusalsLeaveNoOutput)
{
    ScratchFolder folder("edit-text-refused");
    const fs::path trace = Corpus("mozilla_pdf.js/tracemonkey_with_annotations.pdf");
    if (!fs::exists(trace))
        GTEST_SKIP() << "corpus not present";
    const fs::path out = folder / "out.pdf";
    struct Case
    {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    };
    const Case cases[] = {
        // A character beyond the basic plane is named whole, not by the half of it refused.
        {{"--find", "Trace", "--replace", "Tr\xF0\x9F\x98\x80"}, 1, "error: no font can show U+1F600"},
        {{"--find", "no such words", "--replace", "x"}, 1, "error: \"no such words\" not found on page 1"},
        {{"--find", "Trace", "--replace", "x", "--page", "99"}, 1, "error: page 99 does not exist"},
        {{"--find", "", "--replace", "x"}, 2, "--find takes a text that is not empty"},
        {{"--find", "Trace"}, 2, "edit-text needs --page N, --find TEXT and --replace TEXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const ProcessResult result = EditText(trace, out, c.args);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_NE(result.errorOutput.find(c.message), std::string::npos) << result.errorOutput;
        EXPECT_FALSE(fs::exists(out));
    }
}

// The boxes of page N's text lines as mutool reads them (points, from the top left), a sixth of
// their height taken off at the top and the bottom: a font's box reaches past its ink.
std::vector<std::array<double, 4>> MutoolLines(const fs::path& pdf, int page)
{
    const ProcessResult listed = RunProcess(
        {"mutool", "draw", "-q", "-F", "stext", "-o", "-", pdf.string(), std::to_string(page)}, 60);
    EXPECT_EQ(listed.exitCode, 0) << listed.errorOutput;
    // The stext holds every character: a plain search is much faster there than a pattern.
    std::vector<std::array<double, 4>> lines;
    const std::string tag = "<line bbox=\"";
    for (size_t at = listed.output.find(tag); at != std::string::npos; at = listed.output.find(tag, at + 1)) {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        if (std::sscanf(listed.output.c_str() + at + tag.size(), "%lf %lf %lf %lf", &x0, &y0, &x1, &y1) != 4)
            continue;
        const double trim = (y1 - y0) / 6.0;
        lines.push_back({x0, y0 + trim, x1, y1 - trim});
    }
    return lines;
}

// The pairs of lines of the page whose boxes overlap, as the boxes of both.
std::vector<std::array<double, 8>> OverlappingLines(const fs::path& pdf, int page)
{
    const std::vector<std::array<double, 4>> lines = MutoolLines(pdf, page);
    std::vector<std::array<double, 8>> pairs;
    for (size_t a = 0; a < lines.size(); ++a)
        for (size_t b = a + 1; b < lines.size(); ++b) {
            const auto& p = lines[a];
            const auto& q = lines[b];
            if (p[0] < q[2] && q[0] < p[2] && p[1] < q[3] && q[1] < p[3])
                pairs.push_back({p[0], p[1], p[2], p[3], q[0], q[1], q[2], q[3]});
        }
    return pairs;
}

// The text of page N as pdftotext reads it, its words one space apart.
std::string PageWordsInOrder(const fs::path& pdf, int page)
{
    const std::string number = std::to_string(page);
    const ProcessResult read =
        RunProcess({"pdftotext", "-q", "-enc", "UTF-8", "-f", number, "-l", number, pdf.string(), "-"}, 60);
    EXPECT_EQ(read.exitCode, 0);
    std::istringstream split(read.output);
    std::string text;
    for (std::string word; split >> word;)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

// An edit refused because its text does not fit on the page: exit 1, the message, no output.
void ExpectRefusedAsNotFitting(const ProcessResult& edited, int page, const fs::path& out)
{
    EXPECT_EQ(edited.exitCode, 1);
    const std::string message = "error: the new text does not fit on page " + std::to_string(page);
    EXPECT_NE(edited.errorOutput.find(message), std::string::npos) << edited.errorOutput;
    EXPECT_FALSE(fs::exists(out));
}

// A paragraph of three lines in Courier with, when asked, a rule drawn 12 pt under its last line,
// and a line of text far below.
std::string ParagraphOverRulePage(bool rule)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R "
                     "/Resources << /Font << /F1 5 0 R >> >> >>");
    pdf.SetStream(4, "",
                  std::string(rule ? "1 w 20 210 m 134 210 l S\n" : "") +
                      "BT /F1 10 Tf 20 250 Td (aaaa bbbb cccc dddd) Tj 0 -14 Td (eeee ffff gggg hhhh) Tj "
                      "0 -14 Td (iiii jjjj) Tj ET\nBT /F1 10 Tf 20 100 Td (the page ends here) Tj ET");
    pdf.SetObject(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
    return pdf.Build("/Root 1 0 R");
}

// A paragraph that gains a line grows down only into free space: a rule drawn under it counts as
// taken, and the edit is refused there, while the same edit without the rule lands.
TEST(ZelkToolEditText, AParagraphDoesNotGrowOverADrawing)
{
    ScratchFolder folder("edit-text-drawing");
    for (const bool rule : {false, true}) {
        SCOPED_TRACE(rule ? "a rule under the paragraph" : "free space under the paragraph");
        const fs::path in = folder / "paragraph.pdf";
        WriteFile(in, ParagraphOverRulePage(rule));
        const fs::path out = folder / "grown.pdf";
        fs::remove(out);
        const ProcessResult edited =
            EditText(in, out, {"--find", "hhhh", "--replace", "hhhh kkkk mmmm nnnn"});
        if (rule) {
            ExpectRefusedAsNotFitting(edited, 1, out);
            continue;
        }
        ASSERT_EQ(edited.exitCode, 0) << edited.errorOutput;
        EXPECT_EQ(QpdfCheckFailure(out), "");
        EXPECT_EQ(PageWordsInOrder(out, 1),
                  "aaaa bbbb cccc dddd eeee ffff gggg hhhh kkkk mmmm nnnn iiii jjjj the page ends here");
        // The paragraph now reaches below where the rule would be.
        const std::vector<PlacedWord> words = PlacedWords(out);
        const auto last =
            std::find_if(words.begin(), words.end(), [](const PlacedWord& w) { return w.text == "jjjj"; });
        ASSERT_NE(last, words.end());
        EXPECT_GT(last->yMax, 300.0 - 210.0);
    }
}

// Edits of body text on a page of a manual: what grows reflows within its paragraph, and what
// would be drawn over other text is refused. Drawn by mutool, no two lines overlap that did not
// overlap before; pdftotext reads the new text in order and the rest of the page as it was. A
// justified line absorbs a little growth in its word spaces, and a narrower word's line stretches
// back: the word stays on its line and the line still ends at the right edge.
TEST(ZelkToolEditText, TextGrowsWithinItsParagraphOrIsRefusedButIsNeverDrawnOverOtherText)
{
    const fs::path manual = "/usr/share/R/doc/manual/R-intro.pdf";
    if (!fs::exists(manual))
        GTEST_SKIP() << "R's manuals are not installed";
    struct Case
    {
        const char* what;
        std::string find;
        std::string replace;
        bool fits;
        // The word as pdftotext reads it before and after, when it stays on its justified line.
        std::string lineWord = {};
        std::string lineWordAfter = {};
    };
    const Case cases[] = {
        {"a heading one letter longer", "environment", "environments", true},
        {"a wider word in a justified line", "graphical", "graphicalities", true},
        {"a letter more at a justified line's end", "graphical", "graphicals", true, "graphical",
         "graphicals"},
        {"a letter more inside a justified line", "manipulation", "manipulations", true, "manipulation,",
         "manipulations,"},
        {"a one-letter change of an italic word", "packages", "package", true},
        {"a narrower word", "ephemeral", "brief", true, "ephemeral,", "brief,"},
        {"a paragraph that must gain a line on a full page", "Among other things it has",
         "Among very many other wonderful and important things it certainly has, as everyone knows well",
         false},
    };
    constexpr int kPage = 8;
    ScratchFolder folder("edit-text-growth");
    const std::vector<std::array<double, 8>> overlapsBefore = OverlappingLines(manual, kPage);
    const std::string wordsBefore = PageWordsInOrder(manual, kPage);
    const std::vector<PlacedWord> placedBefore = PlacedWords(manual, kPage);
    // The top of the line that holds the word, and its right end.
    const auto lineOf = [](const std::vector<PlacedWord>& words, const std::string& text) {
        const auto word =
            std::find_if(words.begin(), words.end(), [&](const PlacedWord& w) { return w.text == text; });
        EXPECT_NE(word, words.end()) << text;
        std::pair<double, double> line{word == words.end() ? 0.0 : word->yMin, 0.0};
        for (const PlacedWord& w : words)
            if (std::abs(w.yMin - line.first) < 0.5)
                line.second = std::max(line.second, w.xMax);
        return line;
    };
    // The page rewritten by an edit that changes nothing and is undone: the rewritten page of this
    // manual draws a few pixels differently from the file as read, edited or not.
    const fs::path rewritten = folder / "rewritten.pdf";
    ASSERT_EQ(RunTool({"edit-text", manual.string(), rewritten.string(), "--page", std::to_string(kPage),
                       "--find", "ephemeral", "--replace", "ephemeral", "--undo"},
                      300)
                  .exitCode,
              0);
    const auto expectNoNewOverlap = [&](const fs::path& out) {
        for (const auto& pair : OverlappingLines(out, kPage)) {
            const bool before =
                std::any_of(overlapsBefore.begin(), overlapsBefore.end(), [&](const auto& was) {
                    for (size_t k = 0; k < 8; ++k)
                        if (std::abs(was[k] - pair[k]) > 1.0)
                            return false;
                    return true;
                });
            EXPECT_TRUE(before) << "lines now overlap at y " << pair[1] << " and " << pair[5];
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path out = folder / "edited.pdf";
        fs::remove(out);
        const std::vector<std::string> edit{"edit-text", manual.string(),       out.string(),
                                            "--page",    std::to_string(kPage), "--find",
                                            c.find,      "--replace",           c.replace};
        const ProcessResult edited = RunTool(edit, 300);
        if (!c.fits) {
            ExpectRefusedAsNotFitting(edited, kPage, out);
            continue;
        }
        ASSERT_EQ(edited.exitCode, 0) << edited.errorOutput;
        EXPECT_EQ(QpdfCheckFailure(out), "");
        expectNoNewOverlap(out);
        // The page reads as before with the phrase replaced once, in its place.
        std::string expected = wordsBefore;
        std::istringstream findWords(c.find), replaceWords(c.replace);
        std::string find, replace;
        for (std::string w; findWords >> w;)
            find += (find.empty() ? "" : " ") + w;
        for (std::string w; replaceWords >> w;)
            replace += (replace.empty() ? "" : " ") + w;
        const size_t at = expected.find(find);
        ASSERT_NE(at, std::string::npos);
        expected.replace(at, find.size(), replace);
        EXPECT_EQ(PageWordsInOrder(out, kPage), expected);
        if (!c.lineWord.empty()) {
            const auto [topBefore, rightBefore] = lineOf(placedBefore, c.lineWord);
            const auto [topAfter, rightAfter] = lineOf(PlacedWords(out, kPage), c.lineWordAfter);
            EXPECT_NEAR(topAfter, topBefore, 0.1);
            EXPECT_NEAR(rightAfter, rightBefore, 0.1);
        }

        // Undone, the page draws as the page rewritten without a change (one case: each takes
        // seconds).
        if (&c != &cases[1])
            continue;
        const fs::path undone = folder / "undone.pdf";
        std::vector<std::string> undo = edit;
        undo[2] = undone.string();
        undo.push_back("--undo");
        ASSERT_EQ(RunTool(undo, 300).exitCode, 0);
        const std::string number = std::to_string(kPage);
        const auto draw = [&](const fs::path& pdf, const fs::path& png) {
            return Draw({"mutool", "draw", "-q", "-r", "72", "-o", png.string(), pdf.string(), number}, png);
        };
        EXPECT_EQ(DifferingRows(draw(rewritten, folder / "input.png"), draw(undone, folder / "undone.png")),
                  std::make_pair(-1, -1));
    }

    // Two words of a paragraph restyled to 20 pt: their line stands lower and what follows makes
    // room; the words read as before.
    SCOPED_TRACE("a 20-pt restyle");
    const fs::path restyled = folder / "restyled.pdf";
    const ProcessResult done = RunTool({"restyle", manual.string(), restyled.string(), "--page",
                                        std::to_string(kPage), "--find", "keeping the", "--size", "20"},
                                       300);
    ASSERT_EQ(done.exitCode, 0) << done.errorOutput;
    EXPECT_EQ(QpdfCheckFailure(restyled), "");
    expectNoNewOverlap(restyled);
    EXPECT_EQ(PageWordsInOrder(restyled, kPage), wordsBefore);
}

} // namespace
