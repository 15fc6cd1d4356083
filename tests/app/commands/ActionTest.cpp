/*
 * Pins down how an action keeps its enabled, checked and visible flags, whom it tells of them and
 * in what order, and how typed parameters are read back. Spies write each call they get into a
 * shared journal as "name:Operation", so one comparison covers both the notices and their order. A
 * spy is constructed with its action but hears nothing until it is added: AddObserver only lists
 * it, while Attach also tells it the present state. The journal is declared before the spies that
 * write into it and so outlives them.
 */
#include <gtest/gtest.h>

#include "app/commands/core/Action.h"
#include "app/commands/core/ActionControl.h"
#include "app/commands/core/ActionParams.h"
#include "app/commands/core/commands/TextCommands.h"
#include "tests/app/commands/SpyControl.h"

using namespace Zelk::App;
using ZelkTest::Journal;
using ZelkTest::SpyBarControl;
using ZelkTest::SpyControl;

namespace {

// The initialisers in the table below follow this field order: {false, true, true} is disabled,
// checked and visible.
struct Flags
{
    bool enabled;
    bool checked;
    bool visible;
};

// Goes through the action's own setters, and SetEnabled tells observers even without a change. It
// therefore has to run before any spy is added, or its notices would end up in the journal.
void SetFlags(Action& action, const Flags& flags)
{
    action.SetEnabled(flags.enabled);
    action.SetChecked(flags.checked);
    action.SetVisible(flags.visible);
}

} // namespace

// A new action has to be enabled explicitly before its controls become usable.
// AttachTellsTheStateInOrder counts on these defaults when it expects Disable from an action
// nobody enabled.
TEST(Action, StartsDisabledUncheckedVisible)
{
    Action action;
    EXPECT_FALSE(action.IsEnabled());
    EXPECT_FALSE(action.IsChecked());
    EXPECT_TRUE(action.IsVisible());
}

// Every setter on a flag that already has the value and on one that changes: only SetEnabled
// tells the observers without a change.
TEST(Action, SettersNotifyAsTheirRulesSay)
{
    // One row: the flags to start from, the single setter call, the flags expected afterwards and
    // the operations one spy should hear. From the same start {true, false, true}, Enable()
    // expects no notice while SetEnabled(true) expects "Enable". The setters are lambdas without
    // captures, since only those convert to a plain function pointer.
    struct Case
    {
        const char* name;
        Flags before;
        void (*set)(Action&);
        Flags after;
        std::vector<std::string> told;
    } cases[] = {
        {"Enable, unchanged", {true, false, true}, [](Action& a) { a.Enable(); }, {true, false, true}, {}},
        {"Enable, changed",
         {false, false, true},
         [](Action& a) { a.Enable(); },
         {true, false, true},
         {"Enable"}},
        {"Disable, unchanged",
         {false, false, true},
         [](Action& a) { a.Disable(); },
         {false, false, true},
         {}},
        {"Disable, changed",
         {true, false, true},
         [](Action& a) { a.Disable(); },
         {false, false, true},
         {"Disable"}},
        {"SetEnabled true, unchanged",
         {true, false, true},
         [](Action& a) { a.SetEnabled(true); },
         {true, false, true},
         {"Enable"}},
        {"SetEnabled false, unchanged",
         {false, false, true},
         [](Action& a) { a.SetEnabled(false); },
         {false, false, true},
         {"Disable"}},
        {"SetEnabled true, changed",
         {false, false, true},
         [](Action& a) { a.SetEnabled(true); },
         {true, false, true},
         {"Enable"}},
        {"Check, unchanged", {false, true, true}, [](Action& a) { a.Check(); }, {false, true, true}, {}},
        {"Check, changed",
         {false, false, true},
         [](Action& a) { a.Check(); },
         {false, true, true},
         {"Check"}},
        {"Uncheck, unchanged",
         {false, false, true},
         [](Action& a) { a.Uncheck(); },
         {false, false, true},
         {}},
        {"Uncheck, changed",
         {false, true, true},
         [](Action& a) { a.Uncheck(); },
         {false, false, true},
         {"Uncheck"}},
        {"SetChecked true, unchanged",
         {false, true, true},
         [](Action& a) { a.SetChecked(true); },
         {false, true, true},
         {}},
        {"SetChecked true, changed",
         {false, false, true},
         [](Action& a) { a.SetChecked(true); },
         {false, true, true},
         {"Check"}},
        {"SetChecked false, changed",
         {false, true, true},
         [](Action& a) { a.SetChecked(false); },
         {false, false, true},
         {"Uncheck"}},
        {"SetVisible true, unchanged",
         {false, false, true},
         [](Action& a) { a.SetVisible(true); },
         {false, false, true},
         {}},
        {"SetVisible false, changed",
         {false, false, true},
         [](Action& a) { a.SetVisible(false); },
         {false, false, false},
         {"Hide"}},
        {"SetVisible false, unchanged",
         {false, false, false},
         [](Action& a) { a.SetVisible(false); },
         {false, false, false},
         {}},
        {"SetVisible true, changed",
         {false, false, false},
         [](Action& a) { a.SetVisible(true); },
         {false, false, true},
         {"Show"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh action and journal, so no state carries over to the next one.
        auto action = std::make_shared<Action>();
        SetFlags(*action, c.before);
        Journal journal;
        SpyControl first("a", journal, action);
        SpyControl second("b", journal, action);
        action->AddObserver(&first);
        action->AddObserver(&second);
        c.set(*action);
        std::vector<std::string> expected;
        // The expected journal is grouped by spy, in the order they were added: told {"Enable"}
        // becomes "a:Enable", "b:Enable". No row has more than one operation; with two, these
        // loops would expect both for a before the first for b.
        for (const char* spy : {"a", "b"}) {
            for (const std::string& operation : c.told)
                expected.push_back(std::string(spy) + ":" + operation);
        }
        EXPECT_EQ(journal, expected);
        EXPECT_EQ(action->IsEnabled(), c.after.enabled);
        EXPECT_EQ(action->IsChecked(), c.after.checked);
        EXPECT_EQ(action->IsVisible(), c.after.visible);
    }
}

TEST(Action, ToggleCheckedTellsEveryTime)
{
    auto bold = std::make_shared<BoldAction>();
    Journal journal;
    SpyControl spy("bold", journal, bold);
    bold->AddObserver(&spy);
    // The action starts unchecked, so the first call checks it and the second unchecks it. Both
    // calls change the flag, and so both are told.
    bold->ToggleChecked();
    EXPECT_TRUE(bold->IsChecked());
    bold->ToggleChecked();
    EXPECT_FALSE(bold->IsChecked());
    EXPECT_EQ(journal, (Journal{"bold:Check", "bold:Uncheck"}));
}

TEST(Action, AttachTellsTheStateInOrder)
{
    auto action = std::make_shared<Action>();
    // Nobody is listening yet, so these changes are only stored. Attach then tells all three
    // flags, enabled first, then checked, then visible, including the disabled state that was
    // never set here.
    action->Check();
    action->SetVisible(false);
    Journal journal;
    SpyControl spy("s", journal, action);
    action->Attach(&spy);
    EXPECT_EQ(journal, (Journal{"s:Disable", "s:Check", "s:Hide"}));

    journal.clear();
    action->Enable();
    action->Uncheck();
    action->SetVisible(true);
    // This spy comes after the changes and learns the result from Attach alone. The spy attached
    // earlier heard each change as it was made and is not told again when another one joins, hence
    // three "s" entries followed by three "t" entries.
    SpyControl late("t", journal, action);
    action->Attach(&late);
    EXPECT_EQ(journal, (Journal{"s:Enable", "s:Uncheck", "s:Show", "t:Enable", "t:Uncheck", "t:Show"}));
}

// A control attached twice is told twice; one RemoveObserver (the control's destructor) takes both
// entries away, so the action never reaches the destroyed control.
TEST(Action, ControlAttachedTwiceIsToldTwiceAndLeavesOnce)
{
    auto action = std::make_shared<Action>();
    Journal journal;
    {
        SpyControl twice("x", journal, action);
        SpyControl other("y", journal, action);
        action->AddObserver(&twice);
        action->AddObserver(&other);
        // The list is now x, y, x, and notices follow it entry by entry, so y is told between the
        // two calls to x.
        action->AddObserver(&twice);
        action->Enable();
        EXPECT_EQ(journal, (Journal{"x:Enable", "y:Enable", "x:Enable"}));
        action->RemoveObserver(&twice);
        journal.clear();
        action->Disable();
        EXPECT_EQ(journal, (Journal{"y:Disable"}));
        // Both entries were just removed by hand, so the spy is listed twice again to give its
        // destructor two entries to clear at the end of the block.
        action->AddObserver(&twice);
        action->AddObserver(&twice);
    }
    EXPECT_TRUE(action->GetObservers().empty());
    action->Enable(); // would touch destroyed controls if any were left
    EXPECT_EQ(journal, (Journal{"y:Disable"}));
}

TEST(Action, BaseRefreshPassesTheParametersToEveryObserver)
{
    auto action = std::make_shared<Action>();
    Journal journal;
    SpyControl first("a", journal, action);
    SpyControl second("b", journal, action);
    action->AddObserver(&first);
    action->AddObserver(&second);
    // The action is still disabled, which does not hold Refresh back. The spies note the type and
    // value they receive; DefaultParams carries no value, so its entry is a bare "Update".
    action->Refresh(Params<int>(7));
    action->Refresh(Params<float>(1.5f));
    action->Refresh(DefaultParams());
    EXPECT_EQ(journal, (Journal{"a:Update int 7", "b:Update int 7", "a:Update float 1.500000",
                                "b:Update float 1.500000", "a:Update", "b:Update"}));
}

TEST(Action, FirstToolkitControlIsTheFirstCommandBarObserver)
{
    auto action = std::make_shared<Action>();
    Journal journal;
    SpyControl window("w", journal, action);
    SpyBarControl first("b1", journal, action);
    SpyBarControl second("b2", journal, action);
    EXPECT_EQ(action->GetFirstToolkitControl(), nullptr);
    action->AddObserver(&window);
    EXPECT_EQ(action->GetFirstToolkitControl(), nullptr);
    // The second spy is added before the first, so the expected answer is b2: the order of the
    // list decides, not the order of construction. The plain spy at the head of the list is passed
    // over because it is not a command bar control.
    action->AddObserver(&second);
    action->AddObserver(&first);
    EXPECT_EQ(action->GetFirstToolkitControl(), static_cast<CommandBarControl*>(&second));
}

// Parameters read as another type give the run-long zero-valued objects, never a bad cast.
TEST(ActionParams, ReadingAnotherTypeGivesZeroValues)
{
    const Params<float> zoom(2.5f);
    const TextParams text(u"Arial");
    EXPECT_EQ(ParamsAs<float>(zoom).value, 2.5f);
    // A matching type gives back the very object passed in, not a copy, so the reference lives
    // only as long as that object.
    EXPECT_EQ(&ParamsAs<float>(zoom), &zoom);
    // Nothing is converted between types: 2.5f read as an int gives 0, not 2.
    EXPECT_EQ(ParamsAs<int>(zoom).value, 0);
    EXPECT_EQ(ParamsAs<unsigned int>(text).value, 0u);
    EXPECT_EQ(ParamsAs<unsigned long>(DefaultParams()).value, 0ul);
    EXPECT_EQ(ParamsAs<std::u16string>(zoom).value, u"");
    EXPECT_EQ(ParamsAs<std::u16string>(text).value, u"Arial");
    // Mismatches of one type share a single zero object. A result of 0 therefore does not show
    // whether a real 0 was passed; HoldsValue tells the two apart.
    EXPECT_EQ(&ParamsAs<int>(zoom), &ZeroParams<int>());
    EXPECT_EQ(&ParamsAs<int>(text), &ZeroParams<int>());
    EXPECT_FALSE(HoldsValue<float>(DefaultParams()));
    EXPECT_FALSE(HoldsValue<int>(zoom));
    EXPECT_EQ(&DefaultParams(), &DefaultParams());
}

// A control whose bar is rebuilt while it is told of a change destroys other controls of the same
// command; they are not told any more.
TEST(Action, ControlsDestroyedWhileOthersAreToldAreSkipped)
{
    auto action = std::make_shared<Action>();
    Journal journal;
    auto doomed = std::make_unique<SpyControl>("doomed", journal, action);

    // Holds the test's own unique_ptr by reference, so resetting it from inside a notice destroys
    // the other spy at once and leaves the test's pointer empty.
    class Rebuilder : public SpyControl
    {
    public:
        Rebuilder(Journal& journal, std::shared_ptr<Action> action, std::unique_ptr<SpyControl>& victim)
            : SpyControl("rebuilder", journal, std::move(action)), m_victim(victim)
        {
        }
        void Enable() override
        {
            SpyControl::Enable();
            // The destroyed spy's destructor removes its entries from the observer list while the
            // action is still walking it. The walk must therefore cope with a list that shrinks
            // under it.
            m_victim.reset();
        }

    private:
        std::unique_ptr<SpyControl>& m_victim;
    } rebuilder(journal, action, doomed);

    // The rebuilder has to come first; otherwise the other spy would be told before it is
    // destroyed. That spy is listed twice, so both of its entries must be skipped, and of the
    // three entries only the rebuilder's remains.
    action->AddObserver(&rebuilder);
    action->AddObserver(doomed.get());
    action->AddObserver(doomed.get());
    action->Enable();
    EXPECT_EQ(journal, (Journal{"rebuilder:Enable"}));
    EXPECT_EQ(action->GetObservers().size(), 1u);
}
