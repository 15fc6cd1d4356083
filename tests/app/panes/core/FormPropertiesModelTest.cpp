// The form properties over a real form: the rows each kind of widget gets and their values, the
// gate, each change applied to the widget and its field, undone and redone through the record,
// the rules tying rows together, renaming and its refusals, the event summaries and the
// calculation order, and a change surviving the save.
#include "app/panes/core/FormPropertiesModel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "engine/content/colour/Color.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/navigation/PDFActionTree.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/undo/UndoHistory.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/forms/ChoiceFormField.h"
#include "engine/interactive/forms/FormField.h"
#include "engine/interactive/forms/TextFormField.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"
#include "tests/app/panes/core/FormPropertiesFixture.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using Model = Zelk::App::FormPropertiesModel;
using Zelk::App::PropertyCategory;
using Zelk::App::PropertyKind;
using Zelk::App::PropertyRow;
using Zelk::App::PropertyValue;

namespace {

// The UI texts the model asks for: the id's English text where the tests compare it, else "#id".
std::u16string Text(int32_t id)
{
    // Built once and shared by all calls. An id missing here still gives a distinct text, so 6800
    // becomes "#6800" and a mixed-up label stays visible in a failure.
    static const std::map<int32_t, std::u16string> texts = {
        {6826, u"Yes"},        {6827, u"No"},         {6840, u"Text"},
        {6841, u"Button"},     {6845, u"Combo Box"},  {6839, u"Unknown"},
        {6821, u"Solid"},      {6822, u"Dashed"},     {6829, u"Invert"},
        {6828, u"None"},       {6847, u"Regular"},    {6848, u"Bold"},
        {6849, u"Italic"},     {6850, u"BoldItalic"}, {5555, u"Open a Web Page"},
        {7300, u"JavaScript"},
    };
    const auto found = texts.find(id);
    if (found != texts.end())
        return found->second;
    const std::string number = std::to_string(id);
    // Copying char by char into UTF-16 is enough, since the number's text is plain ASCII.
    return u"#" + std::u16string(number.begin(), number.end());
}

// Each test gets a new fixture object, hence its own file, document and undo record, so changes
// made by one test cannot reach another.
class FormProperties : public ::testing::Test
{
protected:
    FormProperties() : folder("form-properties")
    {
        source = folder.Path() / "form.pdf";
        // Binary mode keeps the line ends as built, since the file's cross-reference offsets count
        // bytes. The stream is a temporary: it is flushed and closed at the end of this statement,
        // before the load reads the file.
        std::ofstream(source, std::ios::binary) << ZelkTest::FormPropertiesBytes();
        loaded = document.Load(CUString::FromUtf8(source.string()), DocumentInfoDefaults{});
        // The widgets come with their page.
        if (loaded)
            document.GetPage(0)->Load(document.GetAcroForm());
    }

    // Takes the full dotted name, such as "person.name", where a parent field and its child are
    // joined.
    std::shared_ptr<FormField> Field(const char* name) { return document.GetAcroForm()->FindField(name); }
    // The field must exist, because the result of the lookup is used without a check. Each field
    // of the test form has one widget.
    std::shared_ptr<WidgetAnnotation> Widget(const char* name) { return Field(name)->GetFirstWidget(); }

    // Builds a model on the named field's widget. The kind is passed in and not read from the
    // widget, so a test can ask for a kind that does not match. The models point to the fixture's
    // document and record, so several of them work on the same state.
    Model Make(const char* name, int32_t kind, bool editable = true)
    {
        Model::Context context;
        context.document = &document;
        context.record = &record;
        context.text = Text;
        context.fonts = {u"Alpha Sans", u"Mono One"};
        // Alpha Sans has four styles, Mono One only the regular.
        context.fontStyles = [](const std::u16string& face) {
            // One bit per style: 15 has all four bits set and offers Regular, Bold, Italic and
            // BoldItalic, while 1 offers only Regular. A face outside the list, such as the form's
            // Helv, gets 0 and so no styles.
            return face == u"Alpha Sans" ? 15 : face == u"Mono One" ? 1 : 0;
        };
        context.editable = editable;
        return Model(Widget(name), kind, context);
    }

    // Returns a reference into the given categories, so they must outlive its use. A temporary
    // from Build lasts to the end of the full expression, which is enough for reading one member
    // inside an EXPECT.
    static const PropertyRow& Row(const std::vector<PropertyCategory>& categories, int32_t id)
    {
        const PropertyRow* row = Model::FindRow(categories, id);
        if (!row)
            throw std::runtime_error("no row " + std::to_string(id));
        return *row;
    }

    static std::vector<int32_t> Ids(const std::vector<PropertyCategory>& categories)
    {
        std::vector<int32_t> ids;
        for (const PropertyCategory& category : categories) {
            // Categories and rows can share a number: category 6837 begins with row 6837. Negating
            // the category tells them apart, so that group starts -6837, 6837, 6872.
            ids.push_back(-category.id);
            for (const PropertyRow& row : category.rows)
                ids.push_back(row.id);
        }
        return ids;
    }

    // Declared first and so destroyed last, after the document that was loaded from it.
    ZelkTest::ScratchFolder folder;
    std::filesystem::path source;
    Document document;
    // Declared after the document, so the recorded steps are destroyed while the document they act
    // on still exists.
    UndoHistory record;
    bool loaded = false;
};

} // namespace

TEST_F(FormProperties, EachKindGetsItsRowsInOrder)
{
    ASSERT_TRUE(loaded);
    // Categories are negative, rows follow them.
    const std::vector<int32_t> text = {-6837, 6837, 6872,  -6820, 6800, 6801, 6802,  6803, 6804,
                                       6805,  6806, 6808,  6812,  6869, 6813, -6836, 6809, 6810,
                                       6811,  6838, -6818, 6814,  6815, 6816, 6870,  6818, 6819};
    EXPECT_EQ(Ids(Make("person.name", Model::kText).Build(Model::Page::Properties)), text);
    // Compared with the text field, the combo box drops 6812, 6869, 6870 and 6818 and gains 6817
    // and 6855.
    const std::vector<int32_t> combo = {-6837, 6837, 6872, -6820, 6800,  6801, 6802, 6803, 6804,
                                        6805,  6806, 6808, 6813,  -6836, 6809, 6810, 6811, 6838,
                                        -6818, 6814, 6815, 6816,  6817,  6819, 6855};
    EXPECT_EQ(Ids(Make("pick", Model::kComboBox).Build(Model::Page::Properties)), combo);
    // The push button adds 6807 and 6873 between 6806 and 6808, and has neither 6813 nor 6819.
    const std::vector<int32_t> button = {-6837, 6837, 6872, -6820, 6800, 6801, 6802,  6803,
                                         6804,  6805, 6806, 6807,  6873, 6808, -6836, 6809,
                                         6810,  6811, 6838, -6818, 6814, 6815, 6816};
    EXPECT_EQ(Ids(Make("go", Model::kPushButton).Build(Model::Page::Properties)), button);
    // A kind we do not know: "Unknown" and none of the kinds' rows.
    const auto other = Make("go", 0).Build(Model::Page::Properties);
    // The widget is still the push button, so the missing rows follow from the kind passed in, not
    // from the field.
    EXPECT_EQ(Row(other, 6837).text, u"Unknown");
    EXPECT_EQ(Model::FindRow(other, 6807), nullptr);

    const std::vector<int32_t> buttonEvents = {-6866, 6871,  6856, 6857, 6858, 6859, 6860,
                                               6861,  -6867, 6862, 6863, 6864, 6865};
    EXPECT_EQ(Ids(Make("go", Model::kPushButton).Build(Model::Page::Events)), buttonEvents);
    // Row 6871 belongs to the push button's events and must not turn up for a combo box.
    EXPECT_EQ(Model::FindRow(Make("pick", Model::kComboBox).Build(Model::Page::Events), 6871), nullptr);
}

TEST_F(FormProperties, RowsShowTheWidgetsValues)
{
    ASSERT_TRUE(loaded);
    const auto rows = Make("person.name", Model::kText).Build(Model::Page::Properties);
    EXPECT_EQ(Row(rows, 6837).text, u"Text");
    // The gate is open here, so this row is read-only by its own rule.
    EXPECT_TRUE(Row(rows, 6837).readOnly);
    // The last part of the name alone; the parent's "person" is not shown.
    EXPECT_EQ(Row(rows, 6872).text, u"name");
    EXPECT_EQ(Row(rows, 6800).colour, 0x0000FFu); // red as 0x00BBGGRR
    EXPECT_EQ(Row(rows, 6803).colour, 0xFFFFFFu);
    // The widget has a /BG entry, so it is not transparent, and that in turn leaves the background
    // row open for editing.
    EXPECT_EQ(Row(rows, 6802).text, u"No");
    EXPECT_FALSE(Row(rows, 6803).readOnly);
    // The form gives neither a border style nor a highlight mode, so these two rows show the
    // defaults.
    EXPECT_EQ(Row(rows, 6804).text, u"Solid");
    EXPECT_EQ(Row(rows, 6808).text, u"Invert");
    EXPECT_EQ(Row(rows, 6805).text, u"Yes");
    // The form's /MaxLen. The upper bound of the row is the full 32-bit range, not the present
    // limit.
    EXPECT_EQ(Row(rows, 6870).number, 10);
    EXPECT_EQ(Row(rows, 6870).maximum, INT32_MAX);
    EXPECT_EQ(Row(rows, 6818).text, u"Hello");
    EXPECT_EQ(Row(rows, 6810).number, 12);
    // The default appearance's font, outside the catalogue: its name with no entry and no styles.
    EXPECT_EQ(Row(rows, 6809).text, u"Helv");
    EXPECT_EQ(Row(rows, 6809).choice, -1);
    EXPECT_EQ(Row(rows, 6838).text, u"Regular");
    EXPECT_TRUE(Row(rows, 6838).choices.empty());

    const auto combo = Make("pick", Model::kComboBox).Build(Model::Page::Properties);
    // Lists the export names, each followed by a semicolon; the display text "Bee" of option b
    // does not appear.
    EXPECT_EQ(Row(combo, 6855).text, u"a;b;");
    EXPECT_EQ(Row(combo, 6855).kind, PropertyKind::Dialog);
    EXPECT_EQ(Row(combo, 6817).text, u"No");

    const auto button = Make("go", Model::kPushButton).Build(Model::Page::Properties);
    EXPECT_EQ(Row(button, 6807).text, u"Go");
    EXPECT_EQ(Row(button, 6873).text, u"");
    // The button's press is a URI action; the text field's Calculate a script.
    EXPECT_EQ(Row(Make("go", Model::kPushButton).Build(Model::Page::Events), 6871).text, u"Open a Web Page;");
    const auto events = Make("person.name", Model::kText).Build(Model::Page::Events);
    // The script sits under /AA /C, the Calculate event, so it must fill row 6864 and leave row
    // 6862 empty.
    EXPECT_EQ(Row(events, 6864).text, u"JavaScript;");
    EXPECT_EQ(Row(events, 6862).text, u"");
}

// Passing false as the last argument closes the gate; the widgets are the same ones that give
// editable rows elsewhere.
TEST_F(FormProperties, TheGateMakesEveryRowReadOnlyTheNameToo)
{
    ASSERT_TRUE(loaded);
    for (const PropertyCategory& category :
         Make("person.name", Model::kText, false).Build(Model::Page::Properties))
        for (const PropertyRow& row : category.rows)
            EXPECT_TRUE(row.readOnly) << row.id;
    // The event rows open dialogs' worth of changes too, so the gate has to hold on the second
    // page as well.
    for (const PropertyCategory& category : Make("go", Model::kPushButton, false).Build(Model::Page::Events))
        for (const PropertyRow& row : category.rows)
            EXPECT_TRUE(row.readOnly) << row.id;
}

TEST_F(FormProperties, ChangesApplyAndUndoAsOneStepEach)
{
    ASSERT_TRUE(loaded);
    Model model = Make("person.name", Model::kText);
    WidgetAnnotation& widget = *Widget("person.name");
    TextFormField& field = static_cast<TextFormField&>(*Field("person.name"));
    // One row of the table: the change to apply, and a function that reads the engine's state as
    // text, so that numbers, flags and strings are all compared in the same way.
    struct Case
    {
        int32_t id;
        PropertyValue value;
        std::function<std::string()> read;
        std::string before;
        std::string after;
    };
    // Writes the number in decimal, on both sides of the comparison.
    auto hex = [](uint32_t v) { return std::to_string(v); };
    // The values fill text, number, colour and choice in that order, so {{}, 3} is a number and
    // {{}, 0, 0, 1} a choice. Colours go in as 0x00BBGGRR and come out of the widget as RGB:
    // 0xFF0000 is blue and is read back as 0x0000FF. The entries run one after another on the same
    // widget, each on top of the changes before it.
    const Case cases[] = {
        {6800,
         {{}, 0, 0xFF0000},
         [&] { return hex(widget.GetBorderColor()->ToARGB(1) & 0xFFFFFF); },
         hex(0xFF0000),
         hex(0x0000FF)},
        {6801, {{}, 3}, [&] { return std::to_string(widget.GetBorderWidth()); }, "1.000000", "3.000000"},
        {6804, {{}, 0, 0, 1}, [&] { return std::to_string(widget.GetBorderStyle()); }, "0", "1"},
        {6808, {{}, 0, 0, 4}, [&] { return std::to_string(widget.GetHighlight()); }, "1", "4"},
        {6805, {u"No"}, [&] { return std::to_string(widget.GetFlags() & 2); }, "0", "2"},
        {6806, {u"Tip"}, [&] { return field.GetAlternateName().ToUtf8(); }, "", "Tip"},
        {6812, {u"Yes"}, [&] { return std::to_string(field.GetFlags() & 0x1000); }, "0", "4096"},
        {6813, {{}, 0, 0, 2}, [&] { return std::to_string(field.GetQuadding()); }, "0", "2"},
        {6814, {u"Yes"}, [&] { return std::to_string(widget.IsReadOnly()); }, "0", "1"},
        {6815, {u"Yes"}, [&] { return std::to_string(widget.IsNoExport()); }, "0", "1"},
        {6816, {u"Yes"}, [&] { return std::to_string(widget.IsRequired()); }, "0", "1"},
        {6818, {u"World"}, [&] { return field.GetValue().ToUtf8(); }, "Hello", "World"},
        {6870, {{}, 4}, [&] { return std::to_string(field.GetMaxLen()); }, "10", "4"},
        {6819, {u"Dflt"}, [&] { return field.GetDefaultValue().ToUtf8(); }, "", "Dflt"},
        // The default appearance's 12 points and black become the widget's own attributes.
        {6810,
         {{}, 18},
         [&] { return std::to_string(widget.GetTextAttributes().size); },
         "12.000000",
         "18.000000"},
        {6811,
         {{}, 0, 0x00FF00},
         [&] { return hex(widget.GetTextAttributes().color); },
         hex(0xFF000000),
         hex(0xFF00FF00)},
    };
    for (const Case& entry : cases) {
        // The two text attribute rows are compared with the table's values, 12 points and opaque
        // black, because before a change these come from the default appearance and not from the
        // widget. The other rows are compared with the state read just before the change.
        const std::string before = entry.id == 6810 || entry.id == 6811 ? entry.before : entry.read();
        EXPECT_EQ(model.Apply(entry.id, entry.value).outcome, Model::Outcome::Applied) << entry.id;
        EXPECT_EQ(entry.read(), entry.after) << entry.id;
        // Asserted because the undo below would otherwise say nothing about this entry.
        ASSERT_TRUE(record.CanUndo()) << entry.id;
        record.Undo(&document);
        EXPECT_EQ(entry.read(), before) << entry.id;
        // After the redo the change stays in place for the entries that follow.
        record.Redo(&document);
        EXPECT_EQ(entry.read(), entry.after) << entry.id;
    }
    EXPECT_TRUE(widget.IsModified());
}

TEST_F(FormProperties, TiedRowsFollowTheChange)
{
    ASSERT_TRUE(loaded);
    Model model = Make("person.name", Model::kText);
    WidgetAnnotation& widget = *Widget("person.name");

    // Transparent: no background, and its colour row read-only; "No" brings the row's colour back.
    model.Apply(Model::kTransparent, {u"Yes"});
    // Transparency has no flag of its own here: a widget without a background colour is
    // transparent.
    EXPECT_EQ(widget.GetBackgroundColor(), nullptr);
    EXPECT_TRUE(Row(model.Build(Model::Page::Properties), Model::kBackground).readOnly);
    model.Apply(Model::kTransparent, {u"No", 0, 0x00FFFF});
    ASSERT_NE(widget.GetBackgroundColor(), nullptr);
    // 0x00FFFF as 0x00BBGGRR has green and red full, which is yellow, 0xFFFF00 in RGB.
    EXPECT_EQ(widget.GetBackgroundColor()->ToARGB(1) & 0xFFFFFF, 0xFFFF00u);
    // Takes back the "No" alone, so the widget is transparent again; the second undo takes back
    // the "Yes" and restores the white from the file.
    record.Undo(&document);
    EXPECT_EQ(widget.GetBackgroundColor(), nullptr);
    record.Undo(&document);
    EXPECT_EQ(widget.GetBackgroundColor()->ToARGB(1) & 0xFFFFFF, 0xFFFFFFu);

    // Multiline and password lock each other.
    model.Apply(Model::kPassword, {u"Yes"});
    // Build gives the rows as they are at that moment, so they are built again after each change
    // that is to be checked.
    auto rows = model.Build(Model::Page::Properties);
    EXPECT_TRUE(Row(rows, Model::kMultiline).readOnly);
    // Only the other row is locked; the one switched on stays editable, or it could not be
    // switched off again.
    EXPECT_FALSE(Row(rows, Model::kPassword).readOnly);

    // A font with one style: the modifier row is read-only; one with four lists them in order.
    model.Apply(Model::kFont, {u"Mono One"});
    rows = model.Build(Model::Page::Properties);
    // The choice is the index in the list of fonts, where Mono One comes second.
    EXPECT_EQ(Row(rows, Model::kFont).choice, 1);
    EXPECT_EQ(Row(rows, Model::kFontModifier).choices, std::vector<std::u16string>{u"Regular"});
    EXPECT_TRUE(Row(rows, Model::kFontModifier).readOnly);
    model.Apply(Model::kFont, {u"Alpha Sans"});
    // The face has to be set first, because Mono One does not offer this style.
    model.Apply(Model::kFontModifier, {u"BoldItalic"});
    rows = model.Build(Model::Page::Properties);
    EXPECT_EQ(Row(rows, Model::kFontModifier).choices,
              (std::vector<std::u16string>{u"Regular", u"Bold", u"Italic", u"BoldItalic"}));
    EXPECT_EQ(Row(rows, Model::kFontModifier).text, u"BoldItalic");
    // Face and style are kept in one string, joined by a comma; a regular style adds nothing after
    // the face.
    EXPECT_EQ(widget.GetTextAttributes().fontName.Str(), "Alpha Sans,BoldItalic");
    // Back to a face without it: the face's own style.
    model.Apply(Model::kFont, {u"Mono One"});
    // Mono One has the regular style only, so the ",BoldItalic" part is dropped along with the old
    // face.
    EXPECT_EQ(widget.GetTextAttributes().fontName.Str(), "Mono One");
    // The dropped style belongs to the same step as the new face, so one undo brings both back.
    record.Undo(&document);
    EXPECT_EQ(widget.GetTextAttributes().fontName.Str(), "Alpha Sans,BoldItalic");

    // Rows a kind does not have change nothing.
    EXPECT_EQ(model.Apply(6807, {u"Caption"}).outcome, Model::Outcome::Ignored);
    EXPECT_EQ(model.Apply(6817, {u"Yes"}).outcome, Model::Outcome::Ignored);
}

TEST_F(FormProperties, RenameRefusesTakenEmptyAndDottedNames)
{
    ASSERT_TRUE(loaded);
    Model model = Make("person.name", Model::kText);
    // The refusals come first and leave the name alone, so the case that succeeds still starts
    // from person.name.
    struct Case
    {
        std::u16string name;
        Model::Outcome outcome;
        int32_t message;
    } const cases[] = {
        {u"", Model::Outcome::Refused, Model::kNameInvalid},
        {u"a.b", Model::Outcome::Refused, Model::kNameInvalid},
        // "pick" is a root field, not a sibling: the full name person.pick is free.
        {u"pick", Model::Outcome::Applied, 0},
    };
    for (const Case& entry : cases) {
        // The new name replaces only the field's own part; a dot is refused because it separates
        // the parts of a full name.
        const Model::ChangeResult result = model.Apply(Model::kName, {entry.name});
        EXPECT_EQ(result.outcome, entry.outcome);
        EXPECT_EQ(result.message, entry.message);
    }
    EXPECT_NE(Field("person.pick"), nullptr);
    // The accepted rename was the last step, so a single undo brings the old name back.
    record.Undo(&document);
    EXPECT_NE(Field("person.name"), nullptr);

    // A root field cannot take another root field's name.
    Model root = Make("pick", Model::kComboBox);
    // Both fields sit at the root, so "go" would give two fields the same full name.
    EXPECT_EQ(root.Apply(Model::kName, {u"go"}).message, Model::kNameTaken);
    EXPECT_EQ(Field("pick")->GetPartialName().Str(), "pick");
}

TEST_F(FormProperties, CalculateListJoinsAndLeavesTheOrder)
{
    ASSERT_TRUE(loaded);
    Model model = Make("person.name", Model::kText);
    AcroForm& form = *document.GetAcroForm();
    const std::shared_ptr<FormField> field = Field("person.name");
    // Fetches the order anew on each call and counts the entries, so a field listed twice would
    // show as 2.
    auto listed = [&] {
        const auto order = form.GetCalculationOrder();
        return std::count(order.begin(), order.end(), field);
    };
    ASSERT_EQ(listed(), 0);
    // The form gives this field a Calculate script but no place in the order, so the update has to
    // add it.
    model.UpdateCalculationOrder();
    EXPECT_EQ(listed(), 1);
    // A second update must find the field already listed and not add it again.
    model.UpdateCalculationOrder();
    EXPECT_EQ(listed(), 1);
    // A field without Calculate scripts leaves the order.
    const std::shared_ptr<FormField> pick = Field("pick");
    // Put in by hand, since "pick" has no Calculate script that would bring it there.
    form.AddToCalculationOrder(pick);
    Make("pick", Model::kComboBox).UpdateCalculationOrder();
    const auto order = form.GetCalculationOrder();
    EXPECT_EQ(std::count(order.begin(), order.end(), pick), 0);
    // The update for one field leaves the entries of the others alone.
    EXPECT_EQ(listed(), 1);
}

// The value list dialog's edit of the options is one step of the record: undo brings the options
// back in their order, redo the edited ones; an edit that changes nothing records nothing.
TEST_F(FormProperties, AnOptionsEditIsOneStepOfTheRecord)
{
    ASSERT_TRUE(loaded);
    Model model = Make("pick", Model::kComboBox);
    // The cast holds because the form declares "pick" as a choice field, /FT /Ch.
    auto& choice = static_cast<ChoiceFormField&>(*Field("pick"));
    const std::u16string before = model.SummariseOptions();
    ASSERT_FALSE(before.empty());
    const int32_t top = record.GetTop();

    // The edit function does nothing, so the options before and after are equal and the record
    // must not grow.
    model.EditOptions([] {});
    EXPECT_EQ(record.GetTop(), top);

    // Three calls on the field inside one edit count as one step. The form's options a and b
    // become b, zulu and alpha.
    model.EditOptions([&] {
        choice.RemoveOption(0);
        choice.AddOption({CUString(u"zulu"), CUString(u"Zulu")});
        choice.AddOption({CUString(u"alpha"), CUString(u"Alpha")});
    });
    const std::u16string after = model.SummariseOptions();
    // The two new names are not in alphabetical order, so this also shows that the options keep
    // the order in which they were added.
    EXPECT_TRUE(after.ends_with(u"zulu;alpha;")) << CUString(after).ToUtf8();
    EXPECT_EQ(record.GetTop(), top + 1);
    EXPECT_TRUE(Widget("pick")->IsModified());
    record.Undo(&document);
    EXPECT_EQ(model.SummariseOptions(), before);
    record.Redo(&document);
    EXPECT_EQ(model.SummariseOptions(), after);
    // The second part of an option is its display text, which the summary leaves out, so the redo
    // is checked for it here.
    EXPECT_EQ(choice.GetOption(choice.GetOptionCount() - 1).second.Str(), u"Alpha");
}

TEST_F(FormProperties, ChangedBorderColourIsSaved)
{
    ASSERT_TRUE(loaded);
    Model model = Make("person.name", Model::kText);
    model.Apply(Model::kBorderColour, {{}, 0, 0xFF0000}); // blue
    model.Apply(6806, {u"Your name"});
    const std::filesystem::path out = folder.Path() / "out.pdf";
    ASSERT_EQ(document.Save(CUString::FromUtf8(out.string()), DocumentInfoDefaults{}), Document::kSaved);
    // The widget is object 11 in the test form, and the save must keep that number for this lookup
    // to find it.
    const ZelkTest::ProcessResult shown = ZelkTest::RunProcess({"qpdf", "--show-object=11", out.string()});
    // The colour went in as 0x00BBGGRR with only blue full, so the file holds red 0, green 0 and
    // blue 1.
    EXPECT_NE(shown.output.find("/BC [ 0 0 1 ]"), std::string::npos) << shown.output;
    // The text is stored as UTF-16 with the most significant byte first: the mark feff, then four
    // hex digits per character, starting with 0059 for "Y".
    EXPECT_NE(shown.output.find("/TU <feff0059006f007500720020006e0061006d0065>"), std::string::npos)
        << shown.output;
}
