// The view's tip on the screen: a click on it, made by the X server's test input, hides it and
// reaches the window under it exactly once, at the same screen point.
#include "app/view/ViewTipWindow.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <chrono>
#include <vector>

#include "tests/support/EventPump.h"

using namespace Zelk::Gui;
using namespace ZelkTest;

TEST(ViewTipWindow, AClickOnItHidesItAndReachesTheViewOnce)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "tip", wxPoint(100, 100), wxSize(400, 300));
    auto* view = new wxWindow(frame, wxID_ANY);
    std::vector<wxPoint> presses;
    int releases = 0;
    view->Bind(wxEVT_LEFT_DOWN,
               [&](wxMouseEvent& e) { presses.push_back(view->ClientToScreen(e.GetPosition())); });
    view->Bind(wxEVT_LEFT_UP, [&](wxMouseEvent&) { ++releases; });
    frame->Show();
    ASSERT_TRUE(PumpUntil([&] { return view->IsShownOnScreen() && view->GetClientSize().x > 100; }));
    Pump(std::chrono::milliseconds(200));

    auto* tip = new ViewTipWindow(view);
    tip->ShowTip("Note", "A tip over the view", wxRect(20, 20, 50, 10));
    ASSERT_TRUE(PumpUntil([&] { return tip->IsShownOnScreen(); }));
    Pump(std::chrono::milliseconds(200));
    const wxPoint onTip = tip->ClientToScreen(wxPoint(6, 6));
    const wxRect viewOnScreen(view->GetScreenPosition(), view->GetClientSize());
    ASSERT_TRUE(viewOnScreen.Contains(onTip)) << "the tip lies over the view";

    wxUIActionSimulator input;
    input.MouseMove(onTip);
    Pump(std::chrono::milliseconds(100));
    input.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return !presses.empty(); }, std::chrono::seconds(10)));
    Pump(std::chrono::milliseconds(300));
    EXPECT_FALSE(tip->IsShown());
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0], onTip);
    EXPECT_LE(releases, 1);
    tip->Destroy();
    frame->Destroy();
    Pump(std::chrono::milliseconds(50));
}
