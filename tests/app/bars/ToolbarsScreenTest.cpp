// The classic toolbars on a frame of the test's own, with spies in the registry's place: clicked
// and typed into through the toolkit's simulated mouse and keyboard, as a person would, and read
// back from the screen.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/aui/framemanager.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "app/commands/bars/CommandToolBar.h"
#include "app/commands/bars/LineWidthCombo.h"
#include "app/commands/bars/RibbonBarCreator.h"
#include "app/shell/core/texts/Languages.h"
#include "engine/objects/base/UString.h"
#include "tests/app/bars/BarFrame.h"
#include "tests/app/commands/SpyAction.h"
#include "tests/app/commands/SpyControl.h"
#include "tests/app/dialogs/DialogTestSupport.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace Zelk;
using ZelkTest::Journal;
using ZelkTest::Pump;
using ZelkTest::PumpUntil;
using ZelkTest::SwappedCommands;

namespace {

// A frame with an AUI manager and the two toolbars, as the main frame makes them.
class ToolbarFrame : public ZelkTest::BarFrame
{
public:
    ToolbarFrame()
        : BarFrame("toolbars", wxSize(1100, 420),
                   [](wxFrame& frame) { Gui::RibbonBarCreator::Instance().CreateToolbars(frame); })
    {
    }

    Gui::CommandToolBar& View() const { return *Gui::RibbonBarCreator::Instance().GetViewToolBar(); }
    Gui::CommandToolBar& Tools() const { return *Gui::RibbonBarCreator::Instance().GetToolsToolBar(); }

    // The control of the command on the toolbar, and its tool's rectangle on the screen.
    static App::BarControl& Control(Gui::CommandToolBar& bar, int32_t id)
    {
        return *bar.GetBar().FindControl(id);
    }
    static wxRect ScreenRect(Gui::CommandToolBar& bar, int32_t id)
    {
        wxRect rect = bar.GetToolRect(bar.GetToolIdOf(Control(bar, id)));
        rect.SetPosition(bar.ClientToScreen(rect.GetPosition()));
        return rect;
    }
};

void Click(const wxRect& rect)
{
    wxUIActionSimulator simulator;
    const wxPoint centre(rect.x + rect.width / 2, rect.y + rect.height / 2);
    simulator.MouseMove(centre);
    Pump(3);
    simulator.MouseClick();
    Pump(5);
}

// The screen's pixels of the rectangle, through the screenshot program.
wxImage Shoot(const wxRect& rect, const std::string& name)
{
    return ZelkTest::ShootScreen(rect, name);
}

// Pixels of the rectangle (image coordinates) within a small distance of the colour.
int PixelsNear(const wxImage& image, const wxRect& rect, const wxColour& colour)
{
    int count = 0;
    for (int y = rect.y; y < rect.GetBottom() + 1 && y < image.GetHeight(); ++y) {
        for (int x = rect.x; x < rect.GetRight() + 1 && x < image.GetWidth(); ++x) {
            if (std::abs(image.GetRed(x, y) - colour.Red()) < 16 &&
                std::abs(image.GetGreen(x, y) - colour.Green()) < 16 &&
                std::abs(image.GetBlue(x, y) - colour.Blue()) < 16)
                ++count;
        }
    }
    return count;
}

// The ink of the program's drawings, which a greyed picture loses.
const wxColour kInk(0x2E, 0x34, 0x36);

} // namespace

// Every tool says what it does when the pointer rests on it (its command's caption, then its
// description), and no two commands of the bars share a picture.
TEST(Toolbars, EveryToolSaysWhatItDoesAndHasAPictureOfItsOwn)
{
    ToolbarFrame frame;
    const auto text = [](const std::u16string& units) {
        return wxString::FromUTF8(CUString(units).ToUtf8());
    };
    std::vector<std::pair<int32_t, wxImage>> pictures;
    for (Gui::CommandToolBar* bar : {&frame.View(), &frame.Tools()}) {
        for (size_t index = 0; index < bar->GetBar().GetCount(); ++index) {
            const App::BarControl& control = bar->GetBar().GetAt(index);
            const auto id = static_cast<uint32_t>(control.GetId());
            SCOPED_TRACE(id);
            const wxString caption = text(App::LoadLocalizedCaption(id));
            const wxString description = text(App::LoadLocalizedDescription(id)).BeforeFirst('\r');
            wxString tip;
            if (wxWindow* field = bar->GetWindowOf(control)) {
                // The find field's command has no texts of its own yet.
                if (caption.empty())
                    continue;
                tip = field->GetToolTipText();
            } else {
                const int tool = bar->GetToolIdOf(control);
                tip = bar->GetToolShortHelp(tool);
                pictures.emplace_back(control.GetId(), bar->GetToolBitmap(tool).ConvertToImage());
            }
            ASSERT_FALSE(caption.empty());
            ASSERT_FALSE(description.empty());
            EXPECT_TRUE(tip.StartsWith(caption + "\n")) << tip.utf8_string();
            EXPECT_NE(tip.Find(description), wxNOT_FOUND) << tip.utf8_string();
        }
    }
    EXPECT_EQ(pictures.size(), 20u);
    for (size_t i = 0; i < pictures.size(); ++i) {
        for (size_t j = i + 1; j < pictures.size(); ++j) {
            const wxImage& a = pictures[i].second;
            const wxImage& b = pictures[j].second;
            // A picture in one ink is told apart by its shape: its transparency counts too.
            const size_t pixels = static_cast<size_t>(a.GetWidth()) * static_cast<size_t>(a.GetHeight());
            const bool same =
                a.GetSize() == b.GetSize() && std::equal(a.GetData(), a.GetData() + pixels * 3, b.GetData()) &&
                a.HasAlpha() == b.HasAlpha() &&
                (!a.HasAlpha() || std::equal(a.GetAlpha(), a.GetAlpha() + pixels, b.GetAlpha()));
            EXPECT_FALSE(same) << pictures[i].first << " and " << pictures[j].first << " share a picture";
        }
    }
}

TEST(Toolbars, ClicksReachEnabledCommandsAndTheCommandKeepsThePressedLook)
{
    Journal journal;
    SwappedCommands spies(journal, {2306, 2307, 2314, 2316, 2327, 1917, 57612});
    spies[2327].Disable();
    spies[2316].Check();
    ToolbarFrame frame;
    Gui::CommandToolBar& view = frame.View();
    ASSERT_EQ(view.GetBar().GetCount(), 16u);
    ASSERT_EQ(frame.Tools().GetBar().GetCount(), 6u);
    EXPECT_EQ(view.GetBar().GetIconSize(), 32);
    EXPECT_FALSE(view.GetBar().HasContextMenu());

    const auto toolOf = [&view](int32_t id) { return view.GetToolIdOf(ToolbarFrame::Control(view, id)); };
    EXPECT_TRUE(view.GetToolEnabled(toolOf(2306)));
    EXPECT_FALSE(view.GetToolEnabled(toolOf(2327)));
    // Commands still without a body stay disabled.
    EXPECT_FALSE(view.GetToolEnabled(toolOf(2317)));

    Click(ToolbarFrame::ScreenRect(view, 2306));
    EXPECT_TRUE(PumpUntil([&] { return !journal.empty(); }));
    Pump(5);
    EXPECT_EQ(journal, Journal{"2306:Execute"});
    EXPECT_FALSE(view.GetToolToggled(toolOf(2306))) << "the command is not checked";

    Click(ToolbarFrame::ScreenRect(view, 2316));
    EXPECT_TRUE(PumpUntil([&] { return journal.size() == 2; }));
    EXPECT_EQ(journal.back(), "2316:Execute");
    EXPECT_TRUE(view.GetToolToggled(toolOf(2316))) << "the command is checked";

    Click(ToolbarFrame::ScreenRect(view, 2327));
    Pump(10);
    EXPECT_EQ(journal.size(), 2u) << "a disabled tool executes nothing";

    // On the screen: the enabled picture in its ink (Copy), the disabled one (Fit Width) greyed.
    const wxRect enabled = ToolbarFrame::ScreenRect(view, 2307);
    const wxRect disabled = ToolbarFrame::ScreenRect(view, 2327);
    const wxRect both = enabled.Union(disabled);
    const wxImage shot = Shoot(both, "toolbar-states");
    ASSERT_TRUE(shot.IsOk());
    const auto local = [&both](wxRect rect) {
        rect.Offset(-both.x, -both.y);
        return rect;
    };
    EXPECT_GT(PixelsNear(shot, local(enabled), kInk), 20);
    EXPECT_EQ(PixelsNear(shot, local(disabled), kInk), 0);

    // A command hidden takes its tool off the bar, and shown brings it back.
    App::BarControl& copy = ToolbarFrame::Control(view, 2307);
    const size_t tools = view.GetToolCount();
    spies[2307].SetVisible(false);
    EXPECT_TRUE(PumpUntil([&] { return view.GetToolIdOf(copy) == wxID_NONE; }));
    EXPECT_EQ(view.GetToolCount(), tools - 1);
    spies[2307].SetVisible(true);
    EXPECT_TRUE(PumpUntil([&] { return view.GetToolIdOf(copy) != wxID_NONE; }));
    EXPECT_EQ(view.GetToolCount(), tools);
    EXPECT_TRUE(view.GetToolEnabled(view.GetToolIdOf(copy)));
}

TEST(Toolbars, EnterInThePageFieldExecutesItsText)
{
    Journal journal;
    SwappedCommands spies(journal, {2314, 1917});
    ToolbarFrame frame;
    Gui::CommandToolBar& view = frame.View();
    auto* field = dynamic_cast<wxTextCtrl*>(view.GetWindowOf(ToolbarFrame::Control(view, 2314)));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->HasFlag(wxTE_CENTRE));
    Click(field->GetScreenRect());
    field->SetFocus();
    Pump(5);
    wxUIActionSimulator simulator;
    simulator.Text("12");
    Pump(5);
    simulator.Char(WXK_RETURN);
    EXPECT_TRUE(PumpUntil([&] { return !journal.empty(); }));
    EXPECT_EQ(journal, Journal{"2314:Execute text '12'"});

    // A text the command passes on shows in the field.
    spies[2314].Refresh(Zelk::App::TextParams(u"3 (3 of 4)"));
    EXPECT_EQ(field->GetValue(), "3 (3 of 4)");

    // The find field is enabled and disabled with its command.
    wxWindow* find = view.GetWindowOf(ToolbarFrame::Control(view, 1917));
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->IsEnabled());
    spies[1917].Disable();
    EXPECT_FALSE(find->IsEnabled());
}

TEST(Toolbars, LineWidthSampleCrossesTheFieldAtItsMiddle)
{
    wxBitmap bitmap(120, 40, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    // Red in Windows order; the field is 100 × 21 at (10, 10): its middle row is 20.
    Gui::DrawLineWidthSample(dc, wxRect(10, 10, 100, 21), 5.0f, 0x000000FF);
    dc.SelectObject(wxNullBitmap);
    const wxImage image = bitmap.ConvertToImage();
    const auto red = [&image](int x, int y) {
        return image.GetRed(x, y) > 200 && image.GetGreen(x, y) < 60 && image.GetBlue(x, y) < 60;
    };
    EXPECT_TRUE(red(11, 20));
    EXPECT_TRUE(red(60, 20));
    EXPECT_TRUE(red(108, 20));
    EXPECT_FALSE(red(5, 20)) << "left of the field";
    EXPECT_FALSE(red(115, 20)) << "right of the field";
    int rows = 0;
    for (int y = 0; y < 40; ++y)
        rows += red(60, y) ? 1 : 0;
    EXPECT_GE(rows, 4);
    EXPECT_LE(rows, 6);
    EXPECT_FALSE(red(60, 14));
    EXPECT_FALSE(red(60, 26));
}
