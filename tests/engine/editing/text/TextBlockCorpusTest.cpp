// Text blocks built from real pages of the corpus: the runs of left-aligned paragraphs stay where
// they were, columns stay apart, vertical writing stays in place, and no character pdftotext
// finds in CJK, Type 3 and CID pages is lost.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"
#include "engine/editing/text/TextBlockVector.h"
#include "engine/objects/base/Exceptions.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/support/Corpus.h"
#include "tests/support/RunProcess.h"

using namespace Zelk;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// Every run of the page's element tree (text objects inside marked content too).
std::vector<CPhrase*> AllRuns(Page& page)
{
    std::vector<CPhrase*> runs;
    page.GetElements().ForEachLeaf([&](PageElement& element) {
        if (element.GetKind() == kElementTextObject)
            for (const auto& run : static_cast<TextObject&>(element).GetPhrases())
                runs.push_back(run.get());
    });
    return runs;
}

std::string FileOf(const std::string& name)
{
    for (const CorpusFile& entry : CorpusFiles())
        if (fs::path(entry.file).filename() == name)
            return CorpusPath(entry);
    return "";
}

// The page of the corpus file, opened; null (the test skipped) without the corpus.
struct CorpusPage
{
    CorpusPage(const std::string& name, int32_t index)
    {
        const std::string path = FileOf(name);
        if (path.empty() || !document.Open(path))
            return;
        page = document.GetPageList().GetPage(index);
    }
    CountingDocument document;
    Page* page = nullptr;
};

// What moves when the page's blocks are built: each run that was there before, in a left-aligned
// paragraph, by more than 0.01 (counted as faults); anything else that moves (told, not counted).
struct Movement
{
    int faults = 0;
    std::vector<std::string> others;
};

Movement BuildAndMeasureMovement(Page& page, const std::string& where)
{
    std::map<const CPhrase*, Point> before;
    for (CPhrase* run : AllRuns(page))
        before[run] = run->GetOrigin();
    Movement movement;
    for (const TextBlock& block : GetTextBlocks(page))
        for (const Paragraph& paragraph : block.GetParagraphs())
            for (const Word& word : paragraph.GetWords())
                for (const WordPart& part : word.GetParts()) {
                    const auto was = before.find(part.GetPhrase());
                    if (was == before.end())
                        continue;
                    const Point now = part.GetPhrase()->GetOrigin();
                    const float moved = std::hypot(now.x - was->second.x, now.y - was->second.y);
                    if (moved <= 0.01f)
                        continue;
                    const std::string text = where + ": \"" + part.GetPhrase()->GetText().ToUtf8() +
                                             "\" moved " + std::to_string(moved) +
                                             " in a paragraph of alignment " +
                                             std::to_string(paragraph.GetAttributes().alignment);
                    if (paragraph.GetAttributes().alignment == 0) {
                        ++movement.faults;
                        ADD_FAILURE() << text;
                    } else {
                        movement.others.push_back(text);
                    }
                }
    return movement;
}

TEST(TextBlockCorpus, BuildingMovesNoRunOfALeftAlignedParagraph)
{
    if (CorpusFiles().empty())
        GTEST_SKIP() << "no corpus";
    int pages = 0;
    std::vector<std::string> others;
    for (const CorpusFile& entry : CorpusFilesCoveringEveryTag()) {
        if (entry.file.size() < 4 || entry.file.substr(entry.file.size() - 4) != ".pdf")
            continue;
        if (std::atoi(entry.pages.c_str()) > 4 || fs::file_size(CorpusPath(entry)) > 300 * 1024)
            continue;
        const std::optional<std::string> password = CorpusFile::Password(entry.userPassword);
        if (entry.IsEncrypted() && !password)
            continue;
        SCOPED_TRACE(entry.file);
        CountingDocument document(password);
        try {
            if (!document.Open(CorpusPath(entry)))
                continue;
        } catch (const CZelk_Exception&) {
            continue;
        }
        for (int32_t p = 0; p < document.GetPageList().Count(); ++p) {
            Page* page = document.GetPageList().GetPage(p);
            if (!page)
                continue;
            const Movement movement =
                BuildAndMeasureMovement(*page, entry.file + " p. " + std::to_string(p + 1));
            others.insert(others.end(), movement.others.begin(), movement.others.end());
            pages += GetTextBlocks(*page).Count() > 0;
        }
    }
    EXPECT_GT(pages, 20);
    // The pages where a run of a right-aligned paragraph moved: for the reader, not a fault.
    for (size_t k = 0; k < others.size() && k < 20; ++k)
        std::printf("moved: %s\n", others[k].c_str());
}

TEST(TextBlockCorpus, TwoColumnsStayApart)
{
    CorpusPage opened("tracemonkey_with_annotations.pdf", 0);
    if (!opened.page)
        GTEST_SKIP() << "no corpus";
    const TextBlockVector& blocks = GetTextBlocks(*opened.page);
    int inColumns = 0;
    for (const TextBlock& block : blocks) {
        const Rectangle rect = block.GetRect();
        // Below the title and authors the page is two columns, 54 to 293 and 317 to 556.
        if (block.GetAngle() != 0.0f || rect.y2 > 460.0f)
            continue;
        ++inColumns;
        EXPECT_FALSE(rect.x1 < 300.0f && rect.x2 > 310.0f)
            << "a block crosses the gutter: " << rect.x1 << " to " << rect.x2 << ": "
            << block.GetText().ToUtf8().substr(0, 80);
    }
    EXPECT_GE(inColumns, 4);
}

TEST(TextBlockCorpus, VerticalRunsKeepTheirOrigins)
{
    for (const char* name : {"vertical.pdf", "issue20930.pdf"}) {
        SCOPED_TRACE(name);
        CorpusPage opened(name, 0);
        if (!opened.page)
            GTEST_SKIP() << "no corpus";
        std::map<const CPhrase*, Point> columns;
        for (CPhrase* run : AllRuns(*opened.page))
            if (run->IsVertical())
                columns[run] = run->GetOrigin();
        EXPECT_FALSE(columns.empty());
        GetTextBlocks(*opened.page);
        int found = 0;
        for (CPhrase* run : AllRuns(*opened.page)) {
            const auto was = columns.find(run);
            if (was == columns.end())
                continue;
            ++found;
            EXPECT_EQ(run->GetOrigin().x, was->second.x);
            EXPECT_EQ(run->GetOrigin().y, was->second.y);
        }
        EXPECT_EQ(found, static_cast<int>(columns.size()));
    }
}

// Building loses no character of CJK pages (predefined CMaps, two-byte codes), of Type 3 pages and
// of CFF CID fonts: every symbol of every run is named by the blocks exactly once (which Unicode
// value a symbol carries is the fonts' affair); where every character maps to its Unicode value,
// the blocks hold nearly all of pdftotext's words.
TEST(TextBlockCorpus, NoCharacterOfCjkType3OrCidPagesIsLost)
{
    struct Case
    {
        const char* name;
        bool words;
    };
    for (const Case& c : {Case{"90ms_rksj_h_sample.pdf", false}, Case{"issue11555.pdf", false},
                          Case{"SimFang-variant.pdf", true}, Case{"google-doc-document.pdf", false},
                          Case{"us_constitution.pdf", false}}) {
        SCOPED_TRACE(c.name);
        CorpusPage opened(c.name, 0);
        if (!opened.page)
            GTEST_SKIP() << "no corpus";
        const TextBlockVector& blocks = GetTextBlocks(*opened.page);
        std::map<std::pair<const CPhrase*, int32_t>, int> named;
        for (const TextBlock& block : blocks)
            for (const Word* word : block.GetWords()) {
                for (const WordPart& part : word->GetParts())
                    for (const SymbolRef& symbol : part.GetSymbolRefs())
                        ++named[{symbol.GetPhrase(), symbol.GetIndex()}];
                if (!word->GetTrailer().HasOwner())
                    ++named[{word->GetTrailer().GetPhrase(), word->GetTrailer().GetSymbol().GetIndex()}];
            }
        int symbols = 0;
        for (CPhrase* run : AllRuns(*opened.page))
            for (int32_t k = 0; k < run->GetSymbolCount(); ++k, ++symbols) {
                const auto found = named.find({run, k});
                EXPECT_TRUE(found != named.end() && found->second == 1)
                    << "\"" << run->GetText().ToUtf8() << "\" symbol " << k;
            }
        EXPECT_GT(symbols, 0);
        EXPECT_EQ(named.size(), static_cast<size_t>(symbols));
        if (c.words) {
            const ProcessResult peer =
                RunProcess({"pdftotext", "-q", "-enc", "UTF-8", "-f", "1", "-l", "1", FileOf(c.name), "-"});
            ASSERT_EQ(peer.exitCode, 0);
            std::set<std::string> ourWords;
            for (const TextBlock& block : blocks) {
                std::istringstream split(block.GetText().ToUtf8());
                for (std::string word; split >> word;)
                    ourWords.insert(word);
            }
            std::istringstream peerSplit(peer.output);
            int words = 0, read = 0;
            for (std::string word; peerSplit >> word; ++words)
                read += ourWords.count(word) > 0;
            EXPECT_GT(words, 0);
            EXPECT_GE(read, words * 95 / 100) << read << " of " << words;
        }
        for (CPhrase* run : AllRuns(*opened.page)) {
            EXPECT_TRUE(std::isfinite(run->GetOrigin().x) && std::isfinite(run->GetOrigin().y));
        }
    }
}

TEST(TextBlockCorpus, ATurnedPageBuildsItsBlocksInTheTextsFrame)
{
    CorpusPage opened("issue5747.pdf", 0);
    if (!opened.page)
        GTEST_SKIP() << "no corpus";
    const Movement movement = BuildAndMeasureMovement(*opened.page, "issue5747.pdf p. 1");
    EXPECT_EQ(movement.faults, 0);
    const TextBlockVector& blocks = GetTextBlocks(*opened.page);
    ASSERT_GT(blocks.Count(), 0);
    // The page turns, not its text: its blocks read upright in their own frame.
    for (const TextBlock& block : blocks)
        EXPECT_GT(block.GetSize().width, 0.0f);
}

// A page of a manual installed with R's documentation (r-doc-pdf) or of the corpus, opened; null
// (the test skipped) when the file is missing.
struct ManualPage
{
    ManualPage(const std::string& path, int32_t index)
    {
        if (path.empty() || !fs::exists(path) || !document.Open(path))
            return;
        page = document.GetPageList().GetPage(index);
    }
    CountingDocument document;
    Page* page = nullptr;
};

const std::string kRManuals = "/usr/share/R/doc/manual/";

// Body text set with regular leading builds one paragraph for each paragraph of the page, whole:
// lines of one left edge (or a first-line indent) and one pitch join, a heading, a list item or a
// new indent ends one. Each row names paragraphs of the page by their first words with the count
// of their lines, counted by hand on the page; building moves no run of them.
TEST(TextBlockCorpus, BodyParagraphsAreBlocksOfTheirLines)
{
    struct Paragraphs
    {
        std::string path;
        int32_t page;
        std::vector<std::pair<std::string, size_t>> lines;
    };
    const std::vector<Paragraphs> cases{
        // Texinfo at 10 pt, 13.15 pt apart: 2.24 pt between a line's box and the next.
        {kRManuals + "R-intro.pdf",
         7,
         {{"R is an integrated suite", 2},
          {"The term “environment”", 3},
          {"R is very much a vehicle", 4},
          {"R can be regarded", 3},
          // Its lines hold italic titles and a sentence's stretched space.
          {"The evolution of the S language", 7},
          {"There are now a number", 4},
          {"Our introduction to the R", 3}}},
        // Two columns of a paper, hyphenated and justified.
        {FileOf("tracemonkey_with_annotations.pdf"),
         0,
         {{"Dynamic languages such as JavaScript are more", 14},
          {"Categories and Subject Descriptors", 2},
          {"and is used for the application", 5},
          {"Compilers for statically typed", 12},
          {"We present a trace-based", 8},
          {"Unlike method-based dynamic", 10},
          {"Each compiled trace covers", 4}}},
    };
    for (const Paragraphs& c : cases) {
        SCOPED_TRACE(c.path + " page " + std::to_string(c.page + 1));
        ManualPage opened(c.path, c.page);
        if (!opened.page)
            GTEST_SKIP() << "no " << c.path;
        EXPECT_EQ(BuildAndMeasureMovement(*opened.page, c.path).faults, 0);
        std::map<std::string, std::vector<size_t>> found;
        for (const TextBlock& block : GetTextBlocks(*opened.page))
            for (const Paragraph& paragraph : block.GetParagraphs()) {
                std::string text;
                for (const Word& word : paragraph.GetWords())
                    text += word.GetText().ToUtf8();
                for (const auto& [start, lines] : c.lines)
                    if (text.rfind(start, 0) == 0)
                        found[start].push_back(paragraph.GetLineStarts().size());
            }
        for (const auto& [start, lines] : c.lines)
            EXPECT_EQ(found[start], std::vector<size_t>{lines}) << start;
    }
}

// A glyph raised or lowered inside a word stays in it: the TeX logo (a lowered E after a raised
// small A) reads as pdftotext reads it, as many times on each page.
TEST(TextBlockCorpus, RaisedAndLoweredLettersStayInTheirWords)
{
    const std::string path = kRManuals + "R-admin.pdf";
    for (const int32_t index : {10, 21}) {
        SCOPED_TRACE("page " + std::to_string(index + 1));
        ManualPage opened(path, index);
        if (!opened.page)
            GTEST_SKIP() << "no " << path;
        const auto count = [](const std::string& text, const std::string& word) {
            int n = 0;
            for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
                ++n;
            return n;
        };
        std::string ours;
        for (const TextBlock& block : GetTextBlocks(*opened.page))
            ours += block.GetText().ToUtf8() + "\n";
        const std::string page = std::to_string(index + 1);
        const ProcessResult peer =
            RunProcess({"pdftotext", "-q", "-enc", "UTF-8", "-f", page, "-l", page, path, "-"});
        ASSERT_EQ(peer.exitCode, 0);
        EXPECT_GT(count(peer.output, "LATEX"), 0);
        EXPECT_EQ(count(ours, "LATEX"), count(peer.output, "LATEX"));
        EXPECT_EQ(count(ours, "TEX"), count(peer.output, "TEX"));
        EXPECT_EQ(count(ours, "L T"), 0);
    }
}

} // namespace
