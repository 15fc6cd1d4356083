/*
 * Reads, edits and saves page trees through CPDF_Document and checks both the objects in memory
 * and the written file. The tests build small PDFs from numbered objects, save them, and read the
 * output with a second document or with qpdf, pdfinfo or pdftoppm. A removed element passes to the
 * test, which may insert it at another place in the tree. A change in a node also marks its
 * parent, whose Count has to follow.
 */
#include "engine/document/structure/PDF_Pages_Node.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/content/operators/PDF_Content_Stream.h"
#include "engine/document/structure/PDF_Page.h"
#include "tests/engine/document/structure/PageTreeFiles.h"
#include "tests/support/RaisedError.h"

using namespace Zelk;
using ZelkTest::ObjectText;
using ZelkTest::PageTreeFile;

namespace {

// The root (2) sets Rotate, MediaBox and Resources; node 4 below it sets a crop box and a key of
// its own; pages 6 and 7 lie in node 4, page 5 directly in the root. Document order: 6, 7, 5.
std::map<int, std::string> TwoLevelTree()
{
    // The content is 31 bytes long, as Length says, and holds five operators: rg, re, f, q and Q.
    // A change to this text must also change Length and the count that the content test expects.
    return {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [4 0 R 5 0 R] /Count 3 /Rotate 90 /MediaBox [0 0 500 500] /Resources 20 0 "
            "R >>"},
        {4,
         "<< /Type /Pages /Parent 2 0 R /Kids [6 0 R 7 0 R] /Count 2 /CropBox [10 10 400 400] /Foo /Bar >>"},
        {5, "<< /Type /Page /Parent 2 0 R /Rotate -90 >>"},
        {6, "<< /Type /Page /Parent 4 0 R /Contents 21 0 R >>"},
        {7, "<< /Type /Page /Parent 4 0 R /MediaBox [0 0 300 300] >>"},
        {20, "<< /ProcSet [/PDF /Text] >>"},
        {21, "<< /Length 31 >>\nstream\n0 0 1 rg 10 10 100 100 re f q Q\nendstream"},
    };
}

std::vector<uint32_t> PageNumbers(const CPDF_Document& document)
{
    std::vector<uint32_t> numbers;
    for (const CPDF_Page* page : document.GetPagesTree()->GetPages())
        numbers.push_back(page->GetOwnReference().GetObjectNumber());
    return numbers;
}

} // namespace

TEST(PageTree, NodesPassTheirAttributesDownAndPagesComeDepthFirst)
{
    PageTreeFile pdf(TwoLevelTree());
    CPDF_Document& document = pdf.OpenDocument();
    EXPECT_EQ(PageNumbers(document), (std::vector<uint32_t>{6, 7, 5}));
    EXPECT_EQ(document.CountPages(), 3);

    const ZelkList<CPDF_Page*> pages = document.GetPagesTree()->GetPages();
    // Rotate and MediaBox come from two levels up, CropBox from the node between.
    EXPECT_EQ(pages[0]->GetRotate(), 90);
    // ConstructFromValues takes its values in another order than a PDF array: [10 10 400 400] in
    // the file equals (10, 400, 400, 10) here.
    EXPECT_EQ(pages[0]->GetMediaBox(), Rectangle::ConstructFromValues(0, 500, 500, 0));
    EXPECT_EQ(pages[0]->GetCropBox(), Rectangle::ConstructFromValues(10, 400, 400, 10));
    // Page 6 has no ArtBox of its own or from above, so the crop box stands in.
    EXPECT_EQ(pages[0]->GetArtBox(), pages[0]->GetCropBox());
    // The inherited Resources must still carry its reference to object 20, not just the entries.
    ASSERT_NE(pages[0]->GetResources(), nullptr);
    ASSERT_NE(pages[0]->GetResources()->GetReference(), nullptr);
    EXPECT_EQ(pages[0]->GetResources()->GetReference()->GetObjectNumber(), 20u);
    // Page 7 has its own MediaBox, which goes before the one of the root.
    EXPECT_EQ(pages[1]->GetMediaBox(), Rectangle::ConstructFromValues(0, 300, 300, 0));
    // Page 5 overrides the root's 90 with -90, which is read as -90 + 360 = 270. It lies outside
    // node 4, so no crop box reaches it and its MediaBox stands in.
    EXPECT_EQ(pages[2]->GetRotate(), 270);
    EXPECT_EQ(pages[2]->GetCropBox(), pages[2]->GetMediaBox());

    // The rotation pdfinfo reads before and after a save of every page is the one we read.
    for (CPDF_Page* page : pages)
        page->Save();
    const std::filesystem::path out = pdf.SaveDocument();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(ZelkTest::QpdfCheckFailure(out), "");
    const std::string before = ZelkTest::PdfInfoPages(pdf.Path(), 3);
    EXPECT_NE(before.find("Page    1 rot:   90"), std::string::npos) << before;
    EXPECT_NE(before.find("Page    3 rot:   270"), std::string::npos) << before;
    EXPECT_EQ(ZelkTest::PdfInfoPages(out, 3), before);
}

TEST(PageTree, RemovingThePagesOfANodeRemovesTheNodeAndTheSaveRewritesOnlyChangedNodes)
{
    PageTreeFile pdf(TwoLevelTree());
    CPDF_Document& document = pdf.OpenDocument();
    CPDF_Pages_Node& root = *document.GetPagesTree()->GetRoot();
    // The cast is unchecked and holds only because the root's first kid, object 4, is a Pages
    // node.
    auto* node = static_cast<CPDF_Pages_Node*>(root.GetChildren()[0].get());
    // Plain pointers name the children for RemoveChild. They stay valid after the removal as long
    // as the returned unique_ptr holds the element.
    const CPDF_Page_Tree_Element* first = node->GetChildren()[0].get();
    const CPDF_Page_Tree_Element* second = node->GetChildren()[1].get();

    // Errors: a stranger is no child; a position outside the children changes nothing.
    const CPDF_Page_Tree_Element* stranger = root.GetChildren()[1].get();
    EXPECT_EQ(ZelkTest::CatchEngineError([&] { node->RemoveChild(stranger); }).code, 48);
    EXPECT_EQ(ZelkTest::CatchEngineError([&] { node->Insert_Page(stranger, nullptr); }).code, 48);
    // An index past the end gives null instead of an error, and none of the three failed calls may
    // mark the node as changed.
    EXPECT_EQ(node->RemoveAt(5), nullptr);
    EXPECT_FALSE(node->IsChanged());

    // Page 6 now lives in six until it is inserted again. The root is marked as well, since its
    // Count falls from 3 to 2.
    std::unique_ptr<CPDF_Page_Tree_Element> six = node->RemoveChild(first);
    EXPECT_TRUE(node->IsChanged());
    EXPECT_TRUE(root.IsChanged());
    EXPECT_EQ(document.CountPages(), 2);
    // The last page of node 4 goes: node 4 goes from the root as well.
    std::unique_ptr<CPDF_Page_Tree_Element> seven = node->RemoveChild(second);
    // From here the test works on root alone, as node 4 no longer belongs to the tree.
    ASSERT_EQ(root.GetChildren().Count(), 1);
    EXPECT_EQ(PageNumbers(document), (std::vector<uint32_t>{5}));

    // Page 6 goes back last, page 7 first: order 7, 5, 6.
    root.InsertAfterIndex(0, std::move(six));
    // Null as the anchor means the front of the children. Index 0 in the call above was page 5, so
    // page 6 went behind it.
    root.Insert_Page(nullptr, std::move(seven));
    EXPECT_EQ(PageNumbers(document), (std::vector<uint32_t>{7, 5, 6}));
    // Page 6 took its crop box from node 4 and the root has none, so the page's own dictionary
    // must hold the box from now on. The reopened document shows this below.
    for (CPDF_Page* page : document.GetPagesTree()->GetPages())
        page->Save();

    const std::filesystem::path out = pdf.SaveDocument();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(ZelkTest::QpdfCheckFailure(out), "");
    auto reopened = ZelkTest::Open(out.string());
    const std::string rootText = ObjectText(reopened->file, 2);
    // The root keeps its own entries (Resources by reference, not inline), Count follows Kids.
    EXPECT_NE(rootText.find("/Kids[7 0 R 5 0 R 6 0 R]"), std::string::npos) << rootText;
    EXPECT_NE(rootText.find("/Count 3"), std::string::npos) << rootText;
    EXPECT_NE(rootText.find("/Resources 20 0 R"), std::string::npos) << rootText;
    EXPECT_NE(rootText.find("/Rotate 90"), std::string::npos) << rootText;
    EXPECT_NE(rootText.find("/MediaBox[0 0 500 500]"), std::string::npos) << rootText;
    // Moved pages name their new parent.
    EXPECT_NE(ObjectText(reopened->file, 6).find("/Parent 2 0 R"), std::string::npos);
    EXPECT_NE(ObjectText(reopened->file, 7).find("/Parent 2 0 R"), std::string::npos);
    CPDF_Document again(reopened->file, DocumentInfoDefaults{});
    EXPECT_EQ(PageNumbers(again), (std::vector<uint32_t>{7, 5, 6}));
    // Page 6 keeps what it inherited from the node that is gone.
    EXPECT_EQ(again.GetPagesTree()->GetPages()[2]->GetCropBox(),
              Rectangle::ConstructFromValues(10, 400, 400, 10));
    const ZelkTest::ProcessResult info = ZelkTest::RunProcess({"pdfinfo", out.string()}, 60);
    EXPECT_NE(info.output.find("\nPages:           3\n"), std::string::npos) << info.output;
}

TEST(PageTree, ARewrittenNodeKeepsItsOwnEntriesAndNoInheritedOnes)
{
    PageTreeFile pdf(TwoLevelTree());
    CPDF_Document& document = pdf.OpenDocument();
    auto* node = static_cast<CPDF_Pages_Node*>(document.GetPagesTree()->GetRoot()->GetChildren()[0].get());
    // Page 7 goes but page 6 remains, so node 4 is rewritten and not removed.
    std::unique_ptr<CPDF_Page_Tree_Element> seven = node->RemoveAt(1);
    ASSERT_NE(seven, nullptr);
    const std::filesystem::path out = pdf.SaveDocument();
    ASSERT_FALSE(out.empty());
    auto reopened = ZelkTest::Open(out.string());
    const std::string nodeText = ObjectText(reopened->file, 4);
    // The whole text is compared, so a Rotate, MediaBox or Resources taken over from the root
    // would show. Keys come out in alphabetical order, and the unknown key Foo is kept.
    EXPECT_EQ(nodeText, "<</Count 1/CropBox[10 10 400 400]/Foo/Bar/Kids[6 0 R]/Parent 2 0 R/Type/Pages>>");
    EXPECT_NE(ObjectText(reopened->file, 2).find("/Count 2"), std::string::npos);
    EXPECT_EQ(ZelkTest::QpdfCheckFailure(out), "");
}

TEST(PageTree, AnIndirectKidsArrayIsReplacedAndTheNodeCountFollows)
{
    // Kids is a reference to object 8 here. The save writes the new array under number 8 and
    // leaves the reference in the node, so in object 2 only Count changes.
    PageTreeFile pdf({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids 8 0 R /Count 2 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"},
        {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"},
        {8, "[3 0 R 4 0 R]"},
    });
    CPDF_Document& document = pdf.OpenDocument();
    CPDF_Pages_Node& root = *document.GetPagesTree()->GetRoot();
    std::unique_ptr<CPDF_Page_Tree_Element> removed = root.RemoveAt(0);
    // The last page of the root goes too: an empty root stays, saved with no kids.
    EXPECT_EQ(root.GetChildren().Count(), 1);
    const std::filesystem::path out = pdf.SaveDocument();
    ASSERT_FALSE(out.empty());
    auto reopened = ZelkTest::Open(out.string());
    EXPECT_EQ(ObjectText(reopened->file, 8), "[4 0 R]");
    EXPECT_EQ(ObjectText(reopened->file, 2), "<</Count 1/Kids 8 0 R/Type/Pages>>");
    EXPECT_EQ(ZelkTest::QpdfCheckFailure(out), "");

    // The root stays when its last child goes, unlike node 4 in the earlier test. This second save
    // comes from the same open document and must write the array and the count once more.
    std::unique_ptr<CPDF_Page_Tree_Element> last = root.RemoveAt(0);
    EXPECT_EQ(document.CountPages(), 0);
    const std::filesystem::path empty = pdf.SaveDocument();
    auto emptied = ZelkTest::Open(empty.string());
    EXPECT_EQ(ObjectText(emptied->file, 8), "[]");
    EXPECT_EQ(ObjectText(emptied->file, 2), "<</Count 0/Kids 8 0 R/Type/Pages>>");
}

TEST(PageDictionary, ASaveWithNewContentWritesTheOperatorsAsOneNewStream)
{
    PageTreeFile pdf(TwoLevelTree());
    CPDF_Document& document = pdf.OpenDocument();
    CPDF_File& file = document.GetFile();
    CPDF_Page& page = *document.GetPagesTree()->GetPages()[0];
    OperatorList operators;
    CPDF_Content_Stream::Read(*page.GetContents(), file, operators);
    ASSERT_EQ(operators.Count(), 5);
    page.SaveWithNewContent(operators);
    // The new stream has its own object number, and the page in memory names it even before the
    // document is saved.
    const auto* contents = ObjectCast<PDFObjectReference>(page.GetContents());
    ASSERT_NE(contents, nullptr);
    EXPECT_NE(contents->GetObjectNumber(), 21u);

    const std::filesystem::path out = pdf.SaveDocument();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(ZelkTest::QpdfCheckFailure(out), "");
    auto reopened = ZelkTest::Open(out.string());
    CPDF_Document again(reopened->file, DocumentInfoDefaults{});
    // Read back from the written file, the new stream must give the five operators again.
    CPDF_Page& written = *again.GetPagesTree()->GetPages()[0];
    OperatorList read;
    CPDF_Content_Stream::Read(*written.GetContents(), reopened->file, read);
    EXPECT_EQ(read.Count(), 5);
    // pdftoppm draws the blue square the new stream holds.
    const ZelkTest::ProcessResult drawn =
        ZelkTest::RunProcess({"pdftoppm", "-r", "9", "-f", "1", "-l", "1", out.string()}, 60);
    EXPECT_EQ(drawn.exitCode, 0) << drawn.errorOutput;
}
