/*
 * Builds figures as one flat list of tagged points and replays them into cairo. Lines and curves
 * enter through MoveOrJoin, which uses m_newFigure to decide between a new Start point and a
 * joining line; rectangles and whole paths are appended directly and set that flag themselves
 * where needed. A change of the bound matrix rewrites the stored points in place, so the replay
 * needs no matrix, and points added later are not affected by earlier changes.
 */
#include "engine/objects/geometry/Path.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {

Path::Path(int32_t fillMode) : m_fillMode(fillMode) {}

std::shared_ptr<Path> Path::Copy() const
{
    auto copy = std::make_shared<Path>(m_fillMode);
    copy->m_points = m_points;
    // Carried over so that the next segment continues or starts a figure just as it would here.
    copy->m_newFigure = m_newFigure;
    return copy;
}

void Path::MatrixChanged()
{
    // No untransformed points are kept, so resetting the matrix does not undo anything. Combining
    // a scale of 200 percent twice makes the matrix 2 and then 4, and takes x = 1 to 2 and then to
    // 8.
    for (PathPoint& p : m_points)
        m_matrix.TransformPoint(p.point);
}

void Path::StartFigure()
{
    m_newFigure = true;
}

void Path::CloseFigure()
{
    // After StartFigure the last point belongs to a figure that was left open, so it must not be
    // marked.
    if (!m_points.empty() && !m_newFigure)
        m_points.back().closesFigure = true;
    m_newFigure = true;
}

void Path::MoveOrJoin(const Point& p)
{
    if (m_newFigure || m_points.empty()) {
        m_points.push_back({p, PathPointKind::Start, false});
        m_newFigure = false;
    } else if (m_points.back().point != p) {
        m_points.push_back({p, PathPointKind::Line, false});
    }
}

void Path::AddLine(float x1, float y1, float x2, float y2)
{
    MoveOrJoin({x1, y1});
    m_points.push_back({{x2, y2}, PathPointKind::Line, false});
}

void Path::AddBezier(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4)
{
    MoveOrJoin({x1, y1});
    // The three points must stay adjacent, because Replay reads them as one curve.
    m_points.push_back({{x2, y2}, PathPointKind::Bezier, false});
    m_points.push_back({{x3, y3}, PathPointKind::Bezier, false});
    m_points.push_back({{x4, y4}, PathPointKind::Bezier, false});
}

void Path::AddRectangle(float x1, float y1, float x2, float y2)
{
    AddRectangleAt(std::min(x1, x2), std::min(y1, y2), std::fabs(x2 - x1), std::fabs(y2 - y1));
}

void Path::AddRectangleRect(const Rectangle& rectangle)
{
    AddRectangleAt(rectangle.x1, rectangle.y1, std::fabs(rectangle.x2 - rectangle.x1),
                   std::fabs(rectangle.y2 - rectangle.y1));
}

void Path::AddRectangleAt(float x, float y, float width, float height)
{
    // Pushed without MoveOrJoin, so an open figure before it is neither joined nor closed.
    m_points.push_back({{x, y}, PathPointKind::Start, false});
    m_points.push_back({{x + width, y}, PathPointKind::Line, false});
    m_points.push_back({{x + width, y + height}, PathPointKind::Line, false});
    m_points.push_back({{x, y + height}, PathPointKind::Line, true});
    // The next segment must not attach to the closed rectangle.
    m_newFigure = true;
}

void Path::AddPath(const Path& other)
{
    if (other.m_points.empty())
        return;
    if (&other == this) {
        // Inserting a vector's own range into itself is not allowed, so the points are copied
        // first. The figure flag already fits, as the last point is the same.
        const std::vector<PathPoint> copy = m_points;
        m_points.insert(m_points.end(), copy.begin(), copy.end());
    } else {
        m_points.insert(m_points.end(), other.m_points.begin(), other.m_points.end());
        // The last point now comes from the other path, so its open or finished state applies
        // here.
        m_newFigure = other.m_newFigure;
    }
}

std::shared_ptr<Path> Path::Clone() const
{
    // Same steps as Copy; a new field that describes the figures has to be carried over in both.
    auto clone = std::make_shared<Path>(m_fillMode);
    clone->m_points = m_points;
    clone->m_newFigure = m_newFigure;
    return clone;
}

void Path::Replay(cairo_t* context) const
{
    for (size_t i = 0; i < m_points.size(); ++i) {
        const PathPoint& p = m_points[i];
        switch (p.kind) {
        case PathPointKind::Start:
            cairo_move_to(context, p.point.x, p.point.y);
            break;
        case PathPointKind::Line:
            cairo_line_to(context, p.point.x, p.point.y);
            break;
        case PathPointKind::Bezier:
            // The path keeps every curve as three points in a row; a short run cannot be made.
            if (i + 2 < m_points.size()) {
                const PathPoint& c2 = m_points[i + 1];
                const PathPoint& end = m_points[i + 2];
                cairo_curve_to(context, p.point.x, p.point.y, c2.point.x, c2.point.y, end.point.x,
                               end.point.y);
                // Together with the loop's own increment this passes the whole curve. The close
                // flag is read from the end point, as CloseFigure marks the last point of a
                // figure.
                i += 2;
                if (end.closesFigure)
                    cairo_close_path(context);
            }
            continue;
        }
        if (p.closesFigure)
            cairo_close_path(context);
    }
    // The fill rule is context state, not part of the path, and stays set after this call.
    cairo_set_fill_rule(context, IsWinding() ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
}

std::vector<Point> Path::GetPoints() const
{
    std::vector<Point> points;
    points.reserve(m_points.size());
    for (const PathPoint& p : m_points)
        points.push_back(p.point);
    return points;
}

int32_t Path::GetFigureCount() const
{
    // StartFigure alone adds no point, so a figure counts only once it has a segment.
    return static_cast<int32_t>(std::count_if(
        m_points.begin(), m_points.end(), [](const PathPoint& p) { return p.kind == PathPointKind::Start; }));
}

} // namespace Zelk
