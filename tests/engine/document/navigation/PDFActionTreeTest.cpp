/*
 * These tests turn PDF action dictionaries into chains, save them and read them back. Most build a
 * small file in memory with the action under test as object 20, open it, and load it either
 * through the catalogue's OpenAction, which follows Next links, or through CreateAction, which
 * yields one action. Results are then compared as kinds, as script lists or as the exact text the
 * action is written as. Two tests use a file whose named destinations sit in a compressed object
 * stream, so that a decode counter shows when and how often a destination is read. One test
 * compares resolved destinations with those printed by a Python script.
 */
#include "engine/document/navigation/PDFActionTree.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/document/navigation/PDFActionForm.h"
#include "engine/document/navigation/PDFActionGoTo.h"
#include "engine/document/navigation/PDFActionLaunch.h"
#include "engine/document/navigation/PDFFileSpecification.h"
#include "engine/document/structure/PDF_Destination.h"
#include "tests/engine/document/navigation/ActionFiles.h"
#include "tests/support/OpenedFiles.h"
#include "tests/support/PdfFixture.h"
#include "tests/support/RaisedError.h"
#include "tests/support/TestPaths.h"

using namespace Zelk;
using ZelkTest::ActionDocument;
using ZelkTest::StructureFile;

namespace {

// The scripts of a chain of JavaScript actions, in running order ("-" for another kind).
std::vector<std::string> Scripts(const PDFActionTree& tree)
{
    // Non-script actions keep their place as "-", so the list always has as many entries as the
    // chain and a wrong kind shows up at its own position.
    std::vector<std::string> scripts;
    for (const auto& action : tree.GetActions()) {
        const auto* script = dynamic_cast<const PDFActionJavaScript*>(action.get());
        scripts.push_back(script ? script->GetScript().Str() : "-");
    }
    return scripts;
}

// The next argument is spliced in as raw PDF text, so it can be one reference ("21 0 R") or an
// array ("[21 0 R 22 0 R]"). The name goes between parentheses unescaped, so it must not hold
// unbalanced parentheses or backslashes.
std::string Js(const std::string& name, const std::string& next = "")
{
    return "<< /Type /Action /S /JavaScript /JS (" + name + ")" + (next.empty() ? "" : " /Next " + next) +
           " >>";
}

// The object the reference names, written as text.
std::string ObjectText(CPDF_File& file, const PDFObject* reference)
{
    // A value that is not a reference gives a readable placeholder, so a comparison fails with
    // that text.
    const auto* ref = ObjectCast<PDFObjectReference>(reference);
    return ref ? ZelkTest::Written(*file.LoadObjByRef(*ref)) : "(no reference)";
}

// A one-page file whose Dests name tree refers to objects 10-13 of the object stream 20, the
// only compressed objects: reading any of them decodes the stream, which the file counts.
std::string FileOfTreeValuesInAnObjectStream()
{
    // The keys stand in byte order (BrokenArray, Chapter2, NotADestination, Wrapped), as a name
    // tree requires for lookup, although the objects they refer to run 13, 10, 12, 11.
    ZelkTest::PdfFixture pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Names << /Dests << /Names [(BrokenArray) 13 0 R "
                  "(Chapter2) 10 0 R (NotADestination) 12 0 R (Wrapped) 11 0 R] >> >> >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    // The four values differ in how they resolve: 10 is a plain destination array, 11 wraps one in
    // a dictionary's D, 12 is a number and so no destination at all, and 13 names a page but gives
    // no fit.
    pdf.ObjectStream(20, {{10, "[3 0 R /FitH 50]"}, {11, "<< /D [3 0 R /Fit] >>"}, {12, "42"}, {13, "[3 0 R]"}});
    using ZelkTest::PdfFixture;
    // The rows must follow the order of the Index array, [0 4 10 4 20 1]: the free entry 0 with
    // objects 1 to 3, then 10 to 13, then 20. Each row has fields of 1, 4 and 2 bytes. A
    // compressed object's row is of type 2 and holds the stream's number, 20, and the object's
    // index in it, so object 12 gets {2, 20, 2}.
    std::string rows = PdfFixture::Row({1, 4, 2}, {0, 0, 65535}) + pdf.InUseRows({1, 2, 3});
    for (uint64_t index = 0; index < 4; ++index)
        rows += PdfFixture::Row({1, 4, 2}, {2, 20, index});
    rows += pdf.InUseRows({20});
    // Size is one more than the highest object number in use, which is 30, the cross-reference
    // stream itself.
    pdf.StartXref(pdf.XrefStream(30, rows, "/W[1 4 2]/Size 31/Index[0 4 10 4 20 1]/Root 1 0 R"));
    return pdf.Write();
}

// A go-to action to the key, made as a link's A is.
std::shared_ptr<PDFAction> GoToKey(const PDFActionTree& tree, const std::string& key)
{
    // The dictionary is local and gone once this returns, so an action that resolves its
    // destination later has to keep the key itself. D is a string, which is looked up in the Dests
    // name tree; a name object would be looked up in the catalogue's Dests dictionary.
    PDFObjectDictionary dictionary;
    dictionary.Set("S", std::make_unique<PDFObjectName>("GoTo"));
    dictionary.Set("D", std::make_unique<PDFObjectLiteral>(CAString(key)));
    return tree.CreateAction(CPDF_Dictionary(&dictionary, 0, ""));
}

} // namespace

// B's own Next is followed before the second element of A's array, which puts D ahead of C. Saving
// keeps that running order but not the branching: the written file links A to B, B to D and D to
// C.
TEST(PDFActionTree, NextArraysAreFlattenedDepthFirstAndWrittenBackAsSingleLinks)
{
    // A -> [B, C], B -> D: the chain runs A, B, D, C.
    StructureFile pdf("/OpenAction 20 0 R");
    pdf.SetObject(20, Js("A", "[21 0 R 22 0 R]"));
    pdf.SetObject(21, Js("B", "23 0 R"));
    pdf.SetObject(22, Js("C"));
    pdf.SetObject(23, Js("D"));
    CPDF_File& file = pdf.Open();
    ActionDocument document(file);
    auto tree = document.OpenActionChain();
    EXPECT_EQ(Scripts(*tree), (std::vector<std::string>{"A", "B", "D", "C"}));
    ASSERT_TRUE(tree->GetFirstAction());
    EXPECT_EQ(tree->GetFirstAction()->GetKind(), kActionJavaScript);

    // The flattened chain is saved and loaded again, so the order is checked on what was written
    // and not just on the tree in memory.
    const auto out = pdf.Folder() / "out.pdf";
    ZelkTest::SaveAsOpenAction(file, *tree, out);
    EXPECT_EQ(ZelkTest::QpdfCheckFailure(out), "");
    auto reread = ZelkTest::Open(out.string());
    ActionDocument again(reread->file);
    EXPECT_EQ(Scripts(*again.OpenActionChain()), (std::vector<std::string>{"A", "B", "D", "C"}));
    // Each written action names the next by a single reference, the last none.
    const PDFObject* link = ZelkTest::CatalogOf(reread->file)->Get("OpenAction");
    // The link moves one action forward in each round. A chain that ends early leaves it null and
    // fails the assertion at the start of the next round, while one that is too long leaves it
    // non-null after the loop.
    for (const char* script : {"A", "B", "D", "C"}) {
        const auto* ref = ObjectCast<PDFObjectReference>(link);
        ASSERT_NE(ref, nullptr) << script;
        auto action = std::dynamic_pointer_cast<PDFObjectDictionary>(reread->file.LoadObjByRef(*ref));
        ASSERT_TRUE(action);
        EXPECT_EQ(ZelkTest::Written(*action->Get("JS")), std::string("(") + script + ")");
        link = action->Get("Next");
        EXPECT_TRUE(!link || ObjectCast<PDFObjectReference>(link)) << "Next is written as a reference";
    }
    EXPECT_EQ(link, nullptr);
}

// An action that has been read is not added a second time, whether it is met again through a cycle
// or through two paths. Without that rule the first three cases would never end, or would run B
// twice.
TEST(PDFActionTree, ACyclicOrSharedNextEndsAtAnActionAlreadyRead)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, std::string>> objects;
        std::vector<std::string> chain;
    };
    // In the third case B leads back to A, which is already read, and the array's second B is
    // dropped for the same reason, leaving A, B. In the fourth, C is reached through B first, so
    // the array's own C adds nothing and the chain is A, B, C.
    const std::vector<Case> cases = {
        {"A -> B -> A", {{20, Js("A", "21 0 R")}, {21, Js("B", "20 0 R")}}, {"A", "B"}},
        {"A -> A", {{20, Js("A", "20 0 R")}}, {"A"}},
        {"A -> [B, B]", {{20, Js("A", "[21 0 R 21 0 R]")}, {21, Js("B", "20 0 R")}}, {"A", "B"}},
        {"A -> [B, C], B -> C",
         {{20, Js("A", "[21 0 R 22 0 R]")}, {21, Js("B", "22 0 R")}, {22, Js("C")}},
         {"A", "B", "C"}},
    };
    for (const Case& c : cases) {
        StructureFile pdf("/OpenAction 20 0 R");
        for (const auto& [number, body] : c.objects)
            pdf.SetObject(number, body);
        CPDF_File& file = pdf.Open();
        ActionDocument document(file);
        EXPECT_EQ(Scripts(*document.OpenActionChain()), c.chain) << c.name;
    }
}

TEST(PDFActionTree, AVeryLongChainLoadsWithoutRecursionUpToItsBound)
{
    // The chain is 50 actions longer than the bound, so loading has to stop while there are still
    // valid links to follow. Each object 20 + index points to 21 + index; the last one names an
    // object that is not set, but it lies beyond the bound.
    const int length = PDFActionTree::kMaxChainActions + 50;
    StructureFile pdf("/OpenAction 20 0 R");
    for (int index = 0; index < length; ++index)
        pdf.SetObject(20 + index, "<< /S /URI /URI (u) /Next " + std::to_string(21 + index) + " 0 R >>");
    CPDF_File& file = pdf.Open();
    ActionDocument document(file);
    // Exactly the bound is expected: a chain that is too long is cut there, and the actions before
    // the cut are kept rather than the load failing.
    EXPECT_EQ(static_cast<int>(document.OpenActionChain()->GetActions().size()),
              PDFActionTree::kMaxChainActions);
}

// A go-to action whose destination is absent or unknown is not an error but becomes a plain
// action, as do the subtypes without a kind of their own here, such as Named and SetOCGState.
TEST(PDFActionTree, EachSubtypeGivesItsKind)
{
    struct Case
    {
        std::string dictionary;
        int32_t kind;
    };
    const std::vector<Case> cases = {
        {"<< /S /GoTo /D [3 0 R /Fit] >>", kActionGoTo},
        {"<< /S /GoTo /D (nowhere) >>", kActionPlain}, // a missing named destination
        {"<< /S /GoTo /D /nowhere >>", kActionPlain},
        {"<< /S /GoTo >>", kActionPlain},
        {"<< /S /GoToR /D [0 /Fit] /F (other.pdf) >>", kActionGoToR},
        {"<< /S /GoToE /D [0 /Fit] /T << /R /C /N (embedded.pdf) >> >>", kActionGoToE},
        {"<< /S /Launch /F (run.sh) >>", kActionLaunch},
        {"<< /S /URI /URI (https://example.org/) >>", kActionURI},
        {"<< /S /ResetForm >>", kActionResetForm},
        {"<< /S /SubmitForm /F << /FS /URL /F (https://example.org/) >> >>", kActionSubmitForm},
        {"<< /S /ImportData /F (data.fdf) >>", kActionImportData},
        {"<< /S /JavaScript /JS (app.alert(1)) >>", kActionJavaScript},
        {"<< /S /Named /N /NextPage >>", kActionPlain},
        {"<< /S /SetOCGState /State [/OFF 3 0 R] >>", kActionPlain},
    };
    for (const Case& c : cases) {
        // Every case gets a fresh file, since object 20 holds the dictionary under test.
        StructureFile pdf;
        pdf.SetObject(20, c.dictionary);
        CPDF_File& file = pdf.Open();
        ActionDocument document(file);
        PDFActionTree tree(document.catalogRecord);
        std::shared_ptr<PDFAction> action = tree.CreateAction(CPDF_Dictionary(PDFObjectReference(20, 0)));
        // The assertion guards the dereference that follows. It ends the whole test, so the
        // remaining cases are not run after a null action.
        ASSERT_TRUE(action) << c.dictionary;
        EXPECT_EQ(action->GetKind(), c.kind) << c.dictionary;
    }
}

// A missing S and an S of the wrong type give the same code, 39, but different messages. Keys that
// a subtype needs are checked in that subtype's constructor, which is why the expected function
// differs from case to case.
TEST(PDFActionTree, AnActionWithoutANameInSIsRefused)
{
    struct Case
    {
        std::string dictionary;
        int32_t code;
        std::string message;
        // An empty function means that the place where the error is raised is not checked, as in
        // the Next case.
        std::string function;
    };
    const std::vector<Case> cases = {
        {"<< /Type /Action /URI (x) >>", 39, "Required Action.S (Type)", "Zelk::PDFActionTree::CreateAction"},
        {"<< /S (URI) >>", 39, "Action.S (Type) Not EPOT_Name", "Zelk::PDFActionTree::CreateAction"},
        {"<< /S /GoToR /F (a.pdf) >>", 39, "Required Action.D (GoToR Action)",
         "Zelk::PDFActionGoToR::PDFActionGoToR"},
        {"<< /S /GoToR /D [0 /Fit] >>", 39, "Required Action.F (GoToR Action)",
         "Zelk::PDFActionGoToR::PDFActionGoToR"},
        {"<< /S /Launch >>", 39, "Required Action.F (Launch Action)",
         "Zelk::PDFActionLaunch::PDFActionLaunch"},
        {"<< /S /URI /Next [5] >>", 39, "Wrong Next Action", ""},
    };
    for (const Case& c : cases) {
        StructureFile pdf("/OpenAction 20 0 R");
        pdf.SetObject(20, c.dictionary);
        CPDF_File& file = pdf.Open();
        ActionDocument document(file);
        // The load goes through the open action, so the errors also have to pass out of the chain
        // reading and not only out of CreateAction.
        const ZelkTest::RaisedError raised = ZelkTest::CatchEngineError([&] { document.OpenActionChain(); });
        EXPECT_EQ(raised.code, c.code) << c.dictionary;
        EXPECT_TRUE(raised.HasLine("Message: " + c.message)) << raised.text;
        if (!c.function.empty()) {
            EXPECT_TRUE(raised.HasLine("In function: " + c.function)) << raised.text;
        }
    }
}

// Keys for which these actions have no field of their own, such as PreserveRB or NewWindow, must
// survive a load and a save. Next is the exception, because it is rewritten to match the saved
// chain.
TEST(PDFActionTree, ActionsNotModelledAreWrittenBackWhole)
{
    StructureFile pdf("/OpenAction 20 0 R");
    pdf.SetObject(20, "<< /Type /Action /S /Named /N /NextPage /Next 21 0 R >>");
    pdf.SetObject(21, "<< /S /SetOCGState /State [/Toggle 22 0 R] /PreserveRB false /Next 23 0 R >>");
    pdf.SetObject(22, "<< /Type /OCG /Name (Layer) >>");
    pdf.SetObject(23, "<< /S /GoToE /D [0 /Fit] /NewWindow true /T << /R /C /N (inner.pdf) >> >>");
    CPDF_File& file = pdf.Open();
    ActionDocument document(file);
    auto tree = document.OpenActionChain();
    const auto actions = tree->GetActions();
    ASSERT_EQ(actions.size(), 3u);
    const auto* goToE = dynamic_cast<const PDFActionGoToE*>(actions[2].get());
    ASSERT_NE(goToE, nullptr);
    // The target's R entry of C is read as the child relation, and its N as the target name.
    EXPECT_EQ(goToE->GetRelation(), PDFActionGoToE::kChild);
    ASSERT_NE(goToE->GetTargetName(), nullptr);
    EXPECT_EQ(ZelkTest::Written(*goToE->GetTargetName()->Clone()), "(inner.pdf)");

    const auto out = pdf.Folder() / "out.pdf";
    ZelkTest::SaveAsOpenAction(file, *tree, out);
    EXPECT_EQ(ZelkTest::QpdfCheckFailure(out), "");
    auto reread = ZelkTest::Open(out.string());
    auto first = std::dynamic_pointer_cast<PDFObjectDictionary>(reread->file.LoadObjByRef(
        *ObjectCast<PDFObjectReference>(ZelkTest::CatalogOf(reread->file)->Get("OpenAction"))));
    ASSERT_TRUE(first);
    auto second = std::dynamic_pointer_cast<PDFObjectDictionary>(
        reread->file.LoadObjByRef(*ObjectCast<PDFObjectReference>(first->Get("Next"))));
    ASSERT_TRUE(second);
    // Next is removed before comparing because the object number it holds is chosen at saving.
    // Written text lists the keys in name order, so the expected strings do not follow the order
    // in the source dictionaries.
    first->Detach("Next");
    EXPECT_EQ(ZelkTest::Written(*first), "<</N/NextPage/S/Named/Type/Action>>");
    // State's second element refers to object 22, which is not an action. Comparing the object it
    // leads to, and not its number, shows that the object was carried along with its content.
    EXPECT_EQ(ObjectText(reread->file, ObjectCast<PDFObjectArray>(second->Get("State"))->At(1)),
              "<</Name(Layer)/Type/OCG>>");
    auto third = std::dynamic_pointer_cast<PDFObjectDictionary>(
        reread->file.LoadObjByRef(*ObjectCast<PDFObjectReference>(second->Get("Next"))));
    ASSERT_TRUE(third);
    // The source dictionary had no Type; saving adds it. The nested T dictionary is kept whole,
    // with its two keys in name order.
    EXPECT_EQ(ZelkTest::Written(*third),
              "<</D[0 /Fit]/NewWindow true/S/GoToE/T<</N(inner.pdf)/R/C>>/Type/Action>>");
}

// Each dictionary is read into an action and written again, so the expected text shows what is
// normalised: defaults are filled in, references resolved, and values of a wrong type dropped.
TEST(PDFActionTree, ActionsWriteTheirOwnKeys)
{
    struct Case
    {
        std::string dictionary;
        std::string written;
    };
    // In the form actions the low bit of Flags turns Fields into a list of fields to leave out. No
    // Fields is therefore written as Flags 1, leaving out none. An empty list with Flags 1 means
    // the same and becomes Flags 1 alone, whereas an empty list with Flags 4 has the bit clear and
    // must stay. A Flags value of zero is not written.
    const std::vector<Case> cases = {
        // A URI action without URI is written with an empty one.
        {"<< /S /URI >>", "<</S/URI/Type/Action/URI()>>"},
        {"<< /S /URI /URI 21 0 R >>", "<</S/URI/Type/Action/URI(https://example.org/)>>"},
        // A script in a stream (hex-encoded here) and in a hex string is written as a literal.
        {"<< /S /JavaScript /JS 22 0 R >>", "<</JS(app.alert\\(1\\);)/S/JavaScript/Type/Action>>"},
        {"<< /S /JavaScript /JS <6f6b> >>", "<</JS(ok)/S/JavaScript/Type/Action>>"},
        // Reset: Fields in their order, other elements dropped; no Fields means all fields.
        {"<< /S /ResetForm /Fields [(a) 12 0 R <6869> << >> 7] >>",
         "<</Fields[(a) 12 0 R]/S/ResetForm/Type/Action>>"},
        {"<< /S /ResetForm >>", "<</Flags 1/S/ResetForm/Type/Action>>"},
        {"<< /S /ResetForm /Fields (a) /Flags /Four >>", "<</Flags 1/S/ResetForm/Type/Action>>"},
        {"<< /S /ResetForm /Fields [(b)] /Flags 5 >>", "<</Fields[(b)]/Flags 5/S/ResetForm/Type/Action>>"},
        {"<< /S /SubmitForm >>", "<</Flags 1/S/SubmitForm/Type/Action>>"},
        // An empty list means no field, and is kept so that it does not read back as every field.
        {"<< /S /SubmitForm /Fields [] /Flags 4 >>", "<</Fields[]/Flags 4/S/SubmitForm/Type/Action>>"},
        {"<< /S /ResetForm /Fields [] >>", "<</Fields[]/S/ResetForm/Type/Action>>"},
        {"<< /S /ResetForm /Fields [] /Flags 1 >>", "<</Flags 1/S/ResetForm/Type/Action>>"},
        {"<< /S /SubmitForm /Fields [(a) 12 0 R] /Flags 12 >>",
         "<</Fields[(a) 12 0 R]/Flags 12/S/SubmitForm/Type/Action>>"},
        // A destination read by name is written as the array it names.
        {"<< /S /GoTo /D (chapter) >>", "<</D[3 0 R /XYZ 0 700 null]/S/GoTo/Type/Action>>"},
        {"<< /S /GoTo /D /old >>", "<</D[3 0 R /Fit]/S/GoTo/Type/Action>>"},
    };
    for (const Case& c : cases) {
        // A string destination is found in the name tree and a name destination in the catalogue's
        // Dests dictionary, so both are set up for the GoTo cases.
        StructureFile pdf(
            "/Names << /Dests << /Names [(chapter) 23 0 R] >> >> /Dests << /old [3 0 R /Fit] >>");
        pdf.SetObject(20, c.dictionary);
        pdf.SetObject(21, "(https://example.org/)");
        // Length 28 counts the 24 hex digits, the space, the last two digits and the closing ">".
        // The filter ignores the space. The parentheses of the decoded script are escaped when it
        // is written as a literal string.
        pdf.SetObject(
            22, "<< /Filter /ASCIIHexDecode /Length 28 >>\nstream\n6170702e616c657274283129 3b>\nendstream");
        // The zoom of 0 is written back as null; both tell a viewer to keep its current zoom.
        pdf.SetObject(23, "<< /D [3 0 R /XYZ 0 700 0] >>");
        CPDF_File& file = pdf.Open();
        ActionDocument document(file);
        PDFActionTree tree(document.catalogRecord);
        std::shared_ptr<PDFAction> action = tree.CreateAction(CPDF_Dictionary(PDFObjectReference(20, 0)));
        EXPECT_EQ(ZelkTest::WrittenAction(*action), c.written) << c.dictionary;
    }
}

// When Win is present its strings take the place of F, so no file specification is made, yet the
// original F is still written back.
TEST(PDFActionTree, LaunchTakesItsStringsFromWinAndKeepsWinAndF)
{
    StructureFile pdf;
    // Win has no O here, so the operation becomes "open" and is also written. The backslash passes
    // through two escapes: the four in this source are two in the PDF, which stand for the single
    // one in C:\tmp.
    pdf.SetObject(20, "<< /S /Launch /F (unix.sh) /Win << /F (setup.exe) /P (-q) /D (C:\\\\tmp) >> >>");
    CPDF_File& file = pdf.Open();
    ActionDocument document(file);
    PDFActionTree tree(document.catalogRecord);
    auto action = std::dynamic_pointer_cast<PDFActionLaunch>(
        tree.CreateAction(CPDF_Dictionary(PDFObjectReference(20, 0))));
    ASSERT_TRUE(action);
    EXPECT_EQ(action->GetFileSpecification(), nullptr);
    EXPECT_EQ(action->GetWinFile().Str(), "setup.exe");
    EXPECT_EQ(action->GetWinDirectory().Str(), "C:\\tmp");
    EXPECT_EQ(action->GetWinOperation().Str(), "open");
    EXPECT_EQ(action->GetWinParameters().Str(), "-q");
    EXPECT_EQ(ZelkTest::WrittenAction(*action),
              "<</F(unix.sh)/S/Launch/Type/Action/Win<</D(C:\\\\tmp)/F(setup.exe)/O(open)/P(-q)>>>>");
}

// A remote destination name belongs to the other file, so it cannot be resolved here. It is kept
// as read and written unchanged instead of being dropped or turning the action into a plain one.
TEST(PDFActionTree, GoToRKeepsTheOtherDocumentsNamedDestination)
{
    StructureFile pdf;
    pdf.SetObject(20, "<< /S /GoToR /D (intro) /F << /Type /Filespec /F (other.pdf) /UF (other.pdf) >> >>");
    CPDF_File& file = pdf.Open();
    ActionDocument document(file);
    PDFActionTree tree(document.catalogRecord);
    auto action = std::dynamic_pointer_cast<PDFActionGoToR>(
        tree.CreateAction(CPDF_Dictionary(PDFObjectReference(20, 0))));
    ASSERT_TRUE(action);
    EXPECT_EQ(action->GetDestination(), nullptr); // this document knows no "intro"
    ASSERT_TRUE(action->GetFileSpecification());
    // The relative name is resolved against the folder of the opened document.
    EXPECT_EQ(action->GetFileSpecification()->GetFileName(file),
              CUString::FromUtf8((pdf.Folder() / "other.pdf").string()));
    std::unique_ptr<PDFObjectDictionary> written = action->Save(nullptr);
    EXPECT_EQ(ZelkTest::Written(*written->Get("D")), "(intro)");
    // The specification is written as an object of its own, with every key it was read with.
    PDFFileSpecification reread;
    reread.Load(written->Get("F"), file);
    EXPECT_EQ(reread.GetF().Str(), "other.pdf");
    EXPECT_EQ(reread.GetUF().ToUtf8(), "other.pdf");
    EXPECT_NE(ObjectText(file, written->Get("F")).find("/Type/Filespec"), std::string::npos);
}

// These actions are built through the Add methods and not parsed. The order of the calls is the
// order of the chain, so the indices 0 to 4 further down depend on it.
TEST(PDFActionTree, ActionsMadeInTheEditorSaveAndReadBack)
{
    StructureFile pdf("", 2);
    CPDF_File& file = pdf.Open();
    ActionDocument document(file);
    PDFActionTree tree(document.catalogRecord);
    // One array serves both destinations below. Its page reference names object 4, which is the
    // number looked for after the reload.
    PDFObjectArray array;
    array.Add(std::make_unique<PDFObjectReference>(4, 0));
    array.Add(std::make_unique<PDFObjectName>("Fit"));
    tree.AddJavaScriptAction(CAString("app.beep(0);"));
    tree.AddURIAction(CAString("https://example.org/a?b=c"));
    tree.AddGoToAction(std::make_unique<CPDF_Destination>(CPDF_Array(&array, 36, ""), file));
    tree.AddLaunchAction(CAString("/opt/tools/run me.sh"));
    tree.AddGoToRAction(std::make_unique<CPDF_Destination>(CPDF_Array(&array, 36, ""), file),
                        CAString("sub/other.pdf"));

    const auto out = pdf.Folder() / "out.pdf";
    ZelkTest::SaveAsOpenAction(file, tree, out);
    EXPECT_EQ(ZelkTest::QpdfCheckFailure(out), "");
    auto reread = ZelkTest::Open(out.string());
    ActionDocument again(reread->file);
    // The list is taken by value and its shared pointers keep the actions alive, whatever becomes
    // of the tree that OpenActionChain returned.
    const auto actions = again.OpenActionChain()->GetActions();
    ASSERT_EQ(actions.size(), 5u);
    EXPECT_EQ(std::dynamic_pointer_cast<PDFActionJavaScript>(actions[0])->GetScript().Str(), "app.beep(0);");
    EXPECT_EQ(std::dynamic_pointer_cast<PDFActionURI>(actions[1])->GetURI().Str(),
              "https://example.org/a?b=c");
    auto goTo = std::dynamic_pointer_cast<PDFActionGoTo>(actions[2]);
    ASSERT_TRUE(goTo);
    EXPECT_EQ(goTo->GetDestination()->GetPageReference()->GetObjectNumber(), 4u);
    EXPECT_EQ(goTo->GetDestination()->GetFit(), CPDF_Destination::kFit);
    auto launch = std::dynamic_pointer_cast<PDFActionLaunch>(actions[3]);
    ASSERT_TRUE(launch && launch->GetFileSpecification());
    // A launch action made from a path stores it in a file specification and leaves the Win
    // strings empty, the reverse of one read with Win.
    EXPECT_EQ(launch->GetFileSpecification()->GetUF().ToUtf8(), "/opt/tools/run me.sh");
    EXPECT_EQ(launch->GetWinFile().Str(), "");
    auto goToR = std::dynamic_pointer_cast<PDFActionGoToR>(actions[4]);
    ASSERT_TRUE(goToR && goToR->GetFileSpecification());
    // out.pdf is written to the same folder as the source file, so the relative name resolves to
    // the same place from either.
    EXPECT_EQ(goToR->GetFileSpecification()->GetFileName(reread->file).ToUtf8(),
              (pdf.Folder() / "sub/other.pdf").string());
}

// Both sides produce one tab-separated line per destination, and the whole texts are compared. The
// format and the order of the lines must therefore match those of the Python script exactly.
TEST(PDFActionTree, GoToResolutionAgreesWithQpdf)
{
    const std::string path = ZelkTest::CorpusFolder() + "/mozilla_pdf.js/issue17540.pdf";
    auto open = ZelkTest::Open(path);
    ActionDocument document(open->file);
    auto line = [](const CPDF_Destination* destination) {
        if (!destination || !destination->GetPageReference())
            return std::string("None");
        // The table is indexed by the value of GetFit, so its order must match the enumeration: 0
        // is XYZ, 1 is Fit, 2 is FitH, and so on.
        static const char* kFits[] = {"XYZ", "Fit", "FitH", "FitV", "FitR", "FitB", "FitBH", "FitBV"};
        std::string text = std::to_string(destination->GetPageReference()->GetObjectNumber()) + " " +
                           std::to_string(destination->GetPageReference()->GetGeneration()) + " R\t" +
                           kFits[destination->GetFit()] + "\t";
        std::vector<float> values;
        // Numbers are printed for XYZ only; other fits end in an empty last column. The values are
        // cut to whole numbers, so differences in fractions are not compared.
        switch (destination->GetFit()) {
        case CPDF_Destination::kXYZ:
            values = {destination->GetLeft(), destination->GetTop(), destination->GetZoom()};
            break;
        default:
            break;
        }
        for (size_t index = 0; index < values.size(); ++index)
            text += (index ? " " : "") + std::to_string(static_cast<int>(values[index]));
        return text;
    };
    std::string ours;
    auto chain = document.OpenActionChain();
    if (auto goTo = std::dynamic_pointer_cast<PDFActionGoTo>(chain->GetFirstAction()))
        ours += "open\t" + line(goTo->GetDestination()) + "\n";
    PDFActionTree tree(document.catalogRecord);
    // Every key is resolved through a real go-to action, not by reading the tree's value directly.
    // If no go-to action results, or it has no destination, the line says None.
    for (const auto& [key, value] : document.names.GetTree(CPDF_Names::kDests)) {
        PDFObjectDictionary dictionary;
        dictionary.Set("S", std::make_unique<PDFObjectName>("GoTo"));
        dictionary.Set("D", std::make_unique<PDFObjectLiteral>(key));
        auto goTo =
            std::dynamic_pointer_cast<PDFActionGoTo>(tree.CreateAction(CPDF_Dictionary(&dictionary, 0, "")));
        ours += "dest\t" + key.Str() + "\t" + line(goTo ? goTo->GetDestination() : nullptr) + "\n";
    }
    const ZelkTest::ProcessResult peer = ZelkTest::RunProcess(
        {"python3", "-S",
         std::string(ZELK_TEST_SOURCE_DIR) + "/engine/document/navigation/qpdf_destinations.py", path},
        60);
    ASSERT_EQ(peer.exitCode, 0) << peer.errorOutput;
    EXPECT_EQ(ours, peer.output);
    // Agreement alone could also come from two outputs lacking the open action, so its known
    // result is checked as well: page object 3, shown with Fit.
    EXPECT_NE(ours.find("open\t3 0 R\tFit"), std::string::npos);
}

// A go-to action to a key of the Dests name tree finds the key when loaded, and reads the object
// the tree refers to only when the destination is first asked for; what it then gives is what
// reading at once gave: a missing destination makes the action a plain one written back as read.
TEST(PDFActionTree, AGoToActionReadsANamedDestinationWhenFirstAskedFor)
{
    struct Case
    {
        std::string key;
        int32_t kind;
        std::string destination; // page, fit and top; or what asking raises
        std::string written;
    };
    // "3 2 50" reads as page object 3, fit 2 (FitH) and top 50. For the last two keys the
    // destination cannot be used, so the kind turns plain and D is written as the key and not as
    // an array.
    const std::vector<Case> cases = {
        {"Chapter2", kActionGoTo, "3 2 50", "<</D[3 0 R /FitH 50]/S/GoTo/Type/Action>>"},
        {"Wrapped", kActionGoTo, "3 1 0", "<</D[3 0 R /Fit]/S/GoTo/Type/Action>>"},
        {"NotADestination", kActionPlain, "none", "<</D(NotADestination)/S/GoTo/Type/Action>>"},
        {"BrokenArray", kActionPlain, "raises 38", "<</D(BrokenArray)/S/GoTo/Type/Action>>"},
    };
    const std::string path = FileOfTreeValuesInAnObjectStream();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The file is opened anew for every case, so that the decode count starts at zero.
        auto open = ZelkTest::Open(path);
        CPDF_File& file = open->file;
        ActionDocument document(file);
        PDFActionTree tree(document.catalogRecord);
        const std::shared_ptr<PDFAction> action = GoToKey(tree, c.key);
        // The object is a PDFActionGoTo even for the two keys that end up plain, because the key
        // exists in the tree and its value has not been looked at yet. The count has to be checked
        // before the destination is asked for.
        const auto* goTo = dynamic_cast<const PDFActionGoTo*>(action.get());
        ASSERT_NE(goTo, nullptr);
        EXPECT_EQ(file.Get_Object_Stream_Decodes(), 0);

        std::string destination = "none";
        // An array without a fit raises an error on this first request; the other unusable value
        // just gives null. Catching it here lets the kind and the written form be checked
        // afterwards.
        const ZelkTest::RaisedError raised = ZelkTest::CatchEngineError([&] {
            if (const CPDF_Destination* read = goTo->GetDestination())
                destination = std::to_string(read->GetPageReference()->GetObjectNumber()) + " " +
                              std::to_string(read->GetFit()) + " " + std::to_string(static_cast<int>(read->GetTop()));
        });
        if (raised.code >= 0)
            destination = "raises " + std::to_string(raised.code);
        EXPECT_EQ(destination, c.destination);
        // One decode is expected in all four cases, since a value has to be read before it can be
        // found unusable.
        EXPECT_EQ(file.Get_Object_Stream_Decodes(), 1);
        EXPECT_EQ(action->GetKind(), c.kind);
        EXPECT_EQ(ZelkTest::WrittenAction(*action), c.written);
    }

    // A key the tree does not hold makes a plain action at once, as before, reading nothing more.
    auto open = ZelkTest::Open(path);
    ActionDocument document(open->file);
    PDFActionTree tree(document.catalogRecord);
    // The name tree itself is not compressed, so a missing key is found out without touching the
    // object stream.
    EXPECT_EQ(GoToKey(tree, "Nowhere")->GetKind(), kActionPlain);
    EXPECT_EQ(open->file.Get_Object_Stream_Decodes(), 0);
}

// Threads that ask for the destination together all get the one destination, read once.
TEST(PDFActionTree, ANamedDestinationAskedForByManyThreadsIsReadOnce)
{
    auto open = ZelkTest::Open(FileOfTreeValuesInAnObjectStream());
    ActionDocument document(open->file);
    PDFActionTree tree(document.catalogRecord);
    const auto goTo = std::dynamic_pointer_cast<PDFActionGoTo>(GoToKey(tree, "Chapter2"));
    ASSERT_TRUE(goTo);
    constexpr int kThreads = 8;
    // The slots exist before the threads start and each thread writes only its own, so the vector
    // needs no lock.
    std::vector<const CPDF_Destination*> read(kThreads, nullptr);
    {
        // Leaving this block destroys the jthreads, which joins them. The results are read only
        // after that, when every slot has been written. The index is captured by value because the
        // loop goes on changing it.
        std::vector<std::jthread> threads;
        for (int index = 0; index < kThreads; ++index)
            threads.emplace_back([&, index] { read[index] = goTo->GetDestination(); });
    }
    ASSERT_NE(read[0], nullptr);
    // Equal pointers show that the threads share one object, not several equal ones; the decode
    // count then shows that the stream was read once.
    for (const CPDF_Destination* destination : read)
        EXPECT_EQ(destination, read[0]);
    EXPECT_EQ(read[0]->GetFit(), CPDF_Destination::kFitH);
    EXPECT_EQ(open->file.Get_Object_Stream_Decodes(), 1);
}
