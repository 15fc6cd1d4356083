#pragma once

// RoundToInt: a float to the nearest 32-bit integer, halves away from zero, the way every size
// and coordinate of the engine becomes whole pixels. Values beyond the range of 32-bit integers
// are held to it, and a value that is not a number gives 0.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Zelk {

inline int32_t RoundToInt(float value)
{
    if (std::isnan(value))
        return 0;
    const double rounded = std::round(static_cast<double>(value));
    return static_cast<int32_t>(std::clamp(rounded, double(std::numeric_limits<int32_t>::min()),
                                           double(std::numeric_limits<int32_t>::max())));
}

} // namespace Zelk
