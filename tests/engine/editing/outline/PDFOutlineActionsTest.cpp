/*
 * Checks the actions that edit a PDF outline by comparing three views of the result: the in-memory
 * tree, the counts, and the text of the dictionaries behind it. The early tests build a small
 * outline from literal objects, create an action through PDFOutlineActions, then run Do and Undo
 * (and in two of them Do again), comparing after each step. Creating an action and performing it
 * are separate: the outline changes at Do, so an item that an insertion brings can be fetched only
 * after that call. The last two tests carry edits through a saved file and have qpdf read it back,
 * so they do not rely on this engine's reader alone.
 */
#include "engine/editing/outline/PDFOutlineActions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/document/navigation/PDFActionTree.h"
#include "engine/document/structure/PDF_Root.h"
#include "engine/editing/undo/UndoHistory.h"
#include "tests/engine/document/navigation/OutlineFiles.h"

using namespace Zelk;
using ZelkTest::OutlineFile;

namespace {

// T1(C1(G1 G2 G3) C2) T2(D1 D2) T3(E1(H1 H2) E2(K1)): T1, C1, T3 and E1 open, T2 and E2 closed, the
// Outlines dictionary 20 counting the 12 items shown.
std::map<int, std::string> HandMadeOutline()
{
    // Leaves get no /Count here, while an open parent gets a positive one and a closed parent a
    // negative one. K1 passes empty links because it is an only child without children.
    auto item = [](const char* title, int parent, const std::string& links) {
        return std::string("<< /Title (") + title + ") /Parent " + std::to_string(parent) + " 0 R " + links +
               " >>";
    };
    // The counts must agree with the tree or the expected values below lose their basis. T1 counts
    // C1, G1, G2, G3 and C2, which makes 5; T3 counts E1, H1, H2 and E2, which makes 4, K1 being
    // hidden in the closed E2. The top is then T1 + 5 + T2 + T3 + 4 = 12, with nothing added for
    // the two hidden children of T2.
    return {
        {20, "<< /Type /Outlines /First 21 0 R /Last 30 0 R /Count 12 >>"},
        {21, item("T1", 20, "/Next 27 0 R /First 22 0 R /Last 26 0 R /Count 5")},
        {22, item("C1", 21, "/Next 26 0 R /First 23 0 R /Last 25 0 R /Count 3")},
        {23, item("G1", 22, "/Next 24 0 R")},
        {24, item("G2", 22, "/Prev 23 0 R /Next 25 0 R")},
        {25, item("G3", 22, "/Prev 24 0 R")},
        {26, item("C2", 21, "/Prev 22 0 R")},
        {27, item("T2", 20, "/Prev 21 0 R /Next 30 0 R /First 28 0 R /Last 29 0 R /Count -2")},
        {28, item("D1", 27, "/Next 29 0 R")},
        {29, item("D2", 27, "/Prev 28 0 R")},
        {30, item("T3", 20, "/Prev 27 0 R /First 31 0 R /Last 34 0 R /Count 4")},
        {31, item("E1", 30, "/Next 34 0 R /First 32 0 R /Last 33 0 R /Count 2")},
        {32, item("H1", 31, "/Next 33 0 R")},
        {33, item("H2", 31, "/Prev 32 0 R")},
        {34, item("E2", 30, "/Prev 31 0 R /First 35 0 R /Last 35 0 R /Count -1")},
        {35, item("K1", 34, "")},
    };
}
// Written exactly as Shape() prints an outline, one space between siblings and children in
// brackets, since it is compared as plain text.
constexpr const char* kHandMadeShape = "T1(C1(G1 G2 G3) C2) T2(D1 D2) T3(E1(H1 H2) E2(K1))";

// The hand-made outline opened, with its items by title.
struct Outline
{
    Outline() : pdf(HandMadeOutline())
    {
        hierarchy = PDFOutlineHierarchy::Load(*pdf.document);
        // A constructor cannot use the ASSERT macros, which return from the function, so a failed
        // load leaves hierarchy and actions null and items empty. A test must check hierarchy
        // before it touches anything else here.
        if (!hierarchy)
            return;
        actions = std::make_unique<PDFOutlineActions>(*hierarchy);
        Index(nullptr);
    }
    // Walks the tree depth first from the children of parent, null standing for the top level. It
    // runs once, on construction, so items keeps the nodes under their first titles and never
    // gains an item inserted later. Titles have to be unique, or a later node would replace an
    // earlier one in the map.
    void Index(const PDFOutlineNode* parent)
    {
        for (PDFOutlineNode* node = hierarchy->GetFirstChild(parent); node; node = node->Next()) {
            items[hierarchy->GetTitle(node).ToUtf8()] = node;
            Index(node);
        }
    }

    // Every dictionary of the outline as written, by number.
    std::string Dictionaries() const
    {
        std::string text;
        // The range is that of the hand-made objects. The dictionary of an inserted item lies
        // outside it, but the references its parent and siblings hold to it are part of the text.
        for (uint32_t number = 20; number <= 35; ++number)
            text += std::to_string(number) + ": " + ZelkTest::ObjectText(pdf.File(), number) + "\n";
        return text;
    }
    // The counts that are set, the Outlines dictionary's first: "12 T1:5 ...".
    std::string Counts() const
    {
        std::string text = std::to_string(hierarchy->GetCount(nullptr));
        std::function<void(const PDFOutlineNode*)> walk = [&](const PDFOutlineNode* parent) {
            for (const PDFOutlineNode* node = hierarchy->GetFirstChild(parent); node; node = node->Next()) {
                auto dictionary =
                    ObjectCast<PDFObjectDictionary>(pdf.File().LoadObjByRef(*node->Value()).get());
                // Looks at the dictionary itself because the count alone cannot tell a missing key
                // from a zero. After K1 is removed, E2 still has the key and is listed as "E2:0",
                // while a leaf that never had one is left out.
                if (dictionary && dictionary->Get("Count"))
                    text += " " + Title(node) + ":" + std::to_string(hierarchy->GetCount(node));
                // Going down right after the item itself gives the order of the tree, so a moved
                // item's count also changes place in the string: with T3 at the front the text
                // begins "12 T3:4 E1:2 E2:-1".
                walk(node);
            }
        };
        walk(nullptr);
        return text;
    }
    std::string Title(const PDFOutlineNode* node) const
    {
        const std::string title = hierarchy->GetTitle(node).ToUtf8();
        // An inserted item starts with an empty title, which would be invisible in the shape.
        return title.empty() ? "_" : title;
    }
    // The titles in brackets as the outline test files show them, a new item (no title) as "_".
    std::string Shape(const PDFOutlineNode* parent = nullptr) const
    {
        std::string text;
        for (const PDFOutlineNode* node = hierarchy->GetFirstChild(parent); node; node = node->Next()) {
            text += (text.empty() ? "" : " ") + Title(node);
            if (hierarchy->GetFirstChild(node))
                text += "(" + Shape(node) + ")";
        }
        return text;
    }
    // The outline read afresh from the dictionaries: its links must hold the tree the edits made.
    std::string ShapeAsTheFileHoldsIt() const
    {
        // A second hierarchy over the same open file, starting at the same Outlines dictionary,
        // builds its own nodes. An edit that relinked the nodes in memory but missed a /Next or
        // /Parent would therefore show up as a difference.
        PDFOutlineHierarchy fresh(pdf.File(), *pdf.document->GetRoot(), hierarchy->GetReference());
        return ZelkTest::OutlineShape(fresh);
    }
    // Uses at(), which throws on an unknown title. The map's own operator[] would hand back null,
    // and null is a valid argument to the actions, meaning the top level or the first place, so a
    // mistyped title would quietly test something else.
    PDFOutlineNode* operator[](const std::string& title) { return items.at(title); }

    // The order of these members matters: actions is built from the hierarchy and the hierarchy
    // from the document in pdf. Members are destroyed in reverse, so each goes before the one it
    // was built from.
    OutlineFile pdf;
    std::unique_ptr<PDFOutlineHierarchy> hierarchy;
    std::unique_ptr<PDFOutlineActions> actions;
    std::map<std::string, PDFOutlineNode*> items;
};

} // namespace

TEST(PDFOutlineActions, InsertRemoveAndMoveKeepLinksAndCountsAndUndoRestoresEveryDictionary)
{
    using Make = std::function<std::unique_ptr<MultipleAction>(Outline&)>;
    // One edit and the outline it must leave. In the move of E1 into the closed T2, E1 brings
    // itself and its two shown children, 3 items: T2 goes from -2 to -5, T3 from 4 to 1, and the
    // top stays at 12. Moving C2 under G2 takes 1 from T1 and gives it back through C1, so T1
    // stays at 5 while C1 rises to 4.
    struct Case
    {
        const char* name;
        // Builds the action from the outline it is given, since the nodes it names belong to that
        // one outline and exist only once the case has loaded it.
        Make make;
        const char* shape;
        const char* counts;
    } cases[] = {
        {"insert under a closed item: its count one lower, nothing above changes",
         [](Outline& o) { return o.actions->CreateInsertNodeAction(o["T2"], o["D2"]); },
         "T1(C1(G1 G2 G3) C2) T2(D1 D2 _) T3(E1(H1 H2) E2(K1))", "12 T1:5 C1:3 T2:-3 T3:4 E1:2 E2:-1"},
        {"insert first under an open top-level item: the walk stops below the Outlines dictionary",
         [](Outline& o) { return o.actions->CreateInsertNodeAction(o["T1"], nullptr); },
         "T1(_ C1(G1 G2 G3) C2) T2(D1 D2) T3(E1(H1 H2) E2(K1))", "12 T1:6 C1:3 T2:-2 T3:4 E1:2 E2:-1"},
        {"insert at the top between two items",
         [](Outline& o) { return o.actions->CreateInsertNodeAction(nullptr, o["T1"]); },
         "T1(C1(G1 G2 G3) C2) _ T2(D1 D2) T3(E1(H1 H2) E2(K1))", "13 T1:5 C1:3 T2:-2 T3:4 E1:2 E2:-1"},
        {"insert under a leaf opens it",
         [](Outline& o) { return o.actions->CreateInsertNodeAction(o["H2"], nullptr); },
         "T1(C1(G1 G2 G3) C2) T2(D1 D2) T3(E1(H1 H2(_)) E2(K1))", "12 T1:5 C1:3 T2:-2 T3:5 E1:3 H2:1 E2:-1"},
        {"remove an open item with count 2 from a parent with 4",
         [](Outline& o) { return o.actions->CreateRemoveNodeAction(o["E1"]); },
         "T1(C1(G1 G2 G3) C2) T2(D1 D2) T3(E2(K1))", "12 T1:5 C1:3 T2:-2 T3:1 E2:-1"},
        {"remove a closed item from a parent with 4",
         [](Outline& o) { return o.actions->CreateRemoveNodeAction(o["E2"]); },
         "T1(C1(G1 G2 G3) C2) T2(D1 D2) T3(E1(H1 H2))", "12 T1:5 C1:3 T2:-2 T3:3 E1:2"},
        {"remove a middle top-level item",
         [](Outline& o) { return o.actions->CreateRemoveNodeAction(o["T2"]); },
         "T1(C1(G1 G2 G3) C2) T3(E1(H1 H2) E2(K1))", "11 T1:5 C1:3 T3:4 E1:2 E2:-1"},
        {"remove an only child", [](Outline& o) { return o.actions->CreateRemoveNodeAction(o["K1"]); },
         "T1(C1(G1 G2 G3) C2) T2(D1 D2) T3(E1(H1 H2) E2)", "12 T1:5 C1:3 T2:-2 T3:4 E1:2 E2:0"},
        {"move an open item from an open parent into a closed one",
         [](Outline& o) { return o.actions->CreateMoveNodeAction(o["T2"], o["D1"], o["E1"]); },
         "T1(C1(G1 G2 G3) C2) T2(D1 E1(H1 H2) D2) T3(E2(K1))", "12 T1:5 C1:3 T2:-5 E1:2 T3:1 E2:-1"},
        {"move a leaf from a closed parent to the front of an open one",
         [](Outline& o) { return o.actions->CreateMoveNodeAction(o["T3"], nullptr, o["D1"]); },
         "T1(C1(G1 G2 G3) C2) T2(D2) T3(D1 E1(H1 H2) E2(K1))", "12 T1:5 C1:3 T2:-1 T3:5 E1:2 E2:-1"},
        {"move within one parent: the counts stay",
         [](Outline& o) { return o.actions->CreateMoveNodeAction(o["C1"], o["G3"], o["G1"]); },
         "T1(C1(G2 G3 G1) C2) T2(D1 D2) T3(E1(H1 H2) E2(K1))", "12 T1:5 C1:3 T2:-2 T3:4 E1:2 E2:-1"},
        {"move one place down",
         [](Outline& o) { return o.actions->CreateMoveNodeAction(o["C1"], o["G2"], o["G1"]); },
         "T1(C1(G2 G1 G3) C2) T2(D1 D2) T3(E1(H1 H2) E2(K1))", "12 T1:5 C1:3 T2:-2 T3:4 E1:2 E2:-1"},
        {"move the last item to the front",
         [](Outline& o) { return o.actions->CreateMoveNodeAction(nullptr, nullptr, o["T3"]); },
         "T3(E1(H1 H2) E2(K1)) T1(C1(G1 G2 G3) C2) T2(D1 D2)", "12 T3:4 E1:2 E2:-1 T1:5 C1:3 T2:-2"},
        {"move a leaf into another leaf of the same branch",
         [](Outline& o) { return o.actions->CreateMoveNodeAction(o["G2"], nullptr, o["C2"]); },
         "T1(C1(G1 G2(C2) G3)) T2(D1 D2) T3(E1(H1 H2) E2(K1))", "12 T1:5 C1:4 G2:1 T2:-2 T3:4 E1:2 E2:-1"},
        {"move a nested item out to the top",
         [](Outline& o) { return o.actions->CreateMoveNodeAction(nullptr, o["T1"], o["H1"]); },
         "T1(C1(G1 G2 G3) C2) H1 T2(D1 D2) T3(E1(H2) E2(K1))", "13 T1:5 C1:3 T2:-2 T3:3 E1:1 E2:-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new outline for each case, because the case ends with its edit done and the next one
        // expects the hand-made tree.
        Outline o;
        ASSERT_NE(o.hierarchy, nullptr);
        ASSERT_EQ(o.Shape(), kHandMadeShape);
        const std::string before = o.Dictionaries();

        std::unique_ptr<MultipleAction> action = c.make(o);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(o.Dictionaries(), before) << "building an action changes nothing";
        action->Do(nullptr);
        EXPECT_EQ(o.Shape(), c.shape);
        EXPECT_EQ(o.Counts(), c.counts);
        // Both sides go through OutlineShape, so the comparison does not depend on how that
        // function prints an item without a title, which Shape() shows as "_".
        EXPECT_EQ(o.ShapeAsTheFileHoldsIt(), ZelkTest::OutlineShape(*o.hierarchy));
        const std::string done = o.Dictionaries();

        action->Undo(nullptr);
        // Comparing the full text also catches keys left behind. H2 has no /First, /Last or /Count
        // at the start, so undoing the insertion under it has to remove those keys, not just reset
        // them.
        EXPECT_EQ(o.Dictionaries(), before);
        EXPECT_EQ(o.Shape(), kHandMadeShape);
        EXPECT_EQ(o.ShapeAsTheFileHoldsIt(), kHandMadeShape);

        action->Do(nullptr);
        // The neighbours name an inserted item by its object number, so this holds only if redo
        // brings the item back under the number it had the first time.
        EXPECT_EQ(o.Dictionaries(), done);
        EXPECT_EQ(o.Shape(), c.shape);
    }
}

TEST(PDFOutlineActions, InsertingTheFirstItemOfAnEmptyOutlineSetsFirstLastAndCount)
{
    // An Outlines dictionary with neither /First nor /Last, so the insertion has no sibling to
    // link to and must create both keys.
    OutlineFile pdf({{20, "<< /Type /Outlines /Count 0 >>"}});
    auto outline = PDFOutlineHierarchy::Load(*pdf.document);
    ASSERT_NE(outline, nullptr);
    PDFOutlineActions actions(*outline);
    auto insert = actions.CreateInsertNodeAction(nullptr, nullptr);
    ASSERT_NE(insert, nullptr);
    insert->Do(nullptr);
    const PDFOutlineNode* item = outline->GetFirstChild(nullptr);
    ASSERT_NE(item, nullptr);
    // The number of the new object is not known in advance, so it is read from the node, and
    // before Undo takes the item out again.
    const uint32_t number = item->Value()->GetObjectNumber();
    const std::string ref = std::to_string(number) + " 0 R";
    // First and last are the same item here. The item's own text, checked next, shows an empty
    // title and a parent but no /Prev, /Next or /Count.
    EXPECT_EQ(ZelkTest::ObjectText(pdf.File(), 20),
              "<</Count 1/First " + ref + "/Last " + ref + "/Type/Outlines>>");
    EXPECT_EQ(ZelkTest::ObjectText(pdf.File(), number), "<</Parent 20 0 R/Title()>>");
    insert->Undo(nullptr);
    EXPECT_EQ(ZelkTest::ObjectText(pdf.File(), 20), "<</Count 0/Type/Outlines>>");
    EXPECT_EQ(outline->GetFirstChild(nullptr), nullptr);
}

TEST(PDFOutlineActions, MovesThatWouldCutAnItemOffAreRefusedAndMovesToItsOwnPlaceChangeNothing)
{
    Outline o;
    ASSERT_NE(o.hierarchy, nullptr);
    // Taken before the refused calls as well, so the later comparisons also show that a refusal
    // leaves the dictionaries alone.
    const std::string before = o.Dictionaries();
    PDFOutlineActions& actions = *o.actions;

    // T1 placed under its own descendant would form a ring no longer reachable from the top, so no
    // action is made. A null result means refused, which differs from the empty action returned
    // further down.
    EXPECT_EQ(actions.CreateMoveNodeAction(o["C1"], nullptr, o["T1"]), nullptr) << "under its own child";
    EXPECT_EQ(actions.CreateMoveNodeAction(o["G2"], nullptr, o["T1"]), nullptr) << "under a grandchild";
    EXPECT_EQ(actions.CreateMoveNodeAction(o["T1"], nullptr, o["T1"]), nullptr) << "under itself";
    // The item to follow must be a child of the parent given. G1 belongs to C1, not T2, so there
    // is no such place; the insertion below is refused for the same reason.
    EXPECT_EQ(actions.CreateMoveNodeAction(o["T2"], o["G1"], o["H1"]), nullptr) << "after an item elsewhere";
    EXPECT_EQ(actions.CreateMoveNodeAction(nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(actions.CreateInsertNodeAction(o["T2"], o["G1"]), nullptr);
    EXPECT_EQ(actions.CreateRemoveNodeAction(nullptr), nullptr);

    // Places where the item already stands. G2 after G1 and G2 after itself both describe the
    // present order, and a null in after means the first place. One outline can serve all four
    // since none of them may change it.
    struct Place
    {
        const char* name;
        PDFOutlineNode* parent;
        PDFOutlineNode* after;
        PDFOutlineNode* node;
    } places[] = {
        {"after its own previous item", o["C1"], o["G1"], o["G2"]},
        {"first where it is first", o["C1"], nullptr, o["G1"]},
        {"first at the top where it is first", nullptr, nullptr, o["T1"]},
        {"after itself", o["C1"], o["G2"], o["G2"]},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        auto move = actions.CreateMoveNodeAction(place.parent, place.after, place.node);
        ASSERT_NE(move, nullptr);
        // A valid move with nothing to do gives an action without steps, so a caller can perform
        // it like any other and needs to treat only null as a refusal.
        EXPECT_EQ(move->Count(), 0);
        move->Do(nullptr);
        EXPECT_EQ(o.Shape(), kHandMadeShape);
        EXPECT_EQ(o.Dictionaries(), before);
    }
    EXPECT_EQ(o.Dictionaries(), before);
}

TEST(PDFOutlineActions, EntryEditsSetTheKeysAndUndoTakesThemBack)
{
    Outline o;
    ASSERT_NE(o.hierarchy, nullptr);
    PDFOutlineActions& actions = *o.actions;
    PDFOutlineNode* g2 = o["G2"];
    const std::string before = ZelkTest::ObjectText(o.pdf.File(), 24);

    PDFActionTree uri(o.hierarchy->GetActionCatalog());
    uri.AddURIAction(CAString("https://example.org/"));
    // A tree without actions. G2 has none to begin with, so setting this must leave its dictionary
    // text exactly as before. Both trees are declared ahead of the table and so outlive the
    // actions built from them.
    PDFActionTree none(o.hierarchy->GetActionCatalog());

    // The actions are all created before any of them runs, on the same item. That works because
    // the loop undoes each one before it starts the next, so each meets G2 in its first state.
    struct Case
    {
        const char* name;
        std::unique_ptr<RollableAction> action;
        std::function<void()> check;
    } cases[] = {
        {"title", actions.CreateSetTitleAction(g2, CUString(u"Zw\u00F6lf \u0416")),
         [&] {
             EXPECT_EQ(o.hierarchy->GetTitle(g2).ToUtf8(), "Zw\xC3\xB6lf \xD0\x96");
             const auto* title = ObjectCast<PDFObjectLiteral>(
                 ObjectCast<PDFObjectDictionary>(o.pdf.File().LoadObjByRef(24, 0).get())->Get("Title"));
             // Inside a lambda a failed ASSERT leaves only the lambda; the loop still goes on to
             // undo the action.
             ASSERT_NE(title, nullptr);
             // The Cyrillic letter has no place in PDFDocEncoding, so the title must be stored as
             // UTF-16BE: the byte order mark FE FF, then 00 and Z for the first letter. The length
             // 4 is given because the literal contains a zero byte, at which the string would
             // otherwise end.
             EXPECT_EQ(title->GetBytes().Str().substr(0, 4), std::string("\xFE\xFF\x00Z", 4));
         }},
        {"colour", actions.CreateSetColorAction(g2, 0xFF8000),
         [&] {
             // The colour is set without an alpha byte and read back as opaque, with FF on top.
             EXPECT_EQ(o.hierarchy->GetColor(g2), 0xFFFF8000u);
             // The components are stored as fractions of 255: FF becomes 1 and 80, which is 128,
             // becomes 128 / 255 = 0.50196. The search stops there, so further digits and the blue
             // part are not pinned.
             EXPECT_NE(ZelkTest::ObjectText(o.pdf.File(), 24).find("/C[1 0.50196"), std::string::npos)
                 << ZelkTest::ObjectText(o.pdf.File(), 24);
         }},
        {"flags", actions.CreateSetFlagsAction(g2, 3), [&] { EXPECT_EQ(o.hierarchy->GetFlags(g2), 3); }},
        {"count", actions.CreateSetCountAction(g2, -4), [&] { EXPECT_EQ(o.hierarchy->GetCount(g2), -4); }},
        {"actions", actions.CreateSetActionAction(g2, uri),
         [&] {
             auto read = o.hierarchy->GetActions(g2);
             ASSERT_EQ(read->GetActions().size(), 1u);
             EXPECT_EQ(read->GetFirstAction()->GetKind(), kActionURI);
         }},
        {"no actions", actions.CreateSetActionAction(g2, none),
         [&] { EXPECT_EQ(ZelkTest::ObjectText(o.pdf.File(), 24), before); }},
        {"link to the root", actions.CreateSetParentAction(g2, o.hierarchy->GetRootNode()),
         [&] {
             // G2 starts with /Parent 22 0 R, its parent C1. These link actions are checked on the
             // one dictionary they set; the siblings and counts are not looked at. In the case
             // after this one, a null target has to remove /Next altogether.
             EXPECT_NE(ZelkTest::ObjectText(o.pdf.File(), 24).find("/Parent 20 0 R"), std::string::npos);
         }},
        {"link removed", actions.CreateSetNextAction(g2, nullptr),
         [&] { EXPECT_EQ(ZelkTest::ObjectText(o.pdf.File(), 24).find("/Next"), std::string::npos); }},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.action, nullptr);
        c.action->Do(nullptr);
        c.check();
        c.action->Undo(nullptr);
        EXPECT_EQ(ZelkTest::ObjectText(o.pdf.File(), 24), before);
        c.action->Do(nullptr);
        c.check();
        // Leaves G2 as it was for the next case, whose comparison with before depends on it.
        c.action->Undo(nullptr);
    }
}

TEST(PDFOutlineActions, EditsOfARealOutlineSurviveTheWholeFileWriterAndReadTheSameInQpdf)
{
    const std::string path = ZelkTest::CorpusFolder() + "/pikepdf_pikepdf/outlines.pdf";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "corpus absent";
    ZelkTest::ScratchFolder folder("outline-edits");
    auto open = ZelkTest::Open(path);
    CPDF_Document document(open->file, DocumentInfoDefaults{});
    auto outline = PDFOutlineHierarchy::Load(document);
    ASSERT_NE(outline, nullptr);
    // Also makes sure that the titles used below exist: the plain map lookup would otherwise
    // return null, which the actions read as the top level.
    ASSERT_EQ(ZelkTest::OutlineShape(*outline),
              "One(One-A One-B(One-B-I One-B-II)) Two Three(Three-A Three-B)");
    PDFOutlineActions actions(*outline);
    std::map<std::string, PDFOutlineNode*> items;
    std::function<void(const PDFOutlineNode*)> index = [&](const PDFOutlineNode* parent) {
        for (PDFOutlineNode* node = outline->GetFirstChild(parent); node; node = node->Next()) {
            // The keys stay the original titles. The item renamed to "Zwei" is still found under
            // "Two", and moved items keep their node.
            items[outline->GetTitle(node).ToUtf8()] = node;
            index(node);
        }
    };
    index(nullptr);

    // Each edit is built from the outline as the edits before it left it, as the pane does.
    UndoHistory history;
    auto perform = [&](std::unique_ptr<RollableAction> action) {
        ASSERT_NE(action, nullptr);
        // The action is done first and then handed over, as the history takes one that has already
        // run and owns it from then on.
        action->Do(nullptr);
        history.Push(std::move(action));
    };
    perform(actions.CreateSetTitleAction(items["Two"], CUString(u"Zwei \u0416")));
    perform(actions.CreateSetColorAction(items["Two"], 0x3380FF));
    perform(actions.CreateInsertNodeAction(nullptr, items["Three"]));
    // The new item follows Three at the top level, so it is the last child there. It can be
    // fetched only now that the insertion has been performed.
    PDFOutlineNode* added = outline->GetLastChild(nullptr);
    perform(actions.CreateSetTitleAction(added, CUString(u"Neu")));
    // One-B takes its two children along, and the next move takes One-A away, so One ends up
    // without children in the expected shape.
    perform(actions.CreateMoveNodeAction(nullptr, items["Two"], items["One-B"]));
    perform(actions.CreateMoveNodeAction(items["Three"], items["Three-B"], items["One-A"]));
    perform(actions.CreateSetFlagsAction(items["Three-A"], 2));
    const std::string expected = "One Zwei \xD0\x96 One-B(One-B-I One-B-II) Three(Three-A Three-B One-A) Neu";
    ASSERT_EQ(ZelkTest::OutlineShape(*outline), expected);
    const std::string listing = ZelkTest::OutlineListing(*outline);

    // All the way back and forth again through the history.
    while (history.CanUndo())
        history.Undo(nullptr);
    EXPECT_EQ(ZelkTest::OutlineShape(*outline),
              "One(One-A One-B(One-B-I One-B-II)) Two Three(Three-A Three-B)");
    // Redo runs the same actions on the nodes they were built with, so undoing must have brought
    // back those nodes and not equal copies of them.
    while (history.CanRedo())
        history.Redo(nullptr);
    EXPECT_EQ(ZelkTest::OutlineListing(*outline), listing);

    const auto out = folder / "edited.pdf";
    ASSERT_TRUE(ZelkTest::SaveFile(open->file, out));
    EXPECT_EQ(ZelkTest::QpdfCheckFailure(out), "");
    // The listing from qpdf has to match the one taken in memory before the undo and redo, which
    // ties the saved file to the edited tree.
    EXPECT_EQ(ZelkTest::QpdfOutlines(out), listing);

    auto reopened = ZelkTest::Open(out.string());
    CPDF_Document again(reopened->file, DocumentInfoDefaults{});
    auto reread = PDFOutlineHierarchy::Load(again);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(ZelkTest::OutlineListing(*reread), listing);
    // The second top-level item is the renamed Two. Two steps on, past One-B, comes Three, whose
    // first child Three-A carries the flags set above.
    const PDFOutlineNode* two = reread->GetFirstChild(nullptr)->Next();
    EXPECT_EQ(reread->GetColor(two), 0xFF3380FFu);
    EXPECT_EQ(reread->GetFlags(reread->GetFirstChild(two->Next()->Next())), 2);
}

TEST(PDFOutlineActions, AnOutlineMadeForADocumentWithoutOneIsWrittenWithTheNewCatalog)
{
    OutlineFile pdf({}, "");
    auto outline = PDFOutlineHierarchy::CreateOutlines(*pdf.document);
    ASSERT_NE(outline, nullptr);
    PDFOutlineActions actions(*outline);
    auto first = actions.CreateInsertNodeAction(nullptr, nullptr);
    first->Do(nullptr);
    PDFOutlineNode* chapter = outline->GetFirstChild(nullptr);
    // The action lives only for this statement, so the title has to stay in the outline after the
    // action is gone.
    actions.CreateSetTitleAction(chapter, CUString(u"Chapter"))->Do(nullptr);
    auto second = actions.CreateInsertNodeAction(chapter, nullptr);
    second->Do(nullptr);
    actions.CreateSetTitleAction(outline->GetFirstChild(chapter), CUString(u"Section"))->Do(nullptr);
    ASSERT_EQ(ZelkTest::OutlineShape(*outline), "Chapter(Section)");

    const auto out = pdf.Folder() / "made.pdf";
    ASSERT_TRUE(pdf.Save(out));
    EXPECT_EQ(ZelkTest::QpdfCheckFailure(out), "");
    // One line per item, beginning with its depth and title. Chapter started as a leaf and reads
    // as open because inserting a child under a leaf opens it.
    EXPECT_EQ(ZelkTest::QpdfOutlines(out), "0\tChapter\topen\t-\n1\tSection\t-\t-\n");
}
