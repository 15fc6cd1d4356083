#include "engine/objects/geometry/Point.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Zelk {
namespace {

TEST(Point, DistanceToSegment)
{
    // The distance to the nearer end where the foot of the perpendicular falls outside the
    // segment, else to the foot; either direction of the segment gives the same.
    struct Case
    {
        const char* name;
        Point p, a, b;
        float distance;
    } cases[] = {
        {"beside, foot inside", {5, 3}, {0, 0}, {10, 0}, 3},
        {"beside a slanted segment", {0, 2}, {-1, -1}, {1, 1}, std::sqrt(2.0f)},
        {"on the segment", {4, 4}, {0, 0}, {8, 8}, 0},
        {"beyond a", {-3, 4}, {0, 0}, {10, 0}, 5},
        {"beyond b", {13, -4}, {0, 0}, {10, 0}, 5},
        {"beyond b of a slanted segment", {5, 5}, {0, 0}, {2, 2}, std::sqrt(18.0f)},
        {"level with a", {0, 7}, {0, 0}, {10, 0}, 7},
        {"level with b", {10, -2}, {0, 0}, {10, 0}, 2},
        {"on the line past b", {12, 0}, {0, 0}, {10, 0}, 2},
        {"a segment of length 0", {3, 4}, {2, 2}, {2, 2}, std::sqrt(5.0f)},
        {"at a segment of length 0", {2, 2}, {2, 2}, {2, 2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.p.DistanceToSegment(c.a, c.b), c.distance, 1e-5f);
        EXPECT_NEAR(c.p.DistanceToSegment(c.b, c.a), c.distance, 1e-5f);
        EXPECT_FALSE(std::isnan(c.p.DistanceToSegment(c.a, c.b)));
    }
}

TEST(Point, AssignAndDistance)
{
    Point p{1, 2};
    const Point q{4, 6};
    p.Assign(q);
    EXPECT_EQ(p, q);
    Point& same = p;
    p.Assign(same);
    EXPECT_EQ(p, q);
    const Point r{1, 2};
    EXPECT_FLOAT_EQ(r.Distance(q), 5.0f);
    EXPECT_FLOAT_EQ(q.Distance(r), 5.0f);
}

} // namespace
} // namespace Zelk
