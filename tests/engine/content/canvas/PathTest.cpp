#include <gtest/gtest.h>

#include <vector>

#include "engine/content/canvas/Path.h"

namespace Zelk {
namespace {

struct Expected
{
    float x;
    float y;
    PathPointKind kind;
    bool closes = false;
};

void ExpectElements(const Path& path, const std::vector<Expected>& expected)
{
    const auto elements = path.GetElements();
    ASSERT_EQ(elements.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(elements[i].point.x, expected[i].x);
        EXPECT_FLOAT_EQ(elements[i].point.y, expected[i].y);
        EXPECT_EQ(elements[i].kind, expected[i].kind);
        EXPECT_EQ(elements[i].closesFigure, expected[i].closes);
    }
}

constexpr auto kStart = PathPointKind::Start;
constexpr auto kLine = PathPointKind::Line;
constexpr auto kBezier = PathPointKind::Bezier;

TEST(Path, SegmentsJoinIntoFiguresThatCloseAndStartAnew)
{
    Path path(Path::kFillWinding);
    EXPECT_EQ(path.GetFillMode(), Path::kFillWinding);
    path.CloseFigure(); // nothing to close yet
    path.AddLine(0, 0, 10, 0);
    path.AddBezier(10, 0, 10, 5, 5, 10, 0, 10);
    path.AddLine(2, 10, 0, 0); // starts away from the last point: a line joins it
    path.CloseFigure();
    path.AddLine(20, 20, 30, 20);
    path.StartFigure(); // the open figure stays open
    path.AddLine(40, 40, 50, 50);
    path.CloseFigure();
    path.CloseFigure(); // a second close changes nothing

    ExpectElements(path, {{0, 0, kStart},
                          {10, 0, kLine},
                          {10, 5, kBezier},
                          {5, 10, kBezier},
                          {0, 10, kBezier},
                          {2, 10, kLine},
                          {0, 0, kLine, true},
                          {20, 20, kStart},
                          {30, 20, kLine},
                          {40, 40, kStart},
                          {50, 50, kLine, true}});
    EXPECT_EQ(path.GetFigureCount(), 3);
    EXPECT_EQ(path.GetPoints().size(), 11u);
}

TEST(Path, EveryChangeOfItsMatrixTransformsThePointsHeldThen)
{
    Path path(Path::kFillAlternate);
    path.AddLine(100, 200, 300, -400);
    path.GetMatrix().ScalePercent(0.1f, true); // the font layer's 1/1000
    ExpectElements(path, {{0.1f, 0.2f, kStart}, {0.3f, -0.4f, kLine}});

    // A second change applies the whole new matrix again to the points as they are now.
    path.GetMatrix().Translate(1, 2, false);
    ExpectElements(path, {{0.1f * 0.001f + 1, 0.2f * 0.001f + 2, kStart},
                          {0.3f * 0.001f + 1, -0.4f * 0.001f + 2, kLine}});

    // Points added later are not transformed until the next change.
    path.AddLine(5, 5, 6, 6);
    EXPECT_FLOAT_EQ(path.GetElements().back().point.x, 6.0f);
}

} // namespace
} // namespace Zelk
