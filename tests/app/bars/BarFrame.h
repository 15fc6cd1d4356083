#pragma once

// A frame of the test's own with an AUI manager and a white centre, on which a test builds the
// command bars as the main frame would, then shows it and waits until it is on the screen.
#include <wx/aui/framemanager.h>
#include <wx/frame.h>

#include <functional>

#include "tests/app/dialogs/DialogTestSupport.h"

namespace ZelkTest {

class BarFrame
{
public:
    // The bars are built by the callback, before the frame is laid out and shown.
    BarFrame(const char* title, wxSize size, const std::function<void(wxFrame&)>& buildBars)
    {
        frame = new wxFrame(nullptr, wxID_ANY, title, wxPoint(0, 0), size);
        manager.SetManagedWindow(frame);
        auto* centre = new wxWindow(frame, wxID_ANY);
        centre->SetBackgroundColour(*wxWHITE);
        manager.AddPane(centre, wxAuiPaneInfo().CenterPane());
        buildBars(*frame);
        manager.Update();
        frame->Show();
        frame->Raise();
        PumpUntil([this] { return frame->IsShownOnScreen(); });
        Pump(25);
    }
    ~BarFrame()
    {
        manager.UnInit();
        frame->Destroy();
        Pump(5);
    }
    BarFrame(const BarFrame&) = delete;
    BarFrame& operator=(const BarFrame&) = delete;

    wxFrame* frame;
    wxAuiManager manager;
};

} // namespace ZelkTest
