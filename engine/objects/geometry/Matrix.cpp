/*
 * Affine matrix arithmetic and the mapping of points, quads, rectangles and sizes through it. The
 * builder methods each make a plain matrix T and hand it to Combine, which picks the operand order
 * and leaves the product to Multiply. Multiply stores through SetValues, so a bound listener is
 * told once and finds all six values in place. Matrices made as locals or results here have no
 * listener, so intermediate steps stay silent.
 */
#include "engine/objects/geometry/Matrix.h"

#include <cairo.h>

#include <cmath>

#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/geometry/Quadrangle.h"
#include "engine/objects/geometry/Rectangle.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

namespace {

// An absolute tolerance, whatever the size of the values: scales of 0.001 and 0.005 compare equal.
constexpr float kEqualityTolerance = 0.01f;
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kPi = 3.1415927f;

// Cosine and sine of an angle in degrees, reduced to [0, 360) first, so that every quarter turn
// gives exact values and no rounding creeps into page rotations.
void RotationCosSin(float degrees, float& cosine, float& sine)
{
    // floor rounds towards minus infinity, so negative angles also land in range: -90 becomes 270,
    // and 450 becomes 90.
    float reduced = degrees - std::floor(degrees / 360.0f) * 360.0f;
    if (reduced == 0.0f) {
        cosine = 1.0f, sine = 0.0f;
    } else if (reduced == 90.0f) {
        cosine = 0.0f, sine = 1.0f;
    } else if (reduced == 180.0f) {
        cosine = -1.0f, sine = 0.0f;
    } else if (reduced == 270.0f) {
        cosine = 0.0f, sine = -1.0f;
    } else {
        float radians = reduced * kRadiansPerDegree;
        cosine = std::cos(radians);
        sine = std::sin(radians);
    }
}

} // namespace

Matrix Matrix::ConstructFromCairo(const cairo_matrix_t& matrix)
{
    // The constructor takes a b c d e f, so yx comes second, as b, and xy third, as c. The doubles
    // of cairo are narrowed to float.
    return Matrix(static_cast<float>(matrix.xx), static_cast<float>(matrix.yx), static_cast<float>(matrix.xy),
                  static_cast<float>(matrix.yy), static_cast<float>(matrix.x0),
                  static_cast<float>(matrix.y0));
}

void Matrix::ToCairo(cairo_matrix_t& matrix) const
{
    cairo_matrix_init(&matrix, m_a, m_b, m_c, m_d, m_e, m_f);
}

Matrix& Matrix::operator=(const Matrix& other)
{
    if (this != &other) {
        m_a = other.m_a, m_b = other.m_b, m_c = other.m_c;
        m_d = other.m_d, m_e = other.m_e, m_f = other.m_f;
    }
    // Outside the test, so self-assignment also tells the listener; a bound Path then transforms
    // its points once more.
    Changed();
    return *this;
}

void Matrix::SetIdentity()
{
    SetValues(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
}

void Matrix::SetValues(float a, float b, float c, float d, float e, float f)
{
    // All six values are stored before the call, because the listener reads them from this matrix.
    m_a = a, m_b = b, m_c = c, m_d = d, m_e = e, m_f = f;
    Changed();
}

void Matrix::Set(const PDFObjectArray& array)
{
    if (array.Count() != 6)
        ThrowDecorated<COperand_Exception>(kErrorMatrixOperand, "EEC_Wrong_Matrix Set from array");
    // The targets in array order, so that element i lands in the i-th of a to f.
    float* const values[] = {&m_a, &m_b, &m_c, &m_d, &m_e, &m_f};
    for (int32_t i = 0; i < 6; ++i) {
        const PDFObject* element = array.At(i);
        // The type check has to come before the cast below, which is unchecked and relies on the
        // element being one of the two number types.
        if (!ObjectCast<PDFObjectInt>(element) && !ObjectCast<PDFObjectReal>(element))
            ThrowDecorated<COperand_Exception>(kErrorMatrixOperand, "EEC_Wrong_Matrix Array element");
        *values[i] = static_cast<const PDFObjectNumber*>(element)->GetReal();
    }
    Changed();
}

void Matrix::Invert()
{
    // The linear part is inverted first, then e and f are derived from the new a to d. For [2 0 0
    // 4 6 8] the determinant is 8, giving a = 0.5, d = 0.25, e = -3 and f = -2, which sends (6, 8)
    // back to (0, 0).
    float determinant = m_a * m_d - m_c * m_b;
    float k = 1.0f / determinant;
    float a = m_d * k;
    float b = -m_b * k;
    float c = -m_c * k;
    float d = m_a * k;
    float e = -m_e * a - m_f * c;
    float f = -m_e * b - m_f * d;
    SetValues(a, b, c, d, e, f);
}

Matrix& Matrix::operator*=(const Matrix& other)
{
    Multiply(*this, other, *this);
    return *this;
}

void Matrix::Multiply(const Matrix& first, const Matrix& second, Matrix& target)
{
    const Matrix& p = first;
    const Matrix& q = second;
    // Computed into locals: target may be one of the operands.
    float a = p.m_a * q.m_a + p.m_b * q.m_c;
    float b = p.m_a * q.m_b + p.m_b * q.m_d;
    float c = p.m_c * q.m_a + p.m_d * q.m_c;
    float d = p.m_c * q.m_b + p.m_d * q.m_d;
    // The first translation passes through the second linear part, so order matters: scaling by 2
    // and then moving by 10 gives e = 10, while moving first gives e = 20.
    float e = p.m_e * q.m_a + p.m_f * q.m_c + q.m_e;
    float f = p.m_e * q.m_b + p.m_f * q.m_d + q.m_f;
    target.SetValues(a, b, c, d, e, f);
}

void Matrix::Combine(const Matrix& transformation, bool before)
{
    // Both calls use this matrix as operand and target, which Multiply allows.
    if (before)
        Multiply(transformation, *this, *this);
    else
        Multiply(*this, transformation, *this);
}

void Matrix::Translate(float dx, float dy, bool before)
{
    Combine(Matrix(1.0f, 0.0f, 0.0f, 1.0f, dx, dy), before);
}

void Matrix::Translate(const Point& offset, bool before)
{
    Translate(offset.x, offset.y, before);
}

void Matrix::ScalePercent(float percent, bool before)
{
    ScalePercentXY(percent, percent, before);
}

void Matrix::ScalePercentXY(float percentX, float percentY, bool before)
{
    Combine(Matrix(percentX / 100.0f, 0.0f, 0.0f, percentY / 100.0f, 0.0f, 0.0f), before);
}

void Matrix::Skew(float b, float c, bool before)
{
    Combine(Matrix(1.0f, b, c, 1.0f, 0.0f, 0.0f), before);
}

void Matrix::Mirror(bool flipX, bool flipY, bool before)
{
    MirrorAbout(flipX, flipY, Point{}, before);
}

void Matrix::MirrorAbout(bool flipX, bool flipY, const Point& about, bool before)
{
    float sx = flipX ? -1.0f : 1.0f;
    float sy = flipY ? -1.0f : 1.0f;
    // The translation keeps the chosen point fixed: with flipX and about.x = 5, e is 10, so x = 5
    // stays and x = 7 goes to 3.
    Combine(Matrix(sx, 0.0f, 0.0f, sy, (1.0f - sx) * about.x, (1.0f - sy) * about.y), before);
}

void Matrix::Rotate(float degrees, bool before)
{
    float cosine, sine;
    RotationCosSin(degrees, cosine, sine);
    // Rotate by 90 gives (0 1 -1 0), which takes (1, 0) to (0, 1).
    Combine(Matrix(cosine, sine, -sine, cosine, 0.0f, 0.0f), before);
}

void Matrix::RotateInRect(float degrees, const Rectangle& rectangle, bool before)
{
    float cosine, sine;
    RotationCosSin(degrees, cosine, sine);
    Point centre = rectangle.GetCenter();
    // The sines have the opposite signs to those in Rotate, and the translation maps the centre
    // onto itself.
    Matrix rotation(cosine, -sine, sine, cosine, centre.x * (1.0f - cosine) - centre.y * sine,
                    centre.x * sine + centre.y * (1.0f - cosine));

    // The turned box gives the shift back to the old origin. For (0, 0)-(100, 50) at 90 degrees
    // and centre (50, 25), the box becomes (25, -25)-(75, 75); dx = -25 and dy = 25 move it to (0,
    // 0)-(50, 100).
    Rectangle turned = rectangle;
    rotation.TransformRect(turned);
    float dx = rectangle.x1 - turned.x1;
    // TransformRect keeps the y order, so the smaller y sits in the same field of both rectangles.
    float dy = rectangle.y1 < rectangle.y2 ? rectangle.y1 - turned.y1 : rectangle.y2 - turned.y2;
    // Applied after the rotation, on the local matrix; only Combine below changes this one.
    rotation.Translate(dx, dy, false);
    Combine(rotation, before);
}

Matrix Matrix::operator*(const Matrix& other) const
{
    Matrix product;
    Multiply(*this, other, product);
    return product;
}

bool Matrix::operator==(const Matrix& other) const
{
    // The comparison is not transitive: e values of 0, 0.006 and 0.012 match as neighbours, but
    // the first and last do not. A NaN makes the matrices unequal.
    return std::fabs(m_a - other.m_a) < kEqualityTolerance &&
           std::fabs(m_b - other.m_b) < kEqualityTolerance &&
           std::fabs(m_c - other.m_c) < kEqualityTolerance &&
           std::fabs(m_d - other.m_d) < kEqualityTolerance &&
           std::fabs(m_e - other.m_e) < kEqualityTolerance && std::fabs(m_f - other.m_f) < kEqualityTolerance;
}

bool Matrix::IsIdentity() const
{
    return *this == Matrix();
}

bool Matrix::IsExactIdentity() const
{
    return m_a == 1.0f && m_b == 0.0f && m_c == 0.0f && m_d == 1.0f && m_e == 0.0f && m_f == 0.0f;
}

void Matrix::GetValues(float& a, float& b, float& c, float& d, float& e, float& f) const
{
    a = m_a, b = m_b, c = m_c, d = m_d, e = m_e, f = m_f;
}

void Matrix::TransformPoint(Point& point) const
{
    // Both inputs are saved first, since point.x is overwritten before y is computed.
    float x = point.x;
    float y = point.y;
    point.x = m_a * x + m_c * y + m_e;
    point.y = m_b * x + m_d * y + m_f;
}

void Matrix::TransformQuad(Quadrangle& quad) const
{
    for (Point& corner : quad.points)
        TransformPoint(corner);
}

void Matrix::TransformRect(Rectangle& rectangle) const
{
    // Read before y1 and y2 are overwritten, so that the rectangle's own y direction can be
    // restored at the end.
    bool upwards = rectangle.y1 < rectangle.y2;
    Point topLeft{rectangle.x1, rectangle.y2};
    Point bottomRight{rectangle.x2, rectangle.y1};
    TransformPoint(topLeft);
    TransformPoint(bottomRight);
    rectangle.x1 = std::fmin(topLeft.x, bottomRight.x);
    rectangle.x2 = std::fmax(topLeft.x, bottomRight.x);
    float low = std::fmin(topLeft.y, bottomRight.y);
    float high = std::fmax(topLeft.y, bottomRight.y);
    rectangle.y1 = upwards ? low : high;
    rectangle.y2 = upwards ? high : low;
}

void Matrix::TransformExtent(Extent& extent) const
{
    float width = extent.width;
    float height = extent.height;
    // The translation is left out, as a size has no position. A quarter turn swaps the sides: 30
    // by 20 becomes 20 by 30.
    extent.width = std::fabs(m_a * width + m_c * height);
    extent.height = std::fabs(m_b * width + m_d * height);
}

MatrixDecomposition Matrix::Decompose() const
{
    MatrixDecomposition result;
    // The length of the first row (a, b), whose direction gives the rotation. For [0 2 -3 0 0 0]
    // this is 2, with cosine 0 and sine 1, so the rotation is 90, the y scale 3 and the shear 0.
    result.xScale = std::sqrt(m_a * m_a + m_b * m_b);
    float cosine = 1.0f;
    float sine = 0.0f;
    // Without a length there is no direction to divide out; cosine 1 and sine 0 then stand for no
    // rotation.
    if (result.xScale != 0.0f) {
        cosine = m_a / result.xScale;
        sine = m_b / result.xScale;
    }
    result.rotation = std::atan2(sine, cosine) * 180.0f / kPi;

    // The signed y scale: the second row's part across the first row.
    float signedYScale = m_d * cosine - m_c * sine;
    // The second row's part along the first row, relative to the y scale. This equals
    // ((c + d) - (cos - sin)·y) / (y·(sin + cos)) wherever that is defined, but needs no
    // division by sin + cos, which vanishes at 135 and 315 degrees.
    if (signedYScale != 0.0f)
        result.shear = (m_c * cosine + m_d * sine) / signedYScale;
    // xScale is never negative, so a flip in x also shows up here: [-1 0 0 1 0 0] gives rotation
    // 180 and a mirrored y scale of 1.
    result.mirrored = signedYScale < 0.0f;
    result.yScale = std::fabs(signedYScale);
    return result;
}

} // namespace Zelk
