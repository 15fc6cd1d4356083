/*
 * Checks how a control is tied to its action and how the free functions read the command host. A
 * control takes its action from the registry by id or is handed one, but joins the action's
 * observer list only through Attach, and its destructor takes it off again. The host test puts a
 * fake host up for the length of a block, so it needs a process with no host installed when it
 * starts.
 */
#include <gtest/gtest.h>

#include "app/commands/core/ActionControl.h"
#include "app/commands/core/ActionStore.h"
#include "app/commands/core/CommandHost.h"
#include "tests/app/commands/SpyControl.h"
#include "tests/support/commands/FakeServices.h"

using namespace Zelk::App;

namespace {

// A bound control that ignores what it is told.
class QuietControl : public ActionControl
{
public:
    using ActionControl::ActionControl;
    void Enable() override {}
    void Disable() override {}
    void Check() override {}
    void Uncheck() override {}
    void Show() override {}
    void Hide() override {}
    void Execute() override {}
};

} // namespace

TEST(ActionControl, ByIdTakesTheRegisteredActionWithoutAttaching)
{
    const std::shared_ptr<Action> hand = ActionStore::Instance().Get(2306);
    ASSERT_NE(hand, nullptr);
    // The action belongs to the shared registry, so the checks count from what is found here
    // instead of from zero.
    const size_t observers = hand->GetObservers().size();
    {
        QuietControl control(2306);
        EXPECT_EQ(control.GetAction(), hand);
        EXPECT_EQ(hand->GetObservers().size(), observers);
        hand->Attach(&control);
        // Attach does not look for duplicates: the count goes up by 2, and the single destructor
        // at the end of the block must take both entries.
        hand->Attach(&control);
        EXPECT_EQ(hand->GetObservers().size(), observers + 2);
    }
    EXPECT_EQ(hand->GetObservers().size(), observers);

    // GetAction can give null, both for an id the registry has no action for and for a control
    // made without an id.
    QuietControl unregistered(2389);
    EXPECT_EQ(unregistered.GetAction(), nullptr);
    QuietControl dynamic;
    EXPECT_EQ(dynamic.GetAction(), nullptr);
}

// The control's reference keeps its action alive after the registry let it go.
TEST(ActionControl, HoldsItsActionAlive)
{
    auto action = std::make_shared<Action>();
    std::weak_ptr<Action> watch = action;
    auto control = std::make_unique<QuietControl>(action);
    action->Attach(control.get());
    // From here the control holds the only owning reference.
    action.reset();
    EXPECT_FALSE(watch.expired());
    control.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(CommandHost, AccessorsReadTheHostAnew)
{
    // With no host the accessors fall back to null, false or kClipboardEmpty.
    EXPECT_EQ(GetCommandHost(), nullptr);
    EXPECT_FALSE(HasMainFrame());
    EXPECT_FALSE(HasActiveView());
    EXPECT_EQ(GetActiveView(), nullptr);
    EXPECT_EQ(GetApplication(), nullptr);
    EXPECT_EQ(GetClipboardKind(), kClipboardEmpty);
    {
        ZelkTest::FakeCommandHost host;
        ZelkTest::FakeDocumentView view;
        EXPECT_TRUE(HasMainFrame());
        EXPECT_EQ(GetMainFrame(), &host.frame);
        EXPECT_FALSE(HasActiveView());
        host.Activate(&view);
        EXPECT_TRUE(HasActiveView());
        EXPECT_EQ(GetActiveView(), &view);
        EXPECT_EQ(GetApplication(), &host.application);
        host.clipboardKind = kClipboardUnicodeText;
        EXPECT_EQ(GetClipboardKind(), kClipboardUnicodeText);
        // The view is still the activated one, yet it is no longer reported: each call asks the
        // host again and keeps no earlier answer.
        host.mainFrameShown = false;
        host.applicationShown = false;
        EXPECT_FALSE(HasMainFrame());
        EXPECT_FALSE(HasActiveView());
        EXPECT_EQ(GetActiveView(), nullptr);
        EXPECT_EQ(GetApplication(), nullptr);
    }
    EXPECT_EQ(GetCommandHost(), nullptr);
}
