#pragma once

// A range of pages as the page dialogs give it: the 0-based indices of its first and last page,
// both included.
#include <cstdint>

namespace Zelk::App {

struct PageRange
{
    int32_t first = 0;
    int32_t last = 0;

    bool operator==(const PageRange&) const = default;
};

} // namespace Zelk::App
