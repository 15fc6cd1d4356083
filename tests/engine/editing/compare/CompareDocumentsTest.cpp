// Comparing two documents: the words of paired text blocks (inserted, deleted and replaced, with
// their places), the attributes of the words both have, how blocks pair, the result's name and
// pages, a stopped comparison, and a whole run whose saved result peers read back.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"
#include "engine/document/pages/ColontitleHooks.h"
#include "engine/document/pages/Page.h"
#include "engine/document/structure/PDF_Page.h"
#include "engine/editing/compare/CompareDocuments.h"
#include "engine/editing/text/TextBlock.h"
#include "engine/editing/text/TextBlockVector.h"
#include "engine/interactive/annotations/TextMarkupAnnotation.h"
#include "engine/objects/base/ManualResetEvent.h"
#include "engine/objects/startup/PDFZelk.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/engine/document/structure/StructureFiles.h"
#include "tests/support/Environment.h"
#include "tests/support/Polling.h"

using namespace Zelk;
using namespace ZelkTest;
namespace fs = std::filesystem;
using Kind = CompareDocuments::Difference;

namespace {

// One line of text on a page: where it starts, its size, its fill colour operator and its runs
// (one Tj each, one after the other).
struct TextLine
{
    // Where the line's baseline starts, in points from the page's lower left corner. The defaults
    // lie inside the 300 × 200 page that TextPdf writes.
    float x = 20.0f;
    float y = 100.0f;
    float size = 12.0f;
    // The text goes between the parentheses of a PDF string as it stands, so it must hold no
    // unbalanced parenthesis and no backslash. Runs are drawn without a move between them, so each
    // starts where the one before ended.
    std::vector<std::pair<std::string, std::string>> runs; // colour operator, text
};

// A number for a content stream, with two decimals: 20 gives "20.00" and 10.9 gives "10.90".
// snprintf cuts what would overrun the buffer, which page coordinates never come near.
std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// A page of 300 × 200 with lines of Helvetica and, when asked, a 2 × 2 RGB picture of 20 × 20
// points at the place given.
fs::path TextPdf(const fs::path& path, const std::vector<TextLine>& lines,
                 std::optional<std::pair<float, float>> image = std::nullopt)
{
    std::string content;
    for (const TextLine& line : lines) {
        // Each line has its own BT and ET because Td moves relative to the start of the current
        // text line. BT resets that start to the origin, so x and y can be given as page
        // coordinates; within one shared text object the second line's offsets would add to the
        // first's.
        content += "BT /F1 " + Number(line.size) + " Tf " + Number(line.x) + " " + Number(line.y) + " Td ";
        for (const auto& [color, text] : line.runs)
            content += color + " (" + text + ") Tj ";
        content += "ET\n";
    }
    // The image fills the unit square, so the matrix makes it 20 × 20 points with its lower left
    // corner at the place given: (50, 30) covers x from 50 to 70 and y from 30 to 50. The q and Q
    // keep the matrix from anything drawn later.
    if (image)
        content += "q 20 0 0 20 " + Number(image->first) + " " + Number(image->second) + " cm /Im1 Do Q\n";
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    // The picture is listed in the resources even when the content does not draw it. Two files
    // with and without the image thus differ in their content stream alone.
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R "
                     "/Resources << /Font << /F1 5 0 R >> /XObject << /Im1 6 0 R >> >> >>");
    pdf.SetStream(4, "", content);
    pdf.SetObject(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    // The length is passed because the samples contain zero bytes, at which a plain C string would
    // end. It must match the dictionary: 2 × 2 pixels of 3 components are 12 bytes.
    pdf.SetStream(
        6, "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8",
        std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\x00", 12));
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    return path;
}

// One black run with its baseline at y = 100. Two lines made with the same size and x therefore
// differ in nothing but their text.
TextLine Line(const std::string& text, float size = 12.0f, float x = 20.0f)
{
    return TextLine{x, 100.0f, size, {{"0 g", text}}};
}

// A file of pages whose widths tell them apart: page k (from 1) is base + k points wide.
fs::path NumberedPagesPdf(const fs::path& path, int count, int base)
{
    // The pages have no content stream, so a comparison of them finds no text and no pictures; the
    // width is all that identifies a page once it has been copied elsewhere.
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < count; ++i) {
        // Page objects are numbered from 10, clear of the catalog (1) and the page tree (2). With
        // base 200, index 0 becomes object 10 and is 201 points wide.
        const int number = 10 + i;
        pdf.SetObject(number, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(base + i + 1) +
                                  " 100] /Resources << >> >>");
        kids += std::to_string(number) + " 0 R ";
    }
    pdf.SetObject(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    return path;
}

// A block made by hand from the page's runs: one paragraph, words parted at spaces, each space
// its word's trailing symbol (the last word's a synthetic one).
TextBlock BlockOf(Page& page)
{
    // Making the block here keeps the word tests independent of how the engine gathers lines into
    // blocks. "the quick fox" becomes "the ", "quick " and "fox" with a synthetic space. A page
    // without text gives a paragraph with no words.
    TextBlock block({0.0f, 0.0f}, 0.0f, 0.0f, false);
    Paragraph paragraph{ParagraphAttributes()};
    // Parts of the word being gathered. It lives outside the loop over the runs, so a word begun
    // in one run and finished in the next becomes one word of two parts.
    std::vector<WordPart> parts;
    for (CPhrase* run : RunsOf(page))
        for (int32_t i = 0; i < run->GetSymbolCount(); ++i) {
            if (run->GetSymbol(i).IsSpace()) {
                // The trailer is pointed at the space that really stands in the run, so the word's
                // quadrilaterals include that space where the page draws it. A space straight
                // after another finds no parts gathered and makes a word of its trailer alone.
                WordTrailer trailer;
                trailer.InitSimple(run, 0.0f);
                trailer.SetSymbol(SymbolRef(run, i));
                paragraph.GetWords().emplace_back(std::move(parts), trailer);
                // A moved-from vector has no promised content, so it is emptied before the next
                // word is gathered.
                parts.clear();
                continue;
            }
            // A part refers to symbols of a single run, so a change of run inside a word opens a
            // new part.
            if (parts.empty() || parts.back().GetPhrase() != run) {
                parts.emplace_back(0.0f, run);
                // The list is emptied whatever the constructor put there, so that the part holds
                // just the symbols of this word and not others of the run.
                parts.back().GetSymbolRefs().Clear();
            }
            parts.back().GetSymbolRefs().Add(SymbolRef(run, i));
        }
    // Text that ends in a space has had its last word closed in the loop already, and nothing is
    // added here.
    if (!parts.empty()) {
        // The run is looked up before the parts are handed over, since parts.back() may not be
        // used after the move.
        CPhrase& last = *parts.back().GetPhrase();
        paragraph.GetWords().emplace_back(std::move(parts), WordTrailer::SyntheticSpace(last, 0.0f));
    }
    block.GetParagraphs().push_back(std::move(paragraph));
    return block;
}

std::string Utf8(const CUString& text)
{
    return text.ToUtf8();
}

// Corners are compared one by one in their order, so the same rectangle listed from another corner
// fails. The ASSERT on the size leaves this helper alone and keeps the loops within both vectors;
// the calling test goes on.
void ExpectSameQuads(const std::vector<Quadrangle>& actual, const std::vector<Quadrangle>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t q = 0; q < actual.size(); ++q)
        for (size_t p = 0; p < 4; ++p) {
            EXPECT_NEAR(actual[q].points[p].x, expected[q].points[p].x, 1e-3)
                << "quad " << q << " point " << p;
            EXPECT_NEAR(actual[q].points[p].y, expected[q].points[p].y, 1e-3)
                << "quad " << q << " point " << p;
        }
}

// The quadrilateral comes by value, so the caller's stays as it was. The shift is along x, which
// is along the line for the upright text of these pages.
Quadrangle Moved(Quadrangle quad, float dx)
{
    for (Point& point : quad.points)
        point.x += dx;
    return quad;
}

// Two documents of one page each, opened from files the test writes.
struct PagePair
{
    explicit PagePair(const std::string& tag) : folder(tag) {}
    void Open(const std::vector<TextLine>& olderLines, const std::vector<TextLine>& newerLines)
    {
        // An ASSERT in a helper returns from the helper and not from the test, so a file that
        // fails to open leaves both page pointers null.
        ASSERT_TRUE(older.Open(TextPdf(folder.Path() / "older.pdf", olderLines)));
        ASSERT_TRUE(newer.Open(TextPdf(folder.Path() / "newer.pdf", newerLines)));
        olderPage = older.GetPage(0);
        newerPage = newer.GetPage(0);
        ASSERT_NE(olderPage, nullptr);
        ASSERT_NE(newerPage, nullptr);
        // The pair must be set before any comparison of blocks or images. The second page counts
        // as the newer one and receives the marks, those of deletions included.
        compare.SetPagePair(olderPage, newerPage);
    }
    // The page's markup annotations, every one a comparison's highlight.
    std::vector<std::shared_ptr<TextMarkupAnnotation>> Marks() { return MarksOf(*newerPage); }
    // Static and given its page, because a test may swap the pair and then has to read the marks
    // from the older page. A markup of another type casts to null, which fails the check here, and
    // it still counts in the list's size.
    static std::vector<std::shared_ptr<TextMarkupAnnotation>> MarksOf(Page& page)
    {
        std::vector<std::shared_ptr<TextMarkupAnnotation>> marks;
        for (const auto& markup : page.GetAnnotationsManager().GetMarkupAnnotations()) {
            marks.push_back(std::dynamic_pointer_cast<TextMarkupAnnotation>(markup));
            EXPECT_NE(marks.back(), nullptr);
        }
        return marks;
    }

    // Members are destroyed from the last to the first: the comparison goes before the documents
    // whose pages it was given, and the documents before the folder that holds their files. Keep
    // this order.
    ScratchFolder folder;
    CountingDocument older, newer;
    Page* olderPage = nullptr;
    Page* newerPage = nullptr;
    CompareDocuments compare;
};

// The documents folder of the engine inside a scratch folder, for the tests that save results.
struct DocumentsFolder
{
    DocumentsFolder()
        : folder("compare-home"), home("HOME", folder.Path().string()),
          config("XDG_CONFIG_HOME", (folder.Path() / "config").string())
    {
    }
    // The engine is asked for its folder instead of the path being spelled out, so this must be
    // called while the two environment variables are set.
    fs::path Path() const { return fs::path(PDFZelk::GetDocumentsDirectory().ToUtf8()); }

    // The folder has to be declared before the variables: they are initialised from its path, and
    // they are destroyed before it.
    ScratchFolder folder;
    ScopedEnvironment home, config;
};

} // namespace

TEST(CompareDocuments, TheKindsOfDifferenceHaveTheirTitlesAndColours)
{
    struct Case
    {
        Kind kind;
        const char* title;
        uint32_t red, green, blue;
    };
    for (const Case& c : {Case{Kind::Insert, "Compare : insert", 72, 118, 255},
                          Case{Kind::Delete, "Compare : delete", 255, 114, 86},
                          Case{Kind::Replace, "Compare : replace", 255, 165, 0},
                          Case{Kind::Change, "Compare : change", 192, 255, 62}}) {
        EXPECT_EQ(Utf8(CompareDocuments::TitleOf(c.kind)), c.title);
        // The colour is packed with red in the lowest byte: the insert colour 72, 118, 255 is
        // 0x48, 0x76, 0xFF and gives 0xFF7648.
        EXPECT_EQ(CompareDocuments::ColorOf(c.kind), c.red | c.green << 8 | c.blue << 16) << c.title;
    }
}

TEST(CompareDocuments, WordsInsertedDeletedAndReplacedAreMarkedWhereTheyAre)
{
    // An annotation expected: its kind and contents, and its quadrilaterals: those of the newer
    // words listed, or (for a deletion) one of the anchor word's, moved by 2 units.
    struct Mark
    {
        Kind kind;
        std::string contents;
        // Indices into the newer block's words, used when there is no anchor.
        std::vector<int> words;
        // The newer word a deletion is marked beside; -1 means that the words above are marked
        // instead, and -2 that the mark covers the older block's first word.
        int anchor = -1;
        // Whether the deletion follows the anchor word (its last quadrilateral moved right) or
        // precedes it (its first moved left).
        bool atEnd = false;
    };
    struct Case
    {
        const char* older;
        const char* newer;
        std::vector<Mark> marks;
    };
    // A deletion is anchored to the kept word after it: without "quick ", that is "fox", word 1.
    // At the end of the text no such word is left, so "c " hangs on the end of "b ". When "x y"
    // turns into "y x", "x " is kept, and "y " is both inserted before it and deleted after it.
    // Contents show the trailing space even for a last word, whose space is synthetic.
    const std::vector<Case> cases{
        {"the quick fox", "the quick brown fox", {{Kind::Insert, "brown ", {2}}}},
        {"the quick fox",
         "the slow fox",
         {{Kind::Replace, "Old text:\n\"quick \"\nNew text:\n\"slow \"", {1}}}},
        {"the quick fox", "the fox", {{Kind::Delete, "quick ", {}, 1, false}}},
        {"a b c", "a b", {{Kind::Delete, "c ", {}, 1, true}}},
        {"x y", "y x", {{Kind::Insert, "y ", {0}}, {Kind::Delete, "y ", {}, 1, true}}},
        // No word in common: the deleted words are marked where they stood on the older page.
        {"gone", "", {{Kind::Delete, "gone ", {}, -2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.older) + " -> " + c.newer);
        PagePair pair("compare-words");
        pair.Open({Line(c.older)}, {Line(c.newer)});
        const TextBlock older = BlockOf(*pair.olderPage);
        const TextBlock newer = BlockOf(*pair.newerPage);
        pair.compare.CompareBlockWords(older, newer);

        const auto& marks = pair.Marks();
        // Fatal, because the loop below indexes the expected marks by the number of actual ones.
        ASSERT_EQ(marks.size(), c.marks.size());
        const std::vector<const Word*> words = newer.GetWords();
        for (size_t m = 0; m < marks.size(); ++m) {
            const Mark& expected = c.marks[m];
            EXPECT_EQ(Utf8(marks[m]->GetTitle()), Utf8(CompareDocuments::TitleOf(expected.kind)));
            EXPECT_EQ(marks[m]->GetColor(), CompareDocuments::ColorOf(expected.kind));
            EXPECT_EQ(Utf8(marks[m]->GetContents()), expected.contents);
            std::vector<Quadrangle> quads;
            // With nothing on the newer page to hang the mark on, it takes every quadrilateral of
            // the deleted word, unmoved, in the older page's coordinates.
            if (expected.anchor == -2) {
                quads = older.GetWords()[0]->GetSymbolQuads();
            } else if (expected.anchor >= 0) {
                const std::vector<Quadrangle> anchor =
                    words[static_cast<size_t>(expected.anchor)]->GetSymbolQuads();
                // One quadrilateral stands for the whole deletion, however long the deleted word
                // was. It is the trailing space's when the mark follows the anchor, and the first
                // letter's when it precedes it.
                quads.push_back(expected.atEnd ? Moved(anchor.back(), 2.0f) : Moved(anchor.front(), -2.0f));
            } else {
                for (int w : expected.words) {
                    const std::vector<Quadrangle> own = words[static_cast<size_t>(w)]->GetSymbolQuads();
                    quads.insert(quads.end(), own.begin(), own.end());
                }
            }
            ExpectSameQuads(marks[m]->GetQuads(), quads);
            // The text's bounds grown by a tenth of the first line's height.
            const Rectangle bounds = Rectangle::BoundsOfQuads(quads);
            const float margin = quads.empty() ? 0.0f : 0.1f * quads.front().Distance(0, 1);
            EXPECT_NEAR(marks[m]->GetRect().x1, bounds.x1 - margin, 1e-3);
            EXPECT_NEAR(marks[m]->GetRect().x2, bounds.x2 + margin, 1e-3);
        }
        // The newer page is saved with what it was given.
        EXPECT_TRUE(pair.newerPage->IsModified());
    }
}

TEST(CompareDocuments, ChangedAttributesOfTheSameWordsAreGroupedIntoChangeMarks)
{
    struct Case
    {
        const char* name;
        TextLine older, newer;
        std::string contents;
        int word; // the newer word the mark covers, or -1 for every word
    };
    // In the size case both words changed in the same way, so they share one mark. In the colour
    // case both sides are split into the same two runs, so the colour operator of the second is
    // the one difference, and "words" alone is marked.
    const std::vector<Case> cases{
        {"size", Line("Same words", 10.0f), Line("Same words", 12.0f),
         "Text attributes were changed:\n\nOld font size: 10\nNew font size: 12\n", -1},
        {"colour", TextLine{20.0f, 100.0f, 12.0f, {{"0 g", "Same "}, {"0 g", "words"}}},
         TextLine{20.0f, 100.0f, 12.0f, {{"0 g", "Same "}, {"1 0 0 rg", "words"}}},
         "Text attributes were changed:\n\nOld color: 0.0.0.\nNew color: 255.0.0.", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PagePair pair("compare-attributes");
        pair.Open({c.older}, {c.newer});
        const TextBlock older = BlockOf(*pair.olderPage);
        const TextBlock newer = BlockOf(*pair.newerPage);
        pair.compare.CompareBlockWords(older, newer);
        const auto& marks = pair.Marks();
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(Utf8(marks[0]->GetTitle()), "Compare : change");
        EXPECT_EQ(Utf8(marks[0]->GetContents()), c.contents);
        // One quadrilateral per changed character, the spaces not among them.
        std::vector<Quadrangle> quads;
        const std::vector<const Word*> words = newer.GetWords();
        for (size_t w = 0; w < words.size(); ++w) {
            if (c.word >= 0 && static_cast<int>(w) != c.word)
                continue;
            // The quadrilaterals are built from the parts' symbols because GetSymbolQuads would
            // add each word's space. "Same words" gives 4 + 5 = 9 for the size case and 5 for the
            // colour case.
            for (const WordPart& part : words[w]->GetParts())
                for (const SymbolRef& symbol : part.GetSymbolRefs())
                    quads.push_back(part.GetPhrase()->MapRect(symbol.GetRect()));
        }
        ExpectSameQuads(marks[0]->GetQuads(), quads);
    }

    // The same words alike in every way give nothing.
    PagePair same("compare-attributes");
    same.Open({Line("Same words")}, {Line("Same words")});
    same.compare.CompareBlockWords(BlockOf(*same.olderPage), BlockOf(*same.newerPage));
    EXPECT_TRUE(same.Marks().empty());
}

TEST(CompareDocuments, BlocksPairByTheirPositionCutToWholeUnits)
{
    struct Case
    {
        float newerX;
        std::vector<std::string> titles;
    };
    // The older block starts at 10.9, which is cut to 10. A newer one at 10.2 is 0.7 away and
    // still pairs, while one at 11.0 is just 0.1 away and does not: cutting, not rounding or
    // distance, decides. Blocks left without a partner are reported whole, the older as deleted
    // and the newer as inserted.
    for (const Case& c :
         {Case{10.2f, {}}, Case{10.9f, {}}, Case{11.0f, {"Compare : delete", "Compare : insert"}}}) {
        SCOPED_TRACE(c.newerX);
        PagePair pair("compare-blocks");
        pair.Open({Line("Hello there", 12.0f, 10.9f)}, {Line("Hello there", 12.0f, c.newerX)});
        pair.compare.ComparePageTexts();
        const auto& marks = pair.Marks();
        ASSERT_EQ(marks.size(), c.titles.size());
        for (size_t m = 0; m < marks.size(); ++m) {
            EXPECT_EQ(Utf8(marks[m]->GetTitle()), c.titles[m]);
            // A whole block: its text with the paragraph's end, marked but for its last symbol (the
            // space that ends the block's last word): every letter and the space between.
            EXPECT_EQ(Utf8(marks[m]->GetContents()), "Hello there\r\n");
            EXPECT_EQ(marks[m]->GetQuads().size(), 11u);
        }
    }
}

TEST(CompareDocuments, TextBlocksAreBuiltFromLinesOfRuns)
{
    ScratchFolder folder("compare-build-blocks");
    CountingDocument document;
    // The first two baselines are 14 points apart and the third lies 96 below the second, which
    // parts it into a block of its own. The two runs of the first line touch and must read as one
    // line.
    ASSERT_TRUE(
        document.Open(TextPdf(folder.Path() / "lines.pdf",
                              {TextLine{20.0f, 150.0f, 12.0f, {{"0 g", "First line,"}, {"0 g", " one"}}},
                               TextLine{20.0f, 136.0f, 12.0f, {{"0 g", "second  line"}}},
                               TextLine{20.0f, 40.0f, 12.0f, {{"0 g", "Far below"}}}})));
    Page* page = document.GetPage(0);
    ASSERT_NE(page, nullptr);
    const TextBlockVector& blocks = GetTextBlocks(*page);
    ASSERT_EQ(blocks.Count(), 2);
    // The second line's first word would not have fitted at the end of the first: one paragraph.
    // A space after a space is a word of its own.
    EXPECT_EQ(Utf8(blocks.At(0).GetText()), "First line, one second  line\r\n");
    EXPECT_EQ(Utf8(blocks.At(1).GetText()), "Far below\r\n");
    EXPECT_FLOAT_EQ(blocks.At(0).GetOrigin().x, 20.0f);
    // The origin is the block's top, above the first baseline, and y1 its bottom edge, below the
    // last baseline, where descenders reach.
    EXPECT_GT(blocks.At(0).GetOrigin().y, 150.0f);
    EXPECT_LT(blocks.At(0).GetRect().y1, 136.0f);
    // A word's quadrilaterals: its letters, then its space.
    const Word& first = *blocks.At(0).GetWords()[0];
    EXPECT_EQ(Utf8(first.GetText()), "First ");
    EXPECT_EQ(first.GetSymbolQuads().size(), 6u);
}

TEST(CompareDocuments, TheResultTakesTheFirstFreeNameInTheDocumentsFolder)
{
    DocumentsFolder documents;
    ScratchFolder folder("compare-naming");
    CountingDocument older, newer;
    ASSERT_TRUE(older.Open(NumberedPagesPdf(folder.Path() / "a.pdf", 1, 100)));
    ASSERT_TRUE(newer.Open(NumberedPagesPdf(folder.Path() / "b.pdf", 1, 200)));
    // The content is no PDF: it is enough that a file of that name exists, and the text lets the
    // test see that it was not overwritten.
    WriteFile(documents.Path() / "Compare-[a.pdf] and [b.pdf]~1.pdf", "taken");

    CompareDocuments compare;
    // No result document is needed to find a name, which is made from the file names of the two
    // compared documents.
    compare.SetDocuments(&older, &newer, nullptr);
    compare.MakeResultName();
    EXPECT_EQ(Utf8(compare.GetResultName()), "Compare-[a.pdf] and [b.pdf]~2.pdf");
    EXPECT_EQ(fs::path(Utf8(compare.GetResultPath())),
              documents.Path() / "Compare-[a.pdf] and [b.pdf]~2.pdf");
    // The name is claimed, so that the next run takes the one after it; the file found is kept.
    EXPECT_TRUE(fs::exists(documents.Path() / "Compare-[a.pdf] and [b.pdf]~2.pdf"));
    EXPECT_EQ(ReadFile(documents.Path() / "Compare-[a.pdf] and [b.pdf]~1.pdf"), "taken");
    CompareDocuments next;
    next.SetDocuments(&older, &newer, nullptr);
    next.MakeResultName();
    EXPECT_EQ(Utf8(next.GetResultName()), "Compare-[a.pdf] and [b.pdf]~3.pdf");
}

TEST(CompareDocuments, TheResultInterleavesRangesReadInEitherDirectionAndCutToTheShorter)
{
    DocumentsFolder documents;
    struct Case
    {
        int olderFirst, olderLast, newerFirst, newerLast;
        std::vector<int> widths; // the result's pages: 100 + k for older page k, 200 + k for newer
    };
    // Page numbers count from 1. The range 5 to 2 gives the same ascending pages as 2 to 5: the
    // older pages come out as 102, 103, 104, 105. In the second case three older pages meet five
    // newer ones, so three pairs are made and newer pages 4 and 5 are dropped.
    for (const Case& c : {Case{5, 2, 1, 4, {102, 201, 103, 202, 104, 203, 105, 204}},
                          Case{1, 3, 1, 5, {101, 201, 102, 202, 103, 203}}}) {
        SCOPED_TRACE(c.olderFirst);
        ScratchFolder folder("compare-ranges");
        CountingDocument older, newer, result;
        ASSERT_TRUE(older.Open(NumberedPagesPdf(folder.Path() / "older.pdf", 5, 100)));
        ASSERT_TRUE(newer.Open(NumberedPagesPdf(folder.Path() / "newer.pdf", 5, 200)));
        // The result's own page is 901 points wide, so it would show among the widths if preparing
        // the result left it in.
        ASSERT_TRUE(result.Open(NumberedPagesPdf(folder.Path() / "result.pdf", 1, 900)));
        CompareDocuments compare;
        compare.SetDocuments(&older, &newer, &result);
        compare.SetRanges(c.olderFirst, c.olderLast, c.newerFirst, c.newerLast);
        compare.PrepareResult();
        std::vector<int> widths;
        for (int32_t i = 0; i < result.GetPageCount(); ++i)
            widths.push_back(static_cast<int>(
                std::lround(result.GetPageList().PageAt(i)->GetPageDictionary()->GetMediaBox().Width())));
        EXPECT_EQ(widths, c.widths);
        // Preparing the result may leave a file under the claimed name in the folder that both
        // cases share. Removing it lets the next case start with the folder as it was; a file that
        // is not there is no error.
        fs::remove(Utf8(compare.GetResultPath()));
    }
}

namespace {

// Asks the comparison to stop once the pages of its third pair load.
class StopAtThirdPair final : public ColontitleHooks
{
public:
    explicit StopAtThirdPair(CompareDocuments& compare) : m_compare(compare) {}
    void LoadBlocksFromPage(BasePage&) override
    {
        // The count is of finished pairs, so 2 means that the third is being worked on. Stopping
        // from inside a page load ties the stop to a fixed point of the run instead of to timing.
        if (m_compare.GetPairsCompared() == 2)
            m_compare.RequestStop();
    }
    void WriteBlocksToPage(BasePage&, OperatorList&, PageRepository&, GraphicsStateStack&,
                           CPDF_File&) override
    {
    }
    void DrawPage(const DrawContext&, BasePage&) override {}
    void DrawPageSelection(const DrawContext&, BasePage&) override {}
    bool HitTestPage(BasePage&, const Point&, PageElement*&, int32_t&) override { return false; }
    void InvalidatePages(Colontitle*, bool) override {}

private:
    CompareDocuments& m_compare;
};

} // namespace

TEST(CompareDocuments, AComparisonStoppedDuringTheThirdPairLeavesNoResult)
{
    DocumentsFolder documents;
    ScratchFolder folder("compare-stop");
    CountingDocument older, newer, result;
    ASSERT_TRUE(older.Open(NumberedPagesPdf(folder.Path() / "older.pdf", 4, 100)));
    ASSERT_TRUE(newer.Open(NumberedPagesPdf(folder.Path() / "newer.pdf", 4, 200)));
    CompareDocuments compare;
    // The hooks are installed before the document is opened, so that they are in place for every
    // page it loads. The comparison has to exist by then, as they keep a reference to it.
    result.SetColontitleManager(std::make_unique<StopAtThirdPair>(compare));
    ASSERT_TRUE(result.Open(NumberedPagesPdf(folder.Path() / "result.pdf", 1, 900)));
    compare.SetDocuments(&older, &newer, &result);
    compare.SetRanges(1, 4, 1, 4);
    ManualResetEvent start;
    compare.SetStartEvent(&start);
    ASSERT_TRUE(compare.Start());
    start.Set();
    // The comparison runs on its own thread, so its results are read once it is no longer running.
    // The limit turns a hang into a failure.
    ASSERT_TRUE(WaitUntil([&] { return !compare.IsRunning(); }, std::chrono::seconds(120)));
    // A stopped run ends with -1 as an unsigned number, where a completed one ends with 1.
    EXPECT_EQ(compare.GetExitCode(), static_cast<uint32_t>(-1));
    // The stop was asked for while two pairs were done, and the count still reaches 3: the pair in
    // hand is finished before the run ends. The fourth is never compared.
    EXPECT_EQ(compare.GetPairsCompared(), 3);
    EXPECT_LT(compare.GetProgress(), 90.0f);
    // The comparison still knows the path it chose, but the folder is empty: neither the result
    // nor the file that claimed its name remains.
    EXPECT_FALSE(Utf8(compare.GetResultPath()).empty());
    EXPECT_TRUE(fs::is_empty(documents.Path()));
}

TEST(CompareDocuments, AWholeRunSavesTheInterleavedResultWithItsMarks)
{
    DocumentsFolder documents;
    ScratchFolder folder("compare-run");
    CountingDocument older, newer, result;
    // The picture is the same in both files but stands 30 points further right in the newer one,
    // so the run has a text difference and an image difference to find.
    ASSERT_TRUE(older.Open(TextPdf(folder.Path() / "older.pdf", {Line("the quick fox")}, {{50.0f, 30.0f}})));
    ASSERT_TRUE(
        newer.Open(TextPdf(folder.Path() / "newer.pdf", {Line("the quick brown fox")}, {{80.0f, 30.0f}})));
    ASSERT_TRUE(result.Open(NumberedPagesPdf(folder.Path() / "result.pdf", 1, 900)));
    CompareDocuments compare;
    compare.SetDocuments(&older, &newer, &result);
    compare.SetRanges(1, 1, 1, 1);
    DocumentInfoDefaults defaults;
    // A title that must not reach the saved file: the information read back below has the result's
    // own name as its title.
    defaults.title = CUString(u"replaced");
    compare.SetDefaults(defaults);
    ManualResetEvent start;
    compare.SetStartEvent(&start);
    ASSERT_TRUE(compare.Start());
    // Nothing happens before the start event.
    EXPECT_EQ(compare.GetProgress(), 0.0f);
    start.Set();
    ASSERT_TRUE(WaitUntil([&] { return !compare.IsRunning(); }, std::chrono::seconds(120)));
    EXPECT_EQ(compare.GetExitCode(), 1u);
    EXPECT_EQ(compare.GetProgress(), 100.0f);

    const fs::path saved = documents.Path() / "Compare-[older.pdf] and [newer.pdf]~1.pdf";
    EXPECT_EQ(fs::path(Utf8(compare.GetResultPath())), saved);
    ASSERT_TRUE(fs::exists(saved));
    const ProcessResult check = RunProcess({"qpdf", "--check", saved.string()}, 120);
    EXPECT_EQ(check.exitCode, 0) << check.output << check.errorOutput;
    // The older page first, then the newer one, which carries the marks: the inserted word, and
    // the picture that only moved.
    EXPECT_EQ(RunReadingScript("engine/editing/compare/qpdf_markups.py", saved),
              "pages\t2\n"
              "2\tCompare : insert\t72.118.255\tbrown \t6\n"
              "2\tCompare : replace\t255.165.0\t\t1\n");
    const ProcessResult info = RunProcess({"pdfinfo", saved.string()}, 60);
    EXPECT_TRUE(std::regex_search(
        info.output, std::regex(R"(Title:\s+Compare-\[older\.pdf\] and \[newer\.pdf\]~1\.pdf\n)")))
        << info.output;
    const ProcessResult text = RunProcess({"pdftotext", "-f", "2", "-l", "2", saved.string(), "-"}, 60);
    EXPECT_NE(text.output.find("the quick brown fox"), std::string::npos) << text.output;
}

TEST(CompareDocuments, AnImageChangedOrAddedIsMarkedAsSuch)
{
    // A picture in the older page only: deleted, marked where it stood; in the newer only: inserted.
    PagePair removed("compare-images");
    // The files are opened here one by one because PagePair::Open writes pages without a picture.
    ASSERT_TRUE(removed.older.Open(TextPdf(removed.folder.Path() / "older.pdf", {}, {{50.0f, 30.0f}})));
    ASSERT_TRUE(removed.newer.Open(TextPdf(removed.folder.Path() / "newer.pdf", {}, std::nullopt)));
    removed.olderPage = removed.older.GetPage(0);
    removed.newerPage = removed.newer.GetPage(0);
    removed.compare.SetPagePair(removed.olderPage, removed.newerPage);
    removed.compare.CompareImages();
    ASSERT_EQ(removed.Marks().size(), 1u);
    EXPECT_EQ(Utf8(removed.Marks()[0]->GetTitle()), "Compare : delete");
    // The mark lies on the newer page, which has no picture, at the square the picture fills on
    // the older one: x from 50 to 70, y from 30 to 50.
    ExpectSameQuads(removed.Marks()[0]->GetQuads(),
                    {Quadrangle(Rectangle::ConstructFromValues(50.0f, 50.0f, 70.0f, 30.0f))});

    // With the pages swapped, the one with the picture counts as the newer, and the same
    // difference reads as an insertion. Its mark goes to olderPage, which the first comparison
    // left without marks, so exactly one is expected there.
    removed.compare.SetPagePair(removed.newerPage, removed.olderPage);
    removed.compare.CompareImages();
    const auto inserted = removed.MarksOf(*removed.olderPage);
    ASSERT_EQ(inserted.size(), 1u);
    EXPECT_EQ(Utf8(inserted[0]->GetTitle()), "Compare : insert");
    EXPECT_TRUE(inserted[0]->GetContents().View().empty());
}
