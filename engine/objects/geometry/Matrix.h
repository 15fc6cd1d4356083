#pragma once

// Matrix: an affine transformation in the six numbers [a b c d e f] of a PDF matrix, points taken
// as row vectors: (x, y) maps to (a·x + c·y + e, b·x + d·y + f). A matrix may be bound to a
// listener (an ITransformer, not owned) that is told after every change of the six values;
// the drawing objects own a matrix bound to themselves this way. Copies never take the listener.
#include "engine/objects/geometry/Point.h"

// cairo's matrix, declared as cairo declares it, so that this header does not pull in cairo.
typedef struct _cairo_matrix cairo_matrix_t;

namespace Zelk {

class PDFObjectArray;
class Quadrangle;
class Rectangle;

// What a bound matrix tells its owner.
class ITransformer
{
public:
    // Called after the bound matrix has changed; the new values are read from that matrix.
    virtual void MatrixChanged() = 0;

protected:
    ~ITransformer() = default;
};

// A matrix taken apart: mapping first by the scales (the y scale taken negative when mirrored),
// then by the shear (x' = x + shear·y), then by the rotation gives the matrix's linear part.
struct MatrixDecomposition
{
    float xScale = 0.0f;
    float yScale = 0.0f;
    float shear = 0.0f;
    float rotation = 0.0f; // degrees, in (-180, 180]
    bool mirrored = false;
};

class Matrix
{
public:
    // The identity, bound to the listener when one is given.
    explicit Matrix(ITransformer* listener = nullptr) : m_listener(listener) {}
    Matrix(float a, float b, float c, float d, float e, float f)
        : m_a(a), m_b(b), m_c(c), m_d(d), m_e(e), m_f(f)
    {
    }
    // The six values only: the copy has no listener.
    Matrix(const Matrix& other)
        : m_a(other.m_a), m_b(other.m_b), m_c(other.m_c), m_d(other.m_d), m_e(other.m_e), m_f(other.m_f)
    {
    }
    // The six values of a cairo matrix (xx yx xy yy x0 y0), no listener.
    static Matrix ConstructFromCairo(const cairo_matrix_t& matrix);
    // The six values as a cairo matrix.
    void ToCairo(cairo_matrix_t& matrix) const;

    // Takes the other's six values, keeps its own listener and tells it, also when assigned to itself.
    Matrix& operator=(const Matrix& other);

    // Every operation below that changes the matrix tells the listener once, when done.
    void SetIdentity();
    void SetValues(float a, float b, float c, float d, float e, float f);
    // The six numbers (integers or reals) of a PDF matrix array. Raises COperand_Exception 55 for
    // an array of another length or an element that is no number; the values stored before the
    // bad element stay and the listener is not told.
    void Set(const PDFObjectArray& array);
    // The inverse. A singular matrix is not checked: it gives infinite or undefined values.
    void Invert();
    // This matrix followed by the other.
    Matrix& operator*=(const Matrix& other);

    // Writes into target the matrix that applies first and then second (target may be either of
    // them) and tells target's listener.
    static void Multiply(const Matrix& first, const Matrix& second, Matrix& target);

    // The builders combine this matrix with a transformation T: with before set, T acts first
    // (in this matrix's own input space); otherwise T acts after this matrix.
    void Translate(float dx, float dy, bool before);
    void Translate(const Point& offset, bool before);
    // A uniform scale by percent / 100.
    void ScalePercent(float percent, bool before);
    void ScalePercentXY(float percentX, float percentY, bool before);
    // T = (1 b c 1 0 0).
    void Skew(float b, float c, bool before);
    // A scale by -1 on each chosen axis, about the origin or about a point.
    void Mirror(bool flipX, bool flipY, bool before);
    void MirrorAbout(bool flipX, bool flipY, const Point& about, bool before);
    // T = (cos sin -sin cos 0 0); multiples of 90 degrees (after reduction to [0, 360)) are exact.
    void Rotate(float degrees, bool before);
    // A rotation about the rectangle's centre, the other way round from Rotate, moved so that the
    // turned rectangle's box starts again at the rectangle's x1 and its smaller y.
    void RotateInRect(float degrees, const Rectangle& rectangle, bool before);

    // This matrix followed by the other, as a new matrix without listener.
    Matrix operator*(const Matrix& other) const;
    // Equal when each of the six values differs by less than 0.01.
    bool operator==(const Matrix& other) const;
    bool operator!=(const Matrix& other) const { return !(*this == other); }
    bool IsIdentity() const;
    // The identity exactly, with no tolerance: what content writers may leave out without moving
    // anything (a scale of 1.009 is no identity to them).
    bool IsExactIdentity() const;
    void GetValues(float& a, float& b, float& c, float& d, float& e, float& f) const;

    void TransformPoint(Point& point) const;
    void TransformQuad(Quadrangle& quad) const;
    // Maps the corners (x1, y2) and (x2, y1) and stores their box, x1 ≤ x2 and y in the
    // rectangle's own order. Exact for scales, translations, mirrors and quarter turns; under
    // other rotations it is the box of those two corners only.
    void TransformRect(Rectangle& rectangle) const;
    // The linear part applied to a size, both results taken positive.
    void TransformExtent(Extent& extent) const;

    // Scales, shear, rotation and mirroring of the linear part (see MatrixDecomposition). The
    // shear does not change when the matrix is rotated. A matrix whose first row is zero gives
    // rotation 0; one without area gives shear 0.
    MatrixDecomposition Decompose() const;

private:
    void Changed() const
    {
        if (m_listener)
            m_listener->MatrixChanged();
    }
    void Combine(const Matrix& transformation, bool before);

    float m_a = 1.0f;
    float m_b = 0.0f;
    float m_c = 0.0f;
    float m_d = 1.0f;
    float m_e = 0.0f;
    float m_f = 0.0f;
    ITransformer* m_listener = nullptr;
};

} // namespace Zelk
