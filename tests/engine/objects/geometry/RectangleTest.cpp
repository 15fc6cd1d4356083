/*
 * Checks the rectangle held as two corners, (x1, y1) and (x2, y2), where y1 may be the smaller or
 * the larger y. Much of what follows is about that freedom: which order each constructor produces,
 * which operations keep it and which sort it. Small helpers build rectangles, quadrangles and PDF
 * arrays, so the expected values can be read as coordinates. Comparisons between rectangles are
 * exact, so a result with the right area but swapped corners fails.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/objects/base/Exceptions.h"
#include "engine/objects/io/Output_Buffer.h"
#include "engine/objects/syntax/PDF_Objects.h"
#include "engine/objects/geometry/Quadrangle.h"
#include "engine/objects/geometry/Rectangle.h"

using namespace Zelk;

namespace {

// A rectangle from its coordinates in PDF array order [x1 y1 x2 y2].
Rectangle R(float x1, float y1, float x2, float y2)
{
    // ConstructFromValues takes left, top, right, bottom and stores top in y2 and bottom in y1,
    // hence the swapped arguments. R(1, 4, 3, 2) has y1 = 4 and y2 = 2.
    return Rectangle::ConstructFromValues(x1, y2, x2, y1);
}

std::string Show(const Rectangle& r)
{
    return "(" + std::to_string(r.x1) + ", " + std::to_string(r.y1) + ", " + std::to_string(r.x2) + ", " +
           std::to_string(r.y2) + ")";
}

// Takes over the elements: each unique_ptr is moved into the array, so callers must pass the
// vector with std::move and cannot use its contents afterwards.
PDFObjectArray Array(std::vector<std::unique_ptr<PDFObject>> elements)
{
    PDFObjectArray array;
    for (auto& element : elements)
        array.Add(std::move(element));
    return array;
}

// Returns the base type so that integers, reals and names can share one vector.
std::unique_ptr<PDFObject> Int(int64_t value)
{
    return std::make_unique<PDFObjectInt>(value);
}

std::unique_ptr<PDFObject> Real(float value)
{
    return std::make_unique<PDFObjectReal>(value);
}

// Keeps the corners in the order given, with an edge from each to the next and from the last to
// the first. The order matters: it can make a bow-tie instead of a box.
Quadrangle Quad(Point p0, Point p1, Point p2, Point p3)
{
    Quadrangle q;
    q.points = {p0, p1, p2, p3};
    return q;
}

} // namespace

TEST(Rectangle, Construction)
{
    Rectangle empty;
    EXPECT_EQ(empty, R(0, 0, 0, 0));
    EXPECT_TRUE(empty.IsEmpty());

    Rectangle values = Rectangle::ConstructFromValues(1, 2, 3, 4); // left, top, right, bottom
    EXPECT_EQ(values.x1, 1.0f);
    EXPECT_EQ(values.y2, 2.0f);
    EXPECT_EQ(values.x2, 3.0f);
    EXPECT_EQ(values.y1, 4.0f);

    // Size and window constructors give y1 ≥ y2, with y growing downwards: a height of 40 is
    // stored as y1 = 40, y2 = 0. A window rectangle's bottom likewise goes to y1 and its top to
    // y2.
    EXPECT_EQ(Rectangle::ConstructFromSize(30, 40), R(0, 40, 30, 0));
    EXPECT_EQ(Rectangle::ConstructFromExtent({30, 40}), R(0, 40, 30, 0));
    Rectangle window = Rectangle::ConstructFromRECT({10, 20, 110, 220});
    EXPECT_EQ(window, R(10, 220, 110, 20));

    Rectangle target;
    target.AssignRECT({1, 2, 3, 4});
    EXPECT_EQ(target, R(1, 4, 3, 2));

    // Equality is bit for bit.
    EXPECT_NE(R(0, 0, 1, 1), R(-0.0f, 0, 1, 1));

    Rectangle r = R(10, 20, 40, 60);
    EXPECT_EQ(r.Width(), 30.0f);
    // Height is the distance between the two y values, whichever is larger: 20 - 60 still gives
    // 40.
    EXPECT_EQ(R(40, 60, 10, 20).Height(), 40.0f);
    EXPECT_EQ(r.GetCenter(), (Point{25, 40}));
    // The corners start at (x1, y2) and go by (x2, y2) and (x2, y1) to (x1, y1). A quadrangle made
    // from a rectangle starts at (x1, y1) instead, so the indices of the two do not match.
    auto corners = r.GetCorners();
    EXPECT_EQ(corners[0], (Point{10, 60}));
    EXPECT_EQ(corners[1], (Point{40, 60}));
    EXPECT_EQ(corners[2], (Point{40, 20}));
    EXPECT_EQ(corners[3], (Point{10, 20}));
    r.Offset(1, -1);
    EXPECT_EQ(r, R(11, 19, 41, 59));
    Rectangle reversed = R(40, 60, 10, 20);
    reversed.Normalize();
    EXPECT_EQ(reversed, R(10, 20, 40, 60));
}

TEST(Rectangle, EmptinessThreshold)
{
    // One very short side is enough to be empty. The test is on sides, not area: 0.00005 by 10 is
    // empty, while 0.001 by 0.001, a smaller area, is not. Reversed corners do not make a
    // rectangle empty either.
    EXPECT_TRUE(R(0, 0, 0.00005f, 10).IsEmpty());
    EXPECT_TRUE(R(0, 10, 10, 10.00005f).IsEmpty());
    EXPECT_FALSE(R(0, 0, 0.001f, 0.001f).IsEmpty());
    EXPECT_FALSE(R(10, 10, 0, 0).IsEmpty());
}

TEST(Rectangle, UnionAndIntersection)
{
    struct Case
    {
        const char* name;
        Rectangle receiver;
        Rectangle other;
        Rectangle united;
        Rectangle common;
    };
    const Rectangle empty;
    // An empty argument is ignored by both operations, so intersecting with it leaves the receiver
    // as it was rather than emptying it. An empty receiver takes over the other in a union and
    // stays empty in an intersection. Rectangles that are apart, or share just an edge, intersect
    // to zeros.
    const Case cases[] = {
        {"overlapping", R(0, 0, 10, 10), R(5, 5, 20, 20), R(0, 0, 20, 20), R(5, 5, 10, 10)},
        {"disjoint", R(0, 0, 10, 10), R(20, 20, 30, 30), R(0, 0, 30, 30), R(0, 0, 0, 0)},
        {"touching edges only", R(0, 0, 10, 10), R(10, 0, 20, 10), R(0, 0, 20, 10), R(0, 0, 0, 0)},
        {"empty receiver", empty, R(5, 5, 20, 20), R(5, 5, 20, 20), empty},
        {"empty other", R(0, 0, 10, 10), empty, R(0, 0, 10, 10), R(0, 0, 10, 10)},
        {"flat other", R(0, 0, 10, 10), R(2, 3, 8, 3), R(0, 0, 10, 10), R(0, 0, 10, 10)},
        // A receiver with y growing downwards keeps its order; the other's order does not matter.
        {"receiver downwards", R(0, 10, 10, 0), R(5, 5, 20, 20), R(0, 20, 20, 0), R(5, 10, 10, 5)},
        {"other downwards", R(0, 0, 10, 10), R(5, 20, 20, 5), R(0, 0, 20, 20), R(5, 5, 10, 10)},
        {"both downwards", R(0, 10, 10, 0), R(5, 20, 20, 5), R(0, 20, 20, 0), R(5, 10, 10, 5)},
    };
    for (const Case& c : cases) {
        // Both operations change the receiver, so each gets a fresh copy of it.
        Rectangle united = c.receiver;
        united.Union(c.other);
        EXPECT_EQ(united, c.united) << c.name << ": union " << Show(united);
        Rectangle common = c.receiver;
        common.Intersect(c.other);
        EXPECT_EQ(common, c.common) << c.name << ": intersection " << Show(common);
    }

    // An empty receiver intersects everything; nothing intersects an empty argument.
    EXPECT_TRUE(empty.Intersects(R(100, 100, 200, 200)));
    // The test is not symmetric where empty rectangles are involved: as receiver an empty one
    // meets even another empty one, as argument it meets nothing. Swapping receiver and argument
    // can therefore change the answer.
    EXPECT_TRUE(empty.Intersects(empty));
    EXPECT_FALSE(R(0, 0, 10, 10).Intersects(empty));
    EXPECT_TRUE(R(0, 0, 10, 10).Intersects(R(5, 15, 15, 5)));
    // Sharing an edge is not enough here, whereas IntersectsQuad below counts touching as meeting.
    EXPECT_FALSE(R(0, 0, 10, 10).Intersects(R(10, 0, 20, 10)));
}

TEST(Rectangle, ContainmentAndRounding)
{
    Rectangle up = R(0, 0, 10, 20);
    Rectangle down = R(0, 20, 10, 0);
    // Points on the edges and corners count as inside, for either y order.
    for (Point inside : {Point{0, 0}, Point{10, 20}, Point{5, 10}, Point{0, 20}}) {
        EXPECT_TRUE(up.ContainsPoint(inside));
        EXPECT_TRUE(down.ContainsPoint(inside));
    }
    for (Point outside : {Point{-0.01f, 5}, Point{10.01f, 5}, Point{5, 20.01f}, Point{5, -0.01f}}) {
        EXPECT_FALSE(up.ContainsPoint(outside));
        EXPECT_FALSE(down.ContainsPoint(outside));
    }

    // For rectangles with y1 ≥ y2 (window order).
    Rectangle outer = Rectangle::ConstructFromRECT({0, 0, 100, 100});
    // The inner rectangle comes first and the outer second. Equal edges are accepted, so a
    // rectangle contains itself; a bottom of 101 against 100 is already outside.
    EXPECT_TRUE(Rectangle::ContainsRect(Rectangle::ConstructFromRECT({10, 10, 90, 90}), outer));
    EXPECT_TRUE(Rectangle::ContainsRect(outer, outer));
    EXPECT_FALSE(Rectangle::ContainsRect(Rectangle::ConstructFromRECT({10, 10, 90, 101}), outer));
    EXPECT_FALSE(Rectangle::ContainsRect(outer, Rectangle::ConstructFromRECT({10, 10, 90, 90})));

    // Halves go away from zero: -0.5 becomes -1 and -2.5 becomes -3. Rounding halves to even would
    // give 0 and -2.
    Rectangle halves = R(0.5f, -0.5f, 1.5f, -2.5f);
    halves.Round();
    EXPECT_EQ(halves, R(1, -1, 2, -3));

    // Here top is taken from y1 (1.4 gives 1) and bottom from y2 (-1.5 gives -2), unlike
    // ConstructFromRECT, which puts top in y2.
    WindowRect window = R(0.5f, 1.4f, 2.5f, -1.5f).ToRECT();
    EXPECT_EQ(window.left, 1);
    EXPECT_EQ(window.top, 1);
    EXPECT_EQ(window.right, 3);
    EXPECT_EQ(window.bottom, -2);

    // Coordinates beyond 32-bit integers, or not numbers at all (from a singular matrix's
    // inverse), give bounded integers instead of undefined conversions.
    const float huge = 1e20f;
    // Values too large, including infinity, stop at the nearest 32-bit limit. Not-a-number becomes
    // 0; it compares false with both limits, so clamping by comparison alone would not catch it.
    WindowRect far = R(-huge, huge, std::numeric_limits<float>::infinity(), std::nanf("")).ToRECT();
    EXPECT_EQ(far.left, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(far.top, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(far.right, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(far.bottom, 0);
}

TEST(Rectangle, Bounds)
{
    Rectangle none = Rectangle::BoundsOfRectangles({});
    EXPECT_EQ(none, Rectangle());

    std::vector<Rectangle> rectangles = {R(5, 5, 10, 10), R(-2, 7, 3, 30), R(0, -1, 1, 0)};
    // Each side can come from a different rectangle: left -2 and top 30 from the second, bottom -1
    // from the third, right 10 from the first.
    Rectangle bounds = Rectangle::BoundsOfRectangles(rectangles);
    EXPECT_EQ(bounds, R(-2, -1, 10, 30));

    Quadrangle diamond = Quad({0, 5}, {5, 10}, {10, 5}, {5, 0});
    Rectangle diamondBox = diamond.GetBoundingRect();
    EXPECT_EQ(diamondBox, R(0, 0, 10, 10));

    std::vector<Quadrangle> quads = {diamond, Quadrangle(R(20, -3, 25, 2))};
    // The diamond spans 0 to 10 both ways and the second quadrangle reaches from (20, -3) to (25,
    // 2), so together they span (0, -3) to (25, 10).
    Rectangle quadBounds = Rectangle::BoundsOfQuads(quads);
    EXPECT_EQ(quadBounds, R(0, -3, 25, 10));
    EXPECT_EQ(Rectangle::BoundsOfQuads({}), Rectangle());

    // A quadrangle made from a rectangle starts at (x1, y1) and runs up the left edge first.
    Quadrangle fromRectangle(R(1, 2, 3, 4));
    EXPECT_EQ(fromRectangle.points[0], (Point{1, 2}));
    EXPECT_EQ(fromRectangle.points[1], (Point{1, 4}));
    EXPECT_EQ(fromRectangle.points[2], (Point{3, 4}));
    EXPECT_EQ(fromRectangle.points[3], (Point{3, 2}));
}

TEST(Rectangle, IntersectsQuad)
{
    const Rectangle box = R(0, 0, 10, 10);
    struct Case
    {
        const char* name;
        Quadrangle quad;
        bool meets;
    };
    // No single test covers these: edges may cross with no corner inside, the quadrangle may lie
    // in the rectangle, or the rectangle in the quadrangle, whichever way round its corners run.
    // Touching counts, also on the closing edge: the one from (0, 20) to (20, 0) passes exactly
    // through (10, 10).
    const Case cases[] = {
        // A long thin bar across the middle: edges cross, no corner of either inside the other.
        {"bar crossing", Quad({-5, 4}, {-5, 6}, {15, 6}, {15, 4}), true},
        {"diagonal band crossing", Quad({-6, -4}, {-4, -6}, {16, 14}, {14, 16}), true},
        {"quad inside rectangle", Quad({2, 2}, {2, 8}, {8, 8}, {8, 2}), true},
        {"rectangle inside diamond", Quad({5, -20}, {30, 5}, {5, 30}, {-20, 5}), true},
        {"rectangle inside clockwise quad", Quad({-1, -1}, {-1, 11}, {11, 11}, {11, -1}), true},
        {"rectangle in one lobe of a bow-tie", Quad({-10, -10}, {110, 20}, {110, -10}, {-10, 20}), true},
        {"quad corner on rectangle edge", Quad({10, 5}, {15, 0}, {20, 5}, {15, 10}), true},
        {"quad corner on rectangle corner", Quad({10, 10}, {20, 10}, {20, 20}, {10, 20}), true},
        {"quad sharing an edge from outside", Quad({10, 0}, {10, 10}, {20, 10}, {20, 0}), true},
        {"slanted edge passing near a corner", Quad({10, 30}, {30, 10}, {40, 40}, {35, 40}), false},
        {"rectangle corner touching a slanted quad edge", Quad({20, 0}, {30, 10}, {10, 30}, {0, 20}), true},
        {"far apart", Quad({100, 100}, {100, 110}, {110, 110}, {110, 100}), false},
        {"just outside a corner", Quad({10.5f, 11}, {20, 11}, {20, 20}, {11, 20}), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(box.IntersectsQuad(c.quad), c.meets) << c.name;

    // A rectangle held with y growing downwards tests the same.
    EXPECT_TRUE(R(0, 10, 10, 0).IntersectsQuad(Quad({-5, 4}, {-5, 6}, {15, 6}, {15, 4})));
    EXPECT_TRUE(R(0, 10, 10, 0).IntersectsQuad(Quad({5, -20}, {30, 5}, {5, 30}, {-20, 5})));

    // The inside test works on whole numbers: a rectangle inside a quadrilateral that is
    // enormous, or not a number at all, is handled without overflow.
    const float huge = 1e30f;
    EXPECT_TRUE(box.IntersectsQuad(Quad({-huge, -huge}, {-huge, huge}, {huge, huge}, {huge, -huge})));
    const float nan = std::nanf("");
    // This rectangle lies away from the origin. If the corners were turned into 0, as ToRECT does
    // with such values, they would fall on a corner of box and count as touching.
    EXPECT_FALSE(R(5, 5, 6, 6).IntersectsQuad(Quad({nan, nan}, {nan, nan}, {nan, nan}, {nan, nan})));
}

TEST(Rectangle, SetFromPdfArray)
{
    std::vector<std::unique_ptr<PDFObject>> elements;
    elements.push_back(Int(10));
    elements.push_back(Real(20.5f));
    elements.push_back(Int(0));
    elements.push_back(Int(5));
    Rectangle r;
    // The array reads x1 = 10, y1 = 20.5, x2 = 0, y2 = 5, so both pairs have to be swapped.
    r.Set(Array(std::move(elements)));
    // Normalised: x1 ≤ x2 and y1 ≤ y2.
    EXPECT_EQ(r, R(0, 5, 10, 20.5f));

    // Too few elements: the message alone, undecorated; the coordinates are cleared.
    std::vector<std::unique_ptr<PDFObject>> three;
    for (int i = 1; i <= 3; ++i)
        three.push_back(Int(i));
    // Starts with nonzero coordinates, so that the clearing shows once Set has thrown.
    Rectangle shortOne = R(1, 1, 2, 2);
    try {
        shortOne.Set(Array(std::move(three)));
        FAIL() << "no exception";
    } catch (const COperand_Exception& e) {
        EXPECT_EQ(e.GetCode(), 56);
        // The whole text is compared here, which proves that no file or function name was added.
        // The wrong-type case further down looks only for a part of the text.
        EXPECT_EQ(e.GetText().Str(),
                  "Exception thrown: \nEEC_Wrong_Rectangle_Format Array.Count() != 4Error code: 56");
    }
    EXPECT_EQ(shortOne, R(0, 0, 0, 0));

    // An element that is no number: decorated, and what came before it stays.
    std::vector<std::unique_ptr<PDFObject>> withName;
    withName.push_back(Int(7));
    withName.push_back(Int(8));
    withName.push_back(std::make_unique<PDFObjectName>("A"));
    withName.push_back(Int(1));
    Rectangle partial;
    try {
        partial.Set(Array(std::move(withName)));
        FAIL() << "no exception";
    } catch (const COperand_Exception& e) {
        EXPECT_EQ(e.GetCode(), 56);
        EXPECT_NE(
            e.GetText().Str().find("Message: Wrong Rectangle Format type isn't match\nIn file: Rectangle\n"
                                   "In function: Zelk::Rectangle::Set\n"),
            std::string::npos)
            << e.GetText().Str();
    }
    // 7 and 8 went into x1 and y1 before the name was met. Sorting would have turned this into (0,
    // 0, 7, 8), so it is seen not to run when an element fails.
    EXPECT_EQ(partial, R(7, 8, 0, 0));
}

TEST(Rectangle, WritesAsPdfArrayOfReals)
{
    // Written in the order x1, y1, x2, y2. Whole numbers are stored as reals too, yet they are
    // saved without a decimal point, so 612 appears as 612.
    std::shared_ptr<PDFObjectArray> array = R(0, -5.25f, 612, 792.5f).ToPDFArray();
    ASSERT_EQ(array->Count(), 4);
    for (const auto& element : *array)
        EXPECT_EQ(element->GetType(), EPOT_Real);
    CMemory_Output_Buffer out;
    array->Save(out);
    EXPECT_EQ(out.GetData(), "[0 -5.25 612 792.5]");

    Rectangle back;
    // Reading back gives the same rectangle because its corners are already in ascending order;
    // Set would sort one with y1 > y2. The coordinates chosen are exact in floats, so exact
    // equality holds.
    back.Set(*array);
    EXPECT_EQ(back, R(0, -5.25f, 612, 792.5f));
}
