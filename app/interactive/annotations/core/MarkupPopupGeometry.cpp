#include "app/interactive/annotations/core/MarkupPopupGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace Zelk::Gui {

namespace {

// a + (b - a) / 2, truncated toward zero.
int32_t Middle(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<double>(a) + static_cast<double>(b - a) * 0.5);
}

double Distance(const ClientPoint& a, const ClientPoint& b)
{
    return std::hypot(static_cast<double>(a.x - b.x), static_cast<double>(a.y - b.y));
}

// The angle the segment from p to q subtends at a, in radians.
double Subtends(const ClientPoint& a, const ClientPoint& p, const ClientPoint& q)
{
    const double ux = p.x - a.x, uy = p.y - a.y, vx = q.x - a.x, vy = q.y - a.y;
    const double cosine = (ux * vx + uy * vy) / (std::hypot(ux, uy) * std::hypot(vx, vy));
    return std::acos(std::clamp(cosine, -1.0, 1.0));
}

} // namespace

ClientPoint PopupAnchor(PopupAnchorRule rule, const WindowRect& annotation, const WindowRect& popup)
{
    const int32_t xm = Middle(annotation.left, annotation.right);
    const int32_t ym = Middle(annotation.top, annotation.bottom);
    if (rule == PopupAnchorRule::Centre)
        return {xm, ym};
    const ClientPoint centre{Middle(popup.left, popup.right), Middle(popup.top, popup.bottom)};
    const int32_t xa = annotation.left, ya = annotation.top, xb = annotation.right, yb = annotation.bottom;
    const std::array<ClientPoint, 8> candidates = {
        ClientPoint{xa, ya}, ClientPoint{xb, yb}, ClientPoint{xa, yb}, ClientPoint{xb, ya},
        ClientPoint{xa, ym}, ClientPoint{xb, ym}, ClientPoint{xm, ya}, ClientPoint{xm, yb},
    };
    ClientPoint nearest = candidates[0];
    double best = Distance(nearest, centre);
    for (const ClientPoint& candidate : candidates) {
        const double distance = Distance(candidate, centre);
        if (distance < best) {
            best = distance;
            nearest = candidate;
        }
    }
    return nearest;
}

std::optional<Connector> ConnectorTo(const ClientPoint& a, const WindowRect& popup)
{
    const ClientPoint topLeft{popup.left, popup.top}, topRight{popup.right, popup.top};
    const ClientPoint bottomLeft{popup.left, popup.bottom}, bottomRight{popup.right, popup.bottom};
    for (const ClientPoint& corner : {topLeft, topRight, bottomLeft, bottomRight})
        if (corner.x == a.x && corner.y == a.y)
            return std::nullopt;
    enum Edge
    {
        kBottom,
        kLeft,
        kTop,
        kRight,
    };
    const std::array<std::array<ClientPoint, 2>, 4> ends = {{
        {bottomLeft, bottomRight},
        {bottomLeft, topLeft},
        {topLeft, topRight},
        {topRight, bottomRight},
    }};
    std::array<double, 4> angles{};
    for (int edge = kBottom; edge <= kRight; ++edge)
        angles[edge] = Subtends(a, ends[edge][0], ends[edge][1]);
    // Diagonally outside, the two edges facing away count nothing.
    const bool right = a.x > popup.right, left = a.x < popup.left;
    const bool below = a.y > popup.bottom, above = a.y < popup.top;
    if (right && below)
        angles[kTop] = angles[kLeft] = 0.0;
    else if (left && below)
        angles[kTop] = angles[kRight] = 0.0;
    else if (right && above)
        angles[kLeft] = angles[kBottom] = 0.0;
    else if (left && above)
        angles[kRight] = angles[kBottom] = 0.0;
    int chosen = kBottom;
    for (int edge = kLeft; edge <= kRight; ++edge)
        if (angles[edge] > angles[chosen])
            chosen = edge;
    return Connector{a, ends[chosen][0], ends[chosen][1]};
}

} // namespace Zelk::Gui
