/*
 * Builds small PDF files from text, opens each as a CPDF_Document and compares what the engine
 * writes back, or the error it raises, with what is expected. A table of rows drives the first
 * test: Objects turns a row into the numbered objects of one file, and a row that names an error
 * class must be refused while the others must be read. For a file that is read, the page and
 * catalog dictionaries are written anew and searched for pieces of text. The two later tests build
 * their own trees to reach the limits kept by PageTreeLoadGuard, on nesting and on repeated pages;
 * the second of them changes a cap shared by the whole process and puts it back.
 */
#include "engine/document/structure/PDF_Document.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/engine/document/structure/PageTreeFiles.h"
#include "tests/support/RaisedError.h"

using namespace Zelk;
using ZelkTest::PageTreeFile;

namespace {

// The most derived class of the engine's family that the error is.
std::string ClassOf(const CZelk_Exception& error)
{
    // The first match wins, and a cast also succeeds for an object of a class derived from the one
    // named. A class therefore has to be tested before its own bases, and a new one belongs above
    // the base it extends.
    if (dynamic_cast<const COperand_Exception*>(&error))
        return "COperand_Exception";
    if (dynamic_cast<const CPages_Tree_Leaf_Exception*>(&error))
        return "CPages_Tree_Leaf_Exception";
    if (dynamic_cast<const CPages_Tree_Element_Exception*>(&error))
        return "CPages_Tree_Element_Exception";
    if (dynamic_cast<const CPages_Tree_Root_Exception*>(&error))
        return "CPages_Tree_Root_Exception";
    if (dynamic_cast<const CPages_Tree_Exception*>(&error))
        return "CPages_Tree_Exception";
    if (dynamic_cast<const CDocument_Exception*>(&error))
        return "CDocument_Exception";
    if (dynamic_cast<const CRoot_Exception*>(&error))
        return "CRoot_Exception";
    // Also the answer for an engine error of a class that is not in the list above.
    return "CZelk_Exception";
}

// One document: the catalog (object 1), the root node (2) and its one page (3), each given by its
// entries after the defaults (a whole object replaces the default where given), and objects 10 on.
struct Row
{
    // Shown by SCOPED_TRACE with every failure of the row, so it is what tells the rows apart in
    // the test output.
    const char* what;
    // Entries only: Objects adds the << and >>. A row that sets this field replaces the whole
    // default, so it has to repeat /Type and /Pages unless their absence is the case under test.
    std::string catalog = "/Type /Catalog /Pages 2 0 R";
    std::string node = "/Type /Pages /Kids [3 0 R] /Count 1";
    std::string page = "/Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]";
    // Bodies by object number, complete with their own brackets, unlike the three fields above. A
    // number that Objects already fills is replaced.
    std::map<int, std::string> objects = {};
    // Read: what the written page and catalog dictionaries hold and lack ("" checks nothing).
    std::vector<std::string> pageHas = {};
    // Giving this list or pageHas makes the test demand exactly one page. With both left out only
    // the number of pages is checked.
    std::vector<std::string> pageLacks = {};
    // Unlike the page lists, these two are searched for every row that is read, whatever the page
    // expectations are.
    std::vector<std::string> catalogHas = {};
    std::vector<std::string> catalogLacks = {};
    // Refused: the class, the code and a part of the text.
    std::string errorClass = "";
    // -1 is also what CatchEngineError reports when nothing was raised, so a refused row has to
    // set a code of its own.
    int code = -1;
    std::string text = "";
};

// Object 9 is left undefined on purpose by the defaults: rows use "9 0 R" as a reference that
// leads to nothing. Objects 10 and 11 are the targets for a box and a rotation given by reference,
// and 11 also serves as a number found where a tree node is expected.
std::map<int, std::string> Objects(const Row& row)
{
    std::map<int, std::string> objects = {{1, "<< " + row.catalog + " >>"},
                                          {2, "<< " + row.node + " >>"},
                                          {3, "<< " + row.page + " >>"},
                                          {10, "[0 0 300 400]"},
                                          {11, "90"}};
    // Assignment through operator[] replaces a default of the same number, where insert would keep
    // the default and drop the row's body.
    for (const auto& [number, body] : row.objects)
        objects[number] = body;
    return objects;
}

// The table is built at the first call and lives until the program ends, so the returned reference
// stays valid. Rows use designated initialisers: the fields must be named in the order Row
// declares them, and a field left out keeps its default.
const std::vector<Row>& Rows()
{
    // Expected pieces show the value after reading, not the input: a crop box [600 700 10 20] has
    // its corners sorted into [10 20 600 700], and a Rotate of -90 becomes -90 + 360 = 270. They
    // also follow the writer's spacing, which puts no space between a key and a name, string,
    // array or dictionary ("/Tabs/S") but one before a number ("/Rotate 90").
    static const std::vector<Row> rows = {
        // ---- pages read and written ----
        {.what = "a page without boxes takes the node's media box, and every box after it",
         .node = "/Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 100]",
         .page = "/Type /Page /Parent 2 0 R",
         .pageHas = {"/MediaBox[0 0 200 100]", "/CropBox[0 0 200 100]", "/Rotate 0", "/Parent 2 0 R"},
         .pageLacks = {"/BleedBox", "/TrimBox", "/ArtBox"}},
        {.what = "bleed, trim and art boxes other than the crop box are written",
         .page =
             "/Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /TrimBox [5 5 600 780] /ArtBox [0 0 612 792]",
         .pageHas = {"/TrimBox[5 5 600 780]"},
         .pageLacks = {"/BleedBox", "/ArtBox"}},
        {.what = "a crop box is normalised and the boxes after it copy it",
         .page = "/Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /CropBox [600 700 10 20]",
         .pageHas = {"/CropBox[10 20 600 700]"}},
        {.what = "a box given by reference",
         .page = "/Type /Page /Parent 2 0 R /MediaBox 10 0 R",
         .pageHas = {"/MediaBox[0 0 300 400]", "/CropBox[0 0 300 400]"}},
        {.what = "Rotate -90 is 270",
         .page = "/Type /Page /Parent 2 0 R /MediaBox [0 0 1 1] /Rotate -90",
         .pageHas = {"/Rotate 270"}},
        {.what = "Rotate as a real",
         .page = "/Type /Page /Parent 2 0 R /MediaBox [0 0 1 1] /Rotate 180.0",
         .pageHas = {"/Rotate 180"}},
        {.what = "Rotate by reference",
         .page = "/Type /Page /Parent 2 0 R /MediaBox [0 0 1 1] /Rotate 11 0 R",
         .pageHas = {"/Rotate 90"}},
        {.what = "numbers truncated, StructParents 0 kept, UserUnit 1 left out",
         .page =
             "/Type /Page /Parent 2 0 R /MediaBox [0 0 1 1] /Dur 2.5 /PZ 1.5 /StructParents 0 /UserUnit 1",
         .pageHas = {"/Dur 2", "/PZ 1", "/StructParents 0"},
         .pageLacks = {"/UserUnit"}},
        {.what = "UserUnit 2 written as a real, Tabs as a name",
         .page = "/Type /Page /Parent 2 0 R /MediaBox [0 0 1 1] /UserUnit 2 /Tabs /S",
         .pageHas = {"/UserUnit 2", "/Tabs/S"}},
        {.what = "LastModified as a hex string",
         .page = "/Type /Page /Parent 2 0 R /MediaBox [0 0 1 1] /LastModified <443a32303234>",
         .pageHas = {"/LastModified(D:2024)"}},
        {.what = "keys of the page's own, and entries of an unexpected kind, come back as read",
         .page = "/Type /Page /Parent 2 0 R /MediaBox [0 0 1 1] /Hid true /Group 7 /Tabs (R) /Annots /None",
         .pageHas = {"/Hid true", "/Group 7", "/Tabs(R)", "/Annots/None"}},
        {.what = "a Parent of another kind is written anew; a null Resources takes the node's",
         .node = "/Type /Pages /Kids [3 0 R] /Count 1 /Resources << /ProcSet [/PDF] >>",
         .page = "/Type /Page /Parent /Two /MediaBox [0 0 1 1] /Resources null",
         .pageHas = {"/Parent 2 0 R", "/Resources<</ProcSet[/PDF]>>"}},
        {.what = "no Contents read, none written; a page without Parent gets the node's",
         .page = "/Type /Page /MediaBox [0 0 1 1]",
         .pageHas = {"/Parent 2 0 R"},
         .pageLacks = {"/Contents"}},
        {.what = "resources by reference are written inline; the node's pass down",
         .node = "/Type /Pages /Kids [3 0 R] /Count 1 /Resources << /ProcSet [/PDF] >>",
         .pageHas = {"/Resources<</ProcSet[/PDF]>>"}},
        {.what = "a node without Kids has no pages", .node = "/Type /Pages /Count 0", .pageHas = {}},
        // ---- catalogs read and written ----
        {.what = "a catalog without Type is written with Type /Catalog, and without empty names",
         .catalog = "/Pages 2 0 R",
         .catalogHas = {"/Type/Catalog", "/Pages 2 0 R"},
         .catalogLacks = {"/Version", "/PageLayout", "/PageMode", "/Names", "/NeedsRendering"}},
        {.what = "names, other keys and entries of an unexpected kind come back as read",
         .catalog = "/Type /Catalog /Pages 2 0 R /Version /1.6 /PageMode /UseOutlines /Lang /en-US "
                    "/OpenAction /Start /Threads null /Extensions << /ADBE << /ExtensionLevel 3 >> >> "
                    "/NeedsRendering false /Metadata (none)",
         .catalogHas = {"/Version/1.6", "/PageMode/UseOutlines", "/Lang/en-US", "/OpenAction/Start",
                        "/Threads null", "/Extensions<</ADBE<</ExtensionLevel 3>>>>", "/Metadata(none)"},
         .catalogLacks = {"/NeedsRendering"}},
        {.what = "a direct PageLabels stays inline; NeedsRendering true is written; Lang as read",
         .catalog =
             "/Type /Catalog /Pages 2 0 R /PageLabels << /Nums [0 << /S /r >>] >> /NeedsRendering true "
             "/Lang <656e> /OpenAction [3 0 R /Fit]",
         .catalogHas = {"/PageLabels<</Nums[0 <</S/r>>]>>", "/NeedsRendering true", "/Lang<656e>",
                        "/OpenAction[3 0 R /Fit]"}},
        // ---- refused ----
        {.what = "a catalog of Type /Root",
         .catalog = "/Type /Root /Pages 2 0 R",
         .errorClass = "CRoot_Exception",
         .code = 34,
         .text = "Exception thrown: \nRoot key /Type doesn't have /Catalog value"},
        {.what = "a catalog Type that is no name",
         .catalog = "/Type (Catalog) /Pages 2 0 R",
         .errorClass = "CRoot_Exception",
         .code = 34,
         .text = "Message: Root key /Type isn't name object\nIn file: PDF_Root\nIn function: "
                 "Zelk::CPDF_Root::CPDF_Root"},
        {.what = "Pages that is no reference",
         .catalog = "/Type /Catalog /Pages << /Type /Pages >>",
         .errorClass = "CRoot_Exception",
         .code = 34,
         .text = "Root key /Pages isn't reference"},
        {.what = "a catalog without Pages",
         .catalog = "/Type /Catalog",
         .errorClass = "CPages_Tree_Root_Exception",
         .code = 42,
         .text = "Missing pages tree root"},
        {.what = "Pages leading to nothing",
         .catalog = "/Type /Catalog /Pages 9 0 R",
         .errorClass = "CPages_Tree_Root_Exception",
         .code = 43,
         .text = "Pages tree root not found"},
        {.what = "Pages leading to a number",
         .catalog = "/Type /Catalog /Pages 11 0 R",
         .errorClass = "CPages_Tree_Root_Exception",
         .code = 44,
         .text = "Can't load pages tree root"},
        {.what = "a root that is a page",
         .node = "/Type /Page /MediaBox [0 0 1 1]",
         .errorClass = "CPages_Tree_Exception",
         .code = 45,
         .text = "Page tree node type isn't Node"},
        {.what = "a leaf without Type",
         .page = "/Parent 2 0 R /MediaBox [0 0 1 1]",
         .errorClass = "CPages_Tree_Element_Exception",
         .code = 48,
         .text = "Wrong pages tree node format"},
        {.what = "a kid that is no reference",
         .node = "/Type /Pages /Kids [<< /Type /Page >>] /Count 1",
         .errorClass = "CPages_Tree_Element_Exception",
         .code = 46,
         .text = "Kid is not a reference"},
        {.what = "a kid that is a number",
         .node = "/Type /Pages /Kids [11 0 R] /Count 1",
         .errorClass = "CPages_Tree_Element_Exception",
         .code = 48,
         .text = "Message: Wrong page node format\nIn file: PDF_Pages_Node\nIn function: "
                 "Zelk::CPDF_Pages_Node::Load_Pages"},
        {.what = "a node Count that is no integer",
         .node = "/Type /Pages /Kids [3 0 R] /Count /Two",
         .errorClass = "CPages_Tree_Exception",
         .code = 45,
         .text = "Exception thrown: \nCount"},
        {.what = "a node MediaBox leading to nothing",
         .node = "/Type /Pages /Kids [3 0 R] /Count 1 /MediaBox 9 0 R",
         .errorClass = "CPages_Tree_Exception",
         .code = 45,
         .text = "Message: Inheritable MediaBox\nIn file: PDF_Pages_Node"},
        {.what = "a page Rotate that is a name",
         .page = "/Type /Page /Parent 2 0 R /Rotate /Ninety",
         .errorClass = "CPages_Tree_Leaf_Exception",
         .code = 49,
         .text = "Message: Page object format error: Rotate\nIn file: PDF_Page\nIn function: "
                 "Zelk::CPDF_Page::CPDF_Page"},
        {.what = "a page MediaBox that is a name",
         .page = "/Type /Page /Parent 2 0 R /MediaBox /Letter",
         .errorClass = "CPages_Tree_Leaf_Exception",
         .code = 49,
         .text = "Page object format error: MediaBox"},
        {.what = "a page MediaBox of three numbers",
         .page = "/Type /Page /Parent 2 0 R /MediaBox [0 0 612]",
         .errorClass = "COperand_Exception",
         .code = 56},
        {.what = "Kids leading back to the root",
         .node = "/Type /Pages /Kids [12 0 R] /Count 1",
         .objects = {{12, "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R] /Count 1 >>"}},
         .errorClass = "CPages_Tree_Element_Exception",
         .code = 48,
         .text = "Page tree node 2 is its own ancestor: the Kids entries loop"},
        {.what = "a node that is a kid of itself",
         .node = "/Type /Pages /Kids [2 0 R] /Count 1",
         .errorClass = "CPages_Tree_Element_Exception",
         .code = 48,
         .text = "Page tree node 2 is its own ancestor"},
        {.what = "a node reached twice",
         .node = "/Type /Pages /Kids [12 0 R 12 0 R] /Count 2",
         .objects = {{12, "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R] /Count 1 >>"}},
         .errorClass = "CPages_Tree_Element_Exception",
         .code = 48,
         .text = "Page tree node 12 is reached twice"},
    };
    return rows;
}

} // namespace

// Each row gets its own file. A refused row is checked for class, code and text; any other row
// goes on to the pages and then to the catalog.
TEST(CatalogAndPageTree, DictionariesAreReadAsStoredValuesOrRefused)
{
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.what);
        PageTreeFile pdf(Objects(row));
        // Declared outside the lambda so that the document outlives the call that creates it, and
        // after pdf so that it is destroyed before pdf is.
        std::unique_ptr<CPDF_Document> document;
        // Opened outside the catch below, so the error compared with the row is one raised by the
        // document's constructor, not by opening the file.
        CPDF_File& file = pdf.Open();
        const ZelkTest::RaisedError error = ZelkTest::CatchEngineError(
            [&] { document = std::make_unique<CPDF_Document>(file, DocumentInfoDefaults{}); });
        // CatchEngineError hands back the code and text but not the exception object, and ClassOf
        // needs that object for its casts. The document is therefore constructed a second time on
        // the same file, which also shows that the refusal repeats.
        if (!row.errorClass.empty()) {
            try {
                CPDF_Document again(file, DocumentInfoDefaults{});
                // Reached only if the second attempt does not throw. The failure is recorded and
                // the checks of code and text still run.
                ADD_FAILURE() << "read";
            } catch (const CZelk_Exception& e) {
                // Caught by reference, which keeps the dynamic type. Catching by value would slice
                // the error to CZelk_Exception and every row would report that class.
                EXPECT_EQ(ClassOf(e), row.errorClass);
            }
            EXPECT_EQ(error.code, row.code);
            EXPECT_NE(error.text.find(row.text), std::string::npos) << error.text;
            // A refused row leaves document null, and everything below dereferences it.
            continue;
        }
        // An ASSERT returns from the whole test, so the rows after a wrongly refused one are not
        // run. It has to stop here because document would be null.
        ASSERT_EQ(error.code, -1) << error.text;
        const ZelkList<CPDF_Page*> pages = document->GetPagesTree()->GetPages();
        if (!row.pageHas.empty() || !row.pageLacks.empty()) {
            // Stops the test before pages[0] is taken from a list that may be empty.
            ASSERT_EQ(pages.Count(), 1);
            CPDF_Page& page = *pages[0];
            // The page's own contents are handed back to it, so the row without Contents can check
            // that none are written for a page that had none.
            const std::string written = ZelkTest::Written(*page.CreateDictionary(page.GetContents()));
            // Plain substring search over the whole dictionary: the pieces may come in any order,
            // and a piece may also match inside a nested value.
            for (const std::string& part : row.pageHas)
                EXPECT_NE(written.find(part), std::string::npos) << part << " in " << written;
            for (const std::string& part : row.pageLacks)
                EXPECT_EQ(written.find(part), std::string::npos) << part << " in " << written;
        } else {
            // Judged from the row's own text: the default node has Kids and must give one page,
            // while "/Type /Pages /Count 0" must give none. Rows that only look at the catalog
            // come through here as well.
            EXPECT_EQ(pages.Count(), row.node.find("Kids") == std::string::npos ? 0 : 1);
        }
        // The reference given here is what the catalog is to write as its Pages. It is 2 0 R, the
        // number of the root node in every file of this table, so the rows can expect "/Pages 2 0
        // R".
        const std::string catalog =
            ZelkTest::Written(*document->GetRoot()->CreateDictionary(PDFObjectReference(2, 0)));
        for (const std::string& part : row.catalogHas)
            EXPECT_NE(catalog.find(part), std::string::npos) << part << " in " << catalog;
        for (const std::string& part : row.catalogLacks)
            EXPECT_EQ(catalog.find(part), std::string::npos) << part << " in " << catalog;
    }
}

// Builds a chain of nodes numbered from 100, one level each, first too long and then cut to the
// longest length allowed.
TEST(CatalogAndPageTree, ATreeDeeperThanTheCapIsRefusedWithoutExhaustingTheStack)
{
    // Each node holds the next one; the last holds the page.
    const int depth = PageTreeLoadGuard::kMaxDepth + 20;
    // The single page is object 2 here, outside the range of the nodes, so the chain can be made
    // longer without a clash of numbers.
    std::map<int, std::string> objects = {{1, "<< /Type /Catalog /Pages 100 0 R >>"},
                                          {2, "<< /Type /Page /MediaBox [0 0 1 1] >>"}};
    for (int level = 0; level < depth; ++level) {
        // Level 0 is object 100 and points to 101, and so on; the last level points to the page.
        // With a cap of 256, the number in the expected text, depth is 276 and the nodes are 100
        // to 375.
        const int kid = level + 1 < depth ? 101 + level : 2;
        objects[100 + level] = "<< /Type /Pages /Kids [" + std::to_string(kid) + " 0 R] /Count 1 >>";
    }
    PageTreeFile pdf(objects);
    const ZelkTest::RaisedError error = ZelkTest::CatchEngineError([&] { pdf.OpenDocument(); });
    // Loops and repeats in the tree are refused with code 48 too, so only the text below proves
    // that it was the depth.
    EXPECT_EQ(error.code, 48);
    // The number is written out in the text, so a change of kMaxDepth has to be repeated here.
    EXPECT_NE(error.text.find("the page tree is deeper than 256 levels"), std::string::npos) << error.text;

    // A tree just within the cap opens.
    objects[100 + PageTreeLoadGuard::kMaxDepth - 1] = "<< /Type /Pages /Kids [2 0 R] /Count 1 >>";
    // With a cap of 256, object 355 now holds the page itself, which leaves nodes 100 to 355,
    // exactly 256 levels. Objects 356 onwards are still in the map, but no Kids entry leads to
    // them from the root.
    PageTreeFile within(objects, "pagetree-within");
    EXPECT_EQ(within.OpenDocument().CountPages(), 1);
}

// Tries the last accepted and the first refused number of repeats, under a cap lowered to 40.
TEST(CatalogAndPageTree, APageRepeatedBeyondTheCapIsRefused)
{
    // One page dictionary in every place of the Kids: each place counts, up to the cap.
    auto kids = [](int count) {
        std::string text;
        // Six characters for each "3 0 R ". The cast comes first so that the product is computed
        // as size_t and not as int.
        text.reserve(static_cast<size_t>(count) * 6);
        for (int i = 0; i < count; ++i)
            text += "3 0 R ";
        return text;
    };
    // The program's cap; the test lowers it to reach it with a small tree.
    EXPECT_EQ(PageTreeLoadGuard::kMaxRepeatedPages, 100000);
    // The value found now is the one restored at the end. If something earlier had left another
    // cap in place, the test stops before changing it.
    ASSERT_EQ(PageTreeLoadGuard::MaxRepeatedPages(), PageTreeLoadGuard::kMaxRepeatedPages);
    // Restoring in a destructor covers every way out of the test, a failed ASSERT or an exception
    // included. The cap is static, so a lowered one would otherwise stay in force for the tests
    // that run later in the same process.
    struct LoweredCap
    {
        // Runs when lowered is defined: it sets the cap to 40 and keeps the returned previous
        // value for the destructor.
        int32_t program = PageTreeLoadGuard::SetMaxRepeatedPages(40);
        ~LoweredCap() { PageTreeLoadGuard::SetMaxRepeatedPages(program); }
    } lowered;
    const int cap = PageTreeLoadGuard::MaxRepeatedPages();
    // The node has no Count entry, so the page totals expected below have to come from the Kids
    // themselves.
    auto objects = [&](int count) {
        return std::map<int, std::string>{{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                          {2, "<< /Type /Pages /Kids [" + kids(count) + "] >>"},
                                          {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1 1] >>"}};
    };
    // The first place is not a repeat: 41 places are one page and 40 repeats, which just reaches
    // the cap.
    PageTreeFile within(objects(cap + 1), "pagetree-repeats");
    EXPECT_EQ(within.OpenDocument().CountPages(), cap + 1);
    // 42 places make 41 repeats, one more than the cap allows.
    PageTreeFile beyond(objects(cap + 2), "pagetree-too-many");
    const ZelkTest::RaisedError error = ZelkTest::CatchEngineError([&] { beyond.OpenDocument(); });
    EXPECT_EQ(error.code, 48);
    // The 40 in the text is the lowered cap, so it has to change together with the value passed to
    // SetMaxRepeatedPages.
    EXPECT_NE(error.text.find("repeats pages too often: the page tree names the same pages over 40 times"),
              std::string::npos)
        << error.text;
}
