// The command-bound controls of the command bars without a window: each control is put in a bar
// with spies in the registry's place, driven as the toolkit would drive it, and the spies' journal
// shows what reached the commands.
#include <gtest/gtest.h>

#include <functional>

#include "app/commands/core/controls/ActionButtons.h"
#include "app/commands/core/controls/ActionFields.h"
#include "app/commands/core/controls/ActionGroup.h"
#include "app/commands/core/controls/ActionPopups.h"
#include "app/commands/core/controls/CommandBar.h"
#include "tests/app/commands/SpyAction.h"
#include "tests/app/commands/SpyControl.h"

using namespace Zelk::App;
using ZelkTest::ClassNameOf;
using ZelkTest::Journal;
using ZelkTest::SwappedCommands;

namespace {

// Counts what a bar's window would be told.
struct CountingView : CommandBarView
{
    void OnControlChanged(BarControl&) override { ++changes; }
    void OnBarRedraw() override { ++redraws; }
    void OnBarLayout() override { ++layouts; }
    int changes = 0;
    int redraws = 0;
    int layouts = 0;
};

// Closes nothing but writes that it was asked to into the journal.
struct JournalTracker : PopupTracker
{
    explicit JournalTracker(Journal& journal) : journal(journal) {}
    std::optional<size_t> Track(CommandBar&, int32_t, int32_t) override { return std::nullopt; }
    // The tracker writes to the same journal as the spied commands, so one list shows whether the
    // menus closed before or after a command ran.
    void CloseAll() override { journal.push_back("CloseAll"); }
    Journal& journal;
};

// Takes the place of the colour dialog: it returns the answer the test has set, with nullopt for a
// dialog that was cancelled, and counts how often it was opened.
struct FixedChooser : ColorChooser
{
    std::optional<uint32_t> ChooseColor() override
    {
        ++opened;
        return answer;
    }
    std::optional<uint32_t> answer;
    int opened = 0;
};

// Installs a chooser for the length of a scope and clears the global pointer at its end. Declare
// it after the chooser, so that the pointer is cleared before the chooser is destroyed.
class ChooserScope
{
public:
    explicit ChooserScope(ColorChooser* chooser) { SetColorChooser(chooser); }
    ~ChooserScope() { SetColorChooser(nullptr); }
};

// Commands whose ids the tests borrow; their spies start enabled.
const std::vector<uint32_t> kIds = {2306, 2307, 2314, 2419, 2421, 2423, 2331, 2239, 2545};

} // namespace

// A value button is checked when its command reports the button's own value and unchecked when it
// reports another one of the same type. Values of other types, and the default parameters, leave
// the mark alone, even where the number is equal.
TEST(BarControls, ValueButtonsFollowValuesOfTheirOwnTypeOnly)
{
    struct Case
    {
        const char* name;
        // The starting mark is chosen against the expected change. The "keeps" rows come in pairs,
        // checked and unchecked, since one of them alone could not tell keeping from setting.
        bool startChecked;
        std::function<void(Action&)> refresh;
        bool checked;
    };
    const Case cases[] = {
        {"int 3 checks", false, [](Action& a) { a.Refresh(Params<int>(3)); }, true},
        {"int 4 unchecks", true, [](Action& a) { a.Refresh(Params<int>(4)); }, false},
        {"float 3.0 keeps checked", true, [](Action& a) { a.Refresh(Params<float>(3.0f)); }, true},
        {"float 3.0 keeps unchecked", false, [](Action& a) { a.Refresh(Params<float>(3.0f)); }, false},
        {"unsigned 3 keeps unchecked", false, [](Action& a) { a.Refresh(Params<unsigned int>(3)); }, false},
        {"defaults keep checked", true, [](Action& a) { a.Refresh(DefaultParams()); }, true},
        {"defaults keep unchecked", false, [](Action& a) { a.Refresh(DefaultParams()); }, false},
    };
    for (const Case& c : cases) {
        Journal journal;
        SwappedCommands spies(journal, kIds);
        // The bar is declared after the spies, so its controls are destroyed before the registry
        // gets its own actions back.
        CommandBar bar;
        auto& button = bar.AddNew<XTPActionValueButton<int>>(2306);
        button.SetValue(3);
        if (c.startChecked)
            button.Check();
        // The value goes to the command, not to the button; the button hears of it because it is
        // bound to that command.
        c.refresh(spies[2306]);
        EXPECT_EQ(button.IsChecked(), c.checked) << c.name;
    }

    Journal journal;
    SwappedCommands spies(journal, kIds);
    CommandBar bar;
    auto& signedButton = bar.AddNew<XTPActionValueButton<int>>(2306);
    signedButton.SetValue(-2);
    auto& unsignedButton = bar.AddNew<XTPActionValueButton<unsigned int>>(2307);
    unsignedButton.SetValue(2433);
    // When it is executed, the button sends its value in its own type: -2 arrives as an int and
    // 2433 as an unsigned int.
    signedButton.ExecuteHook();
    unsignedButton.ExecuteHook();
    EXPECT_EQ(journal, (Journal{"2306:Execute int -2", "2307:Execute uint 2433"}));
}

// The hook is what the toolkit calls when the user activates a control. A plain button runs its
// command even with control id 0, whereas edits, radios and popups need an id of their own. A
// button with a delegate id hands the execution to the control with that id in the same bar.
TEST(BarControls, WhoExecutesOnTheExecuteHook)
{
    struct Case
    {
        const char* name;
        std::function<void(CommandBar&)> fill;
        Journal expected;
    };
    // The last control added is the one the user activates.
    const Case cases[] = {
        {"button id 0 executes",
         [](CommandBar& bar) { bar.AddNew<XTPActionButton>(2306); },
         {"2306:Execute"}},
        {"button with id executes",
         [](CommandBar& bar) { bar.AddNew<XTPActionButton>(2306).SetId(2306); },
         {"2306:Execute"}},
        {"edit id 0 never executes",
         [](CommandBar& bar) { bar.AddNew<XTPActionEdit>(2314).SetText(u"7"); },
         {}},
        {"edit with id executes its text",
         [](CommandBar& bar) {
             auto& edit = bar.AddNew<XTPActionEdit>(2314);
             // The control id only has to differ from 0. The command that runs is still 2314, the
             // one the edit was built with.
             edit.SetId(2315);
             edit.SetText(u"7");
         },
         {"2314:Execute text '7'"}},
        {"radio id 0 never executes", [](CommandBar& bar) { bar.AddNew<XTPActionRadio>(2545); }, {}},
        {"radio with id executes",
         [](CommandBar& bar) { bar.AddNew<XTPActionRadio>(2545).SetId(2545); },
         {"2545:Execute"}},
        {"popup id 0 never executes", [](CommandBar& bar) { bar.AddNew<XTPActionPopup>(2421, nullptr); }, {}},
        {"split popup with id executes",
         [](CommandBar& bar) { bar.AddNew<XTPActionSplitPopup>(2421, nullptr).SetId(2421); },
         {"2421:Execute"}},
        {"delegate to no control executes nothing",
         [](CommandBar& bar) { bar.AddNew<XTPActionButton>(2306, 2315); },
         {}},
        {"delegate to a plain control executes nothing",
         [](CommandBar& bar) {
             // The delegate is found but has no command, and the button does not fall back on its
             // own command 2306.
             bar.AddNew<BarControl>(ControlKind::Button).SetId(2315);
             bar.AddNew<XTPActionButton>(2306, 2315);
         },
         {}},
        {"delegate to a bound field executes the field's text",
         [](CommandBar& bar) {
             // The field runs in the button's place, so the journal has 2314 with the field's text
             // and no entry for 2306.
             auto& field = bar.AddNew<XTPActionEdit>(2314);
             field.SetId(2315);
             field.SetText(u"12");
             bar.AddNew<XTPActionButton>(2306, 2315);
         },
         {"2314:Execute text '12'"}},
        {"the first control of the id is the delegate",
         [](CommandBar& bar) {
             // Both fields carry id 2315, and the order in which they were added decides: the
             // second one is never asked.
             auto& first = bar.AddNew<XTPActionEdit>(2314);
             first.SetId(2315);
             first.SetText(u"first");
             auto& second = bar.AddNew<XTPActionEdit>(2331);
             second.SetId(2315);
             second.SetText(u"second");
             bar.AddNew<XTPActionButton>(2306, 2315);
         },
         {"2314:Execute text 'first'"}},
    };
    for (const Case& c : cases) {
        Journal journal;
        SwappedCommands spies(journal, kIds);
        CommandBar bar;
        c.fill(bar);
        // The hook returns false in every row, whether or not a command ran, so the journal alone
        // tells the two apart.
        EXPECT_FALSE(bar.GetAt(bar.GetCount() - 1).ExecuteHook()) << c.name;
        EXPECT_EQ(journal, c.expected) << c.name;
    }
}

// Open popup bars close before the command runs, so a command that opens a dialog finds no menu.
TEST(BarControls, PopupsCloseBeforeTheCommandRuns)
{
    Journal journal;
    SwappedCommands spies(journal, kIds);
    JournalTracker tracker(journal);
    CommandBars commandBars;
    commandBars.SetTracker(&tracker);
    // The bar is given the command bars so that its buttons can reach the tracker through them.
    CommandBar bar(&commandBars);
    auto& closing = bar.AddNew<XTPActionButton>(2306);
    auto& staying = bar.AddNew<XTPActionButton>(2307);
    staying.SetCloseSubMenuOnClick(false);
    closing.ExecuteHook();
    staying.ExecuteHook();
    // There is a single CloseAll, and it comes before 2306. The button told to leave the menu open
    // runs 2307 without another one.
    EXPECT_EQ(journal, (Journal{"CloseAll", "2306:Execute", "2307:Execute"}));
}

TEST(BarControls, StateComesFromTheAction)
{
    Journal journal;
    SwappedCommands spies(journal, kIds);
    // The command's state is changed before the button exists, to show that a new control takes
    // the state over when it is added and does not wait for the next change.
    spies[2306].Disable();
    spies[2306].Check();
    spies[2306].SetVisible(false);
    CountingView view;
    CommandBar bar;
    bar.SetView(&view);
    auto& button = bar.AddNew<XTPActionButton>(2306);
    EXPECT_FALSE(button.IsEnabled());
    EXPECT_TRUE(button.IsChecked());
    EXPECT_EQ(button.GetHideFlags(), kHideGeneric);

    // Another reason to hide keeps the control hidden when its command shows it.
    button.SetHideFlags(button.GetHideFlags() | 4);
    spies[2306].SetVisible(true);
    // Showing the command clears only the flag that hiding it had set. The 4 added by the test
    // stays, and a control is visible only when no flag is left.
    EXPECT_EQ(button.GetHideFlags(), 4u);
    EXPECT_FALSE(button.IsVisible());
    button.SetHideFlags(0);
    EXPECT_TRUE(button.IsVisible());

    // Counts taken before the step are compared with those after it, because the setup above may
    // already have caused some.
    const int layouts = view.layouts;
    spies[2306].SetVisible(false);
    // Hiding a control changes the room the bar needs, so it costs one layout. Enabling and
    // unchecking below are reported as one control change each.
    EXPECT_EQ(view.layouts, layouts + 1);
    const int changes = view.changes;
    spies[2306].Enable();
    spies[2306].Uncheck();
    EXPECT_TRUE(button.IsEnabled());
    EXPECT_FALSE(button.IsChecked());
    EXPECT_EQ(view.changes, changes + 2);
}

// Item n of the list stands for a width of n + 1, so index 0 executes 1.0 and index 11 executes
// 12.0. Unlike the plain combo, this one executes as soon as the selection changes.
TEST(BarControls, LineWidthItemsExecuteTheirWidths)
{
    const std::pair<int32_t, const char*> cases[] = {
        {0, "2419:Execute float 1.0"}, {4, "2419:Execute float 5.0"}, {11, "2419:Execute float 12.0"}};
    for (const auto& [index, expected] : cases) {
        Journal journal;
        SwappedCommands spies(journal, kIds);
        CommandBar bar;
        auto& combo = bar.AddNew<LineWidthComboBox>(2419);
        combo.OnSelectionChanged(index);
        EXPECT_EQ(journal, Journal{expected}) << index;
        EXPECT_FLOAT_EQ(combo.GetWidth(), static_cast<float>(index + 1));
    }
    Journal journal;
    SwappedCommands spies(journal, kIds);
    CommandBar bar;
    auto& combo = bar.AddNew<LineWidthComboBox>(2419);
    // Index 12 is one past the last item and -1 means no selection. Both are ignored and leave the
    // width at its initial 1.0, which the loss of focus then sends.
    combo.OnSelectionChanged(12);
    combo.OnSelectionChanged(-1);
    EXPECT_TRUE(journal.empty());
    // It also executes, as every combo, when it loses the focus: its width, not its text.
    combo.OnFocusLost();
    EXPECT_EQ(journal, Journal{"2419:Execute float 1.0"});
}

// The popup drops the high byte of a colour, except for opaque black: without that byte it would
// be 0, which stands for no colour.
TEST(BarControls, ColourPopupKeepsItsColourAsTheButtonsSendIt)
{
    struct Case
    {
        uint32_t given;
        uint32_t kept;
        bool hasColour;
    };
    // For example, 0xFF0000FF is kept as 0x000000FF, but 0xFF000000 stays whole and still counts
    // as a colour. A value whose high byte is already 0, such as 0x00FF8000, passes unchanged.
    const Case cases[] = {
        {0, 0, false},
        {0xFF0000FF, 0x000000FF, true},
        {0xFF000000, 0xFF000000, true},
        {0x00FF8000, 0x00FF8000, true},
    };
    for (const Case& c : cases) {
        Journal journal;
        SwappedCommands spies(journal, kIds);
        CountingView view;
        CommandBar bar;
        bar.SetView(&view);
        auto& button = bar.AddNew<ColorPopupButton>(2421, nullptr);
        button.SetColor(c.given);
        EXPECT_EQ(button.GetColour(), c.kept) << std::hex << c.given;
        EXPECT_EQ(button.HasColour(), c.hasColour) << std::hex << c.given;
        EXPECT_EQ(view.redraws, 0) << "SetColor does not redraw";
    }
}

TEST(BarControls, UpdatesOfDrawnControlsRedrawTheirBar)
{
    Journal journal;
    SwappedCommands spies(journal, kIds);
    CountingView view;
    CommandBar bar;
    bar.SetView(&view);
    auto& colour = bar.AddNew<ColorPopupButton>(2421, nullptr);
    auto& width = bar.AddNew<LineWidthComboBox>(2419);
    colour.SetColor(0xFF0000FF);

    // A refresh that carries no value still redraws the bar, once for each control, but changes
    // neither the colour nor the width.
    spies[2421].Refresh(DefaultParams());
    spies[2419].Refresh(DefaultParams());
    EXPECT_EQ(view.redraws, 2);
    EXPECT_EQ(colour.GetColour(), 0x000000FFu);
    EXPECT_TRUE(colour.HasColour());
    EXPECT_FLOAT_EQ(width.GetWidth(), 1.0f);
    // This is the width combo's own starting colour. It only happens to equal the one given to the
    // colour popup above.
    EXPECT_EQ(width.GetColour(), 0x000000FFu);

    spies[2421].Refresh(Params<unsigned long>(0xFF00FF00UL));
    spies[2419].Refresh(Params<float>(7.0f));
    spies[2419].Refresh(Params<unsigned long>(0xFF123456UL));
    // Three more refreshes on top of the first two. The width combo accepts both a float and a
    // colour and redraws for either.
    EXPECT_EQ(view.redraws, 5);
    EXPECT_EQ(colour.GetColour(), 0x0000FF00u);
    EXPECT_FLOAT_EQ(width.GetWidth(), 7.0f);
    // The width combo keeps the colour as it came.
    EXPECT_EQ(width.GetColour(), 0xFF123456u);
    // Updates travel from the command to its controls and must not come back as executions.
    EXPECT_TRUE(journal.empty());
}

TEST(BarControls, OtherColourButtonExecutesTheDialogsChoice)
{
    struct Case
    {
        std::optional<uint32_t> answer;
        Journal expected;
    };
    // The high byte FF is added to the answer, so 0x00FF00 is sent as FF00FF00. Black answers 0
    // and is still a choice; only nullopt counts as cancelled and executes nothing.
    const Case cases[] = {
        {0x000000, {"2421:Execute colour FF000000"}},
        {0x00FF00, {"2421:Execute colour FF00FF00"}},
        {std::nullopt, {}},
    };
    for (const Case& c : cases) {
        Journal journal;
        SwappedCommands spies(journal, kIds);
        FixedChooser chooser;
        chooser.answer = c.answer;
        ChooserScope scope(&chooser);
        CommandBar bar;
        bar.AddNew<XTPColorButton>(2421).ExecuteHook();
        EXPECT_EQ(chooser.opened, 1);
        EXPECT_EQ(journal, c.expected);
    }
}

// A click executes the selected colour whether or not it moved the selection. Only a click on an
// existing cell of an enabled grid selects another colour.
TEST(BarControls, ColourGridExecutesTheSelectedColourOnEveryClick)
{
    Journal journal;
    SwappedCommands spies(journal, kIds);
    CommandBar bar;
    auto& grid = bar.AddNew<XTPActionColorSelector>(2423);
    ASSERT_EQ(grid.GetCells().size(), 40u);
    // Cell 16 is red: 0x0000FF in Windows order.
    grid.ClickCell(16);
    // A click beside the cells and one on cell 400 of 40 keep red selected and execute it again.
    grid.ClickCell(std::nullopt);
    grid.ClickCell(400);
    spies[2423].Disable();
    grid.ClickCell(0);
    // Four clicks give four times red. The last one was on cell 0 while the command was disabled,
    // so it did not move the selection, and the spy notes executions even while it is disabled.
    EXPECT_EQ(journal, Journal(4, "2423:Execute colour FF0000FF"));
    spies[2423].Enable();
    grid.ClickCell(0);
    EXPECT_EQ(journal.back(), "2423:Execute colour FF000000");
}

// Choosing an item only changes the text, and the execute hook does nothing even though the
// control has an id. The command gets the text when the focus leaves the combo.
TEST(BarControls, ComboExecutesOnlyWhenItLosesTheFocus)
{
    Journal journal;
    SwappedCommands spies(journal, kIds);
    CommandBar bar;
    auto& combo = bar.AddNew<XTPActionCombo>(2331);
    combo.SetId(2331);
    combo.SetItems({u"Arial", u"Courier"});
    combo.OnSelectionChanged(1);
    EXPECT_FALSE(combo.ExecuteHook());
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(combo.GetText(), u"Courier");
    combo.OnFocusLost();
    EXPECT_EQ(journal, Journal{"2331:Execute text 'Courier'"});
    spies[2331].Refresh(TextParams(u"Times"));
    // A float is not a text, so this refresh must leave the "Times" set just before.
    spies[2331].Refresh(Params<float>(3.0f));
    EXPECT_EQ(combo.GetText(), u"Times");
}

TEST(BarControls, GroupCommandShowsAndHidesItsGroup)
{
    Journal journal;
    SwappedCommands spies(journal, kIds);
    CountingView view;
    CommandBar ribbon;
    ribbon.SetView(&view);
    XTPActionGroup group(2239);
    group.SetRibbon(&ribbon);
    EXPECT_TRUE(group.IsVisible());
    spies[2239].SetVisible(false);
    EXPECT_FALSE(group.IsVisible());
    EXPECT_EQ(view.layouts, 1);
    // Disabling the command neither hides the group nor lays out the ribbon: the count rises by
    // one for the two steps, and that one belongs to the showing.
    spies[2239].Disable();
    spies[2239].SetVisible(true);
    EXPECT_TRUE(group.IsVisible());
    EXPECT_EQ(view.layouts, 2);

    // The clone listens to the same command and knows the same ribbon, so hiding the command once
    // more lays the ribbon out twice, from 2 to 4.
    std::unique_ptr<XTPActionGroup> clone = group.Clone();
    EXPECT_EQ(clone->GetAction(), group.GetAction());
    EXPECT_EQ(clone->GetId(), 2239);
    spies[2239].SetVisible(false);
    EXPECT_FALSE(clone->IsVisible());
    EXPECT_EQ(view.layouts, 4) << "both groups re-lay out the ribbon";
}

// Every kind of control is copied in both ways. A copy must have the source's action, kind and id,
// take over the command's state at once and then follow the command by itself.
TEST(BarControls, DuplicatesAreBoundToTheSameActionAndTold)
{
    struct Case
    {
        const char* source;
        std::function<std::unique_ptr<BarControl>()> make;
        // Not every copy has the class of its source. A LineWidthComboBox comes back as an
        // XTPActionCombo both ways, while a split popup keeps its class in Duplicate but becomes
        // an XTPActionPopup in Clone.
        const char* duplicate;
        const char* clone;
    };
    const Case cases[] = {
        {"XTPActionButton", [] { return std::make_unique<XTPActionButton>(2306, 2315); }, "XTPActionButton",
         "XTPActionButton"},
        {"XTPActionValueButton<int>",
         [] {
             auto button = std::make_unique<XTPActionValueButton<int>>(2306);
             button->SetValue(9);
             return button;
         },
         "XTPActionValueButton<int>", "XTPActionValueButton<int>"},
        {"XTPColorButton", [] { return std::make_unique<XTPColorButton>(2306); }, "XTPActionButton",
         "XTPActionButton"},
        {"XTPActionRadio", [] { return std::make_unique<XTPActionRadio>(2306); }, "XTPActionRadio",
         "XTPActionRadio"},
        {"XTPActionEdit", [] { return std::make_unique<XTPActionEdit>(2306); }, "XTPActionEdit",
         "XTPActionEdit"},
        {"XTPActionCombo", [] { return std::make_unique<XTPActionCombo>(2306); }, "XTPActionCombo",
         "XTPActionCombo"},
        {"LineWidthComboBox", [] { return std::make_unique<LineWidthComboBox>(2306); }, "XTPActionCombo",
         "XTPActionCombo"},
        {"XTPActionPopup", [] { return std::make_unique<XTPActionPopup>(2306, nullptr); }, "XTPActionPopup",
         "XTPActionPopup"},
        {"XTPActionSplitPopup", [] { return std::make_unique<XTPActionSplitPopup>(2306, nullptr); },
         "XTPActionSplitPopup", "XTPActionPopup"},
        {"ColorPopupButton", [] { return std::make_unique<ColorPopupButton>(2306, nullptr); },
         "XTPActionPopup", "XTPActionPopup"},
        {"XTPActionColorSelector", [] { return std::make_unique<XTPActionColorSelector>(2306); },
         "XTPActionColorSelector", "XTPActionColorSelector"},
    };
    for (const Case& c : cases) {
        Journal journal;
        SwappedCommands spies(journal, kIds);
        // Checked before the source is made, so that a copy showing the mark proves it was told
        // the state when it was attached.
        spies[2306].Check();
        std::unique_ptr<BarControl> source = c.make();
        // An id unlike the command's 2306 shows that the control id is copied and not derived from
        // the command.
        source->SetId(77);
        std::unique_ptr<BarControl> duplicate = source->Duplicate();
        std::unique_ptr<BarControl> clone = source->Clone();
        EXPECT_EQ(ClassNameOf(*duplicate), c.duplicate) << c.source;
        EXPECT_EQ(ClassNameOf(*clone), c.clone) << c.source;
        for (BarControl* copy : {duplicate.get(), clone.get()}) {
            // The copies are handled as BarControl, and the cast reaches their command side. A
            // copy that had lost its binding would give null here.
            auto* bound = dynamic_cast<ActionControl*>(copy);
            ASSERT_NE(bound, nullptr) << c.source;
            EXPECT_EQ(bound->GetAction().get(), &spies[2306]) << c.source;
            EXPECT_EQ(copy->GetKind(), source->GetKind()) << c.source;
            EXPECT_EQ(copy->GetId(), 77) << c.source;
            EXPECT_TRUE(copy->IsChecked()) << c.source << ": attached at the copy";
            EXPECT_EQ(copy->GetPopupBar() != nullptr, source->GetPopupBar() != nullptr) << c.source;
        }
        // The command changes after the copying, so this reaches the copies only if each is bound
        // to it as well.
        spies[2306].Disable();
        EXPECT_FALSE(duplicate->IsEnabled()) << c.source;
        EXPECT_FALSE(clone->IsEnabled()) << c.source;
    }

    // The own fields travel with the copy.
    Journal journal;
    SwappedCommands spies(journal, kIds);
    CommandBar bar;
    auto& field = bar.AddNew<XTPActionEdit>(2314);
    field.SetId(2315);
    field.SetText(u"3");
    // The source itself is never put into the bar. Its duplicate can reach the field only if the
    // delegate id 2315 was copied with it.
    XTPActionButton source(2306, 2315);
    bar.Add(source.Duplicate()).ExecuteHook();
    XTPActionValueButton<int> valued(2307);
    valued.SetValue(9);
    bar.Add(valued.Clone()).ExecuteHook();
    // A duplicate of the colour button runs its command plainly, with no dialog.
    FixedChooser chooser;
    ChooserScope scope(&chooser);
    // The duplicate is an XTPActionButton, so it sends 2421 without a colour and the chooser is
    // not opened.
    XTPColorButton colour(2421);
    bar.Add(colour.Duplicate()).ExecuteHook();
    EXPECT_EQ(chooser.opened, 0);
    EXPECT_EQ(journal, (Journal{"2314:Execute text '3'", "2307:Execute int 9", "2421:Execute"}));
}

// The copy of a popup takes its drop-down with it, the entries bound as their sources.
TEST(BarControls, PopupDuplicateCarriesItsDropDown)
{
    Journal journal;
    SwappedCommands spies(journal, kIds);
    CommandBars commandBars;
    ColorPopupButton popup(2421, &commandBars);
    popup.GetPopupBar()->AddNew<XTPColorButton>(2306);
    popup.GetPopupBar()->AddNew<XTPActionColorSelector>(2423);
    std::unique_ptr<BarControl> copy = popup.Clone();
    ASSERT_NE(copy->GetPopupBar(), nullptr);
    ASSERT_EQ(copy->GetPopupBar()->GetCount(), 2u);
    // The copy owns a drop-down of its own, with its own entries, but both drop-downs belong to
    // the same command bars.
    EXPECT_NE(copy->GetPopupBar(), popup.GetPopupBar());
    EXPECT_EQ(copy->GetPopupBar()->GetCommandBars(), &commandBars);
    // The entries keep their order, so the grid is at index 1 again. The cast to a reference
    // throws if the entry has another class.
    auto& grid = dynamic_cast<XTPActionColorSelector&>(copy->GetPopupBar()->GetAt(1));
    // Clicking in the copied grid reaches command 2423, which shows that the entries inside the
    // copied drop-down are bound too.
    grid.ClickCell(0);
    EXPECT_EQ(journal, Journal{"2423:Execute colour FF000000"});
}
