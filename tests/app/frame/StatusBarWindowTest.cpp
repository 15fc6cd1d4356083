// The status bar of the program's frame on a virtual screen, used as a person uses it: the page
// buttons and the page field move through a document, the zoom menu and the slider zoom it (the
// screen then shows zelktool's page at the zoom's resolution), the layout button shows the chosen
// layout, and a switch of the language changes the bar's face and tooltips. The pointer and the
// keys are real input events (the XTEST extension). Screenshots of the buttons show disabled ones
// grey and enabled ones in the text's ink, and no stand-in letter tile when no page view is chosen.
#include <gtest/gtest.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>
#include <wx/uiaction.h>

#include <thread>

#include "app/commands/bars/ActionWindows.h"
#include "app/commands/bars/CommandImages.h"
#include "app/commands/bars/StatusBarCreator.h"
#include "app/commands/core/ActionStore.h"
#include "app/commands/core/controls/CommandBar.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/WxText.h"
#include "app/view/core/LayoutState.h"
#include "app/view/core/ViewRulers.h"
#include "tests/app/dialogs/DialogTestSupport.h"
#include "tests/app/frame/FrameTestSupport.h"
#include "tests/app/frame/ScreenCompare.h"
#include "tests/support/RunProcess.h"

using namespace Zelk::Gui;
using namespace ZelkTest;
namespace App = Zelk::App;

namespace {

StatusBar& Bar()
{
    return *Frame().GetStatusBarCreator().GetStatusBar();
}

wxTextCtrl& PageField()
{
    return *dynamic_cast<wxTextCtrl*>(Bar().GetPaneWindow(App::kPageEditPane));
}

wxPoint PaneCentre(uint32_t id)
{
    const wxRect rect = *Bar().GetPaneRect(id);
    return Bar().ClientToScreen(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
}

void MoveTo(wxPoint point)
{
    wxUIActionSimulator simulator;
    simulator.MouseMove(point);
    Pump(std::chrono::milliseconds(80));
}

void ClickPane(uint32_t id)
{
    MoveTo(PaneCentre(id));
    wxUIActionSimulator simulator;
    simulator.MouseClick();
    Pump(std::chrono::milliseconds(150));
}

void TypeKeys(const char* text)
{
    wxUIActionSimulator simulator;
    simulator.Text(text);
    Pump(std::chrono::milliseconds(100));
}

void PressEnter()
{
    wxUIActionSimulator simulator;
    simulator.Char(WXK_RETURN);
    Pump(std::chrono::milliseconds(150));
}

bool FieldShows(const char* text)
{
    return PumpUntil([&] { return PageField().GetValue() == text; }, std::chrono::seconds(5));
}

DocumentView& ActiveView()
{
    return *dynamic_cast<DocumentView*>(Frame().GetActiveDocumentView());
}

// Keys typed by a second process after a pause, into the menu the program opens meanwhile.
std::thread TypeIntoMenu(std::vector<std::string> keys)
{
    return std::thread([keys = std::move(keys)] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        std::vector<std::string> command{"xdotool", "key", "--delay", "60"};
        command.insert(command.end(), keys.begin(), keys.end());
        RunProcess(command, 30);
    });
}

class StatusBarWindow : public FrameTest
{
};

// The pixels of the pane's picture on the screen that pass the test.
int PanePixels(uint32_t id, const std::function<bool(const wxColour&)>& passes)
{
    const wxImage image = ShootScreen(Bar().GetPaneWindow(id)->GetScreenRect(), "pane-" + std::to_string(id));
    int count = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            count += passes(At(image, x, y)) ? 1 : 0;
    return count;
}

bool IsInk(const wxColour& colour)
{
    return colour.Red() + colour.Green() + colour.Blue() < 3 * 90;
}

} // namespace

TEST_F(StatusBarWindow, TheButtonsTheFieldTheMenusAndTheSliderDriveTheDocument)
{
    NoDialogs noDialogs;
    Frame().Raise();
    ASSERT_NE(OpenFile(kFourPages), nullptr);
    DocumentView& view = ActiveView();
    ASSERT_TRUE(WaitPainted(view));
    EXPECT_TRUE(FieldShows(" (1 of 4)"));
    EXPECT_EQ(Frame().GetStatusBar(), &Bar());
    EXPECT_GE(Bar().GetSize().y, StatusBar::kMinimumHeight);

    // Next: page 2 at the top of the view.
    ClickPane(App::kNextPagePane);
    EXPECT_TRUE(FieldShows(" (2 of 4)"));
    EXPECT_EQ(view.FindCurrentPage(), 2);
    ASSERT_TRUE(WaitPainted(view));
    const std::vector<PagePlacement> placements = view.GetPlacements();
    ASSERT_FALSE(placements.empty());
    const PagePlacement& second = placements.front();
    EXPECT_EQ(second.pageIndex, 1);
    // A page narrower than the view sits in the middle of the part beside the left ruler (less the
    // gap that follows every page); a wider one starts at its left, past the ruler and the margin.
    const int32_t ruler = view.GetCore().GetRulers().IsShown() ? ViewRulers::kRulerSize : 0;
    // At the top, below the top ruler.
    EXPECT_GE(second.pageRect.top, ruler);
    EXPECT_LT(second.pageRect.top, 20 + ruler);
    if (second.pageRect.right - second.pageRect.left < view.GetClientSize().x)
        EXPECT_NEAR(second.pageRect.left + second.pageRect.right,
                    view.GetClientSize().x + ruler - LayoutState::kPageStep, 2);
    else
        EXPECT_LT(second.pageRect.left, 40);

    // A click into the field empties it; typing 4 and Enter goes there, gives the view the focus
    // and greys Next out.
    ClickPane(App::kPageEditPane);
    EXPECT_TRUE(FieldShows(""));
    TypeKeys("4");
    PressEnter();
    EXPECT_TRUE(FieldShows(" (4 of 4)"));
    EXPECT_EQ(view.FindCurrentPage(), 4);
    EXPECT_EQ(wxWindow::FindFocus(), &view);
    EXPECT_FALSE(Bar().GetPaneWindow(App::kNextPagePane)->IsEnabled());
    EXPECT_TRUE(Bar().GetPaneWindow(App::kPreviousPagePane)->IsEnabled());
    // A disabled Next takes no click.
    ClickPane(App::kNextPagePane);
    EXPECT_EQ(view.FindCurrentPage(), 4);
    // On the last page Next and Last are grey, First and Previous drawn in ink.
    MoveTo(PaneCentre(App::kStretchPane));
    Pump(std::chrono::milliseconds(200));
    for (const uint32_t pane : {App::kNextPagePane, App::kLastPagePane})
        EXPECT_EQ(PanePixels(pane, IsInk), 0) << pane << " is disabled";
    for (const uint32_t pane : {App::kFirstPagePane, App::kPreviousPagePane, App::kZoomInPane, App::kZoomOutPane})
        EXPECT_GT(PanePixels(pane, IsInk), 8) << pane << " is enabled";

    // Leaving the field without Enter puts the page's text back and goes nowhere.
    ClickPane(App::kPageEditPane);
    EXPECT_TRUE(FieldShows(""));
    TypeKeys("2");
    ClickPane(App::kStretchPane);
    view.SetFocus();
    EXPECT_TRUE(FieldShows(" (4 of 4)"));
    EXPECT_EQ(view.FindCurrentPage(), 4);
    // Escape in the field changes nothing either.
    ClickPane(App::kPageEditPane);
    TypeKeys("3");
    wxUIActionSimulator().Char(WXK_ESCAPE);
    Pump(std::chrono::milliseconds(100));
    EXPECT_EQ(PageField().GetValue(), "3");
    EXPECT_EQ(view.FindCurrentPage(), 4);
    view.SetFocus();

    // First page, then 200 % from the zoom menu: page 1 at 192 dpi, as zelktool draws it.
    ClickPane(App::kFirstPagePane);
    EXPECT_TRUE(FieldShows(" (1 of 4)"));
    std::thread keys = TypeIntoMenu({"Down", "Down", "Down", "Down", "Return"});
    ClickPane(App::kZoomMenuPane);
    keys.join();
    EXPECT_TRUE(PumpUntil([&] { return view.GetZoom() == 200.0f; }, std::chrono::seconds(5)));
    auto* zoomMenu = dynamic_cast<ActionButtonWindow*>(Bar().GetPaneWindow(App::kZoomMenuPane));
    ASSERT_NE(zoomMenu, nullptr);
    EXPECT_EQ(zoomMenu->GetLabel(), "200%");
    auto* slider = dynamic_cast<wxSlider*>(Bar().GetPaneWindow(App::kZoomSliderPane));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetValue(), 106);
    ASSERT_TRUE(WaitPainted(view));
    const PagePlacement first = view.GetPlacements().front();
    EXPECT_EQ(first.pageRect.right - first.pageRect.left, 1632);
    EXPECT_EQ(first.pageRect.bottom - first.pageRect.top, 2112);
    // The pointer rests where no tooltip shows, away from the page.
    MoveTo(PaneCentre(App::kStretchPane));
    ExpectScreenShowsPageOne(view, kFourPages, 192, "status-bar-zoom-200.png");
    // No page view is chosen at 200 %: the page-view button shows the menu's own picture, not a
    // tile of a stand-in letter (mostly the tile's blue).
    EXPECT_EQ(dynamic_cast<ActionButtonWindow&>(*Bar().GetPaneWindow(App::kPageViewPane)).GetImage(), 1923u);
    const wxColour tile = At(Zelk::Gui::MakeLetterTile(u"?", 16).ConvertToImage(), 0, 0);
    EXPECT_LT(PanePixels(App::kPageViewPane,
                         [&](const wxColour& c) {
                             return std::abs(c.Red() - tile.Red()) + std::abs(c.Green() - tile.Green()) +
                                        std::abs(c.Blue() - tile.Blue()) < 30;
                         }),
              16);

    // Dragging the slider's knob to the left zooms out as it goes.
    const wxRect sliderRect = slider->GetScreenRect();
    const int knobX = sliderRect.x + sliderRect.width * (slider->GetValue() - 1) / 198;
    wxUIActionSimulator simulator;
    simulator.MouseMove(knobX, sliderRect.y + sliderRect.height / 2);
    Pump(std::chrono::milliseconds(80));
    simulator.MouseDown();
    for (int step = 1; step <= 6; ++step) {
        simulator.MouseMove(knobX - step * 10, sliderRect.y + sliderRect.height / 2);
        Pump(std::chrono::milliseconds(60));
    }
    simulator.MouseUp();
    Pump(std::chrono::milliseconds(150));
    EXPECT_LT(view.GetZoom(), 200.0f);
    EXPECT_EQ(App::XTActionZoomSlider::PositionToZoom(slider->GetValue()), view.GetZoom());
    EXPECT_EQ(zoomMenu->GetLabel(), wxString::Format("%d%%", static_cast<int>(std::lround(view.GetZoom()))));

    // The page-view menu: Fit Width chosen, the button shows its picture; Actual Size from
    // elsewhere, the button follows. The layout button shows the layout that is checked.
    std::thread fitWidth = TypeIntoMenu({"Down", "Down", "Return"});
    ClickPane(App::kPageViewPane);
    fitWidth.join();
    auto* pageView = dynamic_cast<ActionButtonWindow*>(Bar().GetPaneWindow(App::kPageViewPane));
    ASSERT_NE(pageView, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return pageView->GetImage() == 2327; }, std::chrono::seconds(5)));
    App::ActionStore::Instance().Execute(2328);
    EXPECT_EQ(pageView->GetImage(), 2328u);
    EXPECT_EQ(view.GetZoom(), 100.0f);
    auto* layout = dynamic_cast<ActionButtonWindow*>(Bar().GetPaneWindow(App::kPageLayoutPane));
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->GetImage(), static_cast<uint32_t>(2316 + view.GetLayoutMode()));
}

TEST_F(StatusBarWindow, TheLanguageSetsTheFaceAndTheTooltips)
{
    struct English
    {
        ~English() { App::SetLanguage(0); }
    } restore;
    for (const int language : {5, 0}) {
        SCOPED_TRACE(language);
        App::SetLanguage(language);
        const wxString face = App::ToWxString(App::GetUIFontName());
        EXPECT_EQ(Frame().GetStatusBarCreator().GetControlFont().GetFaceName(), face);
        EXPECT_EQ(Bar().GetTooltipFaceName(), face);
        EXPECT_EQ(Bar().GetFont().GetFaceName(), face);
        for (const uint32_t id :
             {App::kFindEditPane, App::kPageEditPane, App::kZoomMenuPane, App::kZoomSliderPane})
            EXPECT_EQ(Bar().GetPaneWindow(id)->GetFont().GetFaceName(), face) << id;
        const auto tooltip = [](uint32_t id) { return Bar().GetPaneWindow(id)->GetToolTipText(); };
        EXPECT_EQ(tooltip(App::kNextPagePane), App::ToWxString(App::LoadLocalizedCaption(2312)));
        EXPECT_EQ(tooltip(App::kPageEditPane), App::ToWxString(App::LoadLocalizedDescription(2315)));
        EXPECT_EQ(tooltip(App::kFindButtonPane), App::ToWxString(App::LoadLocalizedCaption(57636)));
        EXPECT_EQ(tooltip(App::kZoomSliderPane), App::ToWxString(App::LoadLocalizedString(1909)));
        EXPECT_EQ(Bar().GetStatusText(0), App::ToWxString(App::LoadLocalizedCaption(1905)));
        const std::vector<App::BarControl*>& entries = Frame().GetStatusBarCreator().GetViewEntries();
        ASSERT_EQ(entries.size(), 7u);
        for (const App::BarControl* entry : entries)
            EXPECT_EQ(entry->GetCaption(), App::LoadLocalizedCaption(static_cast<uint32_t>(entry->GetId())));
    }
    EXPECT_EQ(Bar().GetPaneWindow(App::kNextPagePane)->GetToolTipText(), "Next");
    EXPECT_EQ(Bar().GetFont().GetFaceName(), "Tahoma");

    // The bar itself shows no tooltip over the empty panes.
    for (const uint32_t id : {App::kCentringPane, App::kStretchPane}) {
        MoveTo(PaneCentre(id));
        EXPECT_TRUE(Bar().GetToolTipText().empty()) << id;
    }
}
