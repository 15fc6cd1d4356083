#pragma once

// Quadrangle: the four corners of a transformed rectangle (a glyph box or a selection turned
// with the text), kept as points so that rotation and shear survive; selections, hit tests,
// highlights and clipping use it. Plain value.
#include <array>
#include <cstdint>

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

    // (0, 0), (0, h), (w, h), (w, 0).
    static Quadrangle FromSize(const Extent& size) { return FromWidthHeight(size.width, size.height); }
    static Quadrangle FromWidthHeight(float width, float height)
    {
        Quadrangle quad;
        quad.points = {Point{0.0f, 0.0f}, Point{0.0f, height}, Point{width, height}, Point{width, 0.0f}};
        return quad;
    }
    // The rectangle around the segment a-b, widened by margin on every side (ends included) and
    // turned to the segment's direction: p0 and p1 lie beyond a, p2 and p3 beyond b.
    static Quadrangle AroundSegment(const Point& a, const Point& b, float margin);

    // The axis-aligned box of the four points, y1 ≤ y2.
    Rectangle GetBoundingRect() const;
    // (p1.x, p3.y, p3.x, p1.y): for a quadrangle made from a rectangle, that rectangle.
    Rectangle ToRectangle() const;
    // Strictly inside: for each edge the point's projection falls strictly between the edge's
    // ends. Exact for rectangles and parallelograms; corners and edge points are outside.
    bool ContainsPoint(const Point& point) const;
    // The midpoint of p1 and p3.
    Point GetCentre() const;
    // The distance between two corners (indices 0 to 3).
    float Distance(int32_t first, int32_t second) const;
    // The smallest distance from the point to the four edges.
    float DistanceToEdges(const Point& point) const;

    std::array<Point, 4> points{};
};

} // namespace Zelk
