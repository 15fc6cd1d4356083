#pragma once

// What the dialog tests share: a worker thread running a test's body, a way to run code once a
// modal dialog's loop has started, and reading pixels of what was drawn or shown on the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/image.h>

#include "engine/objects/base/Thread.h"
#include "tests/support/EventPump.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

namespace ZelkTest {

class Worker : public Zelk::Thread
{
public:
    explicit Worker(std::function<uint32_t(Worker&)> body) : m_body(std::move(body)) {}
    ~Worker() override { Stop(); }
    uint32_t Run() override { return m_body(*this); }

private:
    std::function<uint32_t(Worker&)> m_body;
};

// Lets the toolkit work for a while (20 ms a round).
inline void Pump(int rounds)
{
    for (int round = 0; round < rounds; ++round) {
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// One pixel of a picture.
inline wxColour At(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// Runs the action inside the dialog's modal loop (after its initialisation), then ShowModal.
inline int ShowModalWith(wxDialog& dialog, std::function<void()> action)
{
    dialog.CallAfter(std::move(action));
    return dialog.ShowModal();
}

// The screen's pixels of the rectangle, through the screenshot program; a copy is kept in
// ZELK_SCREENSHOT_FOLDER when it is set. A failed shot fails the test and gives an empty picture.
inline wxImage ShootScreen(const wxRect& rect, const std::string& name)
{
    ScratchFolder folder("screen");
    const std::filesystem::path file = folder / (name + ".png");
    const ProcessResult taken =
        RunProcess({ZELK_SCREENSHOT_PATH, file.string(), std::to_string(rect.x), std::to_string(rect.y),
                    std::to_string(rect.width), std::to_string(rect.height)},
                   60);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler); // the toolkit owns its handlers
    wxImage image;
    if (taken.exitCode != 0 || !image.LoadFile(file.string(), wxBITMAP_TYPE_PNG))
        ADD_FAILURE() << "no screenshot: " << taken.errorOutput;
    if (const char* keep = std::getenv("ZELK_SCREENSHOT_FOLDER"))
        std::filesystem::copy_file(file, std::filesystem::path(keep) / file.filename(),
                                   std::filesystem::copy_options::overwrite_existing);
    return image;
}

} // namespace ZelkTest
