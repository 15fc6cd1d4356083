// zelktool block-edit: blocks of the first pages of two papers moved, turned, widened, scaled,
// removed and merged through the document's undo history and saved, then read by peers: pdftotext's
// words (a removed block's words gone, a merge's all kept), mutool's drawing (a move by nothing and
// every edit undone draw as the input), qpdf's check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Corpus.h"
#include "tests/support/FileChecks.h"
#include "tests/support/PageCompare.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/tools/PageWords.h"
#include "tests/tools/ToolOutput.h"

using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

const std::string kTam = "mozilla_pdf.js/TAMReview.pdf";
const std::string kTrace = "mozilla_pdf.js/tracemonkey_with_annotations.pdf";

fs::path Corpus(const std::string& file)
{
    return fs::path(CorpusFolder()) / file;
}

ProcessResult BlockEdit(const fs::path& in, const fs::path& out, int block,
                        const std::vector<std::string>& edit)
{
    std::vector<std::string> args{"block-edit", in.string(), out.string(),         "--page",
                                  "1",          "--block",   std::to_string(block)};
    args.insert(args.end(), edit.begin(), edit.end());
    return RunTool(args, 180);
}

// Page 1's characters but blanks and hyphens (pdftotext joins a word broken at a line's end, which
// a merge may bring onto one line), counted.
std::map<char, int> Characters(const fs::path& pdf)
{
    std::map<char, int> characters;
    for (const auto& [word, count] : FirstPageWords(pdf))
        for (const char c : word)
            if (c != '-')
                characters[c] += count;
    return characters;
}

// The words of the text a block printed (its paragraphs end in CR LF), counted.
std::map<std::string, int> PrintedWords(const std::string& printed)
{
    std::map<std::string, int> words;
    std::istringstream in(printed);
    for (std::string word; in >> word;)
        ++words[word];
    return words;
}

RgbPicture Draw(const fs::path& pdf, const ScratchFolder& folder)
{
    const std::string png = (folder / (pdf.stem().string() + "-drawn.png")).string();
    RgbPicture picture;
    const ProcessResult drawn =
        RunProcess({"mutool", "draw", "-q", "-r", "72", "-o", png, pdf.string(), "1"}, 60);
    std::string error;
    if (drawn.exitCode != 0 || !ReadPng(png, picture, error))
        ADD_FAILURE() << "mutool cannot draw " << pdf << ": " << drawn.errorOutput << error;
    return picture;
}

void ExpectDrawnAlike(const RgbPicture& ours, const RgbPicture& input)
{
    const PageFigures figures = ComparePages(ours, input);
    EXPECT_TRUE(figures.sizesAgree);
    EXPECT_EQ(figures.differingShare, 0.0);
}

TEST(ZelkToolBlockEdit, RemovingABlockLosesExactlyItsWords)
{
    struct Case
    {
        std::string file;
        int block;
    };
    // The title and the abstract of one, the title of the other (whose author lines pdftotext
    // reads with their superscripts joined to the names).
    const Case cases[] = {{kTam, 0}, {kTam, 2}, {kTam, 4}, {kTrace, 0}};
    ScratchFolder folder("block-edit-remove");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " block " + std::to_string(c.block));
        const fs::path in = Corpus(c.file);
        const fs::path out = folder / "removed.pdf";
        const ProcessResult result = BlockEdit(in, out, c.block, {"--remove"});
        ASSERT_EQ(result.exitCode, 0) << result.errorOutput;
        const std::map<std::string, int> printed = PrintedWords(result.output);
        ASSERT_FALSE(printed.empty());
        std::map<std::string, int> lost = FirstPageWords(in);
        for (const auto& [word, count] : FirstPageWords(out))
            if ((lost[word] -= count) == 0)
                lost.erase(word);
        EXPECT_EQ(lost, printed);
        EXPECT_EQ(QpdfCheckFailure(out), "");
    }
}

TEST(ZelkToolBlockEdit, MergingBlocksKeepsEveryWord)
{
    struct Case
    {
        std::string file;
        int block;
        bool exactWords; // else every character but blanks and hyphens
    };
    // The second paper is set by position alone (no space characters): its words stay apart by
    // their gaps, and line-end hyphens come onto one line.
    // The paper's blocks 15 and 18: the abstract with the column under it, the introduction with
    // the copyright note under it (its paragraphs are blocks of many lines).
    const Case cases[] = {{kTam, 0, true}, {kTam, 2, true}, {kTrace, 15, false}, {kTrace, 18, false}};
    ScratchFolder folder("block-edit-merge");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " block " + std::to_string(c.block));
        const fs::path in = Corpus(c.file);
        const fs::path out = folder / "merged.pdf";
        const ProcessResult result = BlockEdit(in, out, c.block, {"--merge", "2"});
        ASSERT_EQ(result.exitCode, 0) << result.errorOutput;
        if (c.exactWords) {
            EXPECT_EQ(FirstPageWords(out), FirstPageWords(in));
        } else {
            EXPECT_EQ(Characters(out), Characters(in));
        }
        EXPECT_EQ(QpdfCheckFailure(out), "");
    }
}

TEST(ZelkToolBlockEdit, AMoveByNothingAndEveryEditUndoneDrawAsTheInput)
{
    const std::vector<std::vector<std::string>> edits{
        {"--move", "0", "0"},         {"--move", "12", "-30", "--undo"}, {"--rotate", "30", "--undo"},
        {"--width", "120", "--undo"}, {"--scale", "1.5", "--undo"},      {"--remove", "--undo"},
        {"--merge", "3", "--undo"},
    };
    ScratchFolder folder("block-edit-undo");
    for (const std::string& file : {kTam, kTrace}) {
        const fs::path in = Corpus(file);
        const RgbPicture input = Draw(in, folder);
        const std::map<std::string, int> words = FirstPageWords(in);
        for (const std::vector<std::string>& edit : edits) {
            // The second file (slow to read under the sanitizers) takes the edits that touch its runs.
            if (file == kTrace && (edit[0] == "--move" ? edit.back() == "--undo" : edit[0] == "--width"))
                continue;
            SCOPED_TRACE(file + " " + edit[0] + (edit.back() == "--undo" ? " undone" : ""));
            const fs::path out = folder / "edited.pdf";
            const ProcessResult result = BlockEdit(in, out, 4, edit);
            ASSERT_EQ(result.exitCode, 0) << result.errorOutput;
            EXPECT_EQ(FirstPageWords(out), words);
            ExpectDrawnAlike(Draw(out, folder), input);
            EXPECT_EQ(QpdfCheckFailure(out), "");
        }
    }
}

TEST(ZelkToolBlockEdit, EditsChangeTheDrawingWhereTheBlockIs)
{
    // Moved, turned, narrowed and scaled, the abstract draws elsewhere (over other text, which
    // pdftotext then reads in pieces).
    const std::vector<std::vector<std::string>> edits{
        {"--move", "12", "-30"}, {"--rotate", "5"}, {"--width", "120"}, {"--scale", "1.5"}};
    ScratchFolder folder("block-edit-change");
    const fs::path in = Corpus(kTam);
    const RgbPicture input = Draw(in, folder);
    for (const std::vector<std::string>& edit : edits) {
        SCOPED_TRACE(edit[0]);
        const fs::path out = folder / "edited.pdf";
        const ProcessResult result = BlockEdit(in, out, 4, edit);
        ASSERT_EQ(result.exitCode, 0) << result.errorOutput;
        EXPECT_GT(ComparePages(Draw(out, folder), input).differingShare, 0.001);
        EXPECT_EQ(QpdfCheckFailure(out), "");
    }
}

// The centre of the box round every word pdftotext places on page 1 (points, from the top left).
std::pair<double, double> WordsCentre(const fs::path& pdf)
{
    const ProcessResult listed =
        RunProcess({"pdftotext", "-f", "1", "-l", "1", "-bbox", pdf.string(), "-"}, 60);
    static const std::regex word(
        R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">)re");
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    for (auto it = std::sregex_iterator(listed.output.begin(), listed.output.end(), word);
         it != std::sregex_iterator(); ++it) {
        left = std::min(left, std::stod((*it)[1]));
        top = std::min(top, std::stod((*it)[2]));
        right = std::max(right, std::stod((*it)[3]));
        bottom = std::max(bottom, std::stod((*it)[4]));
    }
    return {(left + right) / 2.0, (top + bottom) / 2.0};
}

// A block turns about its own centre: a page of one paragraph, turned by a right angle and by
// less, keeps the centre of its words where it was.
TEST(ZelkToolBlockEdit, ABlockTurnsAboutItsCentre)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Contents 4 0 R "
                     "/Resources << /Font << /F1 5 0 R >> >> >>");
    pdf.SetStream(4, "", "BT /F1 12 Tf 14 TL 220 260 Td (Turned about) Tj T* (its own centre) Tj ET");
    pdf.SetObject(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    ScratchFolder folder("block-edit-turn");
    const fs::path in = folder / "in.pdf";
    WriteFile(in, pdf.Build("/Root 1 0 R"));
    const std::pair<double, double> before = WordsCentre(in);
    // The block's box holds its lines' descent and leading, its ink not: a half-turn moves the
    // ink's centre by twice their difference, a few points, where a turn about the page's origin
    // would move it off the page.
    for (const std::string degrees : {"90", "30", "180"}) {
        SCOPED_TRACE(degrees);
        const fs::path out = folder / "turned.pdf";
        const ProcessResult result = BlockEdit(in, out, 0, {"--rotate", degrees});
        ASSERT_EQ(result.exitCode, 0) << result.errorOutput;
        const std::pair<double, double> after = WordsCentre(out);
        EXPECT_NEAR(after.first, before.first, 7.0);
        EXPECT_NEAR(after.second, before.second, 7.0);
        // pdftotext reads a slanted line in pieces; upright and sideways it reads the words.
        if (degrees != "30") {
            EXPECT_EQ(FirstPageWords(out), FirstPageWords(in));
        }
    }
}

TEST(ZelkToolBlockEdit, RefusesMissingPagesAndBlocksAndWrongArguments)
{
    ScratchFolder folder("block-edit-refused");
    const fs::path in = Corpus(kTam);
    const fs::path out = folder / "out.pdf";
    struct Case
    {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    };
    const std::vector<Case> cases{
        {{"--page", "2", "--block", "0", "--remove"}, 0, ""},
        {{"--page", "99", "--block", "0", "--remove"}, 1, "error: page 99 does not exist"},
        {{"--page", "1", "--block", "999", "--remove"}, 1, "error: no block 999"},
        {{"--page", "1", "--block", "4", "--merge", "999"}, 1, "error: no blocks 4 to"},
        {{"--page", "1", "--block", "0"}, 2, "needs one of"},
        {{"--page", "1", "--remove"}, 2, "needs --page N and --block K"},
        {{"--page", "1", "--block", "0", "--move", "1"}, 2, "--move takes two numbers"},
        {{"--page", "1", "--block", "0", "--scale", "0"}, 2, "--scale takes a number above 0"},
        {{"--page", "1", "--block", "0", "--remove", "--merge", "2"}, 2, "only one edit"},
        {{"--page", "0", "--block", "0", "--remove"}, 2, "--page takes"},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const std::string& arg : c.args)
            name += arg + " ";
        SCOPED_TRACE(name);
        fs::remove(out);
        std::vector<std::string> args{"block-edit", in.string(), out.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProcessResult result = RunTool(args, 120);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.errorOutput;
        EXPECT_NE(result.errorOutput.find(c.message), std::string::npos) << result.errorOutput;
        // Nothing written when refused.
        EXPECT_EQ(fs::exists(out), c.exitCode == 0);
    }
}

} // namespace
