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
        Point meeting;
    };
    const Case cases[] = {
        {"crossing", {0, 0}, {10, 10}, {0, 10}, {10, 0}, SegmentMeeting::Crossing, {5, 5}},
        {"shared end point", {0, 0}, {10, 0}, {10, 0}, {20, 10}, SegmentMeeting::AtEnd, {10, 0}},
        {"end on the other's middle", {0, 0}, {10, 0}, {5, 0}, {5, 10}, SegmentMeeting::AtEnd, {5, 0}},
        {"lines meet beyond a segment", {0, 0}, {10, 0}, {5, 1}, {5, 10}, SegmentMeeting::Outside, {5, 0}},
        {"lines meet beyond both", {0, 0}, {1, 1}, {10, 0}, {9, 1}, SegmentMeeting::Outside, {5, 5}},
        {"parallel", {0, 0}, {10, 0}, {0, 1}, {10, 1}, SegmentMeeting::Parallel, {-1, -1}},
        {"on one line, overlapping", {0, 0}, {10, 0}, {5, 0}, {15, 0}, SegmentMeeting::Collinear, {-1, -1}},
        {"on one line, apart", {0, 0}, {1, 1}, {5, 5}, {6, 6}, SegmentMeeting::Collinear, {-1, -1}},
        {"zero length off the line", {0, 0}, {10, 0}, {3, 3}, {3, 3}, SegmentMeeting::Parallel, {-1, -1}},
    };
    for (const Case& c : cases) {
        Point meeting{-1, -1};
        EXPECT_EQ(IntersectSegments(c.p1, c.p2, c.q1, c.q2, meeting), c.kind) << c.name;
        EXPECT_EQ(meeting, c.meeting) << c.name;
    }
}

TEST(Point, VectorOperations)
{
    Point v{3, 4};
    NormalizeVector(v);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);
    Point zero{0, 0};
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
    EXPECT_NE(p, (Point{7, 8.0001f}));
}
