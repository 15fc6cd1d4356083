#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/objects/geometry/Matrix.h"
#include "engine/objects/geometry/Quadrangle.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {
namespace {

// A rectangle from its coordinates in PDF array order [x1 y1 x2 y2].
Rectangle R(float x1, float y1, float x2, float y2)
{
    return Rectangle::ConstructFromValues(x1, y2, x2, y1);
}

// The rectangle (0, 0)-(10, 4) turned by 30 degrees and moved: inside tests must not rely on
// axis-aligned edges.
Quadrangle TurnedBox()
{
    Quadrangle quad(R(0, 0, 10, 4));
    Matrix turn;
    turn.Rotate(30, false);
    turn.Translate(5, 7, false);
    turn.TransformQuad(quad);
    return quad;
}

TEST(Quadrangle, FromSizeAndRectangleRoundTrip)
{
    const Quadrangle fromSize = Quadrangle::FromSize({3, 5});
    const Quadrangle fromValues = Quadrangle::FromWidthHeight(3, 5);
    const std::vector<Point> expected = {{0, 0}, {0, 5}, {3, 5}, {3, 0}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(fromSize.points[i], expected[i]) << i;
        EXPECT_EQ(fromValues.points[i], expected[i]) << i;
    }

    // Either y order of the rectangle comes back as it went in.
    for (const Rectangle& rectangle : {R(1, 2, 7, 9), R(1, 9, 7, 2)}) {
        const Rectangle back = Quadrangle(rectangle).ToRectangle();
        EXPECT_EQ(back, rectangle);
    }
    EXPECT_EQ(Quadrangle(R(1, 2, 7, 9)).GetCentre(), (Point{4, 5.5f}));
    EXPECT_FLOAT_EQ(fromSize.Distance(0, 2), std::sqrt(34.0f));
    EXPECT_FLOAT_EQ(fromSize.Distance(3, 3), 0.0f);
}

TEST(Quadrangle, ContainsOnlyPointsStrictlyInside)
{
    const Quadrangle box(R(0, 0, 10, 4));
    struct Case
    {
        Point point;
        bool inside;
    };
    const Case cases[] = {
        {{5, 2}, true},   {{0.01f, 0.01f}, true}, {{9.99f, 3.99f}, true}, {{0, 0}, false},  {{10, 4}, false},
        {{0, 4}, false},  {{10, 0}, false},       {{5, 0}, false},        {{5, 4}, false},  {{0, 2}, false},
        {{10, 2}, false}, {{-1, 2}, false},       {{5, 4.01f}, false},    {{11, 5}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(box.ContainsPoint(c.point), c.inside) << c.point.x << ", " << c.point.y;

    // The same points taken through a rotation stay in or out.
    const Quadrangle turned = TurnedBox();
    Matrix turn;
    turn.Rotate(30, false);
    turn.Translate(5, 7, false);
    for (Point p : {Point{5, 2}, Point{1, 1}, Point{-0.5f, 2}, Point{5, 4.5f}}) {
        const bool inside = box.ContainsPoint(p);
        turn.TransformPoint(p);
        EXPECT_EQ(turned.ContainsPoint(p), inside) << p.x << ", " << p.y;
    }
}

TEST(Quadrangle, DistanceToEdgesAndSegments)
{
    const Quadrangle box(R(0, 0, 10, 4));
    EXPECT_FLOAT_EQ(box.DistanceToEdges({5, 1}), 1.0f);  // nearest the bottom edge
    EXPECT_FLOAT_EQ(box.DistanceToEdges({9, 2}), 1.0f);  // nearest the right edge
    EXPECT_FLOAT_EQ(box.DistanceToEdges({13, 8}), 5.0f); // beyond the corner (10, 4)
    EXPECT_FLOAT_EQ(box.DistanceToEdges({5, 4}), 0.0f);

    struct Case
    {
        Point p, a, b;
        float distance;
    };
    const Case cases[] = {
        {{5, 3}, {0, 0}, {10, 0}, 3},              // foot inside the segment
        {{-3, 4}, {0, 0}, {10, 0}, 5},             // before a
        {{13, -4}, {0, 0}, {10, 0}, 5},            // beyond b
        {{3, 4}, {2, 2}, {2, 2}, std::sqrt(5.0f)}, // a segment of length 0
        {{0, 2}, {-1, -1}, {1, 1}, std::sqrt(2.0f)},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.p.DistanceToSegment(c.a, c.b), c.distance) << c.p.x << ", " << c.p.y;
}

TEST(Quadrangle, AroundSegmentCoversTheSegmentAndItsMargin)
{
    const Quadrangle flat = Quadrangle::AroundSegment({0, 0}, {10, 0}, 2);
    const Rectangle box = flat.GetBoundingRect();
    EXPECT_FLOAT_EQ(box.x1, -2);
    EXPECT_FLOAT_EQ(box.x2, 12);
    EXPECT_FLOAT_EQ(box.y1, -2);
    EXPECT_FLOAT_EQ(box.y2, 2);
    EXPECT_TRUE(flat.ContainsPoint({-1.9f, 1.9f}));
    EXPECT_TRUE(flat.ContainsPoint({11.9f, -1.9f}));
    EXPECT_FALSE(flat.ContainsPoint({12, 0})); // on the far edge
    EXPECT_FALSE(flat.ContainsPoint({5, -2})); // on a long edge

    // A slanted segment: the quadrangle is as long as the segment plus both margins and twice
    // the margin wide, and every corner lies at the margin from the segment's line.
    const Point a{1, 1}, b{4, 5};
    const Quadrangle slanted = Quadrangle::AroundSegment(a, b, 1);
    EXPECT_NEAR(slanted.Distance(1, 2), 7.0f, 1e-4);
    EXPECT_NEAR(slanted.Distance(0, 1), 2.0f, 1e-4);
    EXPECT_NEAR(slanted.points[1].Distance(a), std::sqrt(2.0f), 1e-4);
    EXPECT_NEAR(slanted.points[3].Distance(b), std::sqrt(2.0f), 1e-4);
    EXPECT_TRUE(slanted.ContainsPoint(a));
    EXPECT_TRUE(slanted.ContainsPoint(b));
    EXPECT_FALSE(slanted.ContainsPoint({4.0f + 0.8f, 5.0f + 0.6f + 0.1f}));
}

} // namespace
} // namespace Zelk
