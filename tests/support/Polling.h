#pragma once

// Waits for something another thread or process does: checks the condition every millisecond
// until it holds (true) or the time is up (false), so that a test fails rather than hangs.
#include <chrono>
#include <functional>
#include <thread>

namespace ZelkTest {

inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(30))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace ZelkTest
