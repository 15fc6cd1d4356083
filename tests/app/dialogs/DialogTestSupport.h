#pragma once

// What the dialog tests share: a worker thread running a test's body, a way to run code once a
// modal dialog's loop has started, and reading pixels of what was drawn.
#include <chrono>
#include <functional>
#include <thread>
#include <utility>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/image.h>

#include "engine/objects/base/Thread.h"
#include "tests/support/EventPump.h"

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

} // namespace ZelkTest
