#include <gtest/gtest.h>

#include <vector>

#include "engine/objects/geometry/Path.h"
#include "engine/objects/geometry/Rectangle.h"
#include "tests/engine/content/canvas/CairoPixels.h"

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

TEST(Path, RectanglesAreClosedFiguresOfTheirOwn)
{
    // AddRectangle sorts its corners; AddRectangleRect keeps (x1, y1) as its corner.
    struct Case
    {
        float x1, y1, x2, y2;
        float cornerX, cornerY; // the first point of the figure
    };
    for (const Case& c : {Case{2, 3, 7, 9, 2, 3}, Case{7, 9, 2, 3, 2, 3}, Case{7, 3, 2, 9, 2, 3}}) {
        Path path(Path::kFillWinding);
        path.AddLine(0, 0, 1, 1); // an open figure before: the rectangle is not joined to it
        path.AddRectangle(c.x1, c.y1, c.x2, c.y2);
        path.AddLine(20, 20, 21, 21);
        ExpectElements(path, {{0, 0, kStart},
                              {1, 1, kLine},
                              {c.cornerX, c.cornerY, kStart},
                              {c.cornerX + 5, c.cornerY, kLine},
                              {c.cornerX + 5, c.cornerY + 6, kLine},
                              {c.cornerX, c.cornerY + 6, kLine, true},
                              {20, 20, kStart},
                              {21, 21, kLine}});
    }
    Path path(Path::kFillWinding);
    path.AddRectangleRect(Rectangle::ConstructFromValues(7, 3, 2, 9)); // x1 7, y1 9, x2 2, y2 3
    ExpectElements(path, {{7, 9, kStart}, {12, 9, kLine}, {12, 15, kLine}, {7, 15, kLine, true}});
}

TEST(Path, AddPathAppendsFiguresUnjoinedAndCloneCopiesThem)
{
    auto other = std::make_shared<Path>(Path::kFillAlternate);
    other->AddLine(10, 10, 20, 10);
    other->CloseFigure();
    other->AddLine(30, 30, 40, 40); // left open

    Path path(Path::kFillWinding);
    path.AddLine(0, 0, 5, 0); // open: AddPath must not join it to (10, 10)
    path.AddPath(*other);
    path.AddLine(40, 40, 50, 40); // continues the other's open figure
    ExpectElements(path, {{0, 0, kStart},
                          {5, 0, kLine},
                          {10, 10, kStart},
                          {20, 10, kLine, true},
                          {30, 30, kStart},
                          {40, 40, kLine},
                          {50, 40, kLine}});

    path.AddPath(path); // itself: its figures twice
    EXPECT_EQ(path.GetFigureCount(), 6);

    const std::shared_ptr<Path> clone = other->Clone();
    EXPECT_EQ(clone->GetFillMode(), Path::kFillAlternate);
    EXPECT_EQ(clone->GetPoints(), other->GetPoints());
    EXPECT_TRUE(clone->GetMatrix().IsIdentity());
    clone->GetMatrix().Translate(1, 0, false); // the clone's points are its own
    EXPECT_FLOAT_EQ(other->GetElements()[0].point.x, 10);
    EXPECT_FLOAT_EQ(clone->GetElements()[0].point.x, 11);
}

TEST(Path, ReplaysIntoCairoWithItsFillRule)
{
    // Two nested squares drawn the same way round: the winding rule fills the inner one, the
    // even-odd rule leaves it empty. The outer figure has a curved side.
    for (int32_t mode : {Path::kFillWinding, Path::kFillAlternate}) {
        Path path(mode);
        path.AddLine(2, 2, 30, 2);
        path.AddBezier(30, 2, 34, 12, 34, 20, 30, 30);
        path.AddLine(30, 30, 2, 30);
        path.CloseFigure();
        path.AddRectangle(10, 10, 20, 20);
        Zelk::Test::CairoPixels pixels(40, 40);
        path.Replay(pixels.Context());
        cairo_fill(pixels.Context());
        EXPECT_EQ(pixels.Alpha(15, 15), mode == Path::kFillWinding ? 255 : 0);
        EXPECT_EQ(pixels.Alpha(5, 5), 255);
        EXPECT_EQ(pixels.Alpha(31, 16), 255); // inside the bulge of the curve (out to x = 33)
        EXPECT_EQ(pixels.Alpha(36, 16), 0);
    }
}

} // namespace
} // namespace Zelk
