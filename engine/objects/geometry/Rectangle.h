#pragma once

// Rectangle: four coordinates in the order of a PDF rectangle array [x1 y1 x2 y2], with union,
// intersection, containment and hit tests. Either y order is allowed: rectangles read from PDF
// are normalised to y1 ≤ y2 (y grows upwards), rectangles made from window rectangles keep the
// window's bottom in y1 (y1 ≥ y2); each operation says which order it keeps or assumes.
#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/objects/geometry/Point.h"

namespace Zelk {

class PDFObjectArray;
class Quadrangle;

// A rectangle of a window, in whole pixels, y growing downwards.
struct WindowRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

class Rectangle
{
public:
    // The empty rectangle: all coordinates 0.
    Rectangle() = default;

    static Rectangle ConstructFromValues(float left, float top, float right, float bottom)
    {
        return Rectangle(left, bottom, right, top);
    }
    // From the origin: x2 = width, y1 = height, x1 = y2 = 0.
    static Rectangle ConstructFromSize(float width, float height)
    {
        return Rectangle(0.0f, height, width, 0.0f);
    }
    static Rectangle ConstructFromExtent(const Extent& extent)
    {
        return ConstructFromSize(extent.width, extent.height);
    }
    // The window's bottom goes to y1 and its top to y2.
    static Rectangle ConstructFromRECT(const WindowRect& window)
    {
        Rectangle rectangle;
        rectangle.AssignRECT(window);
        return rectangle;
    }
    // The window rectangle's coordinates, as ConstructFromRECT takes them.
    void AssignRECT(const WindowRect& window);
    // The four numbers (integers or reals) of a PDF rectangle array, normalised to x1 ≤ x2 and
    // y1 ≤ y2. Raises
    // COperand_Exception 56 for an array of another length or an element that is no number;
    // the coordinates stored before the bad element stay, the others are 0.
    void Set(const PDFObjectArray& array);

    float Width() const;
    float Height() const;
    Extent GetSize() const { return {Width(), Height()}; }
    Point GetCenter() const { return {(x1 + x2) / 2.0f, (y1 + y2) / 2.0f}; }
    // (x1, y2), (x2, y2), (x2, y1), (x1, y1): round the rectangle.
    std::array<Point, 4> GetCorners() const
    {
        return {Point{x1, y2}, Point{x2, y2}, Point{x2, y1}, Point{x1, y1}};
    }

    // True when the width or the height is below 0.0001.
    bool IsEmpty() const;
    // The four coordinates equal bit for bit.
    bool operator==(const Rectangle& other) const;
    bool operator!=(const Rectangle& other) const { return !(*this == other); }
    // x1 ≤ x ≤ x2, and y between y1 and y2 in either order, bounds included.
    bool ContainsPoint(const Point& point) const;
    // Whether inner lies within outer, for rectangles with y1 ≥ y2.
    static bool ContainsRect(const Rectangle& inner, const Rectangle& outer);
    // An empty receiver intersects everything; an empty argument nothing.
    bool Intersects(const Rectangle& other) const;
    // Whether the rectangle and the quadrilateral overlap; touching counts.
    bool IntersectsQuad(const Quadrangle& quad) const;

    void Offset(float dx, float dy);
    // Swaps coordinates so that x1 ≤ x2 and y1 ≤ y2.
    void Normalize();
    // The smallest rectangle holding both, in this rectangle's y order. An empty receiver takes
    // the other; an empty other changes nothing; a result without area is all zero.
    void Union(const Rectangle& other);
    // The common part, in this rectangle's y order; all zero when they do not meet. Nothing
    // changes when either rectangle is empty.
    void Intersect(const Rectangle& other);
    // Each coordinate to the nearest whole number, halves away from zero.
    void Round();
    // left = x1, top = y1, right = x2, bottom = y2, rounded as Round does and held to the range
    // of 32-bit integers (a value that is not a number gives 0).
    WindowRect ToRECT() const;
    // A new PDF array of four reals x1, y1, x2, y2.
    std::shared_ptr<PDFObjectArray> ToPDFArray() const;

    // The box of all elements, taken to have y1 ≤ y2; the empty rectangle when there are none.
    static Rectangle BoundsOfRectangles(std::span<const Rectangle> rectangles);
    static Rectangle BoundsOfQuads(std::span<const Quadrangle> quads);

    float x1 = 0.0f; // left
    float y1 = 0.0f; // bottom when y grows upwards
    float x2 = 0.0f; // right
    float y2 = 0.0f; // top when y grows upwards

private:
    Rectangle(float left, float y1Value, float right, float y2Value) : x1(left), y1(y1Value), x2(right), y2(y2Value)
    {
    }
};

} // namespace Zelk
