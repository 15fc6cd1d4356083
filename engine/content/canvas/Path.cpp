/*
 * Builds a path as one flat list of points, each marked as a figure's start, a line's end or a
 * curve's point. StartFigure and CloseFigure add no point: they set a flag that the next AddLine
 * or AddBezier reads through MoveOrJoin to open a figure. A changed matrix is worked into the
 * stored points at once, so GetPoints gives them already transformed.
 */
#include "engine/content/canvas/Path.h"

#include <algorithm>

namespace Zelk {

Path::Path(int32_t fillMode) : m_fillMode(fillMode) {}

std::shared_ptr<Path> Path::Copy() const
{
    auto copy = std::make_shared<Path>(m_fillMode);
    copy->m_points = m_points;
    copy->m_newFigure = m_newFigure;
    return copy;
}

void Path::MatrixChanged()
{
    for (PathPoint& p : m_points)
        m_matrix.TransformPoint(p.point);
}

void Path::StartFigure()
{
    m_newFigure = true;
}

void Path::CloseFigure()
{
    // With a new figure pending there is nothing to close: the last point belongs to an earlier
    // figure.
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
        // A gap is bridged by a line; an equal point adds nothing, so (0,0)-(5,0) then (5,0)-(5,5)
        // stores three points.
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
    m_points.push_back({{x2, y2}, PathPointKind::Bezier, false});
    m_points.push_back({{x3, y3}, PathPointKind::Bezier, false});
    m_points.push_back({{x4, y4}, PathPointKind::Bezier, false});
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
    return static_cast<int32_t>(std::count_if(
        m_points.begin(), m_points.end(), [](const PathPoint& p) { return p.kind == PathPointKind::Start; }));
}

} // namespace Zelk
