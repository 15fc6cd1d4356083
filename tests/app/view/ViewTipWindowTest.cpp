// The view's tip on the screen: a click on it, made by the X server's test input, hides it and
// reaches the window under it exactly once, at the same screen point; the pointer leaving the
// view, a key typed into it and a dialog opened over it take the tip away as well.
#include "app/view/ViewTipWindow.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <chrono>
#include <functional>
#include <vector>

#include "tests/support/EventPump.h"

using namespace Zelk::Gui;
using namespace ZelkTest;

TEST(ViewTipWindow, AClickOnItHidesItAndReachesTheViewOnce)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "tip", wxPoint(100, 100), wxSize(400, 300));
    auto* view = new wxWindow(frame, wxID_ANY);
    // The handlers below hold these locals by reference, so the frame has to be gone before the
    // test returns.
    std::vector<wxPoint> presses;
    int releases = 0;
    // Kept in screen coordinates, so that the press can be compared with the point clicked on the
    // tip.
    view->Bind(wxEVT_LEFT_DOWN,
               [&](wxMouseEvent& e) { presses.push_back(view->ClientToScreen(e.GetPosition())); });
    view->Bind(wxEVT_LEFT_UP, [&](wxMouseEvent&) { ++releases; });
    frame->Show();
    // Being shown is not enough: the view is created without a size, and the width shows that the
    // frame has laid it out.
    ASSERT_TRUE(PumpUntil([&] { return view->IsShownOnScreen() && view->GetClientSize().x > 100; }));
    Pump(std::chrono::milliseconds(200));

    auto* tip = new ViewTipWindow(view);
    tip->ShowTip("Note", "A tip over the view", wxRect(20, 20, 50, 10));
    ASSERT_TRUE(PumpUntil([&] { return tip->IsShownOnScreen(); }));
    Pump(std::chrono::milliseconds(200));
    const wxPoint onTip = tip->ClientToScreen(wxPoint(6, 6));
    const wxRect viewOnScreen(view->GetScreenPosition(), view->GetClientSize());
    // Were the point beside the view, the click could not reach it and the wait for a press would
    // fail for the wrong reason.
    ASSERT_TRUE(viewOnScreen.Contains(onTip)) << "the tip lies over the view";

    wxUIActionSimulator input;
    input.MouseMove(onTip);
    Pump(std::chrono::milliseconds(100));
    input.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return !presses.empty(); }, std::chrono::seconds(10)));
    // The wait above ends at the first press; this time lets a second one arrive, so that a count
    // of one means exactly once.
    Pump(std::chrono::milliseconds(300));
    EXPECT_FALSE(tip->IsShown());
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0], onTip);
    EXPECT_LE(releases, 1);
    tip->Destroy();
    frame->Destroy();
    // Destroying a frame is deferred to the event loop, so it is pumped once more while the
    // captured locals still exist.
    Pump(std::chrono::milliseconds(50));
}

TEST(ViewTipWindow, GoesWhenThePointerLeavesAKeyIsTypedOrADialogOpens)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "tip", wxPoint(100, 100), wxSize(400, 300));
    auto* view = new wxWindow(frame, wxID_ANY, wxPoint(0, 0), wxSize(300, 200), wxWANTS_CHARS);
    frame->Show();
    ASSERT_TRUE(PumpUntil([&] { return view->IsShownOnScreen() && view->GetClientSize().x > 100; }));
    Pump(std::chrono::milliseconds(200));
    const wxPoint inView = view->ClientToScreen(wxPoint(40, 20));
    // Well clear of the frame: placed as asked, its bottom right is (499, 399) and this point
    // (539, 439).
    const wxPoint outside = frame->GetScreenRect().GetBottomRight() + wxPoint(40, 40);
    auto* tip = new ViewTipWindow(view);

    wxUIActionSimulator input;
    const struct
    {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"the pointer leaves the view", [&] { input.MouseMove(outside); }},
        {"a key is typed", [&] { input.Char('a'); }},
        {"a dialog opens", [&] {
             wxDialog dialog(frame, wxID_ANY, "dialog", wxPoint(150, 150), wxSize(200, 100));
             // Queued before ShowModal, which blocks, and run by the dialog's own loop. The tip is
             // thus watched while the dialog is open, and the dialog ends after five seconds at
             // the latest even if the tip stays.
             dialog.CallAfter([&] {
                 PumpUntil([&] { return !tip->IsShown(); }, std::chrono::seconds(5));
                 dialog.EndModal(wxID_OK);
             });
             dialog.ShowModal();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case leaves the pointer or the focus elsewhere, so both are put back before the tip
        // is shown; otherwise the setup itself could take it away.
        input.MouseMove(inView);
        view->SetFocus();
        frame->Raise();
        Pump(std::chrono::milliseconds(200));
        tip->ShowTip("Note", "A tip over the view", wxRect(20, 20, 50, 10));
        ASSERT_TRUE(PumpUntil([&] { return tip->IsShownOnScreen(); }));
        Pump(std::chrono::milliseconds(100));
        // A tip that went by itself would let the check after the act pass without the act having
        // done anything.
        EXPECT_TRUE(tip->IsShown()) << "the tip stays while nothing happens";
        c.act();
        EXPECT_TRUE(PumpUntil([&] { return !tip->IsShown(); }, std::chrono::seconds(5)));
    }
    frame->Destroy();
    Pump(std::chrono::milliseconds(50));
}
