#pragma once

// Drives the toolkit's events from a test that runs on the UI thread of an application started
// in its own process: the pending events and the idle work run until a condition holds, so that
// windows paint, tabs switch and queued calls arrive between the test's steps.
#include <wx/app.h>
#include <wx/utils.h>

#include <chrono>
#include <functional>
#include <thread>

namespace ZelkTest {

// Runs the event loop until the condition holds; false when it did not within the limit, which
// only guards against a hang.
inline bool PumpUntil(const std::function<bool()>& condition,
                      std::chrono::seconds limit = std::chrono::seconds(60))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        wxTheApp->ProcessPendingEvents();
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline void Pump(std::chrono::milliseconds time)
{
    const auto end = std::chrono::steady_clock::now() + time;
    PumpUntil([&] { return std::chrono::steady_clock::now() > end; });
}

} // namespace ZelkTest
