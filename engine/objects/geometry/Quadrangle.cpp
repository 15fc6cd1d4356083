#include "engine/objects/geometry/Quadrangle.h"

#include <algorithm>

namespace Zelk {

Rectangle Quadrangle::GetBoundingRect() const
{
    float left = points[0].x, right = points[0].x;
    float bottom = points[0].y, top = points[0].y;
    for (const Point& point : points) {
        left = std::min(left, point.x);
        right = std::max(right, point.x);
        bottom = std::min(bottom, point.y);
        top = std::max(top, point.y);
    }
    return Rectangle::ConstructFromValues(left, top, right, bottom);
}

} // namespace Zelk
