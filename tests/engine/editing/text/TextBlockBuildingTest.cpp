// Building a page's text blocks: lines from runs on one baseline, words at spaces and gaps, the
// runs split so that each space stands alone, orientation groups, paragraphs by alignment, wrap
// and spacing, the progress told, and what stays out (flat matrices, lines of no height, vertical
// writing).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <numeric>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"
#include "engine/editing/text/TextBlockBuilder.h"
#include "tests/engine/content/text/TextFixtures.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/engine/editing/text/BlockBuildingFixtures.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// One page of the content, opened in a document.
struct BuiltPage
{
    explicit BuiltPage(const std::string& content, const char* name = "text-building") : folder(name)
    {
        const std::filesystem::path path = folder.Path() / "page.pdf";
        WriteFile(path, BlockPagesPdf({content}));
        opened = document.Open(path);
        page = opened ? document.GetPageList().GetPage(0) : nullptr;
    }
    TextBlockVector& Build(std::vector<float>* progress = nullptr)
    {
        if (progress)
            BuildTextBlocks(*page, [progress](float share) { progress->push_back(share); });
        return GetTextBlocks(*page);
    }

    ScratchFolder folder;
    CountingDocument document;
    bool opened = false;
    Page* page = nullptr;
};

TEST(TextBlockBuilding, LinesAndWordsFollowBaselinesAndGapsMeasuredInSpaces)
{
    // Runs "ab" at x 20 end at 30; a space is 5 wide and the text 10 high.
    struct Case
    {
        const char* name;
        std::string content;
        const char* expected;
    };
    const std::vector<Case> cases{
        {"a baseline 0.19 of a height lower joins the line", Shown(20, 700, "ab") + Shown(30, 698.1f, "cd"),
         "abcd/"},
        {"a baseline 0.25 of a height lower does not", Shown(20, 700, "ab") + Shown(30, 697.5f, "cd"),
         "ab/|cd/"},
        {"ending in a space: within one space width", Shown(20, 700, "ab") + Shown(34, 700, "cd "), "ab cd/"},
        {"ending in a space: beyond one space width", Shown(20, 700, "ab") + Shown(36, 700, "cd "),
         "ab/|cd/"},
        {"not ending in a space: within two space widths", Shown(20, 700, "ab") + Shown(39, 700, "cd"),
         "ab cd/"},
        {"not ending in a space: beyond two space widths", Shown(20, 700, "ab") + Shown(41, 700, "cd"),
         "ab/|cd/"},
        {"a neighbour on the left joins as well", Shown(39, 700, "cd") + Shown(20, 700, "ab"), "ab cd/"},
        // The space is half an em wide: a tenth of the size (as other readers part words) comes
        // before a quarter of the space.
        {"a gap under a tenth of the size keeps one word", Shown(20, 700, "ab") + Shown(30.9f, 700, "cd"),
         "abcd/"},
        {"a gap over a tenth of the size ends the word, under a quarter space too",
         Shown(20, 700, "ab") + Shown(31.1f, 700, "cd"), "ab cd/"},
        {"a gap over a quarter space ends the word", Shown(20, 700, "ab") + Shown(31.3f, 700, "cd"),
         "ab cd/"},
        {"a space after a wide gap is a word of its own", Shown(20, 700, "ab") + Shown(33, 700, " cd"),
         "ab  cd/"},
        // "cd" 1 past the end and "ef" 3 past it: the nearer joins, and "ef" is then behind it.
        {"the nearest of two right neighbours wins",
         Shown(20, 700, "ab") + Shown(33, 700, "ef") + Shown(31, 700, "cd"), "abcd/|ef/"},
        {"a line's own spaces", Shown(20, 700, "ab cd  ef"), "ab cd  ef/"},
        // The space after a sentence, stretched in a justified line.
        {"after a sentence's end: within three space widths", Shown(20, 700, "ab.") + Shown(49, 700, "Cd"),
         "ab. Cd/"},
        {"after a sentence's end, from the right: within three space widths",
         Shown(49, 700, "Cd") + Shown(20, 700, "ab.\""), "ab.\" Cd/"},
        {"after a sentence's end: beyond three space widths", Shown(20, 700, "ab.") + Shown(51, 700, "Cd"),
         "ab./|Cd/"},
        {"after a sentence's end, a smaller run: within two space widths only",
         Shown(20, 700, "ab.") + Shown(49, 700, "Cd", 9), "ab./|Cd/"},
        // Letters set off the baseline inside a word: the lowered E of the TeX logo (a fifth of
        // the height), a raised smaller A, an index; the word reads whole.
        {"a letter lowered a fifth inside a word stays in it",
         Shown(20, 700, "T") + Shown(25, 697.9f, "E") + Shown(30, 700, "X"), "TEX/"},
        {"a smaller letter raised inside a word stays in it",
         Shown(20, 700, "L") + Shown(23, 702, "A", 7) + Shown(26.5f, 700, "T"), "LAT/"},
        {"a raised index after a word stays in it", Shown(20, 700, "ab") + Shown(30, 703.5f, "2", 7), "ab2/"},
        {"a lowered index before a word stays in it", Shown(16.5f, 698, "2", 7) + Shown(20, 700, "ab"),
         "2ab/"},
        {"a letter of the same size a tenth higher over a word stays apart",
         Shown(20, 700, "ab") + Shown(23, 701, "cd"), "cd/|ab/"},
        {"a raised run apart from the word stays apart", Shown(20, 700, "ab") + Shown(33, 703.5f, "2", 7),
         "2/|ab/"},
        {"a raised run of many letters stays apart", Shown(20, 700, "ab") + Shown(30, 703.5f, "cdefg", 7),
         "cdefg/|ab/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuiltPage built(c.content);
        ASSERT_TRUE(built.opened);
        EXPECT_EQ(Describe(built.Build()), c.expected);
    }
}

TEST(TextBlockBuilding, SpacesStandAloneInRunsRightAfterTheirSourceAndWordsMeasureTheirGaps)
{
    BuiltPage built(Shown(20, 700, "ab cd") + Shown(50, 700, " ef") + Shown(65.4f, 700, "g"));
    ASSERT_TRUE(built.opened);
    const TextBlockVector& blocks = built.Build();
    ASSERT_EQ(blocks.Count(), 1);

    // Each text object holds its runs in their order: the split parts follow their source.
    std::vector<std::string> texts;
    for (CPhrase* run : RunsOf(*built.page))
        texts.push_back(run->GetText().ToUtf8() + (run->GetTextObject() ? "" : "?"));
    EXPECT_EQ(texts, (std::vector<std::string>{"ab", " ", "cd", " ", "ef", "g"}));
    const std::vector<CPhrase*> runs = RunsOf(*built.page);
    EXPECT_EQ(runs[0]->GetTextObject(), runs[2]->GetTextObject());
    EXPECT_NE(runs[2]->GetTextObject(), runs[3]->GetTextObject());
    // The split runs stand where their symbols stood.
    EXPECT_NEAR(runs[1]->GetOrigin().x, 30.0f, 1e-4);
    EXPECT_NEAR(runs[2]->GetOrigin().x, 35.0f, 1e-4);
    EXPECT_NEAR(runs[4]->GetOrigin().x, 55.0f, 1e-4);

    const Paragraph& paragraph = blocks.At(0).GetParagraph(0);
    ASSERT_EQ(paragraph.GetWordCount(), 4);
    // "ab" and its page space; "cd" ends at 45, five short of the next run: a synthetic space
    // there, and the page's space from 50 to 55 a word without parts; "ef" and "g" 0.4 apart
    // (under a quarter space) are one word of two parts, its space synthetic.
    EXPECT_FALSE(paragraph.GetWord(0).GetTrailer().HasOwner());
    EXPECT_TRUE(paragraph.GetWord(1).GetTrailer().HasOwner());
    EXPECT_EQ(paragraph.GetWord(2).GetPartCount(), 0);
    ASSERT_EQ(paragraph.GetWord(3).GetPartCount(), 2);
    EXPECT_NEAR(paragraph.GetWord(3).GetPart(0).GetGapAfter(), 0.4f, 1e-4);
    // A word's gap after reaches from its space's right edge to the next word's left edge.
    EXPECT_NEAR(paragraph.GetWord(0).GetTrailer().GetGapAfter(), 0.0f, 1e-4);
    EXPECT_NEAR(paragraph.GetWord(1).GetTrailer().GetGapAfter(), 0.0f, 1e-4);
    EXPECT_NEAR(paragraph.GetWord(2).GetTrailer().GetGapAfter(), 0.0f, 1e-4);
    EXPECT_EQ(paragraph.GetWord(3).GetTrailer().GetGapAfter(), 0.0f);
    const CPhrase& synthetic = *paragraph.GetWord(1).GetTrailer().GetOwner();
    EXPECT_NEAR(synthetic.GetOrigin().x, 45.0f, 1e-4);
    // The layout of a left-aligned line moves nothing.
    EXPECT_NEAR(runs[0]->GetOrigin().x, 20.0f, 1e-4);
    EXPECT_NEAR(runs[3]->GetOrigin().x, 50.0f, 1e-4);
    EXPECT_NEAR(runs[5]->GetOrigin().x, 65.4f, 1e-4);
}

// The words of a text, split at white space.
std::vector<std::string> WordsOf(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    for (const char c : text + " ") {
        if (c == ' ' || c == '\r' || c == '\n' || c == '\f') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

// A word of three or four of the font's letters, different from its neighbours.
std::string LetterWord(int i)
{
    std::string word;
    for (int k = 0; k < 3 + i % 2; ++k)
        word += static_cast<char>('a' + (i + k * 3) % 8);
    return word;
}

TEST(TextBlockBuilding, LongRunsManyStringsAndManyObjectsGiveTheWordsAndLinesPdftotextReads)
{
    std::string longRun = "BT /F1 0.5 Tf 1 0 0 1 10 700 Tm (";
    std::string array = "BT /F1 0.5 Tf 1 0 0 1 10 700 Tm [";
    for (int i = 0; i < 400; ++i) {
        longRun += (i ? " " : "") + LetterWord(i);
        array += "(" + LetterWord(i) + " ) -10 ";
    }
    longRun += ") Tj ET\n";
    array += "] TJ ET\n";
    std::string grid;
    for (int i = 0; i < 240; ++i)
        grid += Shown(20.0f + 20.0f * static_cast<float>(i % 20), 700.0f - 12.0f * static_cast<float>(i / 20),
                      LetterWord(i));
    struct Case
    {
        const char* name;
        std::string content;
    };
    for (const Case& c : {Case{"one string of 400 words", longRun}, Case{"a TJ array of 400 strings", array},
                          Case{"240 text objects in 12 rows", grid}}) {
        SCOPED_TRACE(c.name);
        BuiltPage built(c.content);
        ASSERT_TRUE(built.opened);
        const TextBlockVector& blocks = built.Build();
        std::string ours;
        size_t lines = 0;
        for (const TextBlock& block : blocks) {
            ours += block.GetText().ToUtf8() + " ";
            for (int32_t p = 0; p < block.GetParagraphCount(); ++p)
                lines += block.GetParagraph(p).GetLineStarts().size();
        }
        const ProcessResult peer =
            RunProcess({"pdftotext", (built.folder.Path() / "page.pdf").string(), "-"}, 60);
        ASSERT_EQ(peer.exitCode, 0) << peer.errorOutput;
        EXPECT_EQ(WordsOf(ours), WordsOf(peer.output));
        size_t peerLines = 0;
        for (size_t from = 0; from < peer.output.size();) {
            const size_t end = std::min(peer.output.find('\n', from), peer.output.size());
            peerLines += WordsOf(peer.output.substr(from, end - from)).empty() ? 0 : 1;
            from = end + 1;
        }
        EXPECT_EQ(lines, peerLines);
    }
}

// A TJ array of words in a font that does not load (its dictionary is damaged), as a fuzzer made
// it: the runs have no width and no space, each word is a line of its own, and every word is
// built into the blocks while the runs cut from the words stay in their text object.
TEST(TextBlockBuilding, AnArrayOfWordsInAFontThatDoesNotLoadBuildsEveryWordOnce)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3,
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> "
                  ">> /Contents 4 0 R >>");
    std::string content = "BT /F1 8 Tf 20 700 Td [";
    for (int i = 0; i < 300; ++i)
        content += "(w" + std::to_string(i % 100) + " ) -10 ";
    content += "] TJ ET\n";
    pdf.SetStream(4, "", content);
    pdf.SetObject(5, "<< /Type /Font /Subtype (Type1 /BaseFont /Helvetica >>");
    ScratchFolder folder("text-building-no-font");
    const std::filesystem::path path = folder.Path() / "page.pdf";
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    CountingDocument document;
    ASSERT_TRUE(document.Open(path));
    Page* page = document.GetPageList().GetPage(0);
    ASSERT_NE(page, nullptr);
    BuildTextBlocks(*page);
    std::vector<std::string> words;
    for (const TextBlock& block : GetTextBlocks(*page))
        for (const std::string& word : WordsOf(block.GetText().ToUtf8()))
            words.push_back(word);
    ASSERT_EQ(words.size(), 300u);
    std::multiset<std::string> expected;
    for (int i = 0; i < 300; ++i)
        expected.insert("w" + std::to_string(i % 100));
    EXPECT_EQ(std::multiset<std::string>(words.begin(), words.end()), expected);
    // Each word's run and the space cut from it are the text object's.
    size_t listed = 0;
    for (CPhrase* run : RunsOf(*page))
        listed += run->GetTextObject() != nullptr ? 1 : 0;
    EXPECT_EQ(listed, 600u);
}

TEST(TextBlockBuilding, OrientationGroupsReadUprightFirstThenByAngleAndKeepMirroredApart)
{
    const float c1 = std::cos(89.6f * 3.14159265f / 180.0f), s1 = std::sin(89.6f * 3.14159265f / 180.0f);
    const float c2 = std::cos(90.4f * 3.14159265f / 180.0f), s2 = std::sin(90.4f * 3.14159265f / 180.0f);
    char turned[200];
    std::snprintf(turned, sizeof turned, "%.6f %.6f %.6f %.6f 300 100", c1, s1, -s1, c1);
    char turnedBack[200];
    std::snprintf(turnedBack, sizeof turnedBack, "%.6f %.6f %.6f %.6f 400 100", c2, s2, -s2, c2);
    BuiltPage built(ShownUnder(turned, "ef") + ShownUnder("1 0 0 -1 30 700", "cd") + Shown(20, 700, "ab") +
                    ShownUnder(turnedBack, "gh"));
    ASSERT_TRUE(built.opened);
    std::vector<float> progress;
    const TextBlockVector& blocks = built.Build(&progress);
    EXPECT_EQ(Describe(blocks), "ab/|ef/|gh/|cd/");
    ASSERT_EQ(blocks.Count(), 4);
    const std::vector<std::pair<float, bool>> frames{
        {0.0f, false}, {90.0f, false}, {90.0f, false}, {0.0f, true}};
    for (int32_t b = 0; b < blocks.Count(); ++b) {
        EXPECT_EQ(blocks.At(b).GetAngle(), frames[b].first) << b;
        EXPECT_EQ(blocks.At(b).IsMirrored(), frames[b].second) << b;
    }
    // Three groups: a third each, the turned group's in two reports of one run each.
    ASSERT_EQ(progress.size(), 4u);
    EXPECT_NEAR(progress[0], 100.0f / 3, 1e-3);
    EXPECT_NEAR(progress[1] + progress[2], 100.0f / 3, 1e-3);
    EXPECT_NEAR(std::accumulate(progress.begin(), progress.end(), 0.0f), 100.0f, 1e-3);
}

TEST(TextBlockBuilding, ProgressGivesEachGroupItsShareAndAOneBlockPageOneReport)
{
    {
        // Two groups: the first's reports add up to 50 before the second's begin.
        BuiltPage built(Shown(20, 700, "ab") + Shown(20, 400, "cd") + Shown(20, 100, "ef") +
                        ShownUnder("0 1 -1 0 300 100", "gh"));
        ASSERT_TRUE(built.opened);
        std::vector<float> progress;
        built.Build(&progress);
        ASSERT_EQ(progress.size(), 4u);
        EXPECT_NEAR(progress[0] + progress[1] + progress[2], 50.0f, 1e-4);
        EXPECT_NEAR(progress[3], 50.0f, 1e-4);
    }
    {
        BuiltPage built(Shown(20, 700, "aaaa bbbb") + Shown(20, 689, "aaaa bbbb") + Shown(20, 678, "aaaa"));
        ASSERT_TRUE(built.opened);
        std::vector<float> progress;
        EXPECT_EQ(Describe(built.Build(&progress)), "aaaa bbbb aaaa bbbb aaaa/");
        EXPECT_EQ(progress, std::vector<float>{100.0f});
    }
}

// Lines at x 20 whose first word would not fit at the end of the line above.
TEST(TextBlockBuilding, ParagraphsFollowAlignmentWrapAndExactSpacing)
{
    struct Case
    {
        const char* name;
        std::string content;
        const char* expected;
        std::vector<uint32_t> rules;
        std::vector<float> spacings;
        std::vector<int32_t> alignments;
    };
    const std::string line = "aaaa bbbb";
    const std::vector<Case> cases{
        {"three lines 11 apart, one height: a factor of the height",
         Shown(20, 700, line) + Shown(20, 689, line) + Shown(20, 678, line),
         "aaaa bbbb aaaa bbbb aaaa bbbb/",
         {0},
         {1.1f},
         {0}},
        {"three lines 10 apart top to top, the middle one higher: the distance",
         Shown(20, 700, line) + Shown(20, 689.25f, line, 11) + Shown(20, 680, line),
         "aaaa bbbb aaaa bbbb aaaa bbbb/",
         {1},
         {10.0f},
         {0}},
        {"a third line at another distance starts a paragraph",
         Shown(20, 700, line) + Shown(20, 689, line) + Shown(20, 677, line),
         "aaaa bbbb aaaa bbbb/aaaa bbbb/",
         {0, 0},
         {1.1f, 1.0f},
         {0, 0}},
        {"a short line whose next line's first word would have fitted ends the paragraph",
         Shown(20, 700, "aa") + Shown(20, 689, line) + Shown(20, 678, line),
         "aa/aaaa bbbb aaaa bbbb/",
         {0, 0},
         {1.0f, 1.1f},
         {0, 0}},
        {"equal right edges: right-aligned",
         Shown(20, 700, line) + Shown(30, 689, "aa bbbb") + Shown(25, 678, "aaa bbbb"),
         "aaaa bbbb aa bbbb aaa bbbb/",
         {0},
         {1.1f},
         {1}},
        {"centred lines are not recognised as centred",
         Shown(20, 700, line) + Shown(37.5f, 689, "aa") + Shown(32.5f, 678, "aaaa"),
         "aaaa bbbb aa/aaaa/",
         {0, 0},
         {1.1f, 1.0f},
         {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuiltPage built(c.content);
        ASSERT_TRUE(built.opened);
        const TextBlockVector& blocks = built.Build();
        EXPECT_EQ(Describe(blocks), c.expected);
        ASSERT_EQ(blocks.Count(), 1);
        const TextBlock& block = blocks.At(0);
        ASSERT_EQ(block.GetParagraphCount(), static_cast<int32_t>(c.rules.size()));
        for (int32_t p = 0; p < block.GetParagraphCount(); ++p) {
            const ParagraphAttributes& a = block.GetParagraph(p).GetAttributes();
            EXPECT_EQ(a.lineSpacingRule, c.rules[p]) << p;
            EXPECT_EQ(a.lineSpacing, c.spacings[p]) << p;
            EXPECT_EQ(a.alignment, c.alignments[p]) << p;
        }
    }
}

TEST(TextBlockBuilding, ALeftAlignedParagraphIsLaidOutWhereItStoodAndKeepsItsLines)
{
    const std::string line = "aaaa bbbb";
    BuiltPage built(Shown(20, 700, line) + Shown(20, 689.25f, line, 11) + Shown(20, 680, line) +
                    Shown(20, 600, "aa") + Shown(20, 589, line));
    ASSERT_TRUE(built.opened);
    const TextBlockVector& blocks = built.Build();
    ASSERT_EQ(blocks.Count(), 2);
    const Paragraph& paragraph = blocks.At(0).GetParagraph(0);
    EXPECT_EQ(paragraph.GetLineStarts(), (std::vector<int32_t>{0, 2, 4}));
    EXPECT_EQ(paragraph.GetHeight(), 30.0f);
    EXPECT_EQ(blocks.At(1).GetParagraphCount(), 2);
    const std::vector<float> baselines{700, 700, 700, 689.25f, 689.25f, 689.25f, 680,
                                       680, 680, 600, 589,     589,     589};
    const std::vector<float> lefts{20, 40, 45, 20, 42, 47.5f, 20, 40, 45, 20, 20, 40, 45};
    const std::vector<CPhrase*> runs = RunsOf(*built.page);
    ASSERT_EQ(runs.size(), baselines.size());
    for (size_t k = 0; k < runs.size(); ++k) {
        EXPECT_NEAR(runs[k]->GetOrigin().x, lefts[k], 0.01f) << k;
        EXPECT_NEAR(runs[k]->GetOrigin().y, baselines[k], 0.01f) << k;
    }
}

TEST(TextBlockBuilding, FlatOrUnreadableMatricesAndLinesWithoutHeightStayOutOfTheWay)
{
    {
        BuiltPage built(ShownUnder("0 0 0 0 20 700", "ab") + ShownUnder("0 0 0 5 20 650", "ef") +
                        Shown(20, 600, "cd"));
        ASSERT_TRUE(built.opened);
        std::vector<float> progress;
        EXPECT_EQ(Describe(built.Build(&progress)), "cd/");
        EXPECT_NEAR(std::accumulate(progress.begin(), progress.end(), 0.0f), 100.0f, 1e-3);
        // Left out, not deleted.
        EXPECT_EQ(RunsOf(*built.page).size(), 3u);
    }
    {
        // A line of no height right under a line: a paragraph of its own, nothing moved to no place.
        BuiltPage built(Shown(20, 700, "aaaa") + Shown(20, 697, "bbbb", 10, "/F2") + Shown(20, 686, "aaaa") +
                        Shown(20, 686, "cccc", 10, "/F2"));
        ASSERT_TRUE(built.opened);
        const TextBlockVector& blocks = built.Build();
        for (const TextBlock& block : blocks)
            for (const Paragraph& paragraph : block.GetParagraphs())
                for (const Word& word : paragraph.GetWords())
                    if (word.GetPartCount() > 0 && word.GetPart(0).GetPhrase()->GetHeight() == 0.0f) {
                        EXPECT_EQ(paragraph.GetWordCount(), 1);
                    }
        for (CPhrase* run : RunsOf(*built.page)) {
            EXPECT_TRUE(std::isfinite(run->GetOrigin().x) && std::isfinite(run->GetOrigin().y));
        }
        EXPECT_EQ(Describe(blocks).find("aaaa bbbb"), std::string::npos) << Describe(blocks);
    }
}

TEST(TextBlockBuilding, ARunWhoseMatrixHoldsNoNumberStaysOut)
{
    TextPage page("BT /F1 10 Tf 20 50 Td (ab) Tj ET BT /F1 10 Tf 20 20 Td (cd) Tj ET", "text-building-nan");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    page.Runs()[0]->GetState().ctm.SetValues(nan, 0.0f, 0.0f, 1.0f, 20.0f, 50.0f);
    std::vector<TextBlock> blocks;
    std::vector<float> progress;
    BuildTextBlocksOf(
        page.root, [&](TextBlock block) { blocks.push_back(std::move(block)); },
        [&](float share) { progress.push_back(share); });
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].GetText().ToUtf8(), "cd\r\n");
    EXPECT_EQ(page.Runs().size(), 2u);
    EXPECT_NEAR(std::accumulate(progress.begin(), progress.end(), 0.0f), 100.0f, 1e-3);
}

TEST(TextBlockBuilding, ARunInAFontThatWritesVerticallyStaysWhereItIsAsABlockOfOneWord)
{
    // Identity-V over DejaVu Sans: "AB CD" down a column, its space inside the run.
    TextPage page("BT /F11 10 Tf 50 80 Td <0024002500030026> Tj ET BT /F1 10 Tf 100 50 Td (xy) Tj ET",
                  "text-building-vertical");
    const std::vector<CPhrase*> runs = page.Runs();
    ASSERT_EQ(runs.size(), 2u);
    ASSERT_TRUE(runs[0]->IsVertical());
    const Point origin = runs[0]->GetOrigin();
    std::vector<TextBlock> blocks;
    std::vector<float> progress;
    BuildTextBlocksOf(
        page.root, [&](TextBlock block) { blocks.push_back(std::move(block)); },
        [&](float share) { progress.push_back(share); });
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(page.Runs().size(), 2u);
    const TextBlock& column = blocks[1];
    ASSERT_EQ(column.GetParagraphCount(), 1);
    ASSERT_EQ(column.GetParagraph(0).GetWordCount(), 1);
    EXPECT_EQ(column.GetParagraph(0).GetWord(0).GetPart(0).GetPhrase(), runs[0]);
    EXPECT_EQ(runs[0]->GetOrigin(), origin);
    EXPECT_EQ(runs[0]->GetSymbolCount(), 4);
    EXPECT_NEAR(std::accumulate(progress.begin(), progress.end(), 0.0f), 100.0f, 1e-3);
}

TEST(TextBlockBuilding, AForcedBuildAppendsAndAFailedOneLeavesThePageUnbuilt)
{
    BuiltPage built(Shown(20, 700, "ab") + Shown(20, 500, "cd"));
    ASSERT_TRUE(built.opened);
    TextBlockVector& blocks = built.Build();
    ASSERT_EQ(blocks.Count(), 2);
    // Built again by force over the same runs: the same blocks once more, behind the first.
    BuildTextBlocks(*built.page, {}, true);
    EXPECT_EQ(Describe(GetTextBlocks(*built.page)), "ab/|cd/|ab/|cd/");

    // A progress callback that fails ends the build: the page keeps no blocks and no flag.
    BuiltPage failing(Shown(20, 700, "ab") + Shown(20, 500, "cd"), "text-building-failing");
    ASSERT_TRUE(failing.opened);
    struct Stop
    {
    };
    EXPECT_THROW(BuildTextBlocks(*failing.page, [](float) { throw Stop{}; }), Stop);
    EXPECT_FALSE(failing.page->AreTextBlocksBuilt());
    EXPECT_EQ(failing.page->GetTextSlot(), nullptr);
    EXPECT_EQ(Describe(GetTextBlocks(*failing.page)), "ab/|cd/");
}

// Two workers build each page of a document while the render thread draws it (the UI thread
// handing it over again and again): one of them builds it, once, and the thread sanitizer
// (scripts/tsan) sees no unguarded access to the runs.
TEST(TextBuildThreads, WorkersBuildPagesWhileTheRenderThreadDrawsThem)
{
    std::string lines;
    for (int k = 0; k < 12; ++k)
        lines += Shown(20, 700 - 11.0f * k, "aaaa bbbb cc") + Shown(300, 700 - 11.0f * k, "dd eeee");
    const std::vector<std::string> contents(4, lines);
    ScratchFolder folder("text-build-threads");
    WriteFile(folder.Path() / "pages.pdf", BlockPagesPdf(contents));
    CountingDocument document;
    ASSERT_TRUE(document.Open(folder.Path() / "pages.pdf"));
    CountingTarget target;
    const WindowRect visible{0, 0, 600, 800};
    for (int32_t p = 0; p < static_cast<int32_t>(contents.size()); ++p) {
        SCOPED_TRACE(p);
        Page* page = document.GetPage(p);
        ASSERT_NE(page, nullptr);
        std::mutex lock;
        std::vector<float> progress;
        const auto build = [&] {
            BuildTextBlocks(*page, [&](float share) {
                const std::lock_guard<std::mutex> hold(lock);
                progress.push_back(share);
            });
        };
        std::thread first(build);
        std::thread second(build);
        for (int round = 0; round < 20; ++round) {
            page->Invalidate();
            int32_t index = p;
            float zoom = 100.0f, rotation = 0.0f;
            document.DrawOnScreen(index, &target, zoom, rotation, visible);
        }
        first.join();
        second.join();
        EXPECT_NEAR(std::accumulate(progress.begin(), progress.end(), 0.0f), 100.0f, 1e-3);
        const TextBlockVector& blocks = GetTextBlocks(*page);
        ASSERT_EQ(blocks.Count(), 2);
        EXPECT_EQ(blocks.At(0).GetParagraphCount(), 1);
        EXPECT_EQ(blocks.At(1).GetParagraphCount(), 1);
    }
    document.GetRenderThread().Stop();
}

// Two workers build three pages in one Type 3 font while a third thread draws the fourth page in
// that font over and over, half the time as an export that gives the page (and so the font) up
// and loads both again: measuring and drawing take the font's state lock, loading the font takes
// the document's lock under it, so the building must not hold the document's lock while it
// measures (the thread sanitizer sees the order inverted otherwise). Each page is built once and
// every drawing is the page drawn alone: a page loaded while another thread builds the font's
// glyph procedures waits for them rather than drawing its glyphs before they exist.
TEST(TextBuildThreads, PagesInOneType3FontAreBuiltWhileAnotherPageInItIsDrawnAndGivenUp)
{
    std::string lines;
    for (int k = 0; k < 8; ++k)
        lines += Shown(20, 700 - 11.0f * k, "aaaa bbbb cc") + Shown(300, 700 - 11.0f * k, "dd eeee");
    constexpr int32_t kBuilt = 3;
    ScratchFolder folder("text-build-drawn");
    WriteFile(folder.Path() / "pages.pdf", BlockPagesPdf(std::vector<std::string>(kBuilt + 1, lines)));
    constexpr float kDpi = 30.0f;
    std::string alone;
    {
        CountingDocument first;
        ASSERT_TRUE(first.Open(folder.Path() / "pages.pdf"));
        alone = DrawPageBytes(first, kBuilt, kDpi, true);
    }
    ASSERT_FALSE(alone.empty());
    CountingDocument document;
    ASSERT_TRUE(document.Open(folder.Path() / "pages.pdf"));
    std::atomic<bool> building{true};
    std::vector<std::string> drawn;
    std::thread drawer([&] {
        for (int round = 0; building.load() || round < 2; ++round)
            drawn.push_back(DrawPageBytes(document, kBuilt, kDpi, round % 2 == 0));
    });
    const auto build = [&] {
        for (int32_t p = 0; p < kBuilt; ++p)
            if (Page* page = document.GetPage(p))
                BuildTextBlocks(*page);
    };
    std::thread first(build);
    std::thread second(build);
    first.join();
    second.join();
    building = false;
    drawer.join();
    for (int32_t p = 0; p < kBuilt; ++p) {
        SCOPED_TRACE(p);
        Page* page = document.GetPage(p);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->AreTextBlocksBuilt());
        const TextBlockVector& blocks = GetTextBlocks(*page);
        ASSERT_EQ(blocks.Count(), 2);
        EXPECT_EQ(blocks.At(0).GetParagraphCount(), 1);
        EXPECT_EQ(blocks.At(1).GetParagraphCount(), 1);
    }
    for (size_t n = 0; n < drawn.size(); ++n)
        EXPECT_TRUE(drawn[n] == alone)
            << "drawing " << n << " size " << drawn[n].size() << "/" << alone.size() << " dark "
            << std::count(drawn[n].begin(), drawn[n].end(), '\0') << "/"
            << std::count(alone.begin(), alone.end(), '\0');
    document.GetRenderThread().Stop();
}

} // namespace
