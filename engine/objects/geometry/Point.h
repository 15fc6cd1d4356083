#pragma once

// Point and Extent: the two-coordinate values of the engine's geometry, in single precision.
// A Point is also used as a vector (differences, scaling, normalising); an Extent is a width
// and height pair. Plain values, copied freely.
#include <cmath>
#include <cstdint>

namespace Zelk {

struct Point
{
    float x = 0.0f;
    float y = 0.0f;

    // Exact comparisons of both coordinates.
    friend bool operator==(const Point& p, const Point& q) { return p.x == q.x && p.y == q.y; }
    friend bool operator!=(const Point& p, const Point& q) { return !(p == q); }

    // Both coordinates multiplied by n.
    void Scale(int32_t n)
    {
        x *= static_cast<float>(n);
        y *= static_cast<float>(n);
    }

    // Copies both coordinates of the other point; assigning a point to itself changes nothing.
    void Assign(const Point& other)
    {
        if (this == &other)
            return;
        x = other.x;
        y = other.y;
    }

    void Set(float newX, float newY)
    {
        x = newX;
        y = newY;
    }

    Point& operator*=(float factor)
    {
        x *= factor;
        y *= factor;
        return *this;
    }

    friend Point operator-(const Point& p, const Point& q) { return {p.x - q.x, p.y - q.y}; }
    friend Point operator-(const Point& p) { return {-p.x, -p.y}; }

    // The Euclidean distance between the two points.
    float Distance(const Point& other) const { return std::hypot(x - other.x, y - other.y); }

    // The distance from this point to the segment a-b: to the nearer end when the foot of the
    // perpendicular falls outside the segment, else to the foot. A segment of length 0 gives the
    // distance to a.
    float DistanceToSegment(const Point& a, const Point& b) const
    {
        const float dx = b.x - a.x, dy = b.y - a.y;
        const float m = (x - a.x) * dx + (y - a.y) * dy;
        if (m <= 0.0f)
            return Distance(a);
        const float r = dx * dx + dy * dy;
        if (m >= r)
            return Distance(b);
        const float t = m / r;
        return Distance({a.x + dx * t, a.y + dy * t});
    }
};

// Scales the vector to length 1; the zero vector stays (0, 0).
inline void NormalizeVector(Point& vector)
{
    float length = std::sqrt(vector.x * vector.x + vector.y * vector.y);
    if (length == 0.0f) {
        vector = {0.0f, 0.0f};
        return;
    }
    vector.x /= length;
    vector.y /= length;
}

struct Extent
{
    float width = 0.0f;
    float height = 0.0f;
};

} // namespace Zelk
