/*
 * Checks the outline tree of a PDF, first on small files built from object text, then on real
 * files whose listing is compared with what qpdf and mutool read. A test maps object numbers to
 * object bodies, OutlineFile makes an open document of them, and Load builds the tree. Nodes taken
 * from the outline are handed back to it to ask for titles, counts, destinations and actions, and
 * a null node stands for the Outlines dictionary itself. Changes to the tree land in the objects
 * of the open file, so the tests that make them also save, reopen and load again.
 */
#include "engine/document/navigation/PDFOutlineHierarchy.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/document/navigation/PDFActionGoTo.h"
#include "engine/document/navigation/PDFActionTree.h"
#include "engine/document/structure/PDF_Destination.h"
#include "engine/document/structure/PDF_Root.h"
#include "tests/engine/document/navigation/OutlineFiles.h"
#include "tests/support/RaisedError.h"

using namespace Zelk;
using ZelkTest::OutlineFile;

namespace {

// An item under the Outlines dictionary 20 with the entries given.
std::string Item(const std::string& entries, int parent = 20)
{
    // The entries are pasted in as raw PDF text, so a case can give an item missing, wrong or
    // looping links. Item("/Next 5") gives "<< /Parent 20 0 R /Next 5 >>". An item below another
    // item needs its own parent number.
    return "<< /Parent " + std::to_string(parent) + " 0 R " + entries + " >>";
}

// The error the outline of the file raises as it loads, with its class checked.
struct LoadError
{
    // Stays -1 with an empty text when the constructor raises nothing, so a file that loads by
    // mistake fails the comparison with 36 or 37.
    int32_t code = -1;
    std::string text;
    bool outlineClass = false;
};

// Load answers null for a broken outline and drops the reason, so this runs the constructor itself
// to reach the code and the text. The reference is dereferenced at once, so the file's catalog
// must have an Outlines entry that yields one.
LoadError LoadErrorOf(OutlineFile& pdf)
{
    LoadError error;
    try {
        const auto* reference = pdf.document->GetRoot()->GetDictionary(CPDF_Root::kOutlines)->GetReference();
        PDFOutlineHierarchy outline(pdf.File(), *pdf.document->GetRoot(), *reference);
    } catch (const COutline_Hierarchy_Exception& e) {
        // Handlers are tried in order, so the outline's own class has to come before the general
        // engine class. The flag then tells which of the two was caught.
        error = {e.GetCode(), e.GetText().Str(), true};
    } catch (const CZelk_Exception& e) {
        error = {e.GetCode(), e.GetText().Str(), false};
    }
    return error;
}

} // namespace

TEST(PDFOutlineHierarchy, ABrokenOutlineFailsWithItsErrorAndTheDocumentOpensWithoutIt)
{
    // Links for the cases with two items, 21 and 22. The spaces at both ends let it stand directly
    // between the dictionary brackets.
    const std::string two = " /First 21 0 R /Last 22 0 R ";
    // One broken file and the error it must raise. Code 36 marks a fault found while the
    // dictionary or its chain of items is read, 37 a Next or Prev that is no reference. For
    // example, with First and Last both 21 but a Next from 21 to 22, the walk ends at 22, which
    // differs from Last, and gives "Wrong Last Node". The same message comes when item 21 has no
    // object at all.
    struct Case
    {
        const char* name;
        std::map<int, std::string> objects;
        int32_t code;
        const char* message;
        const char* function;
    } cases[] = {
        {"Outlines no dictionary", {{20, "[21 0 R]"}}, 36, "Outlines not dictionary", "PDFOutlineHierarchy"},
        {"Type no name",
         {{20, "<< /Type (Outlines) >>"}},
         36,
         "Outline key /Type isn't name object",
         "PDFOutlineHierarchy"},
        {"Type other",
         {{20, "<< /Type /Catalog >>"}},
         36,
         "Outline key /Type doesn't have /Outlines value",
         "PDFOutlineHierarchy"},
        {"First without Last",
         {{20, "<< /First 21 0 R /Last null >>"}, {21, Item("")}},
         36,
         "First without Last",
         "LoadNodes"},
        {"Last without First",
         {{20, "<< /Last 21 0 R >>"}, {21, Item("")}},
         36,
         "Last without First",
         "LoadNodes"},
        {"First no reference",
         {{20, "<< /First 21 /Last 21 0 R >>"}, {21, Item("")}},
         36,
         "Outline key /First isn't reference",
         "LoadNodes"},
        {"Last no reference",
         {{20, "<< /First 21 0 R /Last [21 0 R] >>"}, {21, Item("")}},
         36,
         "Outline key /Last isn't reference",
         "LoadNodes"},
        {"item no dictionary",
         {{20, "<< /First 21 0 R /Last 21 0 R >>"}, {21, "(item)"}},
         36,
         "Outlines not dictionary",
         "LoadNodes"},
        {"nested item no dictionary",
         {{20, "<< /First 21 0 R /Last 21 0 R >>"}, {21, Item("/First 22 0 R /Last 22 0 R")}, {22, "7"}},
         36,
         "Outlines not dictionary",
         "LoadNodes"},
        {"Prev elsewhere",
         {{20, "<<" + two + ">>"}, {21, Item("/Next 22 0 R")}, {22, Item("/Prev 20 0 R")}},
         36,
         "Outline /First key dictionary has invalid /Prev key",
         "LoadNodes"},
        {"Prev on the first item",
         {{20, "<<" + two + ">>"}, {21, Item("/Prev 22 0 R /Next 22 0 R")}, {22, Item("/Prev 21 0 R")}},
         36,
         "Outline /First key dictionary has invalid /Prev key",
         "LoadNodes"},
        {"Last not the last item",
         {{20, "<< /First 21 0 R /Last 21 0 R >>"}, {21, Item("/Next 22 0 R")}, {22, Item("/Prev 21 0 R")}},
         36,
         "Wrong Last Node",
         "LoadNodes"},
        {"chain ends at no object",
         {{20, "<< /First 21 0 R /Last 21 0 R >>"}},
         36,
         "Wrong Last Node",
         "LoadNodes"},
        {"Next no reference",
         {{20, "<<" + two + ">>"}, {21, Item("/Next 5")}, {22, Item("/Prev 21 0 R")}},
         37,
         "Next not EPOT_Reference",
         "GetNextReference"},
        {"Prev no reference",
         {{20, "<<" + two + ">>"}, {21, Item("/Prev (x) /Next 22 0 R")}},
         37,
         "Prev not EPOT_Reference",
         "GetPrevReference"},
        // Loops: each would walk for ever without the record of the items met.
        {"First leads back to the parent",
         {{20, "<< /First 21 0 R /Last 21 0 R >>"}, {21, Item("/First 20 0 R /Last 20 0 R")}},
         36,
         "Outline item reached twice",
         "LoadNodes"},
        {"First leads back to the item itself",
         {{20, "<< /First 21 0 R /Last 21 0 R >>"}, {21, Item("/First 21 0 R /Last 21 0 R")}},
         36,
         "Outline item reached twice",
         "LoadNodes"},
        {"Next leads back to the first item",
         {{20, "<<" + two + ">>"}, {21, Item("/Next 22 0 R")}, {22, Item("/Prev 21 0 R /Next 21 0 R")}},
         36,
         "Outline item reached twice",
         "LoadNodes"},
        {"a grandchild's First leads back to the top",
         {{20, "<< /First 21 0 R /Last 21 0 R >>"},
          {21, Item("/First 22 0 R /Last 22 0 R")},
          {22, Item("/First 21 0 R /Last 21 0 R", 21)}},
         36,
         "Outline item reached twice",
         "LoadNodes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutlineFile pdf(c.objects);
        // The failure has to stay inside the outline: Load gives null, and the page tree still
        // counts the two pages of the built file.
        EXPECT_EQ(PDFOutlineHierarchy::Load(*pdf.document), nullptr);
        EXPECT_EQ(pdf.document->CountPages(), 2);
        const LoadError error = LoadErrorOf(pdf);
        EXPECT_TRUE(error.outlineClass);
        EXPECT_EQ(error.code, c.code);
        // The newline is part of the search, so the message must end there: a longer message that
        // merely begins with the same words doesn't match. The function name below is matched the
        // same way.
        EXPECT_NE(error.text.find(std::string("Message: ") + c.message + "\n"), std::string::npos)
            << error.text;
        EXPECT_NE(
            error.text.find(std::string("In function: Zelk::PDFOutlineHierarchy::") + c.function + "\n"),
            std::string::npos)
            << error.text;
    }
}

TEST(PDFOutlineHierarchy, AnOutlineNestedDeeperThanTheBoundFailsInsteadOfExhaustingTheStack)
{
    // A chain of single children, each the parent of the next, one level past the bound.
    std::map<int, std::string> objects{{20, "<< /First 100 0 R /Last 100 0 R >>"}};
    // One item per level, so the number of items equals the depth. With a bound of 4 this would
    // make 5 items, numbered 100 to 104.
    const int depth = PDFOutlineHierarchy::kMaxDepth + 1;
    for (int i = 0; i < depth; ++i) {
        const int number = 100 + i;
        const std::string child = std::to_string(number + 1) + " 0 R";
        // Every item but the last names its single child as both First and Last. The first item
        // hangs from the Outlines dictionary 20, each later one from the number before it.
        objects[number] =
            Item(i + 1 < depth ? "/Title (x) /First " + child + " /Last " + child : "/Title (x)",
                 i == 0 ? 20 : number - 1);
    }
    OutlineFile pdf(objects);
    EXPECT_EQ(PDFOutlineHierarchy::Load(*pdf.document), nullptr);
    const LoadError error = LoadErrorOf(pdf);
    EXPECT_EQ(error.code, 36);
    EXPECT_NE(error.text.find("Message: Outline items nested too deeply\n"), std::string::npos) << error.text;

    // At the bound itself the outline loads whole.
    objects.erase(100 + depth - 1);
    // The new last item is rewritten without First and Last, because its old body still points at
    // the object just erased and would fail as a chain that ends at no object. With a bound of 4,
    // item 104 is gone and 103 becomes a leaf under 102.
    objects[100 + depth - 2] = Item("/Title (x)", 100 + depth - 3);
    OutlineFile fits(objects);
    auto outline = PDFOutlineHierarchy::Load(*fits.document);
    ASSERT_NE(outline, nullptr);
    int levels = 0;
    // Starts at the top item and steps down through first children until a leaf answers null. Each
    // level holds one item, so the steps count the levels.
    for (const PDFOutlineNode* node = outline->GetFirstChild(nullptr); node;
         node = outline->GetFirstChild(node))
        ++levels;
    EXPECT_EQ(levels, PDFOutlineHierarchy::kMaxDepth);
}

// Keeps two results apart: an Outlines dictionary without items loads as an outline with no
// children, while a catalog without Outlines gives no outline at all.
TEST(PDFOutlineHierarchy, EmptyAndAbsentOutlines)
{
    {
        // A null First or Last counts as absent. Were it taken as present, the second file would
        // fail the check that both links are references.
        SCOPED_TRACE("no First and Last, or null ones");
        for (const char* outlines :
             {"<< /Type /Outlines >>", "<< /First null /Last null /Count 0 >>", "<< >>"}) {
            OutlineFile pdf({{20, outlines}});
            auto outline = PDFOutlineHierarchy::Load(*pdf.document);
            ASSERT_NE(outline, nullptr) << outlines;
            EXPECT_EQ(outline->GetFirstChild(nullptr), nullptr);
            EXPECT_EQ(outline->GetLastChild(nullptr), nullptr);
        }
    }
    {
        SCOPED_TRACE("no Outlines in the catalog");
        OutlineFile pdf({}, "");
        EXPECT_EQ(PDFOutlineHierarchy::Load(*pdf.document), nullptr);
    }
    {
        SCOPED_TRACE("Outlines held directly by the catalog");
        // The dictionary sits inside the catalog and has no object number of its own, and its item
        // has no Parent entry. The outline must load without either.
        OutlineFile pdf({{21, "<< /Title (Direct) >>"}}, "/Outlines << /First 21 0 R /Last 21 0 R >>");
        auto outline = PDFOutlineHierarchy::Load(*pdf.document);
        ASSERT_NE(outline, nullptr);
        EXPECT_EQ(ZelkTest::OutlineShape(*outline), "Direct");
    }
}

TEST(PDFOutlineHierarchy, NavigationFollowsTheChainsAndHidesTheRoot)
{
    OutlineFile pdf({{20, "<< /Type /Outlines /First 21 0 R /Last 23 0 R /Count 4 >>"},
                     {21, Item("/Title (A) /Next 22 0 R /First 24 0 R /Last 24 0 R /Count 1")},
                     {22, Item("/Title (B) /Prev 21 0 R /Next 23 0 R")},
                     {23, Item("/Title (C) /Prev 22 0 R")},
                     {24, Item("/Title (A1)", 21)}});
    auto outline = PDFOutlineHierarchy::Load(*pdf.document);
    ASSERT_NE(outline, nullptr);
    // Brackets hold the children of the item before them, so A has the one child A1, and B and C
    // are its siblings.
    EXPECT_EQ(ZelkTest::OutlineShape(*outline), "A(A1) B C");
    const PDFOutlineNode* a = outline->GetFirstChild(nullptr);
    const PDFOutlineNode* c = outline->GetLastChild(nullptr);
    const PDFOutlineNode* a1 = outline->GetFirstChild(a);
    ASSERT_TRUE(a && c && a1);
    EXPECT_EQ(outline->GetTitle(c).ToUtf8(), "C");
    EXPECT_EQ(a->Next()->Next(), c);
    EXPECT_EQ(c->Prev()->Prev(), a);
    EXPECT_EQ(a->Prev(), nullptr);
    EXPECT_EQ(c->Next(), nullptr);
    // The Parent entry of A names object 20, but the answer is null: callers never get a node for
    // the Outlines dictionary. A1 below does get its real parent.
    EXPECT_EQ(outline->GetParent(a), nullptr);
    EXPECT_EQ(outline->GetParent(a1), a);
    EXPECT_EQ(outline->GetLastChild(a), a1);
    EXPECT_EQ(outline->GetFirstChild(a1), nullptr);
    // With a null node the count comes from the Outlines dictionary. Its 4 stands for A, B and C
    // plus A1, which shows because the count of A is positive.
    EXPECT_EQ(outline->GetCount(nullptr), 4);
    EXPECT_EQ(outline->GetReference().GetObjectNumber(), 20u);
}

TEST(PDFOutlineHierarchy, ItemPropertiesReadAsTheyAreStored)
{
    struct Case
    {
        const char* entries;
        const char* title;
        // Alpha is always FF, and each component is multiplied by 255, cut to a whole number and
        // kept to its low byte. So 0.5 gives 127, or 7F; 2 gives 510, or FE; -1 gives -255, or 01;
        // and a string gives 0. An array without exactly three elements gives black.
        uint32_t color;
        int32_t flags;
        // Only an integer is read as a count, so 2.0 gives 0, whereas a real number in F is cut to
        // its whole part and 2.7 gives 2. An item is open only when its count is above zero.
        int32_t count;
        bool open;
    } cases[] = {
        {"/Title (Tab\there) /C [1 0 0] /F 3 /Count 2", "Tab here", 0xFFFF0000u, 3, 2, true},
        {"/Title <FEFF04160001> /C [0.5 0.5 0.5] /F 2.7 /Count -1", "\xD0\x96 ", 0xFF7F7F7Fu, 2, -1, false},
        {"/Title 30 0 R /C [0 1] /F /Bold /Count 2.0", "Held \xE2\x80\xA2 apart", 0xFF000000u, 0, 0, false},
        {"/Title /Name /C [0 0.25 1 0] /Count 0", "", 0xFF000000u, 0, 0, false},
        {"/C [2 -1 (x)]", "", 0xFFFE0100u, 0, 0, false},
        {"/C 31 0 R", "", 0xFF00FF00u, 0, 0, false},
    };
    // Objects 30 and 31 are a title and a colour held by reference, to show that both are
    // followed. Byte 80 in the title is a bullet in PDFDocEncoding, hence the three UTF-8 bytes
    // expected for it.
    std::map<int, std::string> objects{{30, "(Held \x80 apart)"}, {31, "[0 1 0]"}};
    const int count = static_cast<int>(std::size(cases));
    objects[20] = "<< /First 21 0 R /Last " + std::to_string(20 + count) + " 0 R >>";
    // Chains the cases as siblings in table order, six of them as items 21 to 26. The first gets
    // no Prev and the last no Next, as the loader demands of a chain.
    for (int i = 0; i < count; ++i) {
        const int number = 21 + i;
        std::string links;
        if (i > 0)
            links += " /Prev " + std::to_string(number - 1) + " 0 R";
        if (i + 1 < count)
            links += " /Next " + std::to_string(number + 1) + " 0 R";
        objects[number] = Item(cases[i].entries + links);
    }
    OutlineFile pdf(objects);
    auto outline = PDFOutlineHierarchy::Load(*pdf.document);
    ASSERT_NE(outline, nullptr);
    const PDFOutlineNode* node = outline->GetFirstChild(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(outline->GetTitle(node).ToUtf8(), c.title);
        EXPECT_EQ(outline->GetColor(node), c.color);
        EXPECT_EQ(outline->GetFlags(node), c.flags);
        EXPECT_EQ(outline->GetCount(node), c.count);
        EXPECT_EQ(outline->IsOpen(node), c.open);
        node = node->Next();
    }
    // The walk must end with the table. A node left here would mean the chain is longer than the
    // cases.
    EXPECT_EQ(node, nullptr);
}

// A Dest may be an array, a string looked up in the name tree 41, or a name looked up in the
// catalog's Dests dictionary 42. The faulty entries of two items do not stop the outline from
// loading; they raise their errors only when that item is asked.
TEST(PDFOutlineHierarchy, DestinationsAndActionsResolveAsGoToActionsDo)
{
    OutlineFile pdf(
        {{20, "<< /First 21 0 R /Last 27 0 R >>"},
         {21, Item("/Title (array) /Dest [4 0 R /Fit] /Next 22 0 R")},
         {22, Item("/Title (tree) /Dest (chapter) /Prev 21 0 R /Next 23 0 R")},
         {23, Item("/Title (name) /Dest /Old /Prev 22 0 R /Next 24 0 R")},
         {24, Item("/Title (nowhere) /Dest (missing) /A << /S /URI /URI (https://example.org/) >> "
                   "/Prev 23 0 R /Next 25 0 R")},
         {25, Item("/Title (broken) /Dest (bad) /Prev 24 0 R /Next 26 0 R")},
         {26, Item("/Title (action) /A 40 0 R /Prev 25 0 R /Next 27 0 R")},
         {27, Item("/Title (bad action) /A 5 /Prev 26 0 R")},
         {40, "<< /S /GoTo /D [3 0 R /XYZ 10 20 0] /Next << /S /URI /URI (https://example.org/x) >> >>"},
         {41, "<< /Names [(bad) << /D 5 >> (chapter) [4 0 R /FitH 700]] >>"},
         {42, "<< /Old [3 0 R /FitV 72] >>"}},
        "/Outlines 20 0 R /Names << /Dests 41 0 R >> /Dests 42 0 R");
    auto outline = PDFOutlineHierarchy::Load(*pdf.document);
    ASSERT_NE(outline, nullptr);
    // Items are looked up by title, so the keys used below must match the titles exactly: an
    // unknown key would insert a null node, which stands for the root.
    std::map<std::string, const PDFOutlineNode*> items;
    for (const PDFOutlineNode* node = outline->GetFirstChild(nullptr); node; node = node->Next())
        items[outline->GetTitle(node).ToUtf8()] = node;

    EXPECT_EQ(ZelkTest::DestinationText(*outline->GetDestination(items["array"])), "4 0 R Fit");
    EXPECT_EQ(ZelkTest::DestinationText(*outline->GetDestination(items["tree"])), "4 0 R FitH");
    EXPECT_EQ(ZelkTest::DestinationText(*outline->GetDestination(items["name"])), "3 0 R FitV");
    // A name found nowhere is no error, just no destination, and the item's action is not used in
    // its place. The item with only a GoTo action has no destination either; that one is reached
    // through its actions.
    EXPECT_EQ(outline->GetDestination(items["nowhere"]), nullptr);
    EXPECT_EQ(outline->GetDestination(items["action"]), nullptr);

    const auto wrongDestination =
        ZelkTest::CatchEngineError([&] { outline->GetDestination(items["broken"]); });
    EXPECT_EQ(wrongDestination.code, 36);
    EXPECT_TRUE(wrongDestination.HasLine("Message: Wrong Destination")) << wrongDestination.text;

    auto actions = outline->GetActions(items["action"]);
    // The list holds the GoTo action of object 40 and then the URI action its Next entry leads to.
    ASSERT_EQ(actions->GetActions().size(), 2u);
    EXPECT_EQ(actions->GetActions()[0]->GetKind(), kActionGoTo);
    EXPECT_EQ(actions->GetActions()[1]->GetKind(), kActionURI);
    EXPECT_EQ(ZelkTest::DestinationText(
                  *static_cast<const PDFActionGoTo&>(*actions->GetFirstAction()).GetDestination()),
              "3 0 R XYZ");
    EXPECT_EQ(outline->GetActions(items["nowhere"])->GetFirstAction()->GetKind(), kActionURI);
    EXPECT_TRUE(outline->GetActions(items["array"])->GetActions().empty());

    // The inner handler only notes the exception's class and throws the same exception on, so that
    // CatchEngineError can still record its code and text.
    bool documentClass = false;
    const auto wrongAction = ZelkTest::CatchEngineError([&] {
        try {
            outline->GetActions(items["bad action"]);
        } catch (const CDocument_Exception&) {
            documentClass = true;
            throw;
        }
    });
    EXPECT_TRUE(documentClass);
    EXPECT_EQ(wrongAction.code, 36);
    EXPECT_TRUE(wrongAction.HasLine("Message: Wrong Action")) << wrongAction.text;
    EXPECT_TRUE(wrongAction.HasLine("In function: Zelk::CPDF_Dictionary::CPDF_Dictionary"))
        << wrongAction.text;
}

TEST(PDFOutlineHierarchy, ExpandAndCollapseChangeTheCountsAtOnce)
{
    // A(5: A1(3: x y z) A2) B
    OutlineFile pdf({{20, "<< /First 21 0 R /Last 22 0 R /Count 7 >>"},
                     {21, Item("/Title (A) /Next 22 0 R /First 23 0 R /Last 24 0 R /Count 5")},
                     {22, Item("/Title (B) /Prev 21 0 R")},
                     {23, Item("/Title (A1) /Next 24 0 R /First 25 0 R /Last 27 0 R /Count 3", 21)},
                     {24, Item("/Title (A2) /Prev 23 0 R", 21)},
                     {25, Item("/Title (x) /Next 26 0 R", 23)},
                     {26, Item("/Title (y) /Prev 25 0 R /Next 27 0 R", 23)},
                     {27, Item("/Title (z) /Prev 26 0 R", 23)}});
    auto outline = PDFOutlineHierarchy::Load(*pdf.document);
    ASSERT_NE(outline, nullptr);
    const PDFOutlineNode* a = outline->GetFirstChild(nullptr);
    const PDFOutlineNode* a1 = outline->GetFirstChild(a);
    // Reads the counts afresh at each call, in the order Outlines, A, A1.
    auto counts = [&] {
        return std::to_string(outline->GetCount(nullptr)) + " " + std::to_string(outline->GetCount(a)) + " " +
               std::to_string(outline->GetCount(a1));
    };

    // A1 turns from 3 to -3 and the open item above it loses those three, 5 - 3 = 2. The Outlines
    // count stays 7, as it moves only when a top-level item is opened or closed.
    outline->Collapse(a1);
    EXPECT_EQ(counts(), "7 2 -3");
    outline->Collapse(a1); // already closed
    EXPECT_EQ(counts(), "7 2 -3");
    outline->Collapse(a); // a top-level item: the Outlines count follows
    EXPECT_EQ(counts(), "5 -2 -3");
    outline->Expand(a1); // inside a closed item: only that item's count grows
    EXPECT_EQ(counts(), "5 -5 3");
    // A turns from -5 to 5 and the Outlines count grows by the same 5, from 5 to 10. It passes the
    // 7 it began with because closing A1 had taken nothing from it, while A came back with all
    // five.
    outline->Expand(a);
    EXPECT_EQ(counts(), "10 5 3");
    outline->Expand(outline->GetFirstChild(a1)); // a leaf: nothing to show
    EXPECT_EQ(pdf.File().LoadObjByRef(25, 0)->GetType(), EPOT_Dictionary);
    // Item x still has no Count entry, so expanding a leaf leaves its object as it was.
    EXPECT_EQ(ZelkTest::ObjectText(pdf.File(), 25), "<</Next 26 0 R/Parent 23 0 R/Title(x)>>");

    // The counts are in the file's objects, which a save writes.
    const auto out = pdf.Folder() / "out.pdf";
    ASSERT_TRUE(pdf.Save(out));
    auto reopened = ZelkTest::Open(out.string());
    // The document works on the file inside reopened, which therefore has to outlive it.
    CPDF_Document again(reopened->file, DocumentInfoDefaults{});
    auto reread = PDFOutlineHierarchy::Load(again);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->GetCount(nullptr), 10);
    EXPECT_EQ(reread->GetCount(reread->GetFirstChild(nullptr)), 5);
}

TEST(PDFOutlineHierarchy, CreateOutlinesMakesAnEmptyOutlineTheCatalogWrites)
{
    OutlineFile pdf({}, "");
    auto outline = PDFOutlineHierarchy::CreateOutlines(*pdf.document);
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->GetFirstChild(nullptr), nullptr);
    const uint32_t number = outline->GetReference().GetObjectNumber();
    EXPECT_EQ(ZelkTest::ObjectText(pdf.File(), number), "<</Type/Outlines>>");

    const auto out = pdf.Folder() / "created.pdf";
    ASSERT_TRUE(pdf.Save(out));
    EXPECT_EQ(ZelkTest::QpdfCheckFailure(out), "");
    auto reopened = ZelkTest::Open(out.string());
    CPDF_Document again(reopened->file, DocumentInfoDefaults{});
    auto reread = PDFOutlineHierarchy::Load(again);
    ASSERT_NE(reread, nullptr);
    // Looks the dictionary up by the reference the reloaded outline reports, so the check does not
    // depend on the object number staying the same through the save.
    EXPECT_EQ(ZelkTest::Written(*reopened->file.LoadObjByRef(reread->GetReference())), "<</Type/Outlines>>");
}

// Real files: what we read equals what qpdf and mutool read.
namespace {

struct RealOutline
{
    const char* file;
    // Empty for a file that opens without a password.
    const char* password;
};

class OutlinesOfRealFiles : public ::testing::TestWithParam<RealOutline>
{
};

// mutool show FILE outline, one line per item: depth, title and whether it has children.
std::string MutoolOutline(const std::string& path, const std::string& password)
{
    std::vector<std::string> command{"mutool", "show"};
    if (*password.c_str())
        command.insert(command.end(), {"-p", password});
    command.insert(command.end(), {path, "outline"});
    const ZelkTest::ProcessResult result = ZelkTest::RunProcess(command, 120);
    // Failures come back as text, so the comparison in the test fails and shows the reason.
    if (result.exitCode != 0)
        return "failed: " + result.errorOutput;
    std::string text;
    size_t start = 0;
    while (start < result.output.size()) {
        size_t end = result.output.find('\n', start);
        if (end == std::string::npos)
            end = result.output.size();
        const std::string line = result.output.substr(start, end - start);
        start = end + 1;
        if (line.size() < 2)
            continue;
        // Column 0 holds the marker and the tabs after it give the level: one tab leaves at = 2,
        // which is depth 0. A line with marker +, two tabs and "Ch 1" gives at = 3, so depth 1,
        // title Ch 1 and "kids", since only the marker | means no children.
        size_t at = 1;
        while (at < line.size() && line[at] == '\t')
            ++at;
        // Searches from the end, because the title itself may contain quotes. If the only quote
        // found is the opening one, close is not past at and the line is reported as unexpected.
        const size_t close = line.rfind("\"\t");
        if (line[at] != '"' || close == std::string::npos || close <= at)
            return "unexpected line: " + line;
        std::string title;
        // A backslash is dropped and the character after it kept, so an escaped quote becomes a
        // plain one. The bound keeps the closing quote from being taken as escaped.
        for (size_t i = at + 1; i < close; ++i)
            title += line[i] == '\\' && i + 1 < close ? line[++i] : line[i];
        text += std::to_string(at - 2) + "\t" + title + "\t" + (line[0] == '|' ? "-" : "kids") + "\n";
    }
    return text;
}

std::string ShapeForMutool(const std::string& listing)
{
    // depth, title, state, destination -> depth, title, children
    std::string text;
    size_t start = 0;
    while (start < listing.size()) {
        // Each line of the listing has to end in a newline, since the next start is taken from its
        // position.
        const size_t end = listing.find('\n', start);
        const std::string line = listing.substr(start, end - start);
        start = end + 1;
        const size_t first = line.find('\t');
        const size_t second = line.find('\t', first + 1);
        const size_t third = line.find('\t', second + 1);
        // For depth 1, title "Ch 1" and state "open" the tabs are at 1, 6 and 11, so the state is
        // the 4 characters from 7. This relies on titles without tabs.
        const std::string state = line.substr(second + 1, third - second - 1);
        text += line.substr(0, second) + "\t" + (state == "-" ? "-" : "kids") + "\n";
    }
    return text;
}

} // namespace

TEST_P(OutlinesOfRealFiles, TitlesLevelsStatesAndDestinationsEqualThePeers)
{
    const std::string path = ZelkTest::CorpusFolder() + "/" + GetParam().file;
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "corpus absent";
    const std::string password = GetParam().password;
    auto open = password.empty() ? ZelkTest::Open(path) : ZelkTest::OpenWithPassword(path, password);
    CPDF_Document document(open->file, DocumentInfoDefaults{});
    auto outline = PDFOutlineHierarchy::Load(document);
    ASSERT_NE(outline, nullptr);
    const std::string ours = ZelkTest::OutlineListing(*outline);
    // Two empty listings would compare equal, so ours must hold something first.
    EXPECT_FALSE(ours.empty());
    EXPECT_EQ(ours, ZelkTest::QpdfOutlines(path, password));
    // The mutool listing is compared without destinations and without telling open items from
    // closed ones, so ours is cut down to depth, title and children.
    EXPECT_EQ(ShapeForMutool(ours), MutoolOutline(path, password));
}

INSTANTIATE_TEST_SUITE_P(Corpus, OutlinesOfRealFiles,
                         ::testing::Values(RealOutline{"py-pdf_sample-files/pdflatex-outline.pdf", ""},
                                           RealOutline{"pikepdf_pikepdf/outlines.pdf", ""},
                                           RealOutline{"mozilla_pdf.js/freeculture.pdf", ""},
                                           RealOutline{"mozilla_pdf.js/TAMReview.pdf", ""},
                                           RealOutline{"Hopding_pdf-lib/encrypted_new.pdf", "1234"}),
                         [](const ::testing::TestParamInfo<RealOutline>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must be unique, so the file stems must still differ
                             // once converted: pdflatex-outline becomes pdflatex_outline.
                             std::string name = std::filesystem::path(info.param.file).stem().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });
