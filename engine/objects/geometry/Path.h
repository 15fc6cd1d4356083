#pragma once

// Path: the engine's vector path, a list of figures made of lines and cubic Bézier curves, kept
// as points with their kinds so that a drawing surface can replay it (move, line, curve, close).
// A path owns a Matrix bound to itself: every change of that matrix transforms all the points
// held at that moment. Held by shared pointer; a path is used by one thread at a time.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/objects/geometry/Matrix.h"
#include "engine/objects/geometry/Point.h"

// cairo's context, declared as cairo declares it, so that this header does not pull in cairo.
typedef struct _cairo cairo_t;

namespace Zelk {

class Rectangle;

// What a point of a path is. A figure begins with a Start point; a Bezier segment is three
// points in a row (two control points and the end point). Close marks the last point of a
// closed figure.
enum class PathPointKind : uint8_t
{
    Start = 0,
    Line = 1,
    Bezier = 3,
};

struct PathPoint
{
    Point point;
    PathPointKind kind = PathPointKind::Start;
    bool closesFigure = false;
};

class Path final : public ITransformer
{
public:
    // Fill modes: 0 even-odd, any other value the non-zero winding rule.
    static constexpr int32_t kFillAlternate = 0;
    static constexpr int32_t kFillWinding = 1;

    // An empty path with the identity matrix.
    explicit Path(int32_t fillMode);
    ~Path() = default;
    // The matrix is bound to this object: a path never moves or copies.
    Path(const Path&) = delete;
    Path& operator=(const Path&) = delete;

    // A new path with this one's figures (the points as they stand, every transform applied)
    // and fill mode, and an identity matrix of its own: what a caller transforms when the path
    // it has is shared (a font's cached glyph outline).
    std::shared_ptr<Path> Copy() const;

    // Transforms every point by the bound matrix's current values. Each change of the matrix
    // transforms the points again: two changes apply both matrices, one after the other.
    void MatrixChanged() override;

    // The next segment begins a new figure; the current one stays open.
    void StartFigure();
    // Closes the current figure (nothing when it has no points); the next segment begins a
    // new figure.
    void CloseFigure();
    // A line from (x1, y1) to (x2, y2). Inside a figure whose last point is not (x1, y1) a line
    // to (x1, y1) joins it first, so that a figure is always one connected outline.
    void AddLine(float x1, float y1, float x2, float y2);
    // A cubic Bézier curve from (x1, y1) through the control points (x2, y2) and (x3, y3) to
    // (x4, y4); joined to the figure as AddLine joins a line.
    void AddBezier(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);
    void AddLinePoints(const Point& from, const Point& to) { AddLine(from.x, from.y, to.x, to.y); }
    void AddBezierPoints(const Point& start, const Point& control1, const Point& control2, const Point& end)
    {
        AddBezier(start.x, start.y, control1.x, control1.y, control2.x, control2.y, end.x, end.y);
    }
    // A closed figure of its own: the rectangle at (min x, min y) with the absolute width and
    // height, whichever order the corners come in.
    void AddRectangle(float x1, float y1, float x2, float y2);
    // A closed figure of its own: the rectangle at (x1, y1) with width |x2 − x1| and height
    // |y2 − y1|; (x1, y1) is its corner also when it is not the smaller one.
    void AddRectangleRect(const Rectangle& rectangle);
    // Appends the other path's figures as they are, never joined to this path's last figure; an
    // open last figure of the other path stays open for the next segment. The other path may be
    // this one.
    void AddPath(const Path& other);
    // A new path with the same points, figures and fill mode, and the identity matrix.
    std::shared_ptr<Path> Clone() const;

    int32_t GetFillMode() const { return m_fillMode; }
    void SetFillMode(int32_t fillMode) { m_fillMode = fillMode; }
    bool IsWinding() const { return m_fillMode != kFillAlternate; }
    Matrix& GetMatrix() { return m_matrix; }
    const Matrix& GetMatrix() const { return m_matrix; }

    // Makes room for the points (see GetElements) before they are added.
    void Reserve(size_t points) { m_points.reserve(points); }
    // The points with their kinds, in order; the replay list of a drawing surface.
    std::span<const PathPoint> GetElements() const { return m_points; }
    // All points of the path.
    std::vector<Point> GetPoints() const;
    // The number of figures (Start points).
    int32_t GetFigureCount() const;

    // Appends the figures to cairo's current path, in the context's user space, and sets the
    // context's fill rule to this path's fill mode. The path held by cairo is not cleared first.
    void Replay(cairo_t* context) const;

private:
    // Begins a new figure at p, or joins p to the current one by a line.
    void MoveOrJoin(const Point& p);
    // A closed figure of four corners from (x, y) on.
    void AddRectangleAt(float x, float y, float width, float height);

    int32_t m_fillMode;
    Matrix m_matrix{this};
    std::vector<PathPoint> m_points;
    bool m_newFigure = true;
};

} // namespace Zelk
