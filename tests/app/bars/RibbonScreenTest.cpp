// The ribbon on a frame of the test's own: every button shows a picture of its own, an action
// group's command hides its panel, the windows of controls taken off the model reach them no
// more, a recent file's entry shows its name whole, the quick access bar moves below the ribbon
// and the ribbon folds its panels away, the customize drop-down takes Undo off the quick access
// bar and puts it back, a colour button's bar shows the colour chosen, all as the window shows
// them.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/textctrl.h>

#include "app/commands/bars/CommandImages.h"
#include "app/commands/bars/RibbonBarCreator.h"
#include "app/commands/core/controls/ActionButtons.h"
#include "app/commands/core/controls/ActionPopups.h"
#include "app/commands/core/controls/CommandBar.h"
#include "app/commands/core/ribbon/RibbonLayout.h"
#include "tests/app/bars/BarFrame.h"
#include "tests/app/commands/SpyAction.h"
#include "tests/app/commands/SpyControl.h"
#include "tests/app/dialogs/DialogTestSupport.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using ZelkTest::Journal;
using ZelkTest::Pump;
using ZelkTest::PumpUntil;
using ZelkTest::SwappedCommands;

namespace {

// A frame with an AUI manager and the ribbon, as the main frame makes it.
class RibbonFrame : public ZelkTest::BarFrame
{
public:
    RibbonFrame()
        : BarFrame("ribbon", wxSize(1300, 500), [](wxFrame& frame) {
              Gui::RibbonBarCreator& creator = Gui::RibbonBarCreator::Instance();
              creator.CreateRibbon(frame, {});
              creator.ResetQuickAccessControls();
              Gui::OnRibbonLanguageChanged();
          })
    {
    }

    Gui::RibbonWindow& Window() const { return *Gui::RibbonBarCreator::Instance().GetRibbonWindow(); }
    App::RibbonBar& Model() const { return *Gui::RibbonBarCreator::Instance().GetRibbon(); }

    bool Shows(int32_t tab, int32_t id) const
    {
        Window().SelectTab(tab);
        Pump(5);
        for (const auto& [shown, rect] : Window().GetControlRects()) {
            if (shown == id)
                return true;
        }
        return false;
    }
};

// Whether the picture is the stand-in tile: mostly the tile's colour.
bool IsLetterTile(const wxBitmap& picture)
{
    const wxImage tile = Gui::MakeLetterTile(u'X', picture.GetWidth()).ConvertToImage();
    const wxImage image = picture.ConvertToImage();
    int same = 0;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            if (image.GetRed(x, y) == tile.GetRed(0, 0) && image.GetGreen(x, y) == tile.GetGreen(0, 0) &&
                image.GetBlue(x, y) == tile.GetBlue(0, 0))
                ++same;
        }
    }
    return same > image.GetWidth() * image.GetHeight() / 3;
}

} // namespace

TEST(RibbonWindow, EveryButtonShowsAPictureOfItsOwnAtBothSizes)
{
    RibbonFrame frame;
    App::RibbonBar& ribbon = frame.Model();
    std::vector<App::BarControl*> buttons;
    for (size_t tab = 0; tab < ribbon.GetTabCount(); ++tab) {
        for (size_t group = 0; group < ribbon.GetTab(tab).GetGroupCount(); ++group) {
            App::CommandBar& controls = ribbon.GetTab(tab).GetGroup(group).GetControls();
            for (size_t index = 0; index < controls.GetCount(); ++index)
                buttons.push_back(&controls.GetAt(index));
        }
    }
    for (size_t index = 0; index < ribbon.GetQuickAccess().GetCount(); ++index)
        buttons.push_back(&ribbon.GetQuickAccess().GetAt(index));
    App::CommandBar& menu = *ribbon.GetSystemButton()->GetPopupBar();
    for (size_t index = 0; index < menu.GetCount(); ++index)
        buttons.push_back(&menu.GetAt(index));
    buttons.push_back(ribbon.GetSystemButton());

    for (App::BarControl* control : buttons) {
        const App::ControlKind kind = control->GetKind();
        // Fields show their text, and the recent files their names.
        if (kind == App::ControlKind::Edit || kind == App::ControlKind::Combo || control->GetId() == 57616)
            continue;
        const uint32_t icon =
            control->GetIconId() ? control->GetIconId() : static_cast<uint32_t>(control->GetId());
        for (const int size : {16, 32}) {
            const wxBitmap picture = Gui::GetCommandImage(icon, size);
            ASSERT_TRUE(picture.IsOk()) << icon;
            EXPECT_EQ(picture.GetWidth(), size) << icon;
            EXPECT_FALSE(IsLetterTile(picture)) << icon << " at " << size << " has no picture";
        }
    }
}

// The line colour's button on the screen: its bar (the lowest quarter of the button) shows red at
// first, and green, with no red left, once the command reports green as chosen.
TEST(RibbonWindow, AColourButtonsBarShowsTheColourChosen)
{
    Journal journal;
    SwappedCommands spies(journal, {2421}); // enabled, as with a document open
    RibbonFrame frame;
    Gui::RibbonWindow& window = frame.Window();
    ASSERT_TRUE(window.SelectTab(App::kReviewTab));
    Pump(10);
    auto* button = dynamic_cast<App::ColorPopupButton*>(window.FindShownControl(2421));
    ASSERT_NE(button, nullptr);
    const auto barPixels = [&](const char* name, auto matches) {
        wxRect rect;
        for (const auto& [id, shown] : window.GetControlRects())
            if (id == 2421)
                rect = shown;
        const wxImage image = ZelkTest::ShootScreen(rect, name);
        int count = 0;
        for (int y = image.GetHeight() * 3 / 4; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                count += matches(ZelkTest::At(image, x, y)) ? 1 : 0;
        return count;
    };
    const auto red = [](const wxColour& c) { return c.Red() > 200 && c.Green() < 60 && c.Blue() < 60; };
    const auto green = [](const wxColour& c) {
        return c.Green() > 100 && c.Red() < 60 && c.Blue() < 60;
    };
    EXPECT_GT(barPixels("colour-button-red", red), 10);

    // The colour grid's green (0x008000, red in the low byte) as the command hands it to its buttons.
    spies[2421].Refresh(App::Params<unsigned long>(0x008000UL | App::kOpaqueColour));
    Pump(20);
    EXPECT_GT(barPixels("colour-button-green", green), 10);
    EXPECT_EQ(barPixels("colour-button-green-no-red", red), 0);
}

TEST(RibbonWindow, AnActionGroupsCommandHidesAndShowsItsPanel)
{
    Journal journal;
    SwappedCommands spies(journal, {2222, 2370, 2372});
    RibbonFrame frame;
    EXPECT_TRUE(frame.Shows(2202, 2370));
    EXPECT_TRUE(frame.Shows(2202, 2372));
    spies[2222].SetVisible(false);
    EXPECT_TRUE(PumpUntil([&] { return !frame.Shows(2202, 2370); }));
    EXPECT_FALSE(frame.Shows(2202, 2372));
    EXPECT_TRUE(frame.Shows(2202, 2367)) << "the Import group stays";
    spies[2222].SetVisible(true);
    EXPECT_TRUE(PumpUntil([&] { return frame.Shows(2202, 2370); }));

    // A click on a shown button runs its command.
    frame.Window().SelectTab(2202);
    Pump(5);
    App::BarControl* export_ = frame.Window().FindShownControl(2370);
    ASSERT_NE(export_, nullptr);
    export_->ExecuteHook();
    EXPECT_EQ(journal, Journal{"2370:Execute"});
}

TEST(RibbonWindow, WindowsOfControlsTakenOffTheModelReachThemNoMore)
{
    Journal journal;
    SwappedCommands spies(journal, {57600, 2314});
    RibbonFrame frame;
    Gui::RibbonWindow& window = frame.Window();
    ASSERT_TRUE(window.SelectTab(App::kViewTab));
    Pump(5);
    App::BarControl* pageField = window.FindShownControl(2315);
    ASSERT_NE(pageField, nullptr);
    auto* field = dynamic_cast<wxTextCtrl*>(window.GetFieldWindow(*pageField));
    ASSERT_NE(field, nullptr);
    wxAuiToolBar& quickAccess = *window.GetQuickAccessBar();
    ASSERT_GT(quickAccess.GetToolCount(), 1u);
    const int newTool = quickAccess.FindToolByIndex(0)->GetId();

    // The Navigation group's controls and the quick access buttons go; their windows stay until
    // the pages are built again, and what reaches them then reaches no freed control.
    frame.Model().FindTab(App::kViewTab)->FindGroup(2226)->GetControls().RemoveAll();
    frame.Model().GetQuickAccess().RemoveAll();
    field->SetValue("3");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
    enter.SetEventObject(field);
    field->ProcessWindowEvent(enter);
    wxCommandEvent tool(wxEVT_TOOL, newTool);
    tool.SetEventObject(&quickAccess);
    quickAccess.ProcessWindowEvent(tool);
    EXPECT_EQ(journal, Journal{});

    EXPECT_TRUE(PumpUntil([&] { return quickAccess.GetToolCount() == 1; })) << "the customize arrow alone";
    EXPECT_EQ(window.FindShownControl(2315), nullptr);
    EXPECT_NE(window.FindShownControl(2324), nullptr) << "the other groups are shown again";
}

TEST(RibbonWindow, ARecentFileEntryShowsTheFilesNameWholeAfterItsNumber)
{
    const struct
    {
        size_t index;
        const char* path;
        const char* label;
    } cases[] = {
        {0, "/home/user/Report.pdf", "&1 Report.pdf"},
        {1, "/home/user/Tom & Jerry/R&D plan.pdf", "&2 R&&D plan.pdf"},
        {3, "/tmp/\xc3\xa9t\xc3\xa9.pdf", "&4 \xc3\xa9t\xc3\xa9.pdf"},
        {9, "relative.pdf", "&10 relative.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Gui::RecentFileEntryLabel(c.index, c.path).utf8_string(), c.label) << c.path;
}

TEST(RibbonWindow, TheQuickAccessBarMovesBelowAndTheRibbonFoldsItsPanels)
{
    RibbonFrame frame;
    Gui::RibbonWindow& window = frame.Window();
    const auto quickY = [&] { return window.GetQuickAccessBar()->GetScreenPosition().y; };
    const auto ribbonY = [&] { return window.GetRibbonBar().GetScreenPosition().y; };
    const auto ribbonBottom = [&] { return ribbonY() + window.GetRibbonBar().GetSize().y; };
    // In the tab row at first, left of the tabs.
    EXPECT_LT(quickY(), ribbonY() + 30);
    frame.Model().SetQuickAccessBelow(true);
    EXPECT_TRUE(PumpUntil([&] { return quickY() >= ribbonBottom(); }));
    frame.Model().SetQuickAccessBelow(false);
    EXPECT_TRUE(PumpUntil([&] { return quickY() < ribbonY() + 30; }));

    const int unfolded = window.GetSize().y;
    ASSERT_FALSE(window.GetControlRects().empty());
    frame.Model().SetMinimized(true);
    EXPECT_TRUE(PumpUntil([&] { return window.GetSize().y < unfolded / 2; }, std::chrono::seconds(5)))
        << "unfolded " << unfolded << ", now " << window.GetSize().y;
    EXPECT_FALSE(window.GetRibbonBar().ArePanelsShown());
    frame.Model().SetMinimized(false);
    EXPECT_TRUE(PumpUntil([&] { return window.GetRibbonBar().ArePanelsShown(); }));
}

TEST(RibbonWindow, TheCustomizeDropDownTakesUndoOffTheQuickAccessBarAndPutsItBack)
{
    RibbonFrame frame;
    Gui::RibbonWindow& window = frame.Window();
    wxAuiToolBar& bar = *window.GetQuickAccessBar();
    const auto tips = [&] {
        std::vector<std::string> shown;
        for (size_t index = 0; index < bar.GetToolCount(); ++index)
            shown.push_back(bar.FindToolByIndex(static_cast<int>(index))->GetShortHelp().utf8_string());
        return shown;
    };
    // The customize arrow is the last tool, whole inside the bar; the tabs begin after the bar.
    const auto arrowShows = [&] {
        const wxRect arrow =
            bar.GetToolRect(bar.FindToolByIndex(static_cast<int>(bar.GetToolCount()) - 1)->GetId());
        return !arrow.IsEmpty() && arrow.GetRight() < bar.GetClientSize().x &&
               bar.GetScreenRect().GetRight() < window.GetTabRects().front().second.x;
    };
    // The user clicks the arrow; in the drop-down the heading takes no selection, so the fifth
    // step down is Undo, which Return chooses.
    const auto chooseUndo = [&] {
        const wxRect arrow =
            bar.GetToolRect(bar.FindToolByIndex(static_cast<int>(bar.GetToolCount()) - 1)->GetId());
        const wxPoint centre = bar.ClientToScreen(arrow.GetPosition() + arrow.GetSize() / 2);
        bool opened = false;
        const auto onOpen = [&](wxMenuEvent& event) {
            event.Skip();
            if (opened)
                return;
            opened = true;
            wxTheApp->CallAfter([] {
                ZelkTest::RunProcess(
                    {"xdotool", "key", "--delay", "60", "Down", "Down", "Down", "Down", "Down", "Return"},
                    30);
            });
        };
        wxTheApp->Bind(wxEVT_MENU_OPEN, onOpen);
        ZelkTest::RunProcess(
            {"xdotool", "mousemove", "--sync", std::to_string(centre.x), std::to_string(centre.y)}, 30);
        ZelkTest::RunProcess({"xdotool", "click", "1"}, 30);
        PumpUntil([&] { return opened; }, std::chrono::seconds(20));
        Pump(10);
        wxTheApp->Unbind(wxEVT_MENU_OPEN, onOpen);
        return opened;
    };
    ASSERT_EQ(bar.GetToolCount(), 7u);
    const std::vector<std::string> before = tips();
    const int width = bar.GetSize().x;
    ASSERT_TRUE(arrowShows());

    ASSERT_TRUE(chooseUndo()) << "the drop-down never opened";
    EXPECT_TRUE(PumpUntil([&] { return bar.GetToolCount() == 6; }, std::chrono::seconds(10)));
    std::vector<std::string> without = before;
    without.erase(without.begin() + 4);
    EXPECT_EQ(tips(), without);
    EXPECT_EQ(frame.Model().GetQuickAccess().GetCount(), 6u) << "the bar keeps its controls";
    EXPECT_LT(bar.GetSize().x, width);
    EXPECT_TRUE(arrowShows());
    ZelkTest::ShootScreen(wxRect(0, 0, 500, 80), "quick-access-without-undo");

    ASSERT_TRUE(chooseUndo());
    EXPECT_TRUE(PumpUntil([&] { return bar.GetToolCount() == 7; }, std::chrono::seconds(10)));
    EXPECT_EQ(tips(), before);
    EXPECT_EQ(bar.GetSize().x, width);
    EXPECT_TRUE(arrowShows()) << "the bar is as wide as its tools again";
}
