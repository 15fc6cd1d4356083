#pragma once

// The ellipse inscribed in a box as the canvas draws it: four cubic curves, walked from the
// rightmost point towards growing y, each quarter's control points at the usual distance of
// 0.5523 radii from its ends. Anything that must outline the same ellipse (a clip path, the
// same shape written as page content) takes its points from here.
#include <array>

#include "engine/objects/geometry/Point.h"

namespace Zelk {

// The start point, then three points (two control points and the end) per quarter.
inline std::array<Point, 13> EllipseCurves(float x, float y, float width, float height)
{
    constexpr float kKappa = 0.5522847498f;
    const float rx = width / 2, ry = height / 2, cx = x + rx, cy = y + ry, kx = rx * kKappa, ky = ry * kKappa;
    return {Point{cx + rx, cy}, Point{cx + rx, cy + ky}, Point{cx + kx, cy + ry},
            Point{cx, cy + ry}, Point{cx - kx, cy + ry}, Point{cx - rx, cy + ky},
            Point{cx - rx, cy}, Point{cx - rx, cy - ky}, Point{cx - kx, cy - ry},
            Point{cx, cy - ry}, Point{cx + kx, cy - ry}, Point{cx + rx, cy - ky},
            Point{cx + rx, cy}};
}

} // namespace Zelk
