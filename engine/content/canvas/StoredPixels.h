#pragma once

// The pixels cairo stores (premultiplied ARGB32, or RGB24 whose fourth byte means nothing) as
// straight ARGB, and back: for the canvas's passes that change pixels one by one (image
// attributes, blend modes, reduction of large pictures).
#include <algorithm>
#include <cstdint>

namespace Zelk {

inline uint32_t Straight(uint32_t p, bool opaque)
{
    if (opaque)
        return 0xFF000000u | (p & 0x00FFFFFFu);
    const uint32_t a = p >> 24;
    if (a == 0 || a == 0xFF)
        return a == 0 ? 0 : p;
    uint32_t straight = p & 0xFF000000u;
    for (int shift : {16, 8, 0})
        straight |= std::min((((p >> shift) & 0xFF) * 255 + a / 2) / a, 255u) << shift;
    return straight;
}

inline uint32_t Premultiplied(uint32_t s)
{
    const uint32_t a = s >> 24;
    if (a == 0xFF)
        return s;
    uint32_t p = s & 0xFF000000u;
    for (int shift : {16, 8, 0})
        p |= ((((s >> shift) & 0xFF) * a + 127) / 255) << shift;
    return p;
}

} // namespace Zelk
