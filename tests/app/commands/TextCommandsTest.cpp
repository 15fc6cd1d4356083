// The text formatting and text-block commands against a fake view: the attribute record built from
// the face (over a catalogue of DejaVu files under faces of four kinds), bold and italic as the
// face allows them, the size and colour as the controls send them, and merge and split on the
// caret of real Courier pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/core/ActionStore.h"
#include "app/commands/core/commands/TextCommands.h"
#include "app/shell/core/FontsManager.h"
#include "engine/objects/base/UString.h"
#include "tests/app/commands/FontFixtures.h"
#include "tests/app/commands/SpyControl.h"
#include "tests/engine/editing/caret/CaretEditFixture.h"
#include "tests/engine/editing/caret/CaretFixtures.h"
#include "tests/support/commands/FakeServices.h"

using namespace Zelk::App;
namespace fs = std::filesystem;

namespace {

// The application's registry, over the fixture catalogue, with an active view of a loaded
// document whose gate allows everything.
class TextCommandsTest : public ::testing::Test
{
protected:
    // The catalogue and the fakes are joined by plain pointers, which is possible here because the
    // members already exist when the body runs. Activating the view comes last, when its document,
    // gate and prompt are in place.
    TextCommandsTest() : catalogue(ZelkTest::DejaVuFixtureFonts()), store(ActionStore::Instance())
    {
        SetFontCatalogue(&catalogue);
        view.document = &document;
        document.firstView = &view;
        // All bits of -1 are set, so no permission is missing. A test that needs a refusal calls
        // Init again with 0 and relies on the prompt set below to record the denial.
        view.gate.Init(-1, true);
        view.gate.SetPrompt(&prompt);
        host.Activate(&view);
    }
    // The body runs before the members are destroyed, so the global pointer to the catalogue is
    // cleared while the catalogue still exists.
    ~TextCommandsTest() override { SetFontCatalogue(nullptr); }

    Action& Command(uint32_t id) { return *store.Get(id); }
    // Refreshes before executing, so that the command's state is worked out from the view, gate
    // and caret as they are now. Tests that must keep a state they have just set call Execute on
    // the command directly instead.
    void Execute(uint32_t id, const ActionParams& params)
    {
        store.Refresh(id);
        Command(id).Execute(params);
    }
    // Choosing a face through command 2331 also restyles the selection. The styles and calls this
    // leaves in the view are dropped, so a test that follows counts only what it causes itself.
    void ChooseFace(const char16_t* face)
    {
        Execute(2331, TextParams(face));
        view.appliedStyles.clear();
        view.calls.clear();
    }

    FontsManager catalogue;
    // This is the shared registry, not a copy of it. Check marks, sizes, colours and faces that
    // one test leaves in the commands are still there for the next, so a test has to set the state
    // it depends on.
    ActionStore& store;
    ZelkTest::FakeCommandHost host;
    ZelkTest::FakeDocumentView view;
    ZelkTest::FakePDFDocument document;
    ZelkTest::FakePermissionPrompt prompt;
};

} // namespace

// Each row chooses a face, forces the two check marks, then toggles one command or only builds the
// record. It checks which font file was picked and also what that did to the state of both
// commands.
TEST_F(TextCommandsTest, TheRecordTakesTheStyleTheFaceHasAndBoldAndItalicFollowTheFace)
{
    struct Case
    {
        const char* name;
        const char16_t* face;
        // These marks are forced even where the face has no such file, to show how the record and
        // the commands deal with a mark the face cannot honour.
        bool boldBefore, italicBefore;
        // 'b' executes bold, 'i' italic, 'n' builds the record with neither toggled.
        char action;
        const char* file; // the font file's name, or the record's font name without one
        // Style numbers run on from face to face in the fixture catalogue: Deja Vu Serif has 13
        // for regular, 14 for bold, 15 for italic and 16 for bold italic. A face that is not found
        // gives 0.
        int32_t number;
        // Enabled and checked are separate: with Deja Vu Sans, bold ends up disabled but still
        // checked, while the face with a regular file only loses both marks.
        bool boldEnabled, boldChecked, italicEnabled, italicChecked;
    };
    // Where a face lacks the wanted combination, the style just toggled wins. Deja Vu Sans Mono
    // has no bold italic, so with both marks set, toggling bold gives file 10, toggling italic
    // gives file 11, and toggling neither gives 11 as well.
    const Case cases[] = {
        {"no bold file: italic on with bold checked gives italic", u"Deja Vu Sans", true, false, 'i',
         "DejaVuSans-Oblique.ttf", 3, false, true, true, true},
        {"no bold file: the record keeps regular under a checked bold", u"Deja Vu Sans", true, false, 'n',
         "DejaVuSans.ttf", 1, false, true, true, false},
        {"regular only: both unchecked and off", u"Deja Vu Serif Condensed", true, true, 'n',
         "DejaVuSerifCondensed.ttf", 5, false, false, false, false},
        {"no bold italic: bold on under italic gives bold", u"Deja Vu Sans Mono", false, true, 'b',
         "DejaVuSansMono-Bold.ttf", 10, true, true, true, true},
        {"no bold italic: italic on under bold gives italic", u"Deja Vu Sans Mono", true, false, 'i',
         "DejaVuSansMono-Oblique.ttf", 11, true, true, true, true},
        {"no bold italic: both checked, neither toggled, the catalogue gives italic", u"Deja Vu Sans Mono",
         true, true, 'n', "DejaVuSansMono-Oblique.ttf", 11, true, true, true, true},
        {"all four: bold on under italic gives bold italic", u"Deja Vu Serif", false, true, 'b',
         "DejaVuSerif-BoldItalic.ttf", 16, true, true, true, true},
        {"all four: bold off under italic gives italic", u"Deja Vu Serif", true, true, 'b',
         "DejaVuSerif-Italic.ttf", 15, true, false, true, true},
        {"all four: italic off under bold gives bold", u"Deja Vu Serif", true, true, 'i',
         "DejaVuSerif-Bold.ttf", 14, true, true, true, false},
        {"all four: plain", u"Deja Vu Serif", false, false, 'n', "DejaVuSerif.ttf", 13, true, false, true,
         false},
        {"a face the catalogue lacks: its name, bold and italic off", u"Nowhere Sans", false, false, 'n',
         "Nowhere Sans", 0, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChooseFace(c.face);
        // The marks are set after the face is chosen, so the record is built from the row's own
        // values and not from what the previous row or the choice of face left behind.
        Command(2339).SetChecked(c.boldBefore);
        Command(2340).SetChecked(c.italicBefore);
        Zelk::TextAttributes record;
        if (c.action == 'n') {
            // Building the record also updates the commands. In the regular-only row both marks go
            // in set, nothing but this call follows, and both are expected to be clear and
            // disabled afterwards.
            record = FontAttributesAction::BuildTextAttributes(false, false);
        } else {
            const uint32_t id = c.action == 'b' ? 2339 : 2340;
            // The enabled state comes from choosing the face. The command is run without another
            // refresh, so nothing comes between the forced marks and the toggle.
            ASSERT_TRUE(Command(id).IsEnabled());
            Command(id).Execute(DefaultParams());
            ASSERT_EQ(view.appliedStyles.size(), 1u);
            record = view.appliedStyles.back();
        }
        const std::string name = record.fontName.Str();
        // A face found in the catalogue puts a file path into the record, of which only the last
        // part is compared. A face that is not found leaves its own name there, which is compared
        // whole.
        EXPECT_EQ(name == c.file ? name : fs::path(name).filename().string(), c.file);
        EXPECT_EQ(record.style, c.number);
        EXPECT_LT(record.size, 0.0f) << "the size stays unset";
        EXPECT_EQ(record.color, 0u);
        EXPECT_EQ(Command(2339).IsEnabled(), c.boldEnabled);
        EXPECT_EQ(Command(2339).IsChecked(), c.boldChecked);
        EXPECT_EQ(Command(2340).IsEnabled(), c.italicEnabled);
        EXPECT_EQ(Command(2340).IsChecked(), c.italicChecked);
    }
}

TEST_F(TextCommandsTest, FaceIsKeptAndTheFrameListsTheDocumentsFonts)
{
    ChooseFace(u"Deja Vu Serif");
    // GetValue fills in a parameter whose type matches the one the command keeps, here the face
    // name as UTF-16 text.
    Params<std::u16string> value;
    Command(2331).GetValue(value);
    EXPECT_EQ(value.value, u"Deja Vu Serif");
    EXPECT_TRUE(host.frame.Called("UpdateDocumentFonts"));
    // Parameters of another type are left alone.
    Params<float> other(3.0f);
    Command(2331).GetValue(other);
    EXPECT_EQ(other.value, 3.0f);

    // A face chosen through the control restyles the selection in that face.
    Execute(2331, TextParams(u"Deja Vu Sans Mono"));
    // ChooseFace emptied the list, so the one style found here comes from this execution.
    ASSERT_EQ(view.appliedStyles.size(), 1u);
    EXPECT_EQ(fs::path(view.appliedStyles[0].fontName.Str()).filename().string(), "DejaVuSansMono.ttf");
}

TEST_F(TextCommandsTest, BoldAndItalicAskTheGateBeforeTheyRestyle)
{
    // This face has all four files, so both commands are enabled by the face and a refusal can
    // come only from the gate.
    ChooseFace(u"Deja Vu Serif");
    Command(2339).Uncheck();
    for (const uint32_t id : {2339u, 2340u}) {
        SCOPED_TRACE(id);
        // A document that forbids font changes: the denial shows and nothing changes.
        view.gate.Init(0, false);
        store.Refresh(id);
        prompt.shown.clear();
        // The mark is remembered because a refused toggle must leave it as it was; it is compared
        // again after each of the two executions.
        const bool checked = Command(id).IsChecked();
        ASSERT_TRUE(Command(id).IsEnabled());
        Command(id).Execute(DefaultParams());
        // The list was cleared just before, so this also proves that the denial was shown exactly
        // once.
        EXPECT_EQ(prompt.shown, std::vector<int32_t>{11});
        EXPECT_EQ(Command(id).IsChecked(), checked);
        EXPECT_TRUE(view.appliedStyles.empty());
        // Switched off: the command turns off at once.
        prompt.showAgain = false;
        Command(id).Execute(DefaultParams());
        // The prompt serves both rounds of the loop, so the second command needs it switched on
        // again to show its denial.
        prompt.showAgain = true;
        EXPECT_FALSE(Command(id).IsEnabled());
        EXPECT_EQ(Command(id).IsChecked(), checked);
    }
    EXPECT_TRUE(view.appliedStyles.empty());
}

TEST_F(TextCommandsTest, SizeIsAppliedWhenPositiveAndOtherwiseTheLastSizeIsShownAgain)
{
    ZelkTest::Journal shown;
    // The spy stands for a size box and notes what the command tells its controls. It is declared
    // after the journal it writes to, so it is detached before the journal is destroyed.
    ZelkTest::CommandSpies controls(store, shown, {2332});
    // Gives the command a known last size, which the rejected inputs of the first rows must bring
    // back.
    Execute(2332, TextParams(u"14"));
    struct Case
    {
        const char16_t* typed;
        bool applied;
        // The size the command remembers after the row, whether or not the input was applied.
        float size;
        const char* shown;
    };
    // The rows depend on their order, as each starts from the size the one before left. Leading
    // blanks and trailing letters are tolerated, so " 9pt" gives 9, while "nan" and "1e60", which
    // is beyond the range of a float, are rejected. Accepted text is shown as typed; after a
    // rejection the remembered size is written out afresh, so 12.34567 comes back as "12.35".
    const Case cases[] = {
        {u"0", false, 14.0f, "14"},        {u"-3", false, 14.0f, "14"},
        {u"x", false, 14.0f, "14"},        {u"", false, 14.0f, "14"},
        {u"nan", false, 14.0f, "14"},      {u"1e60", false, 14.0f, "14"},
        {u"10.5", true, 10.5f, "10.5"},    {u" 9pt", true, 9.0f, " 9pt"},
        {u"x", false, 9.0f, "9"},          {u"12.34567", true, 12.34567f, "12.34567"},
        {u"0", false, 12.34567f, "12.35"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Zelk::CUString(std::u16string(c.typed)).ToUtf8());
        view.appliedStyles.clear();
        shown.clear();
        Execute(2332, TextParams(c.typed));
        ASSERT_EQ(view.appliedStyles.size(), c.applied ? 1u : 0u);
        if (c.applied) {
            EXPECT_FLOAT_EQ(view.appliedStyles[0].size, c.size);
            // A size change leaves the font name empty, so the record does not touch the face.
            EXPECT_TRUE(view.appliedStyles[0].fontName.IsEmpty());
        }
        Params<float> value;
        Command(2332).GetValue(value);
        EXPECT_FLOAT_EQ(value.value, c.size);
        // The texts the controls were told to show.
        ZelkTest::Journal updates;
        // The refresh inside Execute may add other notes, such as enabling. Only the text updates
        // are kept, and exactly one is expected.
        std::ranges::copy_if(shown, std::back_inserter(updates),
                             [](const std::string& line) { return line.starts_with("2332:Update text"); });
        EXPECT_EQ(updates, ZelkTest::Journal{std::string("2332:Update text ") + c.shown});
    }

    // The size the ribbon finds at the caret is kept; an unreadable one is not.
    store.RefreshWithParams(2332, TextParams(u"22"));
    // An empty text cannot be read as a size, so the 22 from the refresh before it must survive.
    store.RefreshWithParams(2332, TextParams(u""));
    Params<float> value;
    Command(2332).GetValue(value);
    EXPECT_FLOAT_EQ(value.value, 22.0f);
}

TEST_F(TextCommandsTest, ColourArrivesInControlOrderAndIsKeptInTheAttributesOrder)
{
    struct Case
    {
        uint32_t id;
        unsigned long sent;
        // The lowest and third bytes change places and the others stay: 0xFF123456 is applied as
        // 0xFF563412. Black reads the same in both orders, so its row alone would not show the
        // swap.
        uint32_t applied;
    };
    const Case cases[] = {
        {2335, 0xFF0000FFul, 0xFFFF0000u},
        {2333, 0xFF000000ul, 0xFF000000u},
        {2334, 0xFF123456ul, 0xFF563412u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        view.appliedStyles.clear();
        Execute(c.id, Params<unsigned long>(c.sent));
        ASSERT_EQ(view.appliedStyles.size(), 1u);
        EXPECT_EQ(view.appliedStyles[0].color, c.applied);
        // The three share the colour they remember.
        for (const uint32_t id : {2333u, 2334u, 2335u}) {
            Params<unsigned long> value;
            Command(id).GetValue(value);
            // The remembered colour is in the order of the record, not in the order it was sent:
            // after 2335 is given 0xFF0000FF, all three commands answer 0xFFFF0000.
            EXPECT_EQ(value.value, c.applied) << id;
        }
    }
    // Another parameter type applies nothing.
    view.appliedStyles.clear();
    Execute(2333, TextParams(u"red"));
    EXPECT_TRUE(view.appliedStyles.empty());
}

namespace {

// Page 1: two blocks, "alpha beta gamma delta" and "one two"; page 2 empty.
const std::vector<std::vector<ZelkTest::CourierLine>> kTwoBlocks{
    {{20.0f, 700.0f, "alpha beta gamma delta"}, {20.0f, 500.0f, "one two"}},
    {},
};

} // namespace

TEST_F(TextCommandsTest, MergeAndSplitWorkOnTheCaretAndSelectTheBlockUnderIt)
{
    using ZelkTest::Ix;
    ZelkTest::EditedPages pages("text-block-commands", kTwoBlocks);
    document.engineDocument = &pages.document;
    view.textCaret = &pages.caret;
    // In this notation a bar stands between two blocks. A merge therefore removes one bar, and
    // splitting out the middle of a block adds two.
    const std::string original = "alpha beta gamma delta |one two #";
    ASSERT_EQ(pages.Text(), original);

    struct Case
    {
        const char* name;
        // The second number of an index picks the block: the merge row goes from block 0 to block
        // 1, and the split row stays in block 0.
        Zelk::TextIndices anchor, caret;
        bool merge, split;
        // The command that is executed, even if it is off. The last row runs split without a
        // selection to show that a disabled command does nothing.
        uint32_t run;
        std::string text;
    };
    const Case cases[] = {
        {"across the two blocks: merge only", Ix(0, 0, 0, 1, 0, 0), Ix(0, 1, 0, 0, 0, 2), true, false, 2584,
         "alpha beta gamma delta one two #"},
        {"inside the first block: split only", Ix(0, 0, 0, 1, 0, 0), Ix(0, 0, 0, 2, 1, 0), false, true, 2585,
         "alpha  |beta gamma | delta |one two #"},
        {"no selection: neither", Ix(0, 0, 0, 1, 0, 0), Ix(0, 0, 0, 1, 0, 0), false, false, 2585, original},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pages.Select(c.anchor, c.caret);
        // Both commands take their enabled state from the selection, so they are refreshed after
        // each new one.
        store.Refresh(2584);
        store.Refresh(2585);
        EXPECT_EQ(Command(2584).IsEnabled(), c.merge);
        EXPECT_EQ(Command(2585).IsEnabled(), c.split);
        view.calls.clear();
        document.calls.clear();
        Command(c.run).Execute(DefaultParams());
        EXPECT_EQ(pages.Text(), c.text);
        if (c.merge || c.split) {
            // Merge and split leave the same trail, compared as a whole list so that the order
            // counts: the block is selected first, then the caret is scrolled into view and the
            // view and caret are updated.
            EXPECT_EQ(view.calls, (std::vector<std::string>{"CreateTextBlockTransformer(0,true)",
                                                            "ScrollCaretIntoView", "Update", "UpdateCaret"}));
            EXPECT_TRUE(document.Called("SetModifiedFlag(true)"));
            // One step of the record: undo gives the blocks back.
            pages.history.Undo(&pages.document);
            EXPECT_EQ(pages.Text(), original);
        } else {
            EXPECT_TRUE(view.calls.empty());
            EXPECT_TRUE(document.calls.empty());
        }
    }

    // A document that forbids changes: merge asks the gate and leaves the blocks.
    pages.Select(Ix(0, 0, 0, 1, 0, 0), Ix(0, 1, 0, 0, 0, 2));
    view.gate.Init(0, false);
    // The missing permission does not stop the command at the refresh. It still runs as far as the
    // prompt and is turned back there.
    store.Refresh(2584);
    Command(2584).Execute(DefaultParams());
    EXPECT_EQ(prompt.shown, std::vector<int32_t>{8});
    EXPECT_EQ(pages.Text(), original);

    // A document that is not loaded, or no active view: both off, and nothing runs.
    view.gate.Init(-1, true);
    document.loaded = false;
    store.Refresh(2584);
    EXPECT_FALSE(Command(2584).IsEnabled());
    // The document counts as loaded again before the view is taken away, so each of the two
    // conditions is tested by itself.
    document.loaded = true;
    host.Activate(nullptr);
    store.Refresh(2584);
    store.Refresh(2585);
    EXPECT_FALSE(Command(2584).IsEnabled());
    EXPECT_FALSE(Command(2585).IsEnabled());
    Command(2584).Execute(DefaultParams());
    EXPECT_EQ(pages.Text(), original);
}
