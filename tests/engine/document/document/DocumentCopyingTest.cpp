// Copying pages and objects from another document: each object copied once and cycles ended,
// the null that stands in for the pages not copied, independent copies of repeated ranges, what
// a copied page inherits, real files merged and checked by qpdf, pdfinfo and pdftotext beside
// qpdf's own merge, and a page as a form XObject.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/DrawContext.h"
#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/xobjects/XObjectForm.h"
#include "engine/document/pages/Page.h"
#include "engine/document/structure/PDF_Page.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "tests/engine/content/images/ImageElementSupport.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/support/Corpus.h"
#include "tests/support/OpenedFiles.h"
#include "tests/support/PageCompare.h"
#include "tests/support/RaisedError.h"
#include "tests/support/RunProcess.h"

using namespace Zelk;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// Pages 10 + 2i, each marked "source-page-i" (an entry of its own, which a copy keeps however its
// content is written), with content 11 + 2i, a blue square; every page shares the resources 30 (a form 31
// whose resources 32 name the form again). Page 0 holds a chain 40 -> 41 -> 42 -> 40 and references to every
// other page (/Others, and a link annotation's destination).
fs::path SourcePdf(const fs::path& folder, int count, const std::string& name = "source.pdf")
{
    // Pages take even numbers from 10 and their contents the odd number after each. Ten pages end
    // at 28 and 29; an eleventh would take 30, the number of the shared resources, so count must
    // stay at ten or below.
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    std::string others;
    // Starts at 1 because page 0 does not list itself. With a count of 3 the text is "12 0 R 14 0
    // R "; with a count of 1 the Others array comes out empty.
    for (int i = 1; i < count; ++i)
        others += std::to_string(10 + 2 * i) + " 0 R ";
    for (int i = 0; i < count; ++i) {
        const int number = 10 + 2 * i;
        // Only page 0 reaches the chain, the other pages and the annotation, so a copy of a later
        // page alone must bring none of them along.
        std::string extra;
        if (i == 0)
            extra = " /ZChain 40 0 R /Others [" + others + "] /Annots [50 0 R]";
        // Parent leads back to the Pages node and from there to every page: a copy that followed
        // it would carry the whole source with it, and the marks counted in the saved file would
        // show that.
        pdf.SetObject(number, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents " +
                                  std::to_string(number + 1) + " 0 R /Resources 30 0 R /ZMark (source-page-" +
                                  std::to_string(i) + ")" + extra + " >>");
        // The call of X makes each page use the shared form 31, so the resources are needed by the
        // content and not just named in the dictionary.
        pdf.SetStream(number + 1, "", "0 0 1 rg 10 10 50 50 re f /X Do");
        kids += std::to_string(number) + " 0 R ";
    }
    pdf.SetObject(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
    pdf.SetObject(30, "<< /XObject << /X 31 0 R >> >>");
    pdf.SetStream(31, "/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources 32 0 R", "0 0 5 5 re f");
    pdf.SetObject(32, "<< /XObject << /Self 31 0 R >> >>");
    pdf.SetObject(40, "<< /Next 41 0 R /Name (first) >>");
    pdf.SetObject(41, "<< /Next 42 0 R >>");
    pdf.SetObject(42, "<< /Next 40 0 R >>");
    // P closes a cycle from the annotation to page 0. Dest names the last page, object 14 with a
    // count of 3, which is the page a partial copy is likely to leave out.
    pdf.SetObject(50, "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /P 10 0 R /Dest [" +
                          std::to_string(10 + 2 * (count - 1)) + " 0 R /Fit] >>");
    const fs::path path = folder / name;
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    return path;
}

// Read before and after a copy, the difference tells how many new objects the copy added. An equal
// number means that nothing was added.
uint32_t NextNumber(Document& document)
{
    return document.GetFile().GetObjectCache()->GetNextNumber();
}

// Anything but a reference fails the test and gives null. EXPECT is used because a gtest ASSERT
// cannot stand in a function that returns a value.
std::shared_ptr<PDFObject> Load(Document& document, const PDFObject* reference)
{
    const auto* r = ObjectCast<PDFObjectReference>(reference);
    EXPECT_NE(r, nullptr);
    return r ? document.GetFile().LoadObjByRef(*r) : nullptr;
}

// The page dictionary of the document's page at the index, as its file holds it.
std::shared_ptr<PDFObject> PageObject(Document& document, int32_t index)
{
    // Goes from the page list to the page's own reference and loads that from the file, so the
    // tests look at the object that the tree's page really names. The index counts from 0.
    return document.GetFile().LoadObjByRef(
        document.GetPageList().PageAt(index)->GetPageDictionary()->GetOwnReference());
}

// The file's objects, decompressed, as text.
std::string Uncompressed(const fs::path& path)
{
    // Object streams are turned off because a dictionary packed into one would otherwise not be
    // guaranteed to stand as plain text, and the marks are found by a text search. The result is
    // written beside the file, with .qdf added to its name.
    const fs::path qdf = path.string() + ".qdf";
    const ProcessResult result =
        RunProcess({"qpdf", "--qdf", "--object-streams=disable", path.string(), qdf.string()}, 60);
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    return ReadFile(qdf);
}

// Plain substring search: "source-page-1" is also found inside "source-page-10", so counting marks
// this way holds only while a source has at most ten pages.
size_t Occurrences(const std::string& text, const std::string& word)
{
    size_t count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

// qpdf exits with 0 only when it found neither errors nor warnings. No password is passed, so an
// encrypted file has to be checked with a command of its own.
void ExpectChecked(const fs::path& path)
{
    const ProcessResult check = RunProcess({"qpdf", "--check", path.string()}, 120);
    EXPECT_EQ(check.exitCode, 0) << check.output << check.errorOutput;
    EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
}

// Returns the path it was given so that a save can be nested in the check of the file, as in
// ExpectChecked(SaveAs(...)). A failed save is recorded as a failure, and the caller goes on.
fs::path SaveAs(Document& document, const fs::path& path)
{
    EXPECT_EQ(document.Save(WidePath(path), DocumentInfoDefaults{}), Document::kSaved);
    return path;
}

// Saves the document, has qpdf check the file, and counts in it the marks of each source page
// (one per copy of its dictionary), against the counts given for source pages 0, 1, ...
void ExpectSavedMarks(Document& document, const fs::path& folder, const std::vector<size_t>& counts)
{
    const fs::path saved = SaveAs(document, folder / "saved.pdf");
    ExpectChecked(saved);
    const std::string text = Uncompressed(saved);
    // A count of 0 is as telling as the others: it proves that a source page was not dragged in
    // through some reference. {0, 0, 2, 0} means that only source page 2 came along, with two
    // dictionaries.
    for (size_t page = 0; page < counts.size(); ++page)
        EXPECT_EQ(Occurrences(text, "source-page-" + std::to_string(page)), counts[page]) << page;
}

// pdftotext's words of every page, sorted (a page whose content was written anew may group its
// lines, and so order its words, otherwise), with the password given.
std::vector<std::string> PageTexts(const fs::path& path, const std::string& password = "")
{
    std::vector<std::string> arguments{"pdftotext", "-q"};
    if (!password.empty())
        arguments.insert(arguments.end(), {"-upw", password});
    // The "-" makes pdftotext write to standard output, which is where the loop below takes the
    // pages from.
    arguments.insert(arguments.end(), {path.string(), "-"});
    const ProcessResult result = RunProcess(arguments, 120);
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    std::vector<std::string> pages;
    size_t start = 0;
    // pdftotext ends each page with a form feed, so every form feed closes one entry and anything
    // after the last is dropped. An empty page still gives an entry, which keeps the indexes in
    // step with the pages: "a b\f\fc\f" gives "a b ", "" and "c ".
    for (size_t end = result.output.find('\f'); end != std::string::npos;
         end = result.output.find('\f', start)) {
        std::istringstream page(result.output.substr(start, end - start));
        std::vector<std::string> words{std::istream_iterator<std::string>(page),
                                       std::istream_iterator<std::string>()};
        std::sort(words.begin(), words.end());
        std::string joined;
        for (const std::string& word : words)
            joined += word + " ";
        pages.push_back(joined);
        start = end + 1;
    }
    return pages;
}

// Where two texts first differ, with a little of each around it; empty when they are equal.
std::string FirstDifference(const std::string& ours, const std::string& theirs)
{
    // Callers compare the result with "", so a failure prints the place of the difference instead
    // of two whole pages of words.
    if (ours == theirs)
        return {};
    // If one text is the start of the other, the loop stops at the end of the shorter one, and
    // that length is reported as the place.
    size_t at = 0;
    while (at < ours.size() && at < theirs.size() && ours[at] == theirs[at])
        ++at;
    // Starts the excerpt 40 characters before the difference, or at 0 when there are fewer: a
    // difference at 100 shows characters 60 to 159. The start is never past the end of either
    // text, so substr does not throw.
    const size_t from = at < 40 ? 0 : at - 40;
    return "at " + std::to_string(at) + ": ours \"" + ours.substr(from, 100) + "\" theirs \"" +
           theirs.substr(from, 100) + "\"";
}

// The page drawn by pdftoppm at 36 dpi.
RgbPicture Drawn(const fs::path& path, int page, const fs::path& folder, const std::string& name)
{
    // The page counts from 1, as pdftoppm counts. With -singlefile the picture is named after the
    // stem alone, without a page number, which is why the stem plus ".png" can be read below. A
    // second call with the same name writes over the first picture.
    const fs::path stem = folder / name;
    const ProcessResult result =
        RunProcess({"pdftoppm", "-r", "36", "-f", std::to_string(page), "-l", std::to_string(page),
                    "-singlefile", "-png", path.string(), stem.string()},
                   120);
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    RgbPicture picture;
    std::string error;
    EXPECT_TRUE(ReadPng(stem.string() + ".png", picture, error)) << error;
    return picture;
}

// Inserts every page of the source behind the destination's first page, saves, and checks that
// each copy has its source page's size, rotation, text and drawing as pdfinfo, pdftotext and
// pdftoppm see them.
void ExpectCopiesLikeTheirSources(const fs::path& sourcePath, const fs::path& folder)
{
    // The expected values come from the source file as the outside tools read it, not from the
    // engine, so a mistake made both in loading and in saving cannot hide itself.
    CountingDocument source;
    ASSERT_TRUE(source.Open(sourcePath));
    CountingDocument destination;
    ASSERT_TRUE(destination.Open(PagesPdf(folder, 1, "[0 0 500 700]")));
    // The destination's own page stays at index 0, so source page i becomes page i + 1 of the
    // saved file. All the comparisons below rest on that shift.
    ASSERT_TRUE(destination.InsertPagesFrom(source, 0, 0, source.GetPageCount()));
    const fs::path saved = SaveAs(destination, folder / "merged.pdf");
    ExpectChecked(saved);
    const int pages = source.GetPageCount();
    int savedCount = 0;
    const std::vector<PeerPage> theirs = PdfinfoPages(sourcePath, pages);
    const std::vector<PeerPage> ours = PdfinfoPages(saved, pages + 1, &savedCount);
    // Stops here when the count is wrong, before pages are indexed that may not exist.
    ASSERT_EQ(savedCount, pages + 1);
    const std::vector<std::string> sourceTexts = PageTexts(sourcePath);
    const std::vector<std::string> savedTexts = PageTexts(saved);
    ASSERT_EQ(savedTexts.size(), static_cast<size_t>(pages + 1));
    for (int i = 0; i < pages; ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        EXPECT_NEAR(ours[static_cast<size_t>(i + 1)].width, theirs[static_cast<size_t>(i)].width, 0.01);
        EXPECT_NEAR(ours[static_cast<size_t>(i + 1)].height, theirs[static_cast<size_t>(i)].height, 0.01);
        EXPECT_EQ(ours[static_cast<size_t>(i + 1)].rotation, theirs[static_cast<size_t>(i)].rotation);
        EXPECT_EQ(
            FirstDifference(savedTexts[static_cast<size_t>(i + 1)], sourceTexts[static_cast<size_t>(i)]), "");
        // The tool counts from 1 while i counts from 0: source page i is its page i + 1, and the
        // copy, one further on, is page i + 2.
        const RgbPicture before = Drawn(sourcePath, i + 1, folder, "before");
        const RgbPicture after = Drawn(saved, i + 2, folder, "after");
        const PageFigures figures = ComparePages(after, before);
        EXPECT_TRUE(figures.sizesAgree);
        EXPECT_LE(figures.differingShare, 0.001) << figures.psnr;
    }
}

// A source of SourcePdf's pages and a destination of PagesPdf's, opened by Open.
class DocumentCopying : public ::testing::Test
{
protected:
    // Tests that need a special source or destination skip this and open the members themselves on
    // files they write.
    void Open(int sourcePages, int destinationPages)
    {
        ASSERT_TRUE(source.Open(SourcePdf(folder.Path(), sourcePages)));
        ASSERT_TRUE(destination.Open(PagesPdf(folder.Path(), destinationPages)));
    }

    // Declared before the documents, so it is made first and destroyed last: the folder object
    // outlives the documents opened from files in it.
    ScratchFolder folder{"document-copying"};
    CountingDocument source;
    CountingDocument destination;
};

} // namespace

// Counts the new objects to show that sharing survives and cycles end, then follows the copies
// themselves. The sum expected is 11; copying the three shared resource objects once per page
// would already make it 14.
TEST_F(DocumentCopying, AnObjectReachedTwiceIsCopiedOnceAndCyclesEnd)
{
    Open(2, 1);
    const uint32_t before = NextNumber(destination);
    // The arguments are the destination page to insert behind, the first source page and the
    // number of pages. The copies land at indexes 1 and 2.
    ASSERT_TRUE(destination.InsertPagesFrom(source, 0, 0, 2));
    // Two pages, two contents, the shared resources 30 with the form 31 and its resources 32 (which
    // name the form again), the chain 40, 41, 42 and the link annotation: no null placeholder for
    // a whole source.
    EXPECT_EQ(NextNumber(destination) - before, 2u + 2u + 3u + 3u + 1u);
    EXPECT_EQ(destination.GetPageCount(), 3);

    const std::shared_ptr<PDFObject> first = PageObject(destination, 1);
    const std::shared_ptr<PDFObject> second = PageObject(destination, 2);
    const auto* firstPage = ObjectCast<PDFObjectDictionary>(first.get());
    const auto* secondPage = ObjectCast<PDFObjectDictionary>(second.get());
    ASSERT_TRUE(firstPage && secondPage);
    // Both entries are references, and equal ones name the same object: the two copied pages share
    // one copy of the resources, as they did in the source.
    EXPECT_TRUE(firstPage->Get("Resources")->IsEqual(secondPage->Get("Resources")));
    // The chain closes on the copy of its first link.
    const std::shared_ptr<PDFObject> chain = Load(destination, firstPage->Get("ZChain"));
    // Three steps along Next lead from the copy of 40 to those of 41 and 42 and back. The pointers
    // are compared, not the contents, so a second copy of the first link would fail the test.
    std::shared_ptr<PDFObject> link = chain;
    for (int i = 0; i < 3; ++i)
        link = Load(destination, ObjectCast<PDFObjectDictionary>(link.get())->Get("Next"));
    EXPECT_EQ(link, chain);
    // The link to the last source page leads to its copy, which is in the tree.
    const auto* others = ObjectCast<PDFObjectArray>(firstPage->Get("Others"));
    // With two source pages the list holds one entry, source page 1, whose copy is at index 2 of
    // the destination.
    ASSERT_NE(others, nullptr);
    EXPECT_TRUE(
        others->At(0)->IsEqual(&destination.GetPageList().PageAt(2)->GetPageDictionary()->GetOwnReference()));

    ExpectSavedMarks(destination, folder.Path(), {1, 1});
}

TEST_F(DocumentCopying, ReferencesToPagesNotCopiedBecomeOneSharedNull)
{
    Open(3, 1);
    // A position of -1 inserts before the first page, so the copy is at index 0 and the old page
    // moves to 1.
    ASSERT_TRUE(destination.InsertPagesFrom(source, -1, 0, 1));
    ASSERT_EQ(destination.GetPageCount(), 2);
    const std::shared_ptr<PDFObject> copy = PageObject(destination, 0);
    const auto* page = ObjectCast<PDFObjectDictionary>(copy.get());
    ASSERT_NE(page, nullptr);
    const auto* others = ObjectCast<PDFObjectArray>(page->Get("Others"));
    // Page 0 of three lists pages 1 and 2, neither of them copied. The entries stay in the array,
    // so it keeps its length, and both now name the same object.
    ASSERT_TRUE(others && others->Count() == 2);
    EXPECT_TRUE(others->At(0)->IsEqual(others->At(1)));
    EXPECT_EQ(Load(destination, others->At(0))->GetType(), EPOT_Null);
    const auto* annotation = ObjectCast<PDFObjectDictionary>(
        Load(destination, ObjectCast<PDFObjectArray>(page->Get("Annots"))->At(0)).get());
    ASSERT_NE(annotation, nullptr);
    EXPECT_TRUE(ObjectCast<PDFObjectArray>(annotation->Get("Dest"))->At(0)->IsEqual(others->At(0)));
    // P names the page the annotation sits on. That page is being copied, so the reference must
    // lead to the copy and not to the null.
    EXPECT_TRUE(annotation->Get("P")->IsEqual(
        &destination.GetPageList().PageAt(0)->GetPageDictionary()->GetOwnReference()));

    // A page copied only because something referred to it would be missing from the tree but still
    // stand in the file; the zeros rule that out.
    ExpectSavedMarks(destination, folder.Path(), {1, 0, 0});
}

TEST_F(DocumentCopying, RangesStartingOnOnePageGiveIndependentCopiesWithoutTheSourcesOtherPages)
{
    Open(4, 1);
    // A range is a pair of first and last source index, both included, so {2, 2} is one page.
    // Giving it twice must insert two pages.
    ASSERT_TRUE(destination.InsertPageRangesFrom(source, 0, {{2, 2}, {2, 2}}));
    ASSERT_EQ(destination.GetPageCount(), 3);
    const std::shared_ptr<PDFObject> first = PageObject(destination, 1);
    const std::shared_ptr<PDFObject> second = PageObject(destination, 2);
    const auto* a = ObjectCast<PDFObjectDictionary>(first.get());
    const auto* b = ObjectCast<PDFObjectDictionary>(second.get());
    ASSERT_TRUE(a && b);
    // Different references for the contents and the resources mean that changing one copy's
    // objects leaves the other's alone, unlike pages copied together in one range.
    EXPECT_FALSE(a->Get("Contents")->IsEqual(b->Get("Contents")));
    EXPECT_FALSE(a->Get("Resources")->IsEqual(b->Get("Resources")));

    ExpectSavedMarks(destination, folder.Path(), {0, 0, 2, 0});
}

TEST_F(DocumentCopying, RangesInAnyOrderAndRepeatedPagesGiveEveryPageItsOwnDictionary)
{
    Open(4, 1);
    // Page 3 first, then 1 to 2, then 2 again (sharing what it references with its first copy).
    ASSERT_TRUE(destination.InsertPageRangesFrom(source, 0, {{3, 3}, {1, 2}, {2, 2}}));
    // One page of its own, then 1, 2 and 1 from the ranges. The source pages at indexes 1 to 4 are
    // 3, 1, 2 and 2, so the two loaded below are both copies of source page 2.
    ASSERT_EQ(destination.GetPageCount(), 5);
    const std::shared_ptr<PDFObject> third = PageObject(destination, 3);
    const std::shared_ptr<PDFObject> fourth = PageObject(destination, 4);
    // The page dictionary has to be separate even where the rest is shared: each place in the tree
    // needs a page object of its own.
    EXPECT_NE(third, fourth);
    EXPECT_TRUE(ObjectCast<PDFObjectDictionary>(third.get())
                    ->Get("Contents")
                    ->IsEqual(ObjectCast<PDFObjectDictionary>(fourth.get())->Get("Contents")));
    ExpectSavedMarks(destination, folder.Path(), {0, 1, 2, 1});
}

TEST_F(DocumentCopying, PagesOfADocumentCopyIntoItself)
{
    CountingDocument document;
    ASSERT_TRUE(document.Open(SourcePdf(folder.Path(), 3)));
    // Source and destination are one object here, so the page list grows while its own pages are
    // being copied. Pages 0 and 1 go in behind page 1, ahead of the old page 2.
    ASSERT_TRUE(document.InsertPagesFrom(document, 1, 0, 2));
    ASSERT_EQ(document.GetPageCount(), 5);
    std::vector<std::string> marks;
    for (int32_t i = 0; i < 5; ++i) {
        const std::shared_ptr<PDFObject> page = PageObject(document, i);
        marks.push_back(
            ObjectCast<PDFObjectLiteral>(ObjectCast<PDFObjectDictionary>(page.get())->Get("ZMark"))
                ->GetBytes()
                .Str());
    }
    // The copies are the second pair, at indexes 2 and 3; the mark of old page 2 has moved from
    // index 2 to 4.
    EXPECT_EQ(marks, (std::vector<std::string>{"source-page-0", "source-page-1", "source-page-0",
                                               "source-page-1", "source-page-2"}));
    ExpectChecked(SaveAs(document, folder.Path() / "saved.pdf"));
}

TEST_F(DocumentCopying, ABadPositionOrRangeReturnsFalseAndInsertsNothing)
{
    Open(3, 2);
    // Taken to show that a refused call does not even use up an object number: the arguments have
    // to be checked before any copying begins.
    const uint32_t before = NextNumber(destination);
    struct Case
    {
        int32_t after, first, count;
    };
    // Against three source and two destination pages: a position below -1, one past the last index
    // 1, a negative first page, 2 + 2 and 0 + 4 pages running past 3, and a negative count.
    for (const Case& c :
         {Case{-2, 0, 1}, Case{2, 0, 1}, Case{0, -1, 1}, Case{0, 2, 2}, Case{0, 0, 4}, Case{0, 1, -1}}) {
        SCOPED_TRACE(std::to_string(c.after) + " " + std::to_string(c.first) + " " + std::to_string(c.count));
        EXPECT_FALSE(destination.InsertPagesFrom(source, c.after, c.first, c.count));
    }
    using Ranges = std::vector<std::pair<int32_t, int32_t>>;
    // An end past the last index 2, a range running backwards, and a good range followed by a bad
    // one. The last case shows that every range is checked before the first is inserted.
    for (const Ranges& ranges : {Ranges{{0, 3}}, Ranges{{2, 1}}, Ranges{{0, 0}, {-1, 0}}})
        EXPECT_FALSE(destination.InsertPageRangesFrom(source, 0, ranges));
    EXPECT_FALSE(destination.InsertPageRangesFrom(source, 2, {{0, 0}}));
    EXPECT_EQ(destination.GetPageCount(), 2);
    EXPECT_EQ(NextNumber(destination), before);
}

TEST_F(DocumentCopying, CloningErrorsNameTheirCause)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
    // Object 4 leads to object 5, which the test replaces in memory by a bare reference back to 4.
    // Followed blindly the two would never end, so the copy has to stop with an error.
    pdf.SetObject(4, "<< /Inner 5 0 R >>");
    pdf.SetObject(5, "<< >>");
    pdf.SetStream(6, "", "abc");
    const fs::path path = folder.Path() / "bad.pdf";
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    ASSERT_TRUE(source.Open(path));
    // As the source holds them in memory: object 5 a bare reference, stream 6 with its data
    // placed past the end of the file.
    source.GetFile().Replace_Object(5, std::make_shared<PDFObjectReference>(4, 0));
    auto lost = std::make_shared<PDFObjectStream>();
    // 1u << 30 is 1073741824, far beyond the end of this tiny file, so the three bytes the stream
    // claims cannot be read.
    lost->SetDataPosition(1u << 30);
    lost->SetLength(3);
    source.GetFile().Replace_Object(6, lost);
    ASSERT_TRUE(destination.Open(PagesPdf(folder.Path(), 1)));
    Document::CloneMap map;
    RaisedError error =
        CatchEngineError([&] { destination.CloneExternalObject(source, PDFObjectReference(4, 0), map); });
    EXPECT_EQ(error.code, 15);
    EXPECT_TRUE(error.HasLine("Message: Reference to reference")) << error.text;
    EXPECT_TRUE(error.HasLine("In function: Zelk::Document::CloneExternalObject")) << error.text;
    EXPECT_TRUE(error.HasLine("In file: Zelk_Document")) << error.text;
    // Emptied so that the second call starts without any entry the failed one may have left in the
    // map.
    map.clear();
    error = CatchEngineError([&] { destination.CloneExternalStream(source, PDFObjectReference(6, 0), map); });
    EXPECT_EQ(error.code, 21);
    EXPECT_TRUE(error.HasLine("Message: Can't load stream")) << error.text;
    EXPECT_TRUE(error.HasLine("In function: Zelk::Document::CloneExternalStream")) << error.text;
}

TEST_F(DocumentCopying, AStreamHeldDecodedIsCopiedEncodedAsItsFiltersSay)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
    // Data for ASCIIHexDecode is just the digits, ended by ">", whereas a hex string in PDF syntax
    // also opens with "<". substr(1) leaves that first character out.
    pdf.SetStream(4, "/Filter /ASCIIHexDecode", HexString("plain bytes").substr(1));
    const fs::path path = folder.Path() / "hex.pdf";
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    ASSERT_TRUE(source.Open(path));
    ASSERT_TRUE(destination.Open(PagesPdf(folder.Path(), 1)));
    // The source holds the stream decoded (as after reading it).
    auto held = std::static_pointer_cast<PDFObjectStream>(source.GetFile().LoadObjByRef(4, 0));
    ASSERT_TRUE(ZelkTest::HoldStreamData(source.GetFile(), *held, StreamDataState::Decoded));
    // Makes sure the stream really is held decoded; otherwise the copy could pass by moving the
    // encoded bytes along unchanged.
    ASSERT_EQ(held->GetDataState(), StreamDataState::Decoded);
    Document::CloneMap map;
    const std::shared_ptr<PDFObjectReference> copy =
        destination.CloneExternalStream(source, PDFObjectReference(4, 0), map);
    const std::shared_ptr<PDFObject> object = destination.GetFile().LoadObjByRef(*copy);
    const auto* stream = ObjectCast<PDFObjectStream>(object.get());
    ASSERT_NE(stream, nullptr);
    std::string data;
    // The copy is read through its own filter. Had the decoded text been stored beside the
    // ASCIIHexDecode entry, the filter would take "plain bytes" for hex digits and not give the
    // text back.
    ASSERT_TRUE(destination.GetFile().Read_Decoded_Data(*stream, data));
    EXPECT_EQ(data, "plain bytes");
}

TEST_F(DocumentCopying, ALongChainOfObjectsIsCopiedWithoutDeepRecursion)
{
    // Each link names the next: a walk that recursed per reference would run out of stack.
    constexpr int kLinks = 20000;
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /ZChain 10 0 R >>");
    // Objects 10 to 20009, each naming the one after it; the last is an empty dictionary, which
    // ends the chain.
    for (int i = 0; i < kLinks; ++i)
        pdf.SetObject(10 + i, i + 1 < kLinks ? "<< /Next " + std::to_string(11 + i) + " 0 R >>" : "<< >>");
    const fs::path path = folder.Path() / "chain.pdf";
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    ASSERT_TRUE(source.Open(path));
    ASSERT_TRUE(destination.Open(PagesPdf(folder.Path(), 1)));
    const uint32_t before = NextNumber(destination);
    ASSERT_TRUE(destination.InsertPagesFrom(source, 0, 0, 1));
    // The page itself and its 20000 links, 20001 in all. The page has no contents or resources
    // that would add to the number.
    EXPECT_EQ(NextNumber(destination) - before, static_cast<uint32_t>(1 + kLinks));
}

TEST_F(DocumentCopying, ACopiedPageKeepsWhatItInheritedFromItsNode)
{
    // Resources (a font), MediaBox, CropBox and Rotate on the source's Pages node; the destination's
    // node gives none of them.
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    // The page below has only its contents, so each of these values must be written into the copy,
    // which hangs under another node once it is inserted.
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 400 300] /CropBox [0 0 380 290] "
                     "/Rotate 90 /Resources << /Font << /F1 5 0 R >> >> >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
    // The text needs the inherited font F1, so losing the resources changes the words or the
    // drawing, while losing the boxes or the rotation shows in the size and the turn.
    pdf.SetStream(4, "", "0 0 1 rg 20 20 200 100 re f BT /F1 36 Tf 40 200 Td (Inherited) Tj ET");
    pdf.SetObject(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const fs::path path = folder.Path() / "inherit.pdf";
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    ExpectCopiesLikeTheirSources(path, folder.Path());
}

TEST_F(DocumentCopying, CorpusPagesWithInheritedResourcesKeepThemWhenCopied)
{
    for (const char* name : {"mikehaertl_php-pdftk/document1.pdf", "mozilla_pdf.js/calgray.pdf"}) {
        SCOPED_TRACE(name);
        // The helper writes fixed names such as merged.pdf, so each corpus file gets a folder of
        // its own.
        ScratchFolder scratch("copy-inherit-corpus");
        ExpectCopiesLikeTheirSources(CorpusFolder() + "/" + name, scratch.Path());
    }
}

TEST_F(DocumentCopying, RealFilesMergeAsQpdfMergesThem)
{
    const fs::path tracemonkey = CorpusFolder() + "/mozilla_pdf.js/tracemonkey_with_annotations.pdf";
    const fs::path encrypted = CorpusFolder() + "/qpdf_qpdf/c-r2.pdf";
    const fs::path third = PagesPdf(folder.Path(), 1);
    CountingDocument all;
    ASSERT_TRUE(all.Open(tracemonkey));
    CountingDocument locked("user1");
    ASSERT_TRUE(locked.Open(encrypted));
    ASSERT_TRUE(destination.Open(third));
    ASSERT_TRUE(destination.InsertPagesFrom(all, 0, 0, all.GetPageCount()));
    // Inserted behind the page that is last by now, so the order is the destination's page, the
    // whole first source, then two pages of the encrypted one. The qpdf command below lists its
    // inputs in the same order.
    ASSERT_TRUE(destination.InsertPagesFrom(locked, destination.GetPageCount() - 1, 0, 2));
    const int expected = 1 + all.GetPageCount() + 2;
    ASSERT_EQ(destination.GetPageCount(), expected);
    const fs::path ours = SaveAs(destination, folder.Path() / "ours.pdf");
    ExpectChecked(ours);

    const fs::path peer = folder.Path() / "qpdf.pdf";
    // --empty starts from no document. A file named without a range gives all its pages, the
    // password and the range 1-2 belong to the encrypted file before them, and "--" ends the list.
    const ProcessResult merged =
        RunProcess({"qpdf", "--empty", "--pages", third.string(), tracemonkey.string(), encrypted.string(),
                    "--password=user1", "1-2", "--", peer.string()},
                   120);
    // qpdf exits with 3 when it only had warnings and still writes the file, so that code has to
    // pass.
    ASSERT_LE(merged.exitCode, 3) << merged.errorOutput;
    int ourCount = 0, peerCount = 0;
    PdfinfoPages(ours, 1, &ourCount);
    PdfinfoPages(peer, 1, &peerCount);
    EXPECT_EQ(ourCount, expected);
    EXPECT_EQ(peerCount, expected);

    const std::vector<std::string> ourTexts = PageTexts(ours);
    const std::vector<std::string> peerTexts = PageTexts(peer);
    const std::vector<std::string> traceTexts = PageTexts(tracemonkey);
    const std::vector<std::string> lockedTexts = PageTexts(encrypted, "user1");
    ASSERT_EQ(ourTexts.size(), static_cast<size_t>(expected));
    ASSERT_EQ(peerTexts.size(), static_cast<size_t>(expected));
    // Starts at 1 because index 0 is the destination's own page, which comes from neither source.
    for (int i = 1; i < expected; ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        const size_t index = static_cast<size_t>(i);
        // Shifts the index back into the right source. If the first had 14 pages, indexes 1 to 14
        // would be its pages 0 to 13, and 15 and 16 pages 0 and 1 of the encrypted file. The local
        // name hides the fixture's source document, which this test does not open.
        const std::string& source = i <= all.GetPageCount()
                                        ? traceTexts[index - 1]
                                        : lockedTexts[index - 1 - static_cast<size_t>(all.GetPageCount())];
        EXPECT_EQ(FirstDifference(ourTexts[index], source), "");
        EXPECT_EQ(FirstDifference(ourTexts[index], peerTexts[index]), "");
    }
}

TEST_F(DocumentCopying, CopiesIntoAnEncryptedFileAreWrittenWithItsKey)
{
    const fs::path tracemonkey = CorpusFolder() + "/mozilla_pdf.js/tracemonkey_with_annotations.pdf";
    ASSERT_TRUE(source.Open(tracemonkey));
    CountingDocument encrypted("user3");
    ASSERT_TRUE(encrypted.Open(CorpusFolder() + "/qpdf_qpdf/c-r5-in.pdf"));
    // The copied page lands at index 1, behind the first page of the encrypted file. Its strings
    // and streams come from another file and have to be encrypted for this one.
    ASSERT_TRUE(encrypted.InsertPagesFrom(source, 0, 0, 1));
    const fs::path saved = SaveAs(encrypted, folder.Path() / "saved.pdf");
    // Runs qpdf itself because ExpectChecked passes no password.
    const ProcessResult check = RunProcess({"qpdf", "--password=user3", "--check", saved.string()}, 120);
    EXPECT_EQ(check.exitCode, 0) << check.output << check.errorOutput;
    EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
    const std::vector<std::string> ours = PageTexts(saved, "user3");
    // Guards the index 1 used next.
    ASSERT_GE(ours.size(), 2u);
    EXPECT_EQ(FirstDifference(ours[1], PageTexts(tracemonkey)[0]), "");
}

TEST_F(DocumentCopying, APageBecomesOneFormOfItsContentsInOrderWithResourcesAndBox)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    // The media box and resources come from the node; the colour operands of the last square
    // start in the second stream and end in the third.
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] "
                     "/Resources << /XObject << /Dot 7 0 R >> >> >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /Contents [4 0 R 5 0 R 6 0 R] >>");
    // Only the first stream has a filter, so the streams must be decoded before they are joined;
    // their raw bytes under one filter would not be readable.
    pdf.SetStream(4, "/Filter /ASCIIHexDecode", HexString("1 0 0 rg 0 0 100 100 re f").substr(1));
    // Ends in the middle of an operand list. Joined with white space the next stream completes "0
    // 0 1 rg", blue; joined without any it would read "0 01 rg", one operand short.
    pdf.SetStream(5, "", "0 1 0 rg 25 25 50 50 re f 0 0");
    pdf.SetStream(6, "", "1 rg 40 40 20 20 re f /Dot Do");
    pdf.SetStream(7, "/Type /XObject /Subtype /Form /BBox [0 0 100 100]", "1 1 0 rg 0 90 10 10 re f");
    const fs::path path = folder.Path() / "three.pdf";
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    ASSERT_TRUE(source.Open(path));
    ASSERT_TRUE(destination.Open(PagesPdf(folder.Path(), 1)));
    // One past the only page, and then a negative index: both give null instead of an error.
    EXPECT_EQ(destination.MakeFormFromPage(source, 1), nullptr);
    EXPECT_EQ(destination.MakeFormFromPage(source, -1), nullptr);
    const std::shared_ptr<XObjectForm> form = destination.MakeFormFromPage(source, 0);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetBox().Width(), 100.0f);
    EXPECT_EQ(form->GetBox().Height(), 100.0f);

    auto image = Image::Create(100, 100, PixelFormat::Argb32);
    {
        CairoCanvas canvas(image);
        canvas.Clear(0xFFFFFFFFu);
        DrawContext context;
        context.canvas = &canvas;
        GraphicsState state(*form->GetResources()->GetRepository());
        form->Draw(context, state);
    }
    // Read after the block above has closed, so the canvas is gone and its drawing finished before
    // the pixels are taken.
    const Pixels pixels = PixelsOf(*image);
    // At y 50 a canvas upside down would show the same colours. x 5 lies in the red ground only, x
    // 30 in the green square from 25 to 75, and x 50 in the blue one from 40 to 60, which also
    // proves the order of the streams.
    EXPECT_EQ(pixels.At(5, 50), 0xFFFF0000u);
    EXPECT_EQ(pixels.At(30, 50), 0xFF00FF00u);
    EXPECT_EQ(pixels.At(50, 50), 0xFF0000FFu);
    // The form of the node's resources, drawn in a corner (which one depends on the canvas's y).
    EXPECT_TRUE(pixels.At(5, 5) == 0xFFFFFF00u || pixels.At(5, 95) == 0xFFFFFF00u);

    // A page that names no media box anywhere gets the size readers give it.
    CountingDocument boxless;
    PdfBuilder none;
    none.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    none.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    // Neither this page nor its node has a MediaBox, and the page has no Contents or Resources
    // either, so a form must still come out of an empty page.
    none.SetObject(3, "<< /Type /Page /Parent 2 0 R >>");
    WriteFile(folder.Path() / "boxless.pdf", none.Build("/Root 1 0 R"));
    ASSERT_TRUE(boxless.Open(folder.Path() / "boxless.pdf"));
    const std::shared_ptr<XObjectForm> letter = destination.MakeFormFromPage(boxless, 0);
    ASSERT_NE(letter, nullptr);
    // 612 by 792 points is US Letter, 8.5 by 11 inches at 72 points to the inch.
    EXPECT_EQ(letter->GetBox().Width(), 612.0f);
    EXPECT_EQ(letter->GetBox().Height(), 792.0f);
}
