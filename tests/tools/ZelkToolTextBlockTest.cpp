// zelktool add-text and restyle on corpus pages, the saved files read by peers: pdftotext finds
// the new text and the restyled word's new height, pdffonts the new font, mutool draws new text
// upright as the page is viewed, and qpdf finds every file sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/Corpus.h"
#include "tests/support/FileChecks.h"
#include "tests/support/PageCompare.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/tools/PageWords.h"
#include "tests/tools/ToolOutput.h"

using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

fs::path Corpus(const std::string& file)
{
    return fs::path(CorpusFolder()) / file;
}

ProcessResult Tool(const std::string& command, const fs::path& in, const fs::path& out,
                   const std::vector<std::string>& more)
{
    std::vector<std::string> args{command, in.string(), out.string(), "--page", "1"};
    args.insert(args.end(), more.begin(), more.end());
    return RunTool(args, 300);
}

// The height of the first word of page 1 that pdftotext reads as the text; -1 when none is.
double WordHeight(const fs::path& pdf, const std::string& text)
{
    const ProcessResult listed =
        RunProcess({"pdftotext", "-f", "1", "-l", "1", "-bbox", pdf.string(), "-"}, 60);
    EXPECT_EQ(listed.exitCode, 0) << listed.errorOutput;
    static const std::regex word(
        R"re(<word xMin="[-\d.]+" yMin="([-\d.]+)" xMax="[-\d.]+" yMax="([-\d.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(listed.output.begin(), listed.output.end(), word);
         it != std::sregex_iterator(); ++it)
        if ((*it)[3] == text)
            return std::stod((*it)[2]) - std::stod((*it)[1]);
    return -1.0;
}

std::set<std::string> FontNames(const fs::path& pdf)
{
    const ProcessResult listed = RunProcess({"pdffonts", "-f", "1", "-l", "1", pdf.string()}, 60);
    EXPECT_EQ(listed.exitCode, 0) << listed.errorOutput;
    std::set<std::string> names;
    const std::vector<std::string> lines = Lines(listed.output);
    for (size_t i = 2; i < lines.size(); ++i)
        names.insert(lines[i].substr(0, lines[i].find(' ')));
    return names;
}

// The input saved through the document with its pages' content written anew, as the edits save
// it: what an edited file is compared with (a rewritten page may read or draw a little otherwise,
// such as glyphs of Type 3 fonts pdftotext maps to other characters).
fs::path Rewritten(const fs::path& in, const fs::path& out)
{
    const ProcessResult saved =
        RunTool({"resave", in.string(), out.string(), "--through-document", "--rewrite-content"});
    EXPECT_EQ(saved.exitCode, 0) << saved.errorOutput;
    return out;
}

// The width and height of the box of the pixels that differ between the drawings; 0 × 0 when
// none does.
std::pair<int, int> DifferingBox(const RgbPicture& a, const RgbPicture& b)
{
    if (a.width != b.width || a.height != b.height) {
        ADD_FAILURE() << "sizes differ";
        return {0, 0};
    }
    int left = a.width, right = -1, top = a.height, bottom = -1;
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width; ++x)
            for (int c = 0; c < 3; ++c)
                if (std::abs(a.Pixel(x, y)[c] - b.Pixel(x, y)[c]) > kDifferingLevels) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
    return right < 0 ? std::make_pair(0, 0) : std::make_pair(right - left + 1, bottom - top + 1);
}

TEST(ZelkToolTextBlock, RestyledWordsGrowWithTheirSizeAndKeepTheText)
{
    struct Case
    {
        std::string file;
        std::string word;
    };
    const Case cases[] = {
        {"mozilla_pdf.js/TAMReview.pdf", "Although"},
        {"py-pdf_sample-files/google-doc-document.pdf", "Readability"},
    };
    ScratchFolder folder("restyle-size");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path in = Corpus(c.file);
        if (!fs::exists(in))
            GTEST_SKIP() << "corpus not present";
        const double before = WordHeight(in, c.word);
        ASSERT_GT(before, 0.0);
        const std::map<std::string, int> words = FirstPageWords(Rewritten(in, folder / "base.pdf"));
        std::map<float, double> heights;
        for (const float size : {10.0f, 20.0f}) {
            const fs::path out = folder / ("size" + std::to_string(static_cast<int>(size)) + ".pdf");
            const ProcessResult done =
                Tool("restyle", in, out, {"--find", c.word, "--size", std::to_string(size)});
            ASSERT_EQ(done.exitCode, 0) << done.errorOutput;
            EXPECT_EQ(done.output, "restyled 1\n");
            EXPECT_EQ(QpdfCheckFailure(out), "");
            EXPECT_EQ(FirstPageWords(out), words);
            heights[size] = WordHeight(out, c.word);
        }
        // The word's height follows its size: twice the size, twice the height.
        EXPECT_NEAR(heights[20.0f] / heights[10.0f], 2.0, 0.1);
        EXPECT_GT(heights[20.0f], before * 1.3);
    }

    // Another font: the page lists it afterwards.
    const fs::path doc = Corpus("py-pdf_sample-files/google-doc-document.pdf");
    const fs::path helvetica = folder / "helvetica.pdf";
    const ProcessResult font =
        Tool("restyle", doc, helvetica, {"--find", "better", "--all", "--font", "Helvetica"});
    ASSERT_EQ(font.exitCode, 0) << font.errorOutput;
    EXPECT_EQ(font.output, "restyled " + std::to_string(FirstPageWords(doc).at("better")) + "\n");
    EXPECT_EQ(FontNames(doc).count("Helvetica"), 0u);
    EXPECT_EQ(FontNames(helvetica).count("Helvetica"), 1u);
    EXPECT_EQ(FirstPageWords(helvetica), FirstPageWords(Rewritten(doc, folder / "base.pdf")));
    EXPECT_EQ(QpdfCheckFailure(helvetica), "");

    // An installed font is embedded as a subset of the glyphs shown, with a ToUnicode map: TrueType
    // and OpenType (CFF) programs alike. The words read as before, and the file grows by much less
    // than the program.
    struct Installed
    {
        std::string family;
        std::string pattern; // the font's name as pdffonts lists it
        fs::path program;
    };
    const Installed installed[] = {
        {"DejaVu Sans", "DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
        {"Nimbus Sans", "NimbusSans", "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"},
    };
    const fs::path base = Rewritten(doc, folder / "base.pdf");
    for (const Installed& font : installed) {
        SCOPED_TRACE(font.family);
        if (!fs::exists(font.program))
            continue;
        const fs::path out = folder / "installed.pdf";
        const ProcessResult done = Tool("restyle", doc, out, {"--find", "better", "--font", font.family});
        ASSERT_EQ(done.exitCode, 0) << done.errorOutput;
        const ProcessResult listed = RunProcess({"pdffonts", "-f", "1", "-l", "1", out.string()});
        bool subset = false;
        for (const std::string& line : Lines(listed.output))
            subset |=
                std::regex_search(line, std::regex("^[A-Z]{6}\\+" + font.pattern + ".* yes +yes +yes "));
        EXPECT_TRUE(subset) << listed.output;
        EXPECT_LT(fs::file_size(out), fs::file_size(base) + fs::file_size(font.program) / 2);
        EXPECT_EQ(FirstPageWords(out), FirstPageWords(base));
        EXPECT_EQ(QpdfCheckFailure(out), "");
    }
}

TEST(ZelkToolTextBlock, AddedTextReadsAndDrawsUprightOnTurnedAndPlainPages)
{
    struct Case
    {
        std::string file;
        std::string x, y;
    };
    const Case cases[] = {
        // /Rotate 270.
        {"mozilla_pdf.js/issue5747.pdf", "500", "300"},
        {"mozilla_pdf.js/TAMReview.pdf", "250", "30"},
    };
    ScratchFolder folder("add-text");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path in = Corpus(c.file);
        if (!fs::exists(in))
            GTEST_SKIP() << "corpus not present";
        const fs::path out = folder / "added.pdf";
        const ProcessResult added = Tool("add-text", in, out, {"--at", c.x, c.y, "Zanzibarquokkas"});
        ASSERT_EQ(added.exitCode, 0) << added.errorOutput;
        EXPECT_TRUE(std::regex_match(added.output, std::regex("block [0-9]+\n"))) << added.output;
        EXPECT_EQ(QpdfCheckFailure(out), "");
        EXPECT_EQ(FirstPageWords(out).count("Zanzibarquokkas"), 1u);
        // Drawn as the page is viewed, the new word runs across, not up or down.
        const fs::path base = Rewritten(in, folder / "base.pdf");
        const auto [width, height] =
            DifferingBox(MutoolDraw(base, folder / "base.png"), MutoolDraw(out, folder / "out.png"));
        EXPECT_GT(width, 3 * height);
        EXPECT_GT(height, 5);
    }
}

// New text in a standard font asked for by its display name names the font as every reader
// knows it (pdffonts would list "Times#20Roman" for a name written as given).
TEST(ZelkToolTextBlock, AddedTextNamesAStandardFontByItsOwnName)
{
    ScratchFolder folder("add-text-font");
    const fs::path in = Corpus("py-pdf_sample-files/google-doc-document.pdf");
    if (!fs::exists(in))
        GTEST_SKIP() << "corpus not present";
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "Times-Roman"},
        {{"--font", "Helvetica Bold"}, "Helvetica-Bold"},
    };
    for (const auto& [font, written] : cases) {
        SCOPED_TRACE(written);
        const fs::path out = folder / (written + ".pdf");
        std::vector<std::string> args{"--at", "100", "100", "Zanzibarquokkas"};
        args.insert(args.begin(), font.begin(), font.end());
        const ProcessResult added = Tool("add-text", in, out, args);
        ASSERT_EQ(added.exitCode, 0) << added.errorOutput;
        EXPECT_EQ(FontNames(out).count(written), 1u);
        EXPECT_EQ(QpdfCheckFailure(out), "");
    }
}

TEST(ZelkToolTextBlock, RefusalsLeaveNoOutput)
{
    ScratchFolder folder("text-block-refused");
    const fs::path in = Corpus("py-pdf_sample-files/google-doc-document.pdf");
    if (!fs::exists(in))
        GTEST_SKIP() << "corpus not present";
    const fs::path out = folder / "out.pdf";
    struct Case
    {
        std::string command;
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    };
    const Case cases[] = {
        {"restyle",
         {"--find", "no such words", "--size", "20"},
         1,
         "error: \"no such words\" not found on page 1"},
        {"restyle", {"--find", "better", "--size", "20", "--page", "9"}, 1, "error: page 9 does not exist"},
        // A name neither the document nor the system has is no font to write.
        {"restyle",
         {"--find", "better", "--font", "Nonesuch Grotesk"},
         1,
         "error: no font named \"Nonesuch Grotesk\" in the document or on the system"},
        {"add-text", {"--at", "1", "2", "x", "--page", "9"}, 1, "error: page 9 does not exist"},
        {"restyle", {"--find", "better"}, 2, "restyle needs at least one of --size, --color and --font"},
        {"restyle", {"--find", "better", "--color", "red"}, 2, "--color takes six hexadecimal digits RRGGBB"},
        {"add-text", {"x"}, 2, "add-text needs --page N and --at X Y"},
        {"add-text", {"--at", "1", "2"}, 2, "add-text needs IN, OUT and TEXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const ProcessResult result = Tool(c.command, in, out, c.args);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_NE(result.errorOutput.find(c.message), std::string::npos) << result.errorOutput;
        EXPECT_FALSE(fs::exists(out));
    }
}

} // namespace
