// Context menus from command ids without a window: the frame's command bars show them through a
// tracker that chooses what the test says, as a user would in the menu.
#include <gtest/gtest.h>

#include "app/commands/core/controls/ActionButtons.h"
#include "app/commands/core/controls/ActionMenus.h"
#include "app/shell/core/texts/Languages.h"
#include "tests/app/commands/SpyAction.h"
#include "tests/app/commands/SpyControl.h"
#include "tests/support/commands/FakeServices.h"

using namespace Zelk::App;
using ZelkTest::Journal;
using ZelkTest::SwappedCommands;

namespace {

// Chooses the entry the test set (nullopt: dismisses the menu) and notes what it was shown.
struct ChoosingTracker : PopupTracker
{
    std::optional<size_t> Track(CommandBar& bar, int32_t x, int32_t y) override
    {
        ++shown;
        shownCount = bar.GetCount();
        point = {x, y};
        return choice;
    }
    void CloseAll() override {}

    std::optional<size_t> choice;
    int shown = 0;
    size_t shownCount = 0;
    std::pair<int32_t, int32_t> point;
};

// A main frame with its command bars, as the GUI sets them up.
class FrameScope
{
public:
    FrameScope()
    {
        commandBars.SetTracker(&tracker);
        SetFrameCommandBars(&commandBars);
    }
    ~FrameScope() { SetFrameCommandBars(nullptr); }

    ZelkTest::FakeCommandHost host;
    ChoosingTracker tracker;
    CommandBars commandBars;
};

} // namespace

TEST(ActionMenus, WithoutMainFrameNothingIsAddedOrShown)
{
    CommandBars commandBars;
    ChoosingTracker tracker;
    tracker.choice = 0;
    commandBars.SetTracker(&tracker);
    SetFrameCommandBars(&commandBars);
    XTPMenu menu;
    EXPECT_EQ(menu.GetPopupBar(), nullptr);
    EXPECT_EQ(menu.AddItem(57601), nullptr);
    menu.AddControl(std::make_unique<BarControl>(ControlKind::Button), 57601);
    EXPECT_EQ(menu.Track(10, 10), 0);
    EXPECT_EQ(tracker.shown, 0);
    SetFrameCommandBars(nullptr);
}

TEST(ActionMenus, PlainMenuReturnsTheChosenId)
{
    FrameScope frame;
    {
        XTPMenu empty;
        frame.tracker.choice = 0;
        EXPECT_EQ(empty.Track(5, 6), 0);
    }

    XTPMenu menu;
    BarControl* open = menu.AddItem(57601);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->GetCaption(), LoadLocalizedCaption(57601));
    EXPECT_EQ(open->GetCaption(), u"Open");
    EXPECT_EQ(open->GetIconId(), 57601u);
    menu.AddItem(2407);
    menu.AddItem(2407);
    ASSERT_EQ(menu.GetPopupBar()->GetCount(), 3u);

    struct Case
    {
        std::optional<size_t> choice;
        int32_t result;
    };
    const Case cases[] = {{0, 57601}, {1, 2407}, {2, 2407}, {std::nullopt, 0}, {9, 0}};
    for (const Case& c : cases) {
        frame.tracker.choice = c.choice;
        EXPECT_EQ(menu.Track(40, 50), c.result);
    }
    EXPECT_EQ(frame.tracker.point, (std::pair<int32_t, int32_t>{40, 50}));

    // A control added with a command id takes its caption and icon but keeps its own id.
    auto control = std::make_unique<BarControl>(ControlKind::Button);
    control->SetId(5);
    menu.AddControl(std::move(control), 57601);
    EXPECT_EQ(menu.GetPopupBar()->GetAt(3).GetCaption(), u"Open");
    frame.tracker.choice = 3;
    EXPECT_EQ(menu.Track(0, 0), 5);
}

TEST(ActionMenus, ActionMenuEntriesFollowAndExecuteTheirCommands)
{
    FrameScope frame;
    Journal journal;
    SwappedCommands spies(journal, {2306, 2307, 57634});
    auto menu = std::make_shared<XTPActionMenu>();
    EXPECT_EQ(menu->AddItem(2306), nullptr);
    EXPECT_EQ(menu->GetPopupBar()->GetCount(), 0u);
    menu->AddActionItem(2306);
    menu->AddActionItem(2307);
    menu->AddActionItem(57634);
    menu->AddActionItem(0);
    ASSERT_EQ(menu->GetPopupBar()->GetCount(), 3u);
    const BarControl& copy = menu->GetPopupBar()->GetAt(2);
    EXPECT_EQ(copy.GetId(), 0);
    EXPECT_EQ(copy.GetCaption(), LoadLocalizedCaption(57634));

    // The entries follow their commands while the menu lives.
    spies[2307].Disable();
    spies[57634].Check();
    EXPECT_FALSE(menu->GetPopupBar()->GetAt(1).IsEnabled());
    EXPECT_TRUE(copy.IsChecked());

    frame.tracker.choice = 1;
    EXPECT_EQ(menu->Track(1, 1), 0);
    EXPECT_TRUE(journal.empty()) << "a disabled entry cannot be chosen";
    frame.tracker.choice = 0;
    EXPECT_EQ(menu->Track(1, 1), 0);
    EXPECT_EQ(journal, Journal{"2306:Execute"});
}
