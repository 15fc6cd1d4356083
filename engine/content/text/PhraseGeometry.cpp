// The measures of a text run in page space and in its upright frame, and its hit test.
#include <algorithm>
#include <cmath>

#include "engine/content/text/Phrase.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "engine/objects/geometry/Quadrangle.h"

namespace Zelk {

// The font gives its bounds for a size of 1, so they are scaled here: a top of 0.9 and a bottom of
// -0.2 at size 10 become 9 and -2. Without a font both stay 0, and a box built from them has no
// height.
void CPhrase::GetVerticalExtent(float& bottom, float& top) const
{
    bottom = top = 0.0f;
    FontResource* font = GetTextState().GetFont().GetFont().get();
    if (!font)
        return;
    const float size = GetTextState().GetFont().GetSize();
    font->GetVerticalBounds(bottom, top);
    top *= size;
    bottom *= size;
}

void CPhrase::GetColumnExtent(float& left, float& right) const
{
    left = right = 0.0f;
    // The first symbol sets both edges. Starting from 0 instead would stretch a column whose
    // glyphs lie from 2 to 8 into one from 0 to 8. A run without symbols keeps 0 for both.
    bool first = true;
    for (const auto& symbol : m_symbols) {
        // A negative size or scaling turns a glyph's box round.
        const float from = std::min(symbol.glyphX, symbol.glyphX + symbol.glyphWidth);
        const float to = std::max(symbol.glyphX, symbol.glyphX + symbol.glyphWidth);
        left = first ? from : std::min(left, from);
        right = first ? to : std::max(right, to);
        first = false;
    }
}

Rectangle CPhrase::GetRunBox() const
{
    if (IsVertical()) {
        float left, right;
        GetColumnExtent(left, right);
        const float length = GetWidth();
        // A column goes down from the run's origin, so a length of 30 covers y from 0 to -30. A
        // negative length goes up instead, and the max and min still keep the top above the
        // bottom.
        return Rectangle::ConstructFromValues(left, std::max(0.0f, -length), right, std::min(0.0f, -length));
    }
    float bottom, top;
    GetVerticalExtent(bottom, top);
    return Rectangle::ConstructFromValues(0.0f, top, GetWidth(), bottom);
}

// The caller passes in along the sum of the advances before the symbol. In a column, an along of
// 10 and an advance of 12 give y from -10 to -22. Along the run the box spans the advance, not the
// drawn glyph, so the boxes of neighbours meet.
Rectangle CPhrase::GetSymbolBox(const CSymbol& symbol, float along, bool vertical) const
{
    if (vertical) {
        const float top = -along, bottom = -along - symbol.advance;
        return Rectangle::ConstructFromValues(
            std::min(symbol.glyphX, symbol.glyphX + symbol.glyphWidth), std::max(top, bottom),
            std::max(symbol.glyphX, symbol.glyphX + symbol.glyphWidth), std::min(top, bottom));
    }
    float bottom, top;
    GetVerticalExtent(bottom, top);
    return Rectangle::ConstructFromValues(along, top, along + symbol.advance, bottom);
}

// Takes a glyph's outline into run space: size 12 at a scaling of 50 percent gives 6 across and 12
// up. The rise is the translation, so the size does not multiply it.
Matrix CPhrase::GetTextSpaceMatrix() const
{
    const float size = GetTextState().GetFont().GetSize();
    return Matrix(GetTextState().GetHorizontalScaling() / 100.0f * size, 0.0f, 0.0f, size, 0.0f,
                  GetTextState().GetRise());
}

Matrix CPhrase::GetNormalizedMatrix() const
{
    // Upright, unturned and unmirrored, as most text is: the steps below would leave it as it is.
    float a, b, c, d, e, f;
    GetCtm().GetValues(a, b, c, d, e, f);
    if (b == 0.0f && c == 0.0f && a > 0.0f && d > 0.0f)
        return GetCtm();
    // Mirroring and rotation are undone after the CTM, so they also move the run's origin about
    // that of the page. What is measured with this matrix is therefore in the upright frame, the
    // one MoveTo takes its point in, and not in page space. The shear is undone ahead of the CTM,
    // which leaves the origin in place.
    Matrix normalized(GetCtm());
    const MatrixDecomposition parts = normalized.Decompose();
    if (parts.mirrored)
        normalized.Mirror(false, true, false);
    normalized.Rotate(-parts.rotation, false);
    normalized.Skew(0.0f, -parts.shear, true);
    return normalized;
}

Point CPhrase::GetOrigin() const
{
    Point origin{0.0f, 0.0f};
    GetNormalizedMatrix().TransformPoint(origin);
    return origin;
}

Point CPhrase::GetTopLeft() const
{
    if (IsVertical()) {
        float left, right;
        GetColumnExtent(left, right);
        // The column starts at the run's origin, so its top is at 0 whatever the font's ascent.
        Point topLeft{left, 0.0f};
        GetNormalizedMatrix().TransformPoint(topLeft);
        return topLeft;
    }
    float bottom, top;
    GetVerticalExtent(bottom, top);
    Point topLeft{0.0f, top};
    GetNormalizedMatrix().TransformPoint(topLeft);
    return topLeft;
}

namespace {

// The height of the vector (0, y) under the matrix's linear part, with the sign of y: a descent
// below the baseline stays negative, so that ascent less descent is the height of the text.
float HeightUnder(const Matrix& matrix, float y)
{
    Extent extent{0.0f, y};
    matrix.TransformExtent(extent);
    return y < 0.0f ? -std::fabs(extent.height) : std::fabs(extent.height);
}

} // namespace

float CPhrase::GetAscent() const
{
    float bottom, top;
    GetVerticalExtent(bottom, top);
    return HeightUnder(GetNormalizedMatrix(), top);
}

float CPhrase::GetDescent() const
{
    float bottom, top;
    GetVerticalExtent(bottom, top);
    return HeightUnder(GetNormalizedMatrix(), bottom);
}

float CPhrase::GetHeight() const
{
    return GetAscent() - GetDescent();
}

Extent CPhrase::GetSize() const
{
    if (IsVertical()) {
        float left, right;
        GetColumnExtent(left, right);
        Extent extent{right - left, GetWidth()};
        GetNormalizedMatrix().TransformExtent(extent);
        return {std::fabs(extent.width), std::fabs(extent.height)};
    }
    float bottom, top;
    GetVerticalExtent(bottom, top);
    Extent extent{GetWidth(), top - bottom};
    GetNormalizedMatrix().TransformExtent(extent);
    return {std::fabs(extent.width), std::fabs(extent.height)};
}

float CPhrase::GetMaxSymbolWidth() const
{
    // Across a vertical run's column a symbol is as wide as its glyph.
    const bool vertical = IsVertical();
    // Starting at 0 gives an empty run a width of 0 and leaves negative advances out.
    float widest = 0.0f;
    for (const auto& symbol : m_symbols)
        widest = std::max(widest, vertical ? std::fabs(symbol.glyphWidth) : symbol.advance);
    float a, b, c, d, e, f;
    GetNormalizedMatrix().GetValues(a, b, c, d, e, f);
    return std::fabs(widest * a);
}

Rectangle CPhrase::GetSymbolRect(int32_t index) const
{
    // The result is dropped: the call is there to check the index before the loop reads the
    // symbols.
    m_symbols.At(index);
    float start = 0.0f;
    for (int32_t i = 0; i < index; ++i)
        start += m_symbols[i].advance;
    return GetSymbolRectAt(index, start);
}

// For a caller that walks the run and keeps the sum of advances itself, where GetSymbolRect would
// add them up again for each symbol.
Rectangle CPhrase::GetSymbolRectAt(int32_t index, float along) const
{
    Rectangle rectangle = GetSymbolBox(m_symbols.At(index), along, IsVertical());
    GetNormalizedMatrix().TransformRect(rectangle);
    return rectangle;
}

Rectangle CPhrase::GetBoundingRect() const
{
    if (IsVertical()) {
        Rectangle column = GetRunBox();
        GetNormalizedMatrix().TransformRect(column);
        column.Normalize();
        return column;
    }
    const Point origin = GetOrigin();
    const Extent size = GetSize();
    const float ascent = GetAscent();
    Rectangle bounds;
    bounds.x1 = origin.x;
    // y1 is the lower edge: an origin at y 700 with an ascent of 9 and a height of 12 gives 697 to
    // 709.
    bounds.y1 = origin.y + ascent - size.height;
    bounds.x2 = origin.x + size.width;
    bounds.y2 = origin.y + ascent;
    return bounds;
}

// Measures a unit square taken through the text space matrix and then the CTM: size 10 under an
// upright CTM that doubles gives 20. SetFontSizeInPage divides by this value and so gives up when
// it is 0.
float CPhrase::GetScaledFontSize() const
{
    Quadrangle square = Quadrangle::FromWidthHeight(1.0f, 1.0f);
    (GetTextSpaceMatrix() * GetCtm()).TransformQuad(square);
    return std::fabs(square.GetBoundingRect().Height());
}

Point CPhrase::MapPoint(const Point& point) const
{
    const MatrixDecomposition parts = GetCtm().Decompose();
    Point p = point;
    if (parts.mirrored)
        p.y = -p.y;
    Matrix rotation;
    rotation.Rotate(parts.rotation, false);
    rotation.TransformPoint(p);
    return {p.x + parts.shear * p.y, p.y};
}

Quadrangle CPhrase::MapRect(const Rectangle& rectangle) const
{
    Quadrangle corners(rectangle);
    // Each corner is mapped by itself, so a turned rectangle stays a quadrangle and does not grow
    // into an upright box.
    for (Point& corner : corners.points)
        corner = MapPoint(corner);
    return corners;
}

bool CPhrase::PrecedesInReadingOrder(const CPhrase& other) const
{
    const Point mine = GetTopLeft();
    const Point theirs = other.GetTopLeft();
    // The higher run comes first, then the one further left: a top at 700 precedes one at 680.
    // Heights are compared exactly, and of two runs with the same corner neither precedes the
    // other.
    return theirs.y < mine.y || (theirs.y == mine.y && theirs.x > mine.x);
}

bool CPhrase::HitTest(const Point& point, PageElement*& hit, int32_t& stamp)
{
    // The number is taken before the test, so a miss uses one up too, while hit and stamp are left
    // as they were.
    const int32_t count = PageElementHitCounter::Next();
    // The point goes back through the whole CTM into run space, where the run's box is upright
    // however the run is turned on the page.
    Matrix inverse(GetCtm());
    inverse.Invert();
    Point local = point;
    inverse.TransformPoint(local);
    if (!GetRunBox().ContainsPoint(local))
        return false;
    hit = this;
    stamp = count;
    return true;
}

} // namespace Zelk
