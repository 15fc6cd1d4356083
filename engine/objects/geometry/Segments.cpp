#include "engine/objects/geometry/Segments.h"

namespace Zelk {

namespace {

// Cross product in double precision: the differences and products of single-precision
// coordinates are then exact for all but extreme values, so that segments sharing an end point
// give a parameter of exactly 0 or 1.
double Cross(double ax, double ay, double bx, double by)
{
    return ax * by - ay * bx;
}

} // namespace

SegmentMeeting IntersectSegments(const Point& p1, const Point& p2, const Point& q1, const Point& q2,
                                 Point& meeting)
{
    double rx = double(p2.x) - p1.x, ry = double(p2.y) - p1.y;
    double sx = double(q2.x) - q1.x, sy = double(q2.y) - q1.y;
    double wx = double(q1.x) - p1.x, wy = double(q1.y) - p1.y;

    double denominator = Cross(rx, ry, sx, sy);
    if (denominator == 0.0)
        return Cross(wx, wy, rx, ry) == 0.0 ? SegmentMeeting::Collinear : SegmentMeeting::Parallel;

    double t = Cross(wx, wy, sx, sy) / denominator;
    double u = Cross(wx, wy, rx, ry) / denominator;
    meeting = {static_cast<float>(p1.x + t * rx), static_cast<float>(p1.y + t * ry)};

    if (t > 0.0 && t < 1.0 && u > 0.0 && u < 1.0)
        return SegmentMeeting::Crossing;
    if (t >= 0.0 && t <= 1.0 && u >= 0.0 && u <= 1.0)
        return SegmentMeeting::AtEnd;
    return SegmentMeeting::Outside;
}

} // namespace Zelk
