/*
 * Converts rectangles from and to window rectangles and PDF arrays, combines them and tests what
 * they contain or meet. Two y orders are in use, so the widths, heights and point tests work with
 * either, Overlay restores the receiver's order after its work, and ContainsRect and the bounds
 * helpers each assume one. Emptiness, judged by IsEmpty, steers Union, Intersect and Intersects
 * before any coordinates are compared. The hit test against a quadrangle combines exact edge
 * crossings with corner tests in both directions.
 */
#include "engine/objects/geometry/Rectangle.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/geometry/Quadrangle.h"
#include "engine/objects/geometry/RoundToInt.h"
#include "engine/objects/geometry/Segments.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

namespace {

constexpr float kEmptyBelow = 0.0001f;

// Whole-number coordinates for the inside test are held within ±2^30 so that the cross
// products of their differences fit in 64 bits; nothing drawn comes near that.
constexpr int64_t kWindingLimit = int64_t(1) << 30;

int64_t TruncateForWinding(float value)
{
    // NaN would pass through clamp unchanged, and converting it to an integer is undefined.
    if (std::isnan(value))
        return 0;
    double truncated = std::trunc(static_cast<double>(value));
    return static_cast<int64_t>(std::clamp(truncated, double(-kWindingLimit), double(kWindingLimit)));
}

struct WholePoint
{
    int64_t x;
    int64_t y;
};

// Positive when c lies left of the line from a to b, negative when right, 0 when on it.
int64_t Side(const WholePoint& a, const WholePoint& b, const WholePoint& c)
{
    return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

// Side is 0 along the whole infinite line, so the range checks confine c to the segment. When a
// equals b, Side is 0 for every c and the ranges leave just that one point.
bool OnSegment(const WholePoint& a, const WholePoint& b, const WholePoint& c)
{
    return Side(a, b, c) == 0 && std::min(a.x, b.x) <= c.x && c.x <= std::max(a.x, b.x) &&
           std::min(a.y, b.y) <= c.y && c.y <= std::max(a.y, b.y);
}

// Non-zero winding rule over whole-number coordinates. A point on the outline counts as inside,
// as a corner on a rectangle's edge does, so that touching shapes always count as meeting.
bool InsideByWinding(const std::array<WholePoint, 4>& polygon, const WholePoint& point)
{
    int winding = 0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const WholePoint& a = polygon[i];
        const WholePoint& b = polygon[(i + 1) % polygon.size()];
        if (OnSegment(a, b, point))
            return true;
        // An edge counts at its lower end but not at its upper one, so a corner level with the
        // point is not counted twice where two edges pass through it. Upward edges with the point
        // on their left add 1, downward ones with it on their right subtract 1; either direction
        // round the polygon therefore gives a non-zero sum inside.
        if (a.y <= point.y) {
            if (b.y > point.y && Side(a, b, point) > 0)
                ++winding;
        } else if (b.y <= point.y && Side(a, b, point) < 0) {
            --winding;
        }
    }
    return winding != 0;
}

// The first element's coordinates, then the box growing by each further one.
void ExtendBounds(Rectangle& bounds, const Rectangle& element, bool first)
{
    // Seeding from the first element keeps the zeros of a fresh Rectangle from pulling the box to
    // the origin.
    if (first) {
        bounds = element;
        return;
    }
    bounds.x1 = std::min(bounds.x1, element.x1);
    bounds.y1 = std::min(bounds.y1, element.y1);
    bounds.x2 = std::max(bounds.x2, element.x2);
    bounds.y2 = std::max(bounds.y2, element.y2);
}

// Union (unite) or intersection of two non-empty rectangles, in place: worked out with y
// growing upwards and given back in the receiver's own y order; a result without area is all
// zero.
void Overlay(Rectangle& receiver, const Rectangle& other, bool unite)
{
    // For example, (0, 10, 10, 0) intersected with (5, 5, 20, 20) is flipped to y 0 to 10, cut to
    // x 5 to 10 and y 5 to 10, then flipped back to (5, 10, 10, 5). Only y is reordered; x1 ≤ x2
    // is taken for granted in both rectangles.
    bool downwards = receiver.y1 > receiver.y2;
    if (downwards)
        std::swap(receiver.y1, receiver.y2);
    float otherLow = std::min(other.y1, other.y2);
    float otherHigh = std::max(other.y1, other.y2);
    if (unite) {
        receiver.x1 = std::min(receiver.x1, other.x1);
        receiver.x2 = std::max(receiver.x2, other.x2);
        receiver.y1 = std::min(receiver.y1, otherLow);
        receiver.y2 = std::max(receiver.y2, otherHigh);
    } else {
        receiver.x1 = std::max(receiver.x1, other.x1);
        receiver.x2 = std::min(receiver.x2, other.x2);
        receiver.y1 = std::max(receiver.y1, otherLow);
        receiver.y2 = std::min(receiver.y2, otherHigh);
    }
    if (receiver.x1 >= receiver.x2 || receiver.y2 <= receiver.y1)
        receiver.x1 = receiver.y1 = receiver.x2 = receiver.y2 = 0.0f;
    if (downwards)
        std::swap(receiver.y1, receiver.y2);
}

} // namespace

void Rectangle::AssignRECT(const WindowRect& window)
{
    // A window with top 10 and bottom 30 gives y1 = 30 and y2 = 10.
    x1 = static_cast<float>(window.left);
    y1 = static_cast<float>(window.bottom);
    x2 = static_cast<float>(window.right);
    y2 = static_cast<float>(window.top);
}

void Rectangle::Set(const PDFObjectArray& array)
{
    x1 = y1 = x2 = y2 = 0.0f;
    if (array.Count() != 4)
        ThrowPlain<COperand_Exception>(56, "EEC_Wrong_Rectangle_Format Array.Count() != 4");
    float* const values[] = {&x1, &y1, &x2, &y2};
    for (int32_t i = 0; i < 4; ++i) {
        const PDFObject* element = array.At(i);
        // This check is what makes the static_cast to PDFObjectNumber below valid.
        if (!ObjectCast<PDFObjectInt>(element) && !ObjectCast<PDFObjectReal>(element))
            ThrowDecorated<COperand_Exception>(kErrorRectangleOperand,
                                               "Wrong Rectangle Format type isn't match");
        *values[i] = static_cast<const PDFObjectNumber*>(element)->GetReal();
    }
    // [100 200 50 20] ends up as (50, 20, 100, 200).
    Normalize();
}

float Rectangle::Width() const
{
    return std::fabs(x2 - x1);
}

float Rectangle::Height() const
{
    return std::fabs(y2 - y1);
}

bool Rectangle::IsEmpty() const
{
    return Width() < kEmptyBelow || Height() < kEmptyBelow;
}

// Comparing bits makes 0.0 and -0.0 differ, while a NaN equals another with the same bits.
bool Rectangle::operator==(const Rectangle& other) const
{
    auto bits = [](float value) { return std::bit_cast<uint32_t>(value); };
    return bits(x1) == bits(other.x1) && bits(y1) == bits(other.y1) && bits(x2) == bits(other.x2) &&
           bits(y2) == bits(other.y2);
}

bool Rectangle::ContainsPoint(const Point& point) const
{
    if (point.x < x1 || point.x > x2)
        return false;
    return std::min(y1, y2) <= point.y && point.y <= std::max(y1, y2);
}

bool Rectangle::ContainsRect(const Rectangle& inner, const Rectangle& outer)
{
    // With y1 ≥ y2, y2 is the lower bound: (2, 8, 8, 2) lies within (0, 10, 10, 0). Shared edges
    // count as within. Rectangles with y1 < y2 must not be passed: (2, 2, 8, 8) in (0, 0, 10, 10)
    // gives false.
    return outer.x1 <= inner.x1 && inner.x2 <= outer.x2 && outer.y2 <= inner.y2 && inner.y1 <= outer.y1;
}

bool Rectangle::Intersects(const Rectangle& other) const
{
    // Both emptiness checks must precede Intersect, which leaves the copy unchanged when either
    // side is empty; an empty argument would otherwise seem to meet the receiver. Rectangles that
    // merely share an edge have no common area and give false.
    if (IsEmpty())
        return true;
    if (other.IsEmpty())
        return false;
    Rectangle common = *this;
    common.Intersect(other);
    return !common.IsEmpty();
}

bool Rectangle::IntersectsQuad(const Quadrangle& quad) const
{
    std::array<Point, 4> corners = GetCorners();
    for (size_t i = 0; i < corners.size(); ++i) {
        const Point& r1 = corners[i];
        const Point& r2 = corners[(i + 1) % corners.size()];
        for (size_t j = 0; j < quad.points.size(); ++j) {
            // Only crossings strictly inside both edges count here. Where edges meet at an end,
            // that end is a corner of one shape, which the corner tests below pick up.
            if (IntersectSegments(r1, r2, quad.points[j], quad.points[(j + 1) % quad.points.size()]).code ==
                SegmentMeeting::Crossing)
                return true;
        }
    }

    for (const Point& point : quad.points) {
        if (ContainsPoint(point))
            return true;
    }

    std::array<WholePoint, 4> polygon;
    for (size_t i = 0; i < polygon.size(); ++i)
        polygon[i] = {TruncateForWinding(quad.points[i].x), TruncateForWinding(quad.points[i].y)};
    // Needed when the quadrangle surrounds the rectangle: no edges cross and none of its corners
    // lies in the rectangle. Both shapes are truncated to whole numbers alike, so 2.9 is tested as
    // 2.
    for (const Point& corner : corners) {
        if (InsideByWinding(polygon, {TruncateForWinding(corner.x), TruncateForWinding(corner.y)}))
            return true;
    }
    return false;
}

void Rectangle::Offset(float dx, float dy)
{
    x1 += dx, x2 += dx;
    y1 += dy, y2 += dy;
}

// The axes are swapped independently; a rectangle in window order loses that order here.
void Rectangle::Normalize()
{
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
}

void Rectangle::Union(const Rectangle& other)
{
    // Without this, the zero rectangle united with (50, 50, 60, 60) would stretch from the origin.
    // The other's y order is taken over too.
    if (IsEmpty()) {
        *this = other;
        return;
    }
    if (!other.IsEmpty())
        Overlay(*this, other, true);
}

void Rectangle::Intersect(const Rectangle& other)
{
    if (!IsEmpty() && !other.IsEmpty())
        Overlay(*this, other, false);
}

// Edges are rounded separately, so the size can change: x from 0.5 to 1.4 becomes 1 to 1.
void Rectangle::Round()
{
    x1 = std::round(x1);
    y1 = std::round(y1);
    x2 = std::round(x2);
    y2 = std::round(y2);
}

// Not the reverse of AssignRECT: y1, which was filled from the window's bottom, goes to top here.
WindowRect Rectangle::ToRECT() const
{
    return {RoundToInt(x1), RoundToInt(y1), RoundToInt(x2), RoundToInt(y2)};
}

std::shared_ptr<PDFObjectArray> Rectangle::ToPDFArray() const
{
    auto array = std::make_shared<PDFObjectArray>();
    // The same order that Set reads, but without normalising.
    for (float value : {x1, y1, x2, y2})
        array->Add(std::make_unique<PDFObjectReal>(value));
    return array;
}

Rectangle Rectangle::BoundsOfRectangles(std::span<const Rectangle> rectangles)
{
    Rectangle bounds;
    // Empty elements are not skipped, unlike in Union: an all-zero one extends the box to the
    // origin.
    for (size_t i = 0; i < rectangles.size(); ++i)
        ExtendBounds(bounds, rectangles[i], i == 0);
    return bounds;
}

Rectangle Rectangle::BoundsOfQuads(std::span<const Quadrangle> quads)
{
    Rectangle bounds;
    // GetBoundingRect gives y1 ≤ y2, the order ExtendBounds relies on.
    for (size_t i = 0; i < quads.size(); ++i)
        ExtendBounds(bounds, quads[i].GetBoundingRect(), i == 0);
    return bounds;
}

} // namespace Zelk
