#pragma once

// Quadrangle: the four corners of a transformed rectangle (a glyph box or a selection turned
// with the text), kept as points so that rotation and shear survive. Plain value.
#include <array>

#include "engine/objects/geometry/Point.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {

class Quadrangle
{
public:
    Quadrangle() = default;
    // The corners (x1, y1), (x1, y2), (x2, y2), (x2, y1) of the rectangle.
    explicit Quadrangle(const Rectangle& rectangle)
        : points{Point{rectangle.x1, rectangle.y1}, Point{rectangle.x1, rectangle.y2},
                 Point{rectangle.x2, rectangle.y2}, Point{rectangle.x2, rectangle.y1}}
    {
    }

    // The axis-aligned box of the four points, y1 ≤ y2, both flags cleared.
    Rectangle GetBoundingRect() const;

    std::array<Point, 4> points{};
};

} // namespace Zelk
