// The page list edits of a document over a nested page tree: the page list and the tree (Kids,
// Count, Parent) after each edit, in memory and as the saved file reads back, and the errors.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/document/pages/Page.h"
#include "engine/document/structure/PDF_Document.h"
#include "engine/document/structure/PDF_Page.h"
#include "engine/document/structure/PDF_Pages_Node.h"
#include "engine/editing/caret/Caret.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/support/RaisedError.h"
#include "tests/support/RunProcess.h"

using namespace Zelk;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// Root 2 [node 3 [page 10, page 11], page 12, node 4 [page 13]]; node 3 passes a MediaBox down.
// Object 20 is a page dictionary outside the tree, object 21 a number.
fs::path NestedTreePdf(const fs::path& folder)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    // The root's box is 200 points wide and node 3's is 300, while no page dictionary below has a
    // MediaBox of its own. A page's width therefore tells which node it took its box from.
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R 12 0 R 4 0 R] /Count 4 /MediaBox [0 0 200 100] >>");
    pdf.SetObject(3,
                  "<< /Type /Pages /Parent 2 0 R /Kids [10 0 R 11 0 R] /Count 2 /MediaBox [0 0 300 150] >>");
    pdf.SetObject(4, "<< /Type /Pages /Parent 2 0 R /Kids [13 0 R] /Count 1 >>");
    for (int number : {10, 11, 12, 13, 20}) {
        // Pages 10 and 11 name node 3, page 13 names node 4, and pages 12 and 20 name the root.
        // Page 20 does so although no Kids array lists it. The content streams get the page's
        // number plus 20 (30 to 33, and 40), which keeps them clear of objects 20 and 21.
        const int parent = number <= 11 ? 3 : number == 13 ? 4 : 2;
        pdf.SetObject(number, "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R /Contents " +
                                  std::to_string(number + 20) + " 0 R /Resources << >> >>");
        pdf.SetStream(number + 20, "", "0 0 1 rg 0 0 50 50 re f");
    }
    pdf.SetObject(21, "7");
    const fs::path path = folder / "nested.pdf";
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    return path;
}

uint32_t NumberOf(const CPDF_Page_Tree_Element& element)
{
    // Object numbers stay with a page dictionary wherever it moves, so the tests can compare
    // orders and trees as plain numbers.
    return element.GetOwnReference().GetObjectNumber();
}

// The tree as text ("2[3[10,11],12,4[13]]"), each child's Parent and each node's Count checked on
// the way (the Count as the node writes it, or as read when the tree comes from a file).
std::string TreeText(const CPDF_Pages_Node& node, CPDF_File& file, bool asRead)
{
    std::string text = std::to_string(NumberOf(node)) + "[";
    bool first = true;
    for (const auto& child : node.GetChildren()) {
        // The mismatches here are EXPECT failures, not ASSERT: the function returns a string,
        // which rules out ASSERT, and the rest of the tree is still printed for the message.
        EXPECT_EQ(child->GetParent(), &node) << NumberOf(*child);
        if (!first)
            text += ",";
        first = false;
        if (child->GetKind() == CPDF_Page_Tree_Element::kNode)
            text += TreeText(static_cast<const CPDF_Pages_Node&>(*child), file, asRead);
        else
            text += std::to_string(NumberOf(*child));
    }
    // After an edit in memory, the Count is taken from a dictionary the node builds at this
    // moment, which is what a save would need. After a load, it is the number the node holds. Both
    // must equal the pages actually counted below the node, so 2[3[10,11],12,4[13]] needs 4 at the
    // root, 2 at node 3 and 1 at node 4.
    const int64_t count =
        asRead ? node.GetCount()
               : ObjectCast<PDFObjectInt>(node.CreateDictionary(file)->Get("Count"))->GetInteger();
    EXPECT_EQ(count, node.CountPages()) << NumberOf(node);
    return text + "]";
}

std::string TreeText(Document& document, bool asRead = false)
{
    return TreeText(*document.GetPDFDocument()->GetPagesTree()->GetRoot(), document.GetFile(), asRead);
}

std::vector<uint32_t> PageOrder(Document& document)
{
    std::vector<uint32_t> numbers;
    // Asking the list for its pages also makes the ones not made yet, so a call to this function
    // readies the whole list. The error tests depend on that before they change the tree directly.
    for (int32_t i = 0; i < document.GetPageCount(); ++i)
        numbers.push_back(NumberOf(*document.GetPageList().PageAt(i)->GetPageDictionary()));
    return numbers;
}

// A document with a caret attached to its page list, and a clearer that detaches the caret and
// counts its calls. The clearer captures this, so an instance must stay where it was built.
struct EditedDocument
{
    explicit EditedDocument(const fs::path& path)
    {
        EXPECT_TRUE(document.Open(path));
        caret.SetPageList(&document.GetPageList());
        document.SetCaretClearer([this] {
            caret.ClearMarks();
            caret.SetPageList(nullptr);
            ++caretClears;
        });
    }

    // The document is declared ahead of the caret because the caret is built with its address, and
    // members are destroyed in reverse order, so the caret goes first.
    CountingDocument document;
    CCaret caret{&document};
    int caretClears = 0;
};

} // namespace

TEST(DocumentPageEdits, KeepThePageListAndTheTreeInStep)
{
    struct Case
    {
        const char* name;
        std::function<void(Document&)> edit;
        std::vector<uint32_t> order;
        std::string tree;
        // The pages marked modified (their content written anew on save), by object number: a
        // new page keeps its content as stored.
        std::vector<uint32_t> modified;
    };
    const PDFObjectReference outside(20, 0);
    // The target index names the page to go behind, and -1 means the front. A move counts it in
    // the list as it stood before the move: MovePage(0, 2) puts page 10 behind page 12, giving 11,
    // 12, 10, 13. The page joins the node of the page it goes behind, or at the front the node of
    // the former first page. Node 4 disappears from the tree once page 13 leaves it.
    const Case cases[] = {
        {"insert first",
         [&](Document& d) { d.Insert_New_Page(outside, -1); },
         {20, 10, 11, 12, 13},
         "2[3[20,10,11],12,4[13]]",
         {}},
        {"insert after the last",
         [&](Document& d) { d.Insert_New_Page(outside, 3); },
         {10, 11, 12, 13, 20},
         "2[3[10,11],12,4[13,20]]",
         {}},
        {"move forward",
         [](Document& d) { d.MovePage(0, 2); },
         {11, 12, 10, 13},
         "2[3[11],12,10,4[13]]",
         {10}},
        {"move back, emptying its node",
         [](Document& d) { d.MovePage(3, 0); },
         {10, 13, 11, 12},
         "2[3[10,13,11],12]",
         {13}},
        {"move to the first place",
         [](Document& d) { d.MovePage(2, -1); },
         {12, 10, 11, 13},
         "2[3[12,10,11],4[13]]",
         {12}},
        {"move to its own position",
         [](Document& d) {
             // None of these may change anything: page 2 goes behind itself, page 0 is already at
             // the front, and index 4 is beyond the last page, which is 3. The last call must also
             // not throw.
             d.MovePage(2, 2);
             d.MovePage(0, -1);
             d.MovePage(4, 0);
         },
         {10, 11, 12, 13},
         "2[3[10,11],12,4[13]]",
         {}},
        {"remove and re-insert",
         [](Document& d) {
             // RemovePage hands the page to the caller, and InsertPage takes it back. Page 11
             // returns behind index 0, page 10, and so into node 3 at its old place.
             std::unique_ptr<Page> page = d.RemovePage(1);
             EXPECT_EQ(d.GetPageCount(), 3);
             d.InsertPage(std::move(page), 0);
         },
         {10, 11, 12, 13},
         "2[3[10,11],12,4[13]]",
         {}},
        {"remove the only page of a node and re-insert it",
         [](Document& d) {
             // Taking out page 13 empties node 4, which leaves the tree. Index 2 is then page 12,
             // a direct child of the root, so page 13 comes back under the root and node 4 is not
             // restored.
             std::unique_ptr<Page> page = d.RemovePage(3);
             EXPECT_EQ(TreeText(d), "2[3[10,11],12]");
             d.InsertPage(std::move(page), 2);
         },
         {10, 11, 12, 13},
         "2[3[10,11],12,13]",
         {}},
        {"re-insert before the first page",
         [](Document& d) { d.InsertPage(d.RemovePage(2), -1); },
         {12, 10, 11, 13},
         "2[3[12,10,11],4[13]]",
         {}},
    };
    ScratchFolder folder("page-edits");
    const fs::path source = NestedTreePdf(folder.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The source file is opened afresh for each case, so no edit carries over into the next
        // one.
        EditedDocument edited(source);
        Document& document = edited.document;
        c.edit(document);
        EXPECT_EQ(PageOrder(document), c.order);
        EXPECT_EQ(TreeText(document), c.tree);
        // A move that relocates a page marks it, as MovePage(0, 2) does page 10. Taking a page out
        // and putting it back leaves it unmarked, and so does a move to its own position.
        std::vector<uint32_t> modified;
        for (int32_t i = 0; i < document.GetPageCount(); ++i)
            if (document.GetPageList().PageAt(i)->IsModified())
                modified.push_back(PageOrder(document)[static_cast<size_t>(i)]);
        EXPECT_EQ(modified, c.modified);
        // The number of clears depends on how many edits a case makes, so just a minimum is
        // checked here. The exact count has its own test below.
        EXPECT_GE(edited.caretClears, 1);
        EXPECT_FALSE(edited.caret.IsAttached());

        // The saved file holds the same tree and pages, each page at the size it had.
        const fs::path saved = folder.Path() / "saved.pdf";
        ASSERT_EQ(document.Save(WidePath(saved), DocumentInfoDefaults{}), Document::kSaved);
        // qpdf judges the file independently of the engine's own reader. Its exit code is also
        // nonzero for mere warnings, so 0 is a strict result.
        const ProcessResult check = RunProcess({"qpdf", "--check", saved.string()}, 60);
        EXPECT_EQ(check.exitCode, 0) << check.output << check.errorOutput;
        CountingDocument reread;
        ASSERT_TRUE(reread.Open(saved));
        EXPECT_EQ(PageOrder(reread), c.order);
        EXPECT_EQ(TreeText(reread, true), c.tree);
        // Pages moved out of node 3 keep the media box it gave them; the others keep the root's.
        // Every page's dictionary names the node that holds it.
        for (int32_t i = 0; i < reread.GetPageCount(); ++i) {
            const uint32_t number = PageOrder(reread)[static_cast<size_t>(i)];
            const CPDF_Page* page = reread.GetPageList().PageAt(i)->GetPageDictionary();
            // TreeText compared the parent pointers in memory; this loads the page's dictionary to
            // check its written Parent entry as well. The shared pointer must outlive the raw
            // dictionary and parent pointers taken from it.
            const std::shared_ptr<PDFObject> stored = reread.GetFile().LoadObjByRef(page->GetOwnReference());
            const auto* dictionary = ObjectCast<PDFObjectDictionary>(stored.get());
            ASSERT_NE(dictionary, nullptr);
            const auto* parent = ObjectCast<PDFObjectReference>(dictionary->Get("Parent"));
            ASSERT_NE(parent, nullptr) << number;
            EXPECT_EQ(parent->GetObjectNumber(), NumberOf(*page->GetParent())) << number;
            // Page 20 was in no Kids array before the edit, so it has no earlier width to keep.
            if (number == 20)
                continue;
            // Page 10 moved behind page 12 lies directly under the root, whose box is 200 wide,
            // yet must still measure 300. Page 12 moved into node 3 must likewise stay at 200.
            const float width = number == 10 || number == 11 ? 300.0f : 200.0f;
            EXPECT_EQ(reread.GetPageList().PageAt(i)->GetPageDictionary()->GetMediaBox().Width(), width)
                << number;
        }
    }
}

TEST(DocumentPageEdits, ClearTheCaretBeforeAndAfter)
{
    ScratchFolder folder("page-edits-caret");
    EditedDocument edited(NestedTreePdf(folder.Path()));
    edited.document.MovePage(0, 1);
    // One move clears the caret twice, once on each side of the change.
    EXPECT_EQ(edited.caretClears, 2);
    EXPECT_FALSE(edited.caret.IsAttached());
    edited.caretClears = 0;
    edited.document.InsertPage(edited.document.RemovePage(0), 0);
    // Removing and inserting are two separate edits with two clears each, hence 4 after the reset.
    EXPECT_EQ(edited.caretClears, 4);
}

TEST(DocumentPageEdits, ErrorsNameTheirCauseAndChangeNothing)
{
    ScratchFolder folder("page-edits-errors");
    const fs::path source = NestedTreePdf(folder.Path());
    {
        CountingDocument document;
        ASSERT_TRUE(document.Open(source));
        // Object 21 is a number, so the insertion must fail on the object's type, its index 0
        // being valid.
        const RaisedError error =
            CatchEngineError([&] { document.Insert_New_Page(PDFObjectReference(21, 0), 0); });
        EXPECT_EQ(error.code, 48);
        EXPECT_TRUE(error.HasLine("Message: Must be a dictionary")) << error.text;
        EXPECT_TRUE(error.HasLine("In file: Zelk_Document")) << error.text;
        EXPECT_TRUE(error.HasLine("In function: Zelk::Document::Insert_New_Page")) << error.text;
        EXPECT_EQ(PageOrder(document), (std::vector<uint32_t>{10, 11, 12, 13}));
        EXPECT_EQ(TreeText(document), "2[3[10,11],12,4[13]]");
        // A bad index is the page list's error.
        EXPECT_THROW(document.Insert_New_Page(PDFObjectReference(20, 0), 4), PageList::ZelkListException);
        EXPECT_THROW(document.RemovePage(4), PageList::ZelkListException);
    }
    {
        // A page whose node no longer holds its dictionary cannot be taken out. (The tree is
        // changed behind the list's back: every page is made first, as the list makes a page
        // from the tree when it is first asked for.)
        CountingDocument document;
        ASSERT_TRUE(document.Open(source));
        ASSERT_EQ(PageOrder(document), (std::vector<uint32_t>{10, 11, 12, 13}));
        CPDF_Page* page = document.GetPageList().PageAt(1)->GetPageDictionary();
        CPDF_Pages_Node* node = page->GetParent();
        // The caller now owns page 11's dictionary and must keep it alive, since the page in the
        // list still refers to it.
        std::unique_ptr<CPDF_Page_Tree_Element> detached = node->RemoveChild(page);
        const RaisedError error = CatchEngineError([&] { document.RemovePage(1); });
        EXPECT_EQ(error.code, 48);
        EXPECT_NE(error.text.find("Cannot find page for deleting"), std::string::npos) << error.text;
        // The failure must come before the list lets go of the page, so all four remain.
        EXPECT_EQ(document.GetPageCount(), 4);
        // Page 11 goes back behind page 10, so the node owns it again before the local pointer is
        // destroyed, which would happen ahead of the document.
        node->InsertAfterIndex(0, std::move(detached));
    }
    {
        // A page put back behind a page its node does not hold stays the caller's, whole.
        CountingDocument document;
        ASSERT_TRUE(document.Open(source));
        ASSERT_EQ(PageOrder(document), (std::vector<uint32_t>{10, 11, 12, 13}));
        std::unique_ptr<Page> taken = document.RemovePage(3);
        CPDF_Page* anchor = document.GetPageList().PageAt(0)->GetPageDictionary();
        CPDF_Pages_Node* node = anchor->GetParent();
        std::unique_ptr<CPDF_Page_Tree_Element> detached = node->RemoveChild(anchor);
        // With its parent set, the detached page 10 still leads to node 3, which does not have it
        // among its children. The insertion thus gets as far as the node's Insert_Page and fails
        // there.
        detached->SetParent(node);
        const RaisedError error = CatchEngineError([&] { document.InsertPage(std::move(taken), 0); });
        EXPECT_EQ(error.code, 48);
        EXPECT_NE(error.text.find("CPDF_Pages_Node::Insert_Page"), std::string::npos) << error.text;
        // std::move by itself moves nothing, so the page is still here if InsertPage threw before
        // taking it. A parameter taken by value would have emptied this pointer.
        ASSERT_NE(taken, nullptr);
        EXPECT_EQ(document.GetPageCount(), 3);
        // The same page can be inserted after the failure, now behind page 11, which node 3 does
        // hold. Page 10 is still detached, so the list shows it while the tree text does not.
        document.InsertPage(std::move(taken), 1);
        EXPECT_EQ(PageOrder(document), (std::vector<uint32_t>{10, 11, 13, 12}));
        EXPECT_EQ(TreeText(document), "2[3[11,13],12]");
        node->InsertAfterIndex(-1, std::move(detached));
    }
}

TEST(DocumentPageEdits, TheLastPageTakenOutGoesBackIntoTheRoot)
{
    ScratchFolder folder("page-edits-last");
    CountingDocument document;
    ASSERT_TRUE(document.Open(PagesPdf(folder.Path(), 1)));
    std::unique_ptr<Page> page = document.RemovePage(0);
    EXPECT_EQ(document.GetPageCount(), 0);
    // No page is left whose node could take this one, so it must go directly under the root,
    // object 2.
    document.InsertPage(std::move(page), -1);
    EXPECT_EQ(document.GetPageCount(), 1);
    EXPECT_EQ(TreeText(document), "2[10]");
    const fs::path saved = folder.Path() / "saved.pdf";
    ASSERT_EQ(document.Save(WidePath(saved), DocumentInfoDefaults{}), Document::kSaved);
    const ProcessResult check = RunProcess({"qpdf", "--check", saved.string()}, 60);
    EXPECT_EQ(check.exitCode, 0) << check.output << check.errorOutput;
}
