#pragma once

// Where two line segments meet, and points placed along a line: the intersection test under the
// rectangle-against-quadrilateral hit test, and the widening of the corners of text-markup
// appearances.
#include "engine/objects/geometry/Point.h"

namespace Zelk {

// How the segments P1P2 and Q1Q2 meet. The values are the codes callers compare against.
enum class SegmentMeeting
{
    Parallel = 0,  // the lines never meet
    Collinear = 1, // both segments lie on one line
    AtEnd = 2,     // they meet within both segments, at the end of at least one
    Crossing = 3,  // they meet strictly inside both segments
    Outside = 4,   // the lines meet, but outside at least one segment
};

// The kind of meeting and, when the lines meet (AtEnd, Crossing, Outside), the point where they
// do; otherwise the point stays (0, 0).
struct SegmentIntersection
{
    SegmentMeeting code = SegmentMeeting::Parallel;
    Point point;
};

// Classifies how P1P2 and Q1Q2 meet. Segments whose lines have no single meeting point are
// collinear when each segment's first end lies on the other's line, else parallel; so a segment
// of zero length is collinear with the other only when it lies on the other's line.
SegmentIntersection IntersectSegments(const Point& p1, const Point& p2, const Point& q1, const Point& q2);

// The point at distance d from B on the line AB, on the far side from A: B − d·unit(A − B);
// B itself when A and B are the same point.
Point OffsetPointAlongLine(const Point& a, const Point& b, float distance);

} // namespace Zelk
