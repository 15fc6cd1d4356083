#include "engine/objects/geometry/Segments.h"

namespace Zelk {

// The products are taken in double precision: the differences and products of single-precision
// coordinates are then exact for all but extreme values, so that segments sharing an end point
// give a parameter of exactly 0 or 1 and lines that are parallel give a denominator of exactly 0.
SegmentIntersection IntersectSegments(const Point& p1, const Point& p2, const Point& q1, const Point& q2)
{
    const double px = double(p1.x) - p2.x, py = double(p1.y) - p2.y; // P1 − P2
    const double qx = double(q2.x) - q1.x, qy = double(q2.y) - q1.y; // Q2 − Q1
    const double wx = double(p1.x) - q1.x, wy = double(p1.y) - q1.y; // P1 − Q1

    const double denominator = qy * px - py * qx;
    const double nt = qy * wx - qx * wy; // zero when P1 lies on Q's line
    const double ns = px * wy - py * wx; // zero when Q1 lies on P's line

    SegmentIntersection result;
    if (denominator == 0.0) {
        result.code = nt == 0.0 && ns == 0.0 ? SegmentMeeting::Collinear : SegmentMeeting::Parallel;
        return result;
    }
    const double t = nt / denominator; // along P, 0 at P1
    const double s = ns / denominator; // along Q, 0 at Q1
    result.point = {static_cast<float>(q1.x + s * qx), static_cast<float>(q1.y + s * qy)};
    if (t >= 0.0 && t <= 1.0 && s >= 0.0 && s <= 1.0)
        result.code =
            t == 0.0 || t == 1.0 || s == 0.0 || s == 1.0 ? SegmentMeeting::AtEnd : SegmentMeeting::Crossing;
    else
        result.code = SegmentMeeting::Outside;
    return result;
}

Point OffsetPointAlongLine(const Point& a, const Point& b, float distance)
{
    Point direction = a - b;
    NormalizeVector(direction);
    return {b.x - distance * direction.x, b.y - distance * direction.y};
}

} // namespace Zelk
