// The action list without its window: the buttons' enabling, the edits of a chain with the
// selection they leave, the web-address history, and the link dialog's appearance choices read
// from links and written back. A link edited through the list and saved is read back by qpdf.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/operations/core/ActionListModel.h"
#include "app/operations/core/LinkAppearance.h"
#include "app/operations/core/UrlHistory.h"
#include "engine/document/navigation/PDFActionLaunch.h"
#include "engine/document/structure/PDF_Document.h"
#include "engine/interactive/annotations/BorderStyle.h"
#include "engine/interactive/annotations/LinkAnnotation.h"
#include "engine/objects/file/PDF_File.h"
#include "tests/engine/interactive/annotations/AnnotationFixtures.h"
#include "tests/support/FileChecks.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TestPaths.h"

using namespace Zelk;
using namespace Zelk::App;
using namespace ZelkTest;

namespace {

// A chain of web-address actions, one per text.
std::shared_ptr<PDFActionTree> UriChain(const std::vector<std::string>& uris)
{
    // AddURIAction appends, so the chain runs in the order of the texts: {"a", "b"} gives a, then
    // b. An empty list leaves a tree without actions, which the empty-chain cases use.
    auto tree = std::make_shared<PDFActionTree>(ActionCatalog{});
    for (const auto& uri : uris)
        tree->AddURIAction(CAString(uri.c_str()));
    return tree;
}

// The rows by their address, the selected one in brackets, and the top row after "top".
std::string Rows(const ActionListModel& model)
{
    // The texts are joined by single spaces, so an empty chain gives " | top none", with the
    // leading space the delete cases expect.
    std::string text;
    // The controller is dereferenced without a check, so the model must have been given a chain
    // with SetActions first.
    const ActionTreeController& controller = *model.GetController();
    for (const auto* node : controller.GetRows()) {
        // An action of another kind becomes "?" instead of stopping the walk, and so shows up as a
        // difference in the compared text.
        const auto* uri = dynamic_cast<const PDFActionURI*>(node->Value().get());
        const std::string name = uri ? uri->GetURI().GetData() : "?";
        text += (text.empty() ? "" : " ") + (controller.IsSelected(node) ? "[" + name + "]" : name);
        // Checked inside the helper so that each case that prints its rows also proves that a
        // chain is a flat list, with no row nested under another.
        EXPECT_EQ(controller.GetDepth(node), 0);
    }
    const auto* top = controller.GetTop();
    // The controller has no top node once the chain is empty; the text then says "none".
    const auto* topUri = top ? dynamic_cast<const PDFActionURI*>(top->Value().get()) : nullptr;
    return text + " | top " + (topUri ? topUri->GetURI().GetData() : "none");
}

CPDF_Root& RootOf(AnnotatedFile& file)
{
    // Neither pointer is checked, so callers assert file.opened first.
    return *file.document.GetPDFDocument()->GetRoot();
}

std::string Hex(uint32_t value)
{
    // Six digits padded with zeros, so 0xff prints as "0000ff"; the buffer also holds the eight
    // digits of a full 32-bit value and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%06x", value);
    return text;
}

std::string DescribeChoices(const LinkAppearance& a)
{
    // The three tables are indexed by the choices' own values without a range check, so their
    // order has to follow the values in LinkAppearance. The colour is printed as it is stored,
    // with red in the lowest byte: a red link reads "0000ff".
    static const char* const kStyles[] = {"visible", "invisible"};
    static const char* const kThickness[] = {"thin", "medium", "thick"};
    static const char* const kLines[] = {"solid", "dashed", "underline"};
    return std::string(kStyles[a.linkStyle]) + " H" + std::to_string(a.highlight) + " " +
           kThickness[a.thickness] + " " + kLines[a.lineStyle] + " " + Hex(a.color) +
           (a.DetailsEnabled() ? "" : " (details off)");
}

// The link as OK leaves it: border style, highlight mode and colour.
std::string DescribeLink(const LinkAnnotation& link)
{
    // Unlike DescribeChoices, this prints the colour in the usual order with the alpha masked off,
    // so red is "ff0000" here. The style is printed as its number; the cases below show 0 for
    // solid, 1 for dashed and 4 for underline.
    std::string text;
    if (const auto style = link.GetBorderStyle()) {
        text += "BS " + ShortNumber(style->GetWidth()) + " " + std::to_string(style->GetStyle()) + " [";
        for (size_t i = 0; i < style->GetDashArray().size(); ++i)
            text += (i ? " " : "") + ShortNumber(style->GetDashArray()[i]);
        text += "]";
    } else {
        text += "no BS";
    }
    text += " | H " + std::to_string(link.GetHighlightMode());
    text += " | C " + (link.GetColor() ? Hex(link.GetColor()->ToARGB(1.0f) & 0xFFFFFF) : std::string("none"));
    return text;
}

} // namespace

// The cases separate what each flag depends on. The first follows the chosen kind alone, the
// second and third need two actions and a selection, and the last two need an action in the chain,
// even when no row is selected.
TEST(ActionList, ButtonsFollowTheKindTheChainAndTheSelection)
{
    const struct
    {
        const char* name;
        std::vector<std::string> chain;
        ActionKind kind;
        bool clearSelection;
        ActionButtons expected;
    } cases[] = {
        {"empty chain", {}, ActionKind::kNone, false, {}},
        {"empty chain, kind chosen", {}, ActionKind::kWebPage, false, {true, false, false, false, false}},
        {"one action", {"a"}, ActionKind::kNone, false, {false, false, false, true, true}},
        {"two actions, first selected",
         {"a", "b"},
         ActionKind::kJavaScript,
         false,
         {true, true, true, true, true}},
        {"two actions, none selected", {"a", "b"}, ActionKind::kPage, true, {true, false, false, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ActionListModel model;
        // Giving the model a chain selects its first row, so this has to come before the selection
        // is cleared.
        model.SetActions(UriChain(c.chain));
        model.SelectKind(c.kind);
        // Without this step the last case would have its first row selected and would expect the
        // same buttons as the case before it.
        if (c.clearSelection)
            model.Select(nullptr);
        EXPECT_EQ(model.GetButtons(), c.expected);
    }
    // A list without a chain adds nothing and offers no edit.
    ActionListModel empty;
    // SetActions is not called on this model. Choosing a kind still turns on the first button, as
    // that flag does not look at the chain, yet both adders report false.
    empty.SelectKind(ActionKind::kWebPage);
    EXPECT_FALSE(empty.AddUri("http://x/"));
    EXPECT_FALSE(empty.AddJavaScript("app.alert(1)"));
    EXPECT_EQ(empty.GetButtons(), (ActionButtons{true, false, false, false, false}));
    // Nothing is asserted after these calls: they must simply return when there is no chain to
    // edit.
    empty.MoveUp();
    empty.Delete();
    empty.DeleteAll();
}

// Each case applies its edits in order to a fresh model and compares the rows, the selection and
// the top row in the form that Rows prints. Edits may be pointers to member functions as well as
// lambdas, since std::function calls both with the model as the argument.
TEST(ActionList, EditsLeaveTheChainAndSelectionInOrder)
{
    using Edit = std::function<void(ActionListModel&)>;
    const auto select = [](int index) {
        // The index is captured by value because the edit runs long after select has returned. The
        // row is looked up when the edit runs, so it counts rows as earlier edits left them; at()
        // throws on an index past the end.
        return [index](ActionListModel& m) { m.Select(m.GetController()->GetRows().at(index)); };
    };
    // The top row is the first one in view, and it moves only when an edit requires it. With a on
    // top and b selected, moving b up gives b a c, and b, now above the old top, becomes the top.
    // Moving c up in the same list gives a c b and leaves a on top. Moving a down also changes the
    // top, to b, because the row that was on top has left the first place.
    const struct
    {
        const char* name;
        std::vector<std::string> chain;
        std::vector<Edit> edits;
        const char* expected;
    } cases[] = {
        {"opened: first selected and on top", {"a", "b", "c"}, {}, "[a] b c | top a"},
        {"up on the first changes nothing", {"a", "b", "c"}, {&ActionListModel::MoveUp}, "[a] b c | top a"},
        {"down makes the first second", {"a", "b", "c"}, {&ActionListModel::MoveDown}, "b [a] c | top b"},
        {"down on the last changes nothing",
         {"a", "b", "c"},
         {select(2), &ActionListModel::MoveDown},
         "a b [c] | top a"},
        {"up past the top row becomes the top row",
         {"a", "b", "c"},
         {select(1), &ActionListModel::MoveUp},
         "[b] a c | top b"},
        {"up below the top row", {"a", "b", "c"}, {select(2), &ActionListModel::MoveUp}, "a [c] b | top a"},
        {"delete the first selects the new first",
         {"a", "b", "c"},
         {&ActionListModel::Delete},
         "[b] c | top b"},
        {"delete selects the previous",
         {"a", "b", "c"},
         {select(2), &ActionListModel::Delete},
         "a [b] | top a"},
        {"delete the only one", {"a"}, {&ActionListModel::Delete}, " | top none"},
        {"delete with nothing selected",
         {"a", "b"},
         {[](ActionListModel& m) { m.Select(nullptr); }, &ActionListModel::Delete},
         "a b | top a"},
        {"delete all", {"a", "b", "c"}, {&ActionListModel::DeleteAll}, " | top none"},
        {"added after the last", {"a"}, {[](ActionListModel& m) { m.AddUri("z"); }}, "[a] z | top a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ActionListModel model;
        model.SetActions(UriChain(c.chain));
        // The edits share one model, so a select step decides what the next step works on.
        for (const auto& edit : c.edits)
            edit(model);
        EXPECT_EQ(Rows(model), c.expected);
        // The tree itself is in the order the rows show.
        std::string order;
        // This walks the tree and not the controller's rows, so an edit that changed the rows
        // alone would be caught. The static cast holds because the chains in this test consist of
        // web addresses only.
        for (const auto& action : model.GetActions()->GetActions())
            order += std::string(order.empty() ? "" : " ") +
                     static_cast<PDFActionURI&>(*action).GetURI().GetData();
        // The order is derived from the expected text by cutting the top part and the brackets: "b
        // [a] c | top b" becomes "b a c". For " | top none" the separator is found at 0, which
        // leaves an empty text to match the empty chain.
        std::string shown = c.expected;
        shown = shown.substr(0, shown.find(" | "));
        std::erase(shown, '[');
        std::erase(shown, ']');
        EXPECT_EQ(order, shown);
    }
    // Deleting the only action leaves nothing to delete.
    ActionListModel model;
    model.SetActions(UriChain({"a"}));
    model.Delete();
    // No kind was chosen on this model, so the first flag is off as well and the whole set equals
    // the default one.
    EXPECT_EQ(model.GetButtons(), ActionButtons{});
    EXPECT_EQ(model.GetSelected(), nullptr);
}

// A chain of three kinds shows what depends on the kind of an action: the title of its row and
// whether it has a script to open.
TEST(ActionList, RowsAreTitledByKindAndOnlyScriptsOpenForEditing)
{
    auto tree = std::make_shared<PDFActionTree>(ActionCatalog{});
    tree->AddURIAction("http://a/");
    tree->AddLaunchAction("/tmp/file.pdf");
    tree->AddJavaScriptAction("app.alert(1)");
    ActionListModel model;
    model.SetActions(tree);
    const ActionTreeController& controller = *model.GetController();
    const auto rows = controller.GetRows();
    ASSERT_EQ(rows.size(), 3u);
    // The count takes in the given row and those after it: 3 from the first row, 2 from the
    // second.
    EXPECT_EQ(controller.GetVisibleCount(controller.GetFirstNode()), 3);
    EXPECT_EQ(controller.GetVisibleCount(rows[1]), 2);
    // No node gives -1, which keeps it apart from a row of the flat list, whose depth is 0.
    EXPECT_EQ(controller.GetDepth(nullptr), -1);
    EXPECT_EQ(controller.GetTextId(rows[0]), 5555u);
    EXPECT_EQ(controller.GetTextId(rows[1]), 5574u);
    EXPECT_EQ(controller.GetTextId(rows[2]), 7300u);
    EXPECT_EQ(controller.GetText(rows[0]), u"Open a Web Page");
    // A row may be dropped on another row but not on itself.
    EXPECT_FALSE(controller.MayDropOn(rows[0], rows[0]));
    EXPECT_TRUE(controller.MayDropOn(rows[0], rows[1]));

    std::string script;
    // A false result means that the row holds no script, so the text is read only after a call
    // that returned true.
    EXPECT_FALSE(controller.GetScript(rows[0], script));
    ASSERT_TRUE(controller.GetScript(rows[2], script));
    EXPECT_EQ(script, "app.alert(1)");
    // The edited script is a new action: whoever shared the old one keeps its text.
    const auto before = tree->GetActions()[2];
    model.GetController()->ReplaceScript(rows[2], "app.beep(0)");
    EXPECT_EQ(static_cast<PDFActionJavaScript&>(*before).GetScript(), CAString("app.alert(1)"));
    // The row pointer from before the edit is used again: the node stays in place and its action
    // is what changes.
    ASSERT_TRUE(controller.GetScript(rows[2], script));
    EXPECT_EQ(script, "app.beep(0)");
}

// The added script goes to the end and leaves a selected, so Delete removes a and the copy becomes
// b, script. Both chains then have two actions, which is why the kinds in the copy are checked as
// well as the sizes.
TEST(ActionList, TheCopyIsEditedAndTheOriginalKeepsItsChain)
{
    const auto original = UriChain({"a", "b"});
    ActionListModel model;
    model.SetActions(CopyActionTree(*original));
    model.AddJavaScript("x");
    model.Delete();
    EXPECT_EQ(original->GetActions().size(), 2u);
    EXPECT_EQ(model.GetActions()->GetActions().size(), 2u);
    EXPECT_EQ(model.GetActions()->GetActions()[0]->GetKind(), kActionURI);
    EXPECT_EQ(model.GetActions()->GetActions()[1]->GetKind(), kActionJavaScript);
}

TEST(UrlHistory, StartsWithTheSchemeAndListsEachAddressOnce)
{
    // The history is one instance for the whole process, so the test clears it before and after
    // itself; entries left behind would reach other tests.
    UrlHistory& history = UrlHistory::Instance();
    history.Clear();
    // Opening without an address lists the bare scheme, which gives the user something to type
    // after.
    history.Open("");
    EXPECT_EQ(history.GetEntries(), std::vector<std::string>{"http://"});
    // An empty address is refused and is not listed.
    EXPECT_FALSE(history.Accept(""));
    EXPECT_TRUE(history.Accept("https://zelk.example/b"));
    history.Open("");
    EXPECT_TRUE(history.Accept("https://zelk.example/b"));
    history.Open("https://zelk.example/a");
    // Exact comparison: another case is another address.
    EXPECT_TRUE(history.Accept("HTTPS://zelk.example/b"));
    // The list is in byte order, not in order of use: the capital H sorts before the small h, and
    // "http:" before "https" because the colon precedes the s. The address passed to Open is
    // listed too.
    EXPECT_EQ(history.GetEntries(),
              (std::vector<std::string>{"HTTPS://zelk.example/b", "http://", "https://zelk.example/a",
                                        "https://zelk.example/b"}));
    history.Clear();
}

TEST(LinkAppearance, ChoicesReadFromLinksAndWrittenBack)
{
    // The link's entries are read into choices, and the unchanged choices are then written back,
    // so the last column shows what the dialog's few options cannot keep. A width of 1.5 counts as
    // thin and returns as 1, a /Border width of 5 counts as thick and returns as 3, and a /B
    // border returns as solid. A dash array of [4 1] survives, and links without one get [3].
    const struct
    {
        const char* entries;
        const char* opened;
        const char* written;
    } cases[] = {
        {"/BS << /W 0 >>", "invisible H0 thin solid 000000 (details off)", "BS 0 0 [3] | H 0 | C 000000"},
        {"/Border [0 0 0]", "invisible H0 thin solid 000000 (details off)", "BS 0 0 [3] | H 0 | C 000000"},
        {"", "visible H0 thin solid 000000", "BS 1 0 [3] | H 0 | C 000000"},
        {"/BS << /W 1.5 /S /D /D [4 1] >> /H /I", "visible H1 thin dashed 000000",
         "BS 1 1 [4 1] | H 1 | C 000000"},
        {"/BS << /W 2 /S /U >> /H /O /C [1 0 0]", "visible H2 medium underline 0000ff",
         "BS 2 4 [3] | H 2 | C ff0000"},
        {"/BS << /W 3 /S /B >> /H /P /C [0 0.5 1]", "visible H3 thick solid ff7f00",
         "BS 3 0 [3] | H 3 | C 007fff"},
        {"/Border [0 0 5] /C [0 1 0]", "visible H0 thick solid 00ff00", "BS 3 0 [3] | H 0 | C 00ff00"},
        {"/BS << /W 1 /S /S >> /H /N", "visible H0 thin solid 000000", "BS 1 0 [3] | H 0 | C 000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries);
        AnnotatedFile file(
            {{20, std::string("<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] ") + c.entries + " >>"}});
        ASSERT_TRUE(file.opened);
        LinkAnnotation link(file.document, RootOf(file));
        ASSERT_TRUE(link.Load(*file.Dictionary(20), nullptr));
        const LinkAppearance choices = LinkAppearance::Read(link);
        // The two colour columns differ in byte order: [0 0.5 1] reads as ff7f00, blue first, and
        // is written as 007fff, red first.
        EXPECT_EQ(DescribeChoices(choices), c.opened);
        choices.Apply(link);
        // Apply marks the link as modified even though no choice was altered.
        EXPECT_TRUE(link.IsModified());
        EXPECT_EQ(DescribeLink(link), c.written);
    }

    // Changed choices: an invisible link made a thick dashed red rectangle, inverted.
    AnnotatedFile file({{20, "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /BS << /W 0 >> >>"}});
    ASSERT_TRUE(file.opened);
    LinkAnnotation link(file.document, RootOf(file));
    ASSERT_TRUE(link.Load(*file.Dictionary(20), nullptr));
    LinkAppearance choices = LinkAppearance::Read(link);
    choices.linkStyle = LinkAppearance::kVisible;
    choices.thickness = LinkAppearance::kThick;
    choices.lineStyle = LinkAppearance::kDashed;
    choices.highlight = 1;
    // Red sits in the lowest byte of a choice, so this value is written to the link as ff0000.
    choices.color = 0x0000FF;
    choices.Apply(link);
    EXPECT_EQ(DescribeLink(link), "BS 3 1 [3] | H 1 | C ff0000");
    // Reading the link again must give the choices just applied, which shows that Read and Apply
    // agree on widths, styles and byte order.
    EXPECT_EQ(DescribeChoices(LinkAppearance::Read(link)), "visible H1 thick dashed 0000ff");
}

// A chain is edited on a copy, handed to the link and saved, and then read from the saved file by
// another program, so a mistake shared by the engine's reader and writer would not go unnoticed.
TEST(LinkAppearance, AChainBuiltInTheListIsSavedAsQpdfReadsIt)
{
    AnnotatedFile file(
        {{20, "<< /Type /Annot /Subtype /Link /Rect [10 10 90 40] /A << /S /URI /URI (http://old/) >> >>"}},
        "[20 0 R]");
    ASSERT_TRUE(file.opened);
    const auto reference = std::make_unique<PDFObjectReference>(20, 0);
    LinkAnnotation link(file.document, RootOf(file));
    ASSERT_TRUE(link.Load(*file.Dictionary(20), reference.get()));

    // The list works on a copy; the link takes it over on OK.
    ActionListModel model;
    model.SetActions(CopyActionTree(*link.GetActions()));
    // The old web address is the selected first row, so this removes it, and the chain is then
    // made of the two actions added next.
    model.Delete();
    ASSERT_TRUE(model.AddUri("https://zelk.example/"));
    ASSERT_TRUE(model.AddJavaScript("app.alert('hi')"));
    // The copy has two actions by now, while the link still has its old one.
    EXPECT_EQ(link.GetActions()->GetActions().size(), 1u);
    link.SetActions(model.GetActions());
    LinkAppearance choices = LinkAppearance::Read(link);
    choices.thickness = LinkAppearance::kMedium;
    choices.Apply(link);
    // The chain and the appearance are both set before this call, and the file is written after
    // it, so that the saved link carries the two.
    link.SaveSubtype(nullptr, nullptr);

    const auto saved = file.folder / "linked.pdf";
    ASSERT_TRUE(SaveFile(file.document.GetFile(), saved));
    // An empty text means that qpdf found nothing to complain about.
    EXPECT_EQ(QpdfCheckFailure(saved), "");
    const ProcessResult read =
        RunProcess({"python3", "-S", std::string(ZELK_TEST_SOURCE_DIR) + "/app/operations/qpdf_link_chain.py",
                    saved.string()},
                   60);
    ASSERT_EQ(read.exitCode, 0) << read.errorOutput;
    // The actions must come in the order they were added, and the width of 2 is what the medium
    // thickness becomes.
    EXPECT_EQ(read.output, "link URI(https://zelk.example/) > JavaScript(app.alert('hi')) | width 2\n");
}
