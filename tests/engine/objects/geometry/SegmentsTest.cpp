/*
 * Checks segment intersection and point arithmetic against small values worked out by hand. A
 * table gives pairs of segments, and one loop compares both the returned kind and the returned
 * point with each row. The later tests move a point along a line and take one Point through a
 * chain of operators, where each step starts from the value left by the step before.
 */
#include <gtest/gtest.h>

#include "engine/objects/geometry/Point.h"
#include "engine/objects/geometry/Segments.h"

using namespace Zelk;

TEST(Segments, KindsOfMeeting)
{
    struct Case
    {
        const char* name;
        Point p1, p2, q1, q2;
        SegmentMeeting kind;
        // Where the infinite lines cross, so it is set for Outside too: {3, 0} lies beyond a
        // segment that ends at x = 1. Collinear and Parallel rows expect {0, 0}.
        Point meeting;
    };
    // A zero-length segment has no direction and is classed by its point: {3, 0} on the other's
    // line is Collinear, not AtEnd, and {3, 3} off it is Parallel.
    const Case cases[] = {
        {"crossing inside both", {0, 0}, {2, 0}, {1, -1}, {1, 1}, SegmentMeeting::Crossing, {1, 0}},
        {"crossing, slanted", {0, 0}, {10, 10}, {0, 10}, {10, 0}, SegmentMeeting::Crossing, {5, 5}},
        {"meeting at an end of both", {0, 0}, {2, 0}, {2, 0}, {2, 3}, SegmentMeeting::AtEnd, {2, 0}},
        {"an end on the other's middle", {0, 0}, {10, 0}, {5, 0}, {5, 10}, SegmentMeeting::AtEnd, {5, 0}},
        {"lines meet beyond one segment", {0, 0}, {1, 0}, {3, -1}, {3, 1}, SegmentMeeting::Outside, {3, 0}},
        {"lines meet beyond both", {0, 0}, {1, 1}, {10, 0}, {9, 1}, SegmentMeeting::Outside, {5, 5}},
        {"on one line, apart", {0, 0}, {1, 0}, {2, 0}, {3, 0}, SegmentMeeting::Collinear, {0, 0}},
        {"on one line, overlapping", {0, 0}, {10, 0}, {5, 0}, {15, 0}, SegmentMeeting::Collinear, {0, 0}},
        {"parallel", {0, 0}, {1, 0}, {0, 1}, {1, 1}, SegmentMeeting::Parallel, {0, 0}},
        {"zero length on the other's line",
         {0, 0},
         {10, 0},
         {3, 0},
         {3, 0},
         SegmentMeeting::Collinear,
         {0, 0}},
        {"zero length off the other's line",
         {0, 0},
         {10, 0},
         {3, 3},
         {3, 3},
         SegmentMeeting::Parallel,
         {0, 0}},
        {"first of zero length off the line",
         {3, 3},
         {3, 3},
         {0, 0},
         {10, 0},
         SegmentMeeting::Parallel,
         {0, 0}},
    };
    for (const Case& c : cases) {
        const SegmentIntersection result = IntersectSegments(c.p1, c.p2, c.q1, c.q2);
        EXPECT_EQ(result.code, c.kind) << c.name;
        EXPECT_EQ(result.point, c.meeting) << c.name;
    }
}

TEST(Segments, OffsetPointAlongLine)
{
    // The distance counts from the second point. {3, 4} is 5 long, so 5 more along it ends at {6,
    // 8}.
    EXPECT_EQ(OffsetPointAlongLine({0, 0}, {3, 4}, 5), (Point{6, 8}));
    // Towards A for a negative distance; B itself when the line has no direction.
    EXPECT_EQ(OffsetPointAlongLine({0, 0}, {3, 4}, -5), (Point{0, 0}));
    EXPECT_EQ(OffsetPointAlongLine({3, 4}, {3, 4}, 5), (Point{3, 4}));
}

TEST(Point, VectorOperations)
{
    Point v{3, 4};
    NormalizeVector(v);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);
    Point zero{0, 0};
    // There is no length to divide by, so the vector must stay zero and not become NaN.
    NormalizeVector(zero);
    EXPECT_EQ(zero, (Point{0, 0}));

    Point p{1.5f, -2};
    p.Scale(-2);
    EXPECT_EQ(p, (Point{-3, 4}));
    p *= 0.5f;
    EXPECT_EQ(p, (Point{-1.5f, 2}));
    EXPECT_EQ((p - Point{1, 1}), (Point{-2.5f, 1}));
    EXPECT_EQ(-p, (Point{1.5f, -2}));
    p.Set(7, 8);
    // A difference of 0.0001 must still count as unequal.
    EXPECT_NE(p, (Point{7, 8.0001f}));
}
