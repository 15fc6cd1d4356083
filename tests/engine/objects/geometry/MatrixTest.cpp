/*
 * Checks the affine matrix against values worked out by hand and against cairo. The six values a,
 * b, c, d, e, f map a point as x' = a·x + c·y + e and y' = b·x + d·y + f, and the expected numbers
 * follow from that. Helpers read a matrix out as an array, map a point without touching the
 * original, and count change notices. The tests move from single builders through products,
 * equality and notification to rectangles, decomposition, cairo and PDF arrays. Builders change
 * the matrix in place, so the order of calls is part of what is tested.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cairo.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "engine/objects/base/Exceptions.h"
#include "engine/objects/geometry/Matrix.h"
#include "engine/objects/geometry/Quadrangle.h"
#include "engine/objects/geometry/Rectangle.h"
#include "engine/objects/syntax/PDF_Objects.h"

using namespace Zelk;

namespace {

using Values = std::array<float, 6>;

// Gives the six values as an array, whose == compares each float exactly. Matrix's own == accepts
// small differences, so comparing matrices directly would let rounding errors through.
Values ValuesOf(const Matrix& m)
{
    Values v;
    m.GetValues(v[0], v[1], v[2], v[3], v[4], v[5]);
    return v;
}

// TransformPoint changes its argument, so the point is taken by value and returned. This lets
// calls be nested: the inner matrix of Mapped(a, Mapped(b, p)) acts first.
Point Mapped(const Matrix& m, Point p)
{
    m.TransformPoint(p);
    return p;
}

void ExpectNear(const Point& actual, const Point& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
}

// Counts the notices a bound matrix sends. The count is never reset, so the tests compare it with
// a value read just before the step under test.
class CountingListener : public ITransformer
{
public:
    void MatrixChanged() override { ++count; }
    int count = 0;
};

} // namespace

TEST(Matrix, QuarterTurnsAreExact)
{
    struct Case
    {
        float degrees;
        Values expected;
    };
    // Turns beyond a full circle and negative turns must reduce to the same four exact matrices:
    // 450 is 360 + 90, -270 is the same turn as 90, and 630 is 720 - 90, so it equals -90.
    const Case cases[] = {
        {90.0f, {0, 1, -1, 0, 0, 0}},   {-90.0f, {0, -1, 1, 0, 0, 0}},  {450.0f, {0, 1, -1, 0, 0, 0}},
        {180.0f, {-1, 0, 0, -1, 0, 0}}, {-270.0f, {0, 1, -1, 0, 0, 0}}, {360.0f, {1, 0, 0, 1, 0, 0}},
        {-720.0f, {1, 0, 0, 1, 0, 0}},  {630.0f, {0, -1, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Matrix m;
        m.Rotate(c.degrees, false);
        // Exact: not merely within a tolerance, so that quarter-turned pages keep whole coordinates.
        EXPECT_EQ(ValuesOf(m), c.expected) << c.degrees << " degrees";
    }

    // Other angles rotate counter-clockwise in y-up space.
    Matrix m;
    // 0.5235988 is 30 degrees in radians, so (1, 0) should land near (0.866, 0.5). Only a
    // tolerance is asked for here, since these values are not exact in floats.
    m.Rotate(30.0f, false);
    ExpectNear(Mapped(m, {1, 0}), {std::cos(0.5235988f), std::sin(0.5235988f)});
}

TEST(Matrix, BuildersActBeforeOrAfter)
{
    // With before, T acts first (in the matrix's own input space); otherwise after the matrix.
    Matrix base(2, 0, 0, 2, 0, 0);
    Matrix after = base;
    // The move comes last and is not scaled: x' = 2x + 10, y' = 2y + 20.
    after.Translate(10, 20, false);
    EXPECT_EQ(ValuesOf(after), (Values{2, 0, 0, 2, 10, 20}));
    Matrix before = base;
    // The move comes first and is scaled with the point: x' = 2(x + 10) = 2x + 20 and y' = 2(y +
    // 20) = 2y + 40.
    before.Translate(10, 20, true);
    EXPECT_EQ(ValuesOf(before), (Values{2, 0, 0, 2, 20, 40}));

    struct Case
    {
        std::string name;
        std::function<void(Matrix&, bool)> build;
        // The same transformation as build, written out by hand. The builder is compared with
        // applying this matrix as a separate step, so an error in composing cannot hide in the
        // expected value.
        Matrix t;
    };
    // Percentages become factors, so 50 gives 0.5. Skew's first argument lands in b and its second
    // in c: Skew(0.5, 0.25) maps x' = x + 0.25y and y' = 0.5x + y. Mirroring both axes about (5,
    // 7) is x' = 10 - x and y' = 14 - y, which explains the translation (10, 14).
    const Case cases[] = {
        {"translate point",
         [](Matrix& m, bool b) {
             m.Translate(Point{3, -4}, b);
         },
         Matrix(1, 0, 0, 1, 3, -4)},
        {"scale", [](Matrix& m, bool b) { m.ScalePercent(50, b); }, Matrix(0.5f, 0, 0, 0.5f, 0, 0)},
        {"scale xy", [](Matrix& m, bool b) { m.ScalePercentXY(200, 25, b); }, Matrix(2, 0, 0, 0.25f, 0, 0)},
        {"skew", [](Matrix& m, bool b) { m.Skew(0.5f, 0.25f, b); }, Matrix(1, 0.5f, 0.25f, 1, 0, 0)},
        {"mirror x", [](Matrix& m, bool b) { m.Mirror(true, false, b); }, Matrix(-1, 0, 0, 1, 0, 0)},
        {"mirror y", [](Matrix& m, bool b) { m.Mirror(false, true, b); }, Matrix(1, 0, 0, -1, 0, 0)},
        {"mirror about",
         [](Matrix& m, bool b) {
             m.MirrorAbout(true, true, {5, 7}, b);
         },
         Matrix(-1, 0, 0, -1, 10, 14)},
        {"rotate", [](Matrix& m, bool b) { m.Rotate(90, b); }, Matrix(0, 1, -1, 0, 0, 0)},
    };
    // The start matrix mixes shear, unequal scales and a move, so acting before or after gives
    // different points. It takes the probe to (14, -13). With the translation (3, -4) first the
    // result is (29, -23); with it last it is (17, -17).
    const Matrix start(1, 2, -3, 4, 5, -6);
    const Point probe{1.5f, -2.5f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix first = start;
        c.build(first, true);
        // Before: the builder's own transformation meets the probe first, then the start matrix.
        ExpectNear(Mapped(first, probe), Mapped(start, Mapped(c.t, probe)));
        Matrix second = start;
        c.build(second, false);
        ExpectNear(Mapped(second, probe), Mapped(c.t, Mapped(start, probe)));
    }

    // Mirroring about a point leaves the point where it is.
    Matrix mirror;
    // Only x is mirrored, about the line x = 5: x' = 10 - x, so (6, 8) goes to (4, 8) and y is
    // untouched.
    mirror.MirrorAbout(true, false, {5, 7}, false);
    EXPECT_EQ(Mapped(mirror, {5, 7}), (Point{5, 7}));
    EXPECT_EQ(Mapped(mirror, {6, 8}), (Point{4, 8}));
}

TEST(Matrix, ProductsAndInverse)
{
    const Matrix a(1, 2, 3, 4, 5, 6);
    const Matrix b(0, 1, -1, 0, 10, 20);
    // With the point below, a gives (2.5, 3) and b then gives (7, 22.5). The reverse order would
    // give another point, so this fixes the meaning of operator*. Neither operand may change.
    Matrix product = a * b;
    // a acts first, b second.
    const Point p{0.5f, -1.0f};
    ExpectNear(Mapped(product, p), Mapped(b, Mapped(a, p)));
    EXPECT_EQ(ValuesOf(a), (Values{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(ValuesOf(b), (Values{0, 1, -1, 0, 10, 20}));

    // The target may be either operand.
    Matrix intoFirst = a;
    // When the target is also an operand, the old values are still needed while the new ones are
    // computed. Storing a result too early would spoil the values calculated after it.
    Matrix::Multiply(intoFirst, b, intoFirst);
    EXPECT_EQ(ValuesOf(intoFirst), ValuesOf(product));
    Matrix intoSecond = b;
    Matrix::Multiply(a, intoSecond, intoSecond);
    EXPECT_EQ(ValuesOf(intoSecond), ValuesOf(product));
    Matrix compound = a;
    compound *= b;
    EXPECT_EQ(ValuesOf(compound), ValuesOf(product));

    // None of the three has a zero determinant (they are -2, 1 and 6.125), so each has an inverse.
    // The product is tested from both sides, and IsIdentity's tolerance absorbs the float
    // rounding.
    for (const Matrix& m : {a, b, Matrix(2, 0.5f, -0.25f, 3, 100, -50)}) {
        Matrix inverse = m;
        inverse.Invert();
        EXPECT_TRUE((m * inverse).IsIdentity());
        EXPECT_TRUE((inverse * m).IsIdentity());
    }
}

TEST(Matrix, EqualityToleratesLessThanOneHundredth)
{
    const Matrix base(1, 2, 3, 4, 5, 6);
    struct Case
    {
        Values other;
        bool equal;
    };
    // The tolerance applies to each value on its own: six differences of 0.005 still count as
    // equal, while a single one of 0.02 does not. The nearest cases on either side of the limit
    // differ by 0.009 and 0.011, leaving room for float rounding.
    const Case cases[] = {
        {{1.005f, 2.005f, 3.005f, 4.005f, 5.005f, 6.005f}, true},
        {{0.995f, 1.995f, 2.995f, 3.995f, 4.995f, 5.995f}, true},
        {{1, 2, 3, 4, 5, 6.009f}, true},
        {{1, 2, 3, 4, 5.02f, 6}, false},
        {{1, 2, 3, 4, 5, 5.989f}, false},
        {{1.02f, 2, 3, 4, 5, 6}, false},
    };
    for (const Case& c : cases) {
        Matrix other(c.other[0], c.other[1], c.other[2], c.other[3], c.other[4], c.other[5]);
        EXPECT_EQ(base == other, c.equal) << c.other[0] << " " << c.other[4] << " " << c.other[5];
        EXPECT_EQ(base != other, !c.equal);
    }
    // IsIdentity has the same kind of tolerance as ==: 0.009 in the translation passes and 0.02
    // fails.
    EXPECT_TRUE(Matrix(1.005f, 0, 0, 0.995f, 0.009f, 0).IsIdentity());
    EXPECT_FALSE(Matrix(1, 0, 0, 1, 0.02f, 0).IsIdentity());
}

TEST(Matrix, ListenerIsToldOfEveryChangeAndNeverCopied)
{
    CountingListener listener;
    Matrix bound(&listener);
    const Matrix other(2, 0, 0, 2, 1, 1);
    // These run in order on one matrix, each starting from what the last one left. Invert
    // therefore meets the values of other, (2, 0, 0, 2, 1, 1), which can be inverted. Assigning
    // the matrix to itself counts as a change too.
    const std::function<void(Matrix&)> changes[] = {
        [](Matrix& m) { m.SetIdentity(); },
        [](Matrix& m) { m.SetValues(1, 0, 0, 1, 5, 5); },
        [&](Matrix& m) { m = other; },
        [](Matrix& m) { m = m; },
        [](Matrix& m) { m.Invert(); },
        [&](Matrix& m) { m *= other; },
        [&](Matrix& m) { Matrix::Multiply(other, other, m); },
        [](Matrix& m) { m.Translate(1, 2, true); },
        [](Matrix& m) { m.ScalePercent(150, false); },
        [](Matrix& m) { m.ScalePercentXY(50, 200, true); },
        [](Matrix& m) { m.Skew(0.1f, 0.2f, false); },
        [](Matrix& m) { m.Mirror(true, true, false); },
        [](Matrix& m) {
            // Mirroring about a point amounts to a mirror and a move, yet the listener must hear
            // of it once. A listener that reacts to each notice would otherwise act on a
            // half-built matrix.
            m.MirrorAbout(true, false, {1, 1}, true);
        },
        [](Matrix& m) { m.Rotate(33, false); },
        [](Matrix& m) { m.RotateInRect(90, Rectangle::ConstructFromValues(0, 10, 10, 0), true); },
    };
    for (const auto& change : changes) {
        int countBefore = listener.count;
        change(bound);
        EXPECT_EQ(listener.count, countBefore + 1);
    }

    // Reading, transforming and comparing tell nothing; a copy is bound to nobody, and assigning to
    // the bound matrix keeps its listener.
    int countBefore = listener.count;
    Point p{1, 1};
    bound.TransformPoint(p);
    Rectangle r = Rectangle::ConstructFromValues(0, 1, 1, 0);
    bound.TransformRect(r);
    Quadrangle q(r);
    bound.TransformQuad(q);
    Extent e{1, 1};
    bound.TransformExtent(e);
    (void)bound.Decompose();
    (void)(bound == other);
    (void)(bound * other);
    // The copy takes the values but not the listener, so rotating it is silent. The same holds for
    // a matrix that is assigned from the bound one.
    Matrix copy = bound;
    copy.Rotate(90, false);
    Matrix assigned;
    assigned = bound;
    assigned.Translate(1, 1, false);
    EXPECT_EQ(listener.count, countBefore);

    bound = copy;
    EXPECT_EQ(listener.count, countBefore + 1);
    // Here the bound matrix is only an operand. Notices belong to the target, and copy has no
    // listener, so the count stays.
    Matrix::Multiply(bound, other, copy);
    EXPECT_EQ(listener.count, countBefore + 1);
}

TEST(Matrix, TransformsRectanglesByTwoCorners)
{
    // Exact for scaling, translation and quarter turns; y order of the rectangle kept.
    Matrix m(0, 1, -1, 0, 100, 0);
    Rectangle upwards = Rectangle::ConstructFromValues(10, 40, 30, 20); // y1 = 20 < y2 = 40
    m.TransformRect(upwards);
    EXPECT_EQ(upwards, Rectangle::ConstructFromValues(60, 30, 80, 10));
    Rectangle downwards = Rectangle::ConstructFromRECT({10, 20, 30, 40}); // y1 = 40 > y2 = 20
    m.TransformRect(downwards);
    EXPECT_EQ(downwards.y1, 30.0f);
    EXPECT_EQ(downwards.y2, 10.0f);
    EXPECT_EQ(downwards.x1, 60.0f);
    EXPECT_EQ(downwards.x2, 80.0f);

    // Under 45 degrees only (x1, y2) and (x2, y1) are mapped: the box is a line's box, thinner
    // than the turned square.
    Matrix turn;
    // Corner (0, 10) goes to (-7.07, 7.07) and (10, 0) to (7.07, 7.07). Both have the same y, so
    // the resulting box has no height, although the turned square reaches from 0 to 14.14.
    turn.Rotate(45, false);
    Rectangle square = Rectangle::ConstructFromValues(0, 10, 10, 0);
    turn.TransformRect(square);
    float half = 10.0f * std::sqrt(0.5f);
    EXPECT_NEAR(square.x1, -half, 1e-4f);
    EXPECT_NEAR(square.x2, half, 1e-4f);
    EXPECT_NEAR(square.y1, half, 1e-4f);
    EXPECT_NEAR(square.y2, half, 1e-4f);

    Quadrangle quad(Rectangle::ConstructFromValues(0, 10, 10, 0));
    // A quadrangle has each of its corners mapped, so it keeps the true shape. Corner 2 is (10,
    // 10) and ends at the top of the turned square, (0, 14.14).
    turn.TransformQuad(quad);
    ExpectNear(quad.points[2], {0, 2 * half});

    Extent extent{10, 20};
    // An extent is a size, so the translation (7, 7) plays no part. The width is |0.5·10 - 2·20| =
    // 35: the sign is dropped after adding, as summing absolute terms would give 45. The height is
    // |-1·10| = 10.
    Matrix(0.5f, -1, -2, 0, 7, 7).TransformExtent(extent);
    EXPECT_EQ(extent.width, 35.0f);
    EXPECT_EQ(extent.height, 10.0f);
}

TEST(Matrix, RotateInRectTurnsTheOtherWayAndStaysOnTheRectangle)
{
    // A 10 wide, 20 high rectangle at (5, 5), y upwards, turned by 90 degrees in place: the box
    // becomes 20 wide and 10 high and starts again at (5, 5).
    Rectangle upwards = Rectangle::ConstructFromValues(5, 25, 15, 5);
    Matrix m;
    // The sense is opposite to Rotate, which turns counter-clockwise for positive degrees. The map
    // here is x' = y and y' = 20 - x, so corner (5, 5) moves to (5, 15) and (15, 5) takes its
    // place.
    m.RotateInRect(90, upwards, false);
    Rectangle turned = upwards;
    m.TransformRect(turned);
    EXPECT_EQ(turned, Rectangle::ConstructFromValues(5, 15, 25, 5));
    // Clockwise in y-up space: the top-left corner goes to the top-right.
    ExpectNear(Mapped(m, {5, 25}), {25, 15});

    // For a rectangle with y1 > y2 the box lands on y2, its smaller y.
    Rectangle downwards = Rectangle::ConstructFromRECT({5, 5, 15, 25});
    Matrix n;
    n.RotateInRect(90, downwards, false);
    Rectangle turnedDown = downwards;
    n.TransformRect(turnedDown);
    EXPECT_FLOAT_EQ(turnedDown.x1, 5);
    EXPECT_FLOAT_EQ(turnedDown.y2, 5);
    EXPECT_FLOAT_EQ(turnedDown.y1, 15);
}

TEST(Matrix, DecompositionKeepsTheShearUnderRotation)
{
    // Scale (2, 3), then shear 0.5, then rotation: the decomposition gives them back at every
    // angle, also at 135 and 315 degrees where sin + cos is zero.
    for (float degrees : {0.0f, 30.0f, 90.0f, 135.0f, 200.0f, 315.0f}) {
        for (bool mirrored : {false, true}) {
            Matrix m;
            // Before the rotation the matrix is (2, 0, 1.5, 3), or (2, 0, -1.5, -3) when mirrored.
            // The shear is 1.5 / 3 = 0.5 in both cases. The scales must come back positive, with
            // the mirroring reported only by the flag.
            m.ScalePercentXY(200, mirrored ? -300 : 300, false);
            m.Skew(0, 0.5f, false);
            m.Rotate(degrees, false);
            MatrixDecomposition parts = m.Decompose();
            SCOPED_TRACE(std::to_string(degrees) + (mirrored ? " mirrored" : ""));
            EXPECT_NEAR(parts.xScale, 2.0f, 1e-5f);
            EXPECT_NEAR(parts.yScale, 3.0f, 1e-5f);
            EXPECT_NEAR(parts.shear, 0.5f, 1e-5f);
            // Angles above 180 degrees come back as negative ones: 200 as -160 and 315 as -45.
            float expectedRotation = degrees > 180.0f ? degrees - 360.0f : degrees;
            EXPECT_NEAR(parts.rotation, expectedRotation, 1e-3f);
            EXPECT_EQ(parts.mirrored, mirrored);
        }
    }

    // A plain flip in y must be read as mirrored without any turn, not as a mirror in x combined
    // with a half turn.
    MatrixDecomposition flip = Matrix(1, 0, 0, -1, 0, 0).Decompose();
    EXPECT_EQ(flip.xScale, 1.0f);
    EXPECT_EQ(flip.yScale, 1.0f);
    EXPECT_EQ(flip.rotation, 0.0f);
    EXPECT_EQ(flip.shear, 0.0f);
    EXPECT_TRUE(flip.mirrored);

    // Degenerate matrices give finite numbers, so that callers rounding an angle to an integer
    // never convert a value that is not a number.
    for (const Matrix& degenerate :
         {Matrix(0, 0, 0, 0, 0, 0), Matrix(0, 0, 3, 4, 0, 0), Matrix(1, 2, 2, 4, 0, 0)}) {
        // The three are the zero matrix, one that sends the x axis to nothing, and one whose axes
        // fall on the same line (1·4 - 2·2 = 0). Dividing by a zero length would give infinity or
        // a value that is not a number.
        MatrixDecomposition parts = degenerate.Decompose();
        EXPECT_TRUE(std::isfinite(parts.xScale) && std::isfinite(parts.yScale) &&
                    std::isfinite(parts.shear) && std::isfinite(parts.rotation));
    }
}

TEST(Matrix, AgreesWithCairo)
{
    // cairo's matrices map points as ours do (x' = xx·x + xy·y + x0), and cairo_matrix_multiply
    // applies its first operand first, as Multiply does.
    cairo_matrix_t scaled, turned;
    cairo_matrix_init_scale(&scaled, 2.0, -3.0);
    // cairo puts the new translation before the existing scale, like Translate with before set: x'
    // = 2(x + 7) and y' = -3(y + 11).
    cairo_matrix_translate(&scaled, 7.0, 11.0);
    cairo_matrix_init_rotate(&turned, 0.7);
    cairo_matrix_t product;
    cairo_matrix_multiply(&product, &scaled, &turned);

    Matrix ours = Matrix::ConstructFromCairo(scaled) * Matrix::ConstructFromCairo(turned);
    for (Point p : {Point{0, 0}, Point{1, 0}, Point{-4.5f, 9.25f}}) {
        // cairo transforms doubles in place, so p is copied and stays available for our own
        // mapping.
        double x = p.x, y = p.y;
        cairo_matrix_transform_point(&product, &x, &y);
        Point mapped = Mapped(ours, p);
        EXPECT_NEAR(mapped.x, x, 1e-4);
        EXPECT_NEAR(mapped.y, y, 1e-4);
    }
    EXPECT_EQ(ours, Matrix::ConstructFromCairo(product));

    // And back: the six values as cairo's.
    cairo_matrix_t back;
    // The fields xx, yx, xy, yy, x0, y0 correspond to our six values in that order. The
    // translation gets a wider tolerance because its numbers are larger (x0 is about 32), and
    // float rounding grows with size.
    ours.ToCairo(back);
    EXPECT_NEAR(back.xx, product.xx, 1e-5);
    EXPECT_NEAR(back.yx, product.yx, 1e-5);
    EXPECT_NEAR(back.xy, product.xy, 1e-5);
    EXPECT_NEAR(back.yy, product.yy, 1e-5);
    EXPECT_NEAR(back.x0, product.x0, 1e-4);
    EXPECT_NEAR(back.y0, product.y0, 1e-4);
}

TEST(Matrix, SetFromPdfArray)
{
    CountingListener listener;
    Matrix bound(&listener);
    PDFObjectArray array;
    for (int64_t value : {2, 0, 0})
        array.Add(std::make_unique<PDFObjectInt>(value));
    for (float value : {-1.5f, 10.25f, 20.0f})
        array.Add(std::make_unique<PDFObjectReal>(value));
    // Integers and reals may be mixed in the array. Six values are stored but the listener hears
    // of one change.
    bound.Set(array);
    EXPECT_EQ(ValuesOf(bound), (Values{2, 0, 0, -1.5f, 10.25f, 20}));
    EXPECT_EQ(listener.count, 1);

    struct Case
    {
        // Factories rather than objects: the array takes ownership through unique_ptr, which
        // cannot be copied out of a constant table.
        std::vector<std::function<std::unique_ptr<PDFObject>()>> elements;
        const char* message;
        Values left;
    };
    auto number = [](int64_t v) {
        return [v]() -> std::unique_ptr<PDFObject> { return std::make_unique<PDFObjectInt>(v); };
    };
    auto text = []() -> std::unique_ptr<PDFObject> {
        return std::make_unique<PDFObjectLiteral>(CAString("x"));
    };
    const Case cases[] = {
        {{number(1), number(0), number(0), number(1), number(0)},
         "EEC_Wrong_Matrix Set from array",
         {9, 9, 9, 9, 9, 9}},
        {{}, "EEC_Wrong_Matrix Set from array", {9, 9, 9, 9, 9, 9}},
        // What was stored before the string stays.
        {{number(1), number(0), number(0), number(1), number(0), text},
         "EEC_Wrong_Matrix Array element",
         {1, 0, 0, 1, 0, 9}},
    };
    for (const Case& c : cases) {
        PDFObjectArray bad;
        for (const auto& make : c.elements)
            bad.Add(make());
        Matrix m(&listener);
        // The nines mark values that Set did not reach. This assignment notifies the listener
        // itself, so the count must be read after it.
        m = Matrix(9, 9, 9, 9, 9, 9);
        int countBefore = listener.count;
        try {
            m.Set(bad);
            // ADD_FAILURE records the failure and carries on, so the checks below the catch still
            // run; FAIL would leave the test.
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (const COperand_Exception& e) {
            EXPECT_EQ(e.GetCode(), 55);
            std::string expected =
                std::string("Message: ") + c.message + "\nIn file: Matrix\nIn function: Zelk::Matrix::Set\n";
            EXPECT_NE(e.GetText().Str().find(expected), std::string::npos) << e.GetText().Str();
        }
        // A wrong count is noticed before anything is stored, so the nines remain. With a string
        // as sixth element the first five values have already been replaced. The listener is told
        // nothing in either case.
        EXPECT_EQ(ValuesOf(m), c.left);
        EXPECT_EQ(listener.count, countBefore);
    }
}
