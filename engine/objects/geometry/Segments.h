#pragma once

// Where two line segments meet: the intersection test under the rectangle-against-quadrilateral
// hit test and the document's own geometry.
#include "engine/objects/geometry/Point.h"

namespace Zelk {

// How the segments P1P2 and Q1Q2 meet. The values are the kinds callers compare against.
enum class SegmentMeeting
{
    Parallel = 0,  // the lines never meet
    Collinear = 1, // both segments lie on one line
    AtEnd = 2,     // they meet within both segments, at the end of at least one
    Crossing = 3,  // they meet strictly inside both segments
    Outside = 4,   // the lines meet, but outside at least one segment
};

// Classifies how P1P2 and Q1Q2 meet. For Crossing, AtEnd and Outside the meeting point of the
// two lines is stored in meeting; otherwise meeting is left unchanged. A segment of zero length
// counts as parallel (or collinear when it lies on the other's line).
SegmentMeeting IntersectSegments(const Point& p1, const Point& p2, const Point& q1, const Point& q2,
                                 Point& meeting);

} // namespace Zelk
