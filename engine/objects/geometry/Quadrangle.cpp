/*
 * Builds a box around a line segment and answers bounds, hit and distance questions from its four
 * corners. The order of the corners is what the methods share: neighbours in points, wrapping from
 * 3 to 0, form an edge, while 1 and 3 lie opposite each other, which ToRectangle and GetCentre
 * rely on.
 */
#include "engine/objects/geometry/Quadrangle.h"

#include <algorithm>
#include <cmath>

#include "engine/objects/geometry/Matrix.h"

namespace Zelk {

namespace {

constexpr float kDegreesPerRadian = 180.0f / 3.1415927f;

} // namespace

Quadrangle Quadrangle::AroundSegment(const Point& a, const Point& b, float margin)
{
    // A frame at a turned to the segment: there the segment runs along the x axis and the
    // widened rectangle is axis-aligned.
    const float angle = std::atan2(b.y - a.y, b.x - a.x) * kDegreesPerRadian;
    Matrix toFrame;
    toFrame.Translate(a, false);
    toFrame.Rotate(angle, false);
    Matrix fromFrame(toFrame);
    fromFrame.Invert();

    Point start = a, end = b;
    fromFrame.TransformPoint(start);
    fromFrame.TransformPoint(end);

    // With a = (10, 10), b = (10, 14) and margin 1, start is (0, 0) and end (4, 0), so corners 1,
    // 2, 3, 0 are (-1, -1), (5, -1), (5, 1), (-1, 1) before turning back. If a equals b, the angle
    // is 0 and a square of side 2 * margin results.
    Quadrangle quad;
    quad.points[1] = {start.x - margin, start.y - margin};
    quad.points[2] = {end.x + margin, start.y - margin};
    quad.points[3] = {end.x + margin, end.y + margin};
    quad.points[0] = {start.x - margin, end.y + margin};
    toFrame.TransformQuad(quad);
    return quad;
}

Rectangle Quadrangle::GetBoundingRect() const
{
    float left = points[0].x, right = points[0].x;
    float bottom = points[0].y, top = points[0].y;
    for (const Point& point : points) {
        left = std::min(left, point.x);
        right = std::max(right, point.x);
        bottom = std::min(bottom, point.y);
        top = std::max(top, point.y);
    }
    return Rectangle::ConstructFromValues(left, top, right, bottom);
}

// Reads two opposite corners only, so for a turned quadrangle this is not the bounding box.
Rectangle Quadrangle::ToRectangle() const
{
    return Rectangle::ConstructFromValues(points[1].x, points[1].y, points[3].x, points[3].y);
}

bool Quadrangle::ContainsPoint(const Point& point) const
{
    // Each edge u -> v: the projection (q - u)·(v - u) must fall strictly within (0, |v - u|²).
    static constexpr int32_t kEdges[4][2] = {{2, 1}, {3, 2}, {0, 3}, {1, 0}};
    for (const auto& edge : kEdges) {
        const Point& u = points[edge[0]];
        const Point& v = points[edge[1]];
        const float dx = v.x - u.x, dy = v.y - u.y;
        const float projection = (point.x - u.x) * dx + (point.y - u.y) * dy;
        // The negated form also rejects a NaN projection; a zero-length edge has an empty range,
        // so no point passes.
        if (!(projection > 0.0f && projection < dx * dx + dy * dy))
            return false;
    }
    return true;
}

Point Quadrangle::GetCentre() const
{
    return {(points[1].x + points[3].x) / 2.0f, (points[1].y + points[3].y) / 2.0f};
}

float Quadrangle::Distance(int32_t first, int32_t second) const
{
    // at() throws std::out_of_range for any index outside 0 to 3, negative ones included.
    return points.at(static_cast<size_t>(first)).Distance(points.at(static_cast<size_t>(second)));
}

float Quadrangle::DistanceToEdges(const Point& point) const
{
    return std::min(
        {point.DistanceToSegment(points[1], points[2]), point.DistanceToSegment(points[2], points[3]),
         point.DistanceToSegment(points[3], points[0]), point.DistanceToSegment(points[0], points[1])});
}

} // namespace Zelk
