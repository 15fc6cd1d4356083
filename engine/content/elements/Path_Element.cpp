/*
 * Turns path construction operators into elements and back. MakePathElement picks the element for
 * an operator, and the element keeps the operands as its values. AddToPath replays elements into a
 * Path and hands the current point from one to the next by reference, so they must run in content
 * order: a line or curve holds only where it goes, not where it starts. WriteContent emits the
 * matching operators again, while Transformed and Clone build new elements and leave the source as
 * it was. A subpath owns a run of elements and forwards these calls to them in order.
 */
#include "engine/content/elements/Path_Element.h"

#include <cmath>

#include "engine/content/elements/ExpectOperator.h"
#include "engine/content/operators/Path_Operators.h"
#include "engine/objects/geometry/Matrix.h"
#include "engine/objects/geometry/Path.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {

namespace {

constexpr const char* kSourceFile = "Path_Element";

} // namespace

// The operands are read through ExpectOperator, which is given the operator type and the message
// for a mismatch, so the typed GetValues is reached by way of that check. The other operator
// constructors follow the same pattern.
CPE_Move::CPE_Move(const PDFOperator& op)
    : CPE_Values<2>(ExpectOperator<MoveCurrentPointOperator>(op, EPOP_m, kSourceFile,
                                                             "Operation type mismatch CPE_Move")
                        .GetValues())
{
}

// Adds no point itself. The new position lives only in current until the next line or curve passes
// it to the path as its start.
void CPE_Move::AddToPath(Path& path, Point& current) const
{
    // Without this the next segment would be joined to the figure before it.
    path.StartFigure();
    current = {m_values[0], m_values[1]};
}

void CPE_Move::WriteContent(OperatorList& operators) const
{
    operators.Add(std::make_unique<MoveCurrentPointOperator>(m_values[0], m_values[1]));
}

CPE_Line::CPE_Line(const PDFOperator& op)
    : CPE_Values<2>(
          ExpectOperator<LineSegmentOperator>(op, EPOP_l, kSourceFile, "Operation type mismatch CPE_Line")
              .GetValues())
{
}

void CPE_Line::AddToPath(Path& path, Point& current) const
{
    const Point end{m_values[0], m_values[1]};
    // The path needs both ends of the line, so current must still be the old position here and may
    // move only afterwards.
    path.AddLinePoints(current, end);
    current = end;
}

void CPE_Line::WriteContent(OperatorList& operators) const
{
    operators.Add(std::make_unique<LineSegmentOperator>(m_values[0], m_values[1]));
}

CPE_C_Curve::CPE_C_Curve(const PDFOperator& op)
    : CPE_Values<6>(
          ExpectOperator<BezierCurveOperator>(op, EPOP_c, kSourceFile, "Operation type mismatch CPE_C_Curve")
              .GetValues())
{
}

void CPE_C_Curve::AddToPath(Path& path, Point& current) const
{
    // The operands are two control points and then the end point; the start is the current point.
    // After 10 0 20 0 30 10 c, the next segment begins at (30, 10).
    const Point end{m_values[4], m_values[5]};
    path.AddBezierPoints(current, {m_values[0], m_values[1]}, {m_values[2], m_values[3]}, end);
    current = end;
}

void CPE_C_Curve::WriteContent(OperatorList& operators) const
{
    const auto& v = m_values;
    operators.Add(std::make_unique<BezierCurveOperator>(v[0], v[1], v[2], v[3], v[4], v[5]));
}

std::unique_ptr<CPath_Element> CPE_C_Curve::Clone() const
{
    const auto& v = m_values;
    return std::make_unique<CPE_C_Curve>(v[0], v[1], v[2], v[3], v[4], v[5]);
}

CPE_V_Curve::CPE_V_Curve(const PDFOperator& op)
    : CPE_Values<4>(
          ExpectOperator<CPOP_v>(op, EPOP_v, kSourceFile, "Operation type mismatch CPE_V_Curve").GetValues())
{
}

// v names no first control point: the current point serves as both the start and the first
// control, hence current is passed twice. The operands are the second control point and the end.
void CPE_V_Curve::AddToPath(Path& path, Point& current) const
{
    const Point end{m_values[2], m_values[3]};
    path.AddBezierPoints(current, current, {m_values[0], m_values[1]}, end);
    current = end;
}

void CPE_V_Curve::WriteContent(OperatorList& operators) const
{
    const auto& v = m_values;
    operators.Add(std::make_unique<CPOP_v>(v[0], v[1], v[2], v[3]));
}

std::unique_ptr<CPath_Element> CPE_V_Curve::Clone() const
{
    const auto& v = m_values;
    return std::make_unique<CPE_V_Curve>(v[0], v[1], v[2], v[3]);
}

CPE_Y_Curve::CPE_Y_Curve(const PDFOperator& op)
    : CPE_Values<4>(
          ExpectOperator<CPOP_y>(op, EPOP_y, kSourceFile, "Operation type mismatch CPE_Y_Curve").GetValues())
{
}

// y names the first control point and the end; the end doubles as the second control, hence it is
// passed twice. Mixing this up with v would bend the curve at the wrong end.
void CPE_Y_Curve::AddToPath(Path& path, Point& current) const
{
    const Point end{m_values[2], m_values[3]};
    path.AddBezierPoints(current, {m_values[0], m_values[1]}, end, end);
    current = end;
}

void CPE_Y_Curve::WriteContent(OperatorList& operators) const
{
    const auto& v = m_values;
    operators.Add(std::make_unique<CPOP_y>(v[0], v[1], v[2], v[3]));
}

std::unique_ptr<CPath_Element> CPE_Y_Curve::Clone() const
{
    const auto& v = m_values;
    return std::make_unique<CPE_Y_Curve>(v[0], v[1], v[2], v[3]);
}

// Kept in the form re uses, a corner with width and height, not two corners: (10, 20) to (40, 60)
// becomes 10 20 30 40.
CPE_Rect::CPE_Rect(const Rectangle& rectangle)
    : CPE_Values<4>({rectangle.x1, rectangle.y1, std::fabs(rectangle.x2 - rectangle.x1),
                     std::fabs(rectangle.y2 - rectangle.y1)})
{
}

CPE_Rect::CPE_Rect(const PDFOperator& op)
    : CPE_Values<4>(
          ExpectOperator<CPOP_re>(op, EPOP_re, kSourceFile, "Operation type mismatch CPE_Rect").GetValues())
{
}

void CPE_Rect::AddToPath(Path& path, Point&) const
{
    // Walked corner by corner, so that a negative width or height turns the figure round as it
    // does for the winding rule.
    const float x = m_values[0], y = m_values[1], right = x + m_values[2], top = y + m_values[3];
    path.StartFigure();
    path.AddLine(x, y, right, y);
    path.AddLine(right, y, right, top);
    path.AddLine(right, top, x, top);
    // Only three sides are drawn above; closing the figure supplies the fourth, back to (x, y).
    path.CloseFigure();
}

void CPE_Rect::WriteContent(OperatorList& operators) const
{
    const auto& v = m_values;
    operators.Add(std::make_unique<CPOP_re>(v[0], v[1], v[2], v[3]));
}

std::unique_ptr<CPath_Element> CPE_Rect::Clone() const
{
    const auto& v = m_values;
    return std::make_unique<CPE_Rect>(v[0], v[1], v[2], v[3]);
}

// Two opposite corners are enough for the extent of an upright rectangle: 10 20 30 40 gives (10,
// 20) and (40, 60). With a negative width or height the second corner lies left of or below the
// first, so callers can't take the pair as ordered.
void CPE_Rect::CollectPoints(std::vector<Point>& points) const
{
    points.push_back({m_values[0], m_values[1]});
    points.push_back({m_values[0] + m_values[2], m_values[1] + m_values[3]});
}

CPE_Closer::CPE_Closer(const PDFOperator& op)
{
    // Called for its type check alone, since h has no operands to keep.
    ExpectOperator<CloseSubpathOperator>(op, EPOP_h, kSourceFile, "Operation type mismatch CPE_Closer");
}

void CPE_Closer::AddToPath(Path& path, Point& current) const
{
    // The next segment starts where the closed figure began, as after h in content.
    const auto points = path.GetElements();
    // Counts down with an unsigned index: the test comes before the decrement, so the loop ends
    // after index 0 and is skipped for an empty path. That also means back() below is reached only
    // when there is a point.
    for (size_t i = points.size(); i-- > 0;)
        if (points[i].kind == PathPointKind::Start) {
            // A last figure that is already closed leaves current alone. For an open one from (10,
            // 10) through (50, 10) to (50, 50), current returns to (10, 10).
            if (!points.back().closesFigure)
                current = points[i].point;
            break;
        }
    path.CloseFigure();
}

void CPE_Closer::WriteContent(OperatorList& operators) const
{
    operators.Add(std::make_unique<CloseSubpathOperator>());
}

// Takes ownership. Once the subpath is closed, or when the element is null, the element is dropped
// without a word and destroyed on return, so add every step before closing.
void CPE_Subpath::AddElement(std::unique_ptr<CPath_Element> element)
{
    if (m_closed || !element)
        return;
    // Room for a short path's steps at once (a move, a few lines and a close is the usual
    // figure), instead of growing one step at a time.
    constexpr int32_t kFirstRoom = 8;
    if (m_elements.IsEmpty())
        m_elements.Reserve(kFirstRoom);
    m_elements.Add(std::move(element));
}

// The extra one makes this an upper count, and an empty subpath still gives 1.
size_t CPE_Subpath::PathPoints() const
{
    // One for a first figure begun by a line or a curve without a move.
    size_t points = 1;
    for (const std::unique_ptr<CPath_Element>& element : m_elements)
        points += element->PathPoints();
    return points;
}

void CPE_Subpath::AddToPath(Path& path, Point& current) const
{
    for (const std::unique_ptr<CPath_Element>& element : m_elements)
        element->AddToPath(path, current);
    if (m_closed)
        path.CloseFigure();
}

void CPE_Subpath::WriteContent(OperatorList& operators) const
{
    for (const std::unique_ptr<CPath_Element>& element : m_elements)
        element->WriteContent(operators);
    // The close is a flag and not an element, so it has to be written after the last step.
    if (m_closed)
        operators.Add(std::make_unique<CloseSubpathOperator>());
}

std::unique_ptr<CPath_Element> CPE_Subpath::Clone() const
{
    return CloneSubpath();
}

// Deep copy: each child is cloned, because the subpath is the sole owner of its elements. Returns
// the concrete type, for callers that go on to use subpath methods; Clone gives the same copy as a
// plain element.
std::unique_ptr<CPE_Subpath> CPE_Subpath::CloneSubpath() const
{
    auto copy = std::make_unique<CPE_Subpath>();
    for (const std::unique_ptr<CPath_Element>& element : m_elements)
        copy->m_elements.Add(element->Clone());
    copy->m_closed = m_closed;
    return copy;
}

bool CPE_Subpath::Equals(const CPath_Element& other) const
{
    // The exact type match is what makes the static_cast below valid.
    if (typeid(other) != typeid(*this))
        return false;
    const auto& subpath = static_cast<const CPE_Subpath&>(other);
    // Equal counts must be settled first, since the loop indexes both lists by this subpath's
    // count.
    if (subpath.m_closed != m_closed || subpath.Count() != Count())
        return false;
    for (int32_t i = 0; i < Count(); ++i)
        if (!m_elements[i]->Equals(*subpath.m_elements[i]))
            return false;
    return true;
}

void CPE_Subpath::CollectPoints(std::vector<Point>& points) const
{
    for (const std::unique_ptr<CPath_Element>& element : m_elements)
        element->CollectPoints(points);
}

namespace {

// TransformPoint changes its argument in place, so the work is done on a local point.
Point Map(const Matrix& matrix, float x, float y)
{
    Point point{x, y};
    matrix.TransformPoint(point);
    return point;
}

} // namespace

std::unique_ptr<CPath_Element> CPE_Move::Transformed(const Matrix& matrix) const
{
    const Point p = Map(matrix, m_values[0], m_values[1]);
    return std::make_unique<CPE_Move>(p.x, p.y);
}

std::unique_ptr<CPath_Element> CPE_Line::Transformed(const Matrix& matrix) const
{
    const Point p = Map(matrix, m_values[0], m_values[1]);
    return std::make_unique<CPE_Line>(p.x, p.y);
}

// Mapping the control points maps the whole curve, as a Bezier curve keeps its shape relation
// under an affine matrix.
std::unique_ptr<CPath_Element> CPE_C_Curve::Transformed(const Matrix& matrix) const
{
    const Point p1 = Map(matrix, m_values[0], m_values[1]);
    const Point p2 = Map(matrix, m_values[2], m_values[3]);
    const Point p3 = Map(matrix, m_values[4], m_values[5]);
    return std::make_unique<CPE_C_Curve>(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
}

// The implied first control point needs no mapping here: it is the current point, which the
// preceding element's own transform has already moved.
std::unique_ptr<CPath_Element> CPE_V_Curve::Transformed(const Matrix& matrix) const
{
    const Point p2 = Map(matrix, m_values[0], m_values[1]);
    const Point p3 = Map(matrix, m_values[2], m_values[3]);
    return std::make_unique<CPE_V_Curve>(p2.x, p2.y, p3.x, p3.y);
}

std::unique_ptr<CPath_Element> CPE_Y_Curve::Transformed(const Matrix& matrix) const
{
    const Point p1 = Map(matrix, m_values[0], m_values[1]);
    const Point p3 = Map(matrix, m_values[2], m_values[3]);
    return std::make_unique<CPE_Y_Curve>(p1.x, p1.y, p3.x, p3.y);
}

// May return a subpath instead of a rectangle, so callers can't rely on the type staying the same.
std::unique_ptr<CPath_Element> CPE_Rect::Transformed(const Matrix& matrix) const
{
    float a, b, c, d, e, f;
    matrix.GetValues(a, b, c, d, e, f);
    const float x = m_values[0], y = m_values[1], right = x + m_values[2], top = y + m_values[3];
    const Point origin = Map(matrix, x, y);
    // Without turn or shear it stays a rectangle. Signs are kept, so a mirror still reverses the
    // winding: 10 20 30 40 under 2 0 0 -1 0 0 becomes 20 -20 60 -40. The translation is already in
    // origin and must not touch width and height. The comparison is exact, so even a tiny b or c
    // leads to the four corners.
    if (b == 0.0f && c == 0.0f)
        return std::make_unique<CPE_Rect>(origin.x, origin.y, m_values[2] * a, m_values[3] * d);
    // Turned or sheared, the rectangle is a closed figure of four corners, walked as re walks it.
    auto figure = std::make_unique<CPE_Subpath>();
    figure->AddElement(std::make_unique<CPE_Move>(origin.x, origin.y));
    for (const Point& corner : {Map(matrix, right, y), Map(matrix, right, top), Map(matrix, x, top)})
        figure->AddElement(std::make_unique<CPE_Line>(corner.x, corner.y));
    // Must come last, as AddElement ignores steps once the figure is closed.
    figure->SetClosed(true);
    return figure;
}

// A rectangle among the elements may come back as a subpath, which then sits nested in the copy.
std::unique_ptr<CPath_Element> CPE_Subpath::Transformed(const Matrix& matrix) const
{
    auto copy = std::make_unique<CPE_Subpath>();
    for (const std::unique_ptr<CPath_Element>& element : m_elements)
        copy->m_elements.Add(element->Transformed(matrix));
    copy->m_closed = m_closed;
    return copy;
}

// Returns null for an operator that builds no path, so the caller must check before using the
// result; CPE_Subpath::AddElement accepts null and skips it.
std::unique_ptr<CPath_Element> MakePathElement(const PDFOperator& op)
{
    switch (op.GetType()) {
    case EPOP_m:
        return std::make_unique<CPE_Move>(op);
    case EPOP_l:
        return std::make_unique<CPE_Line>(op);
    case EPOP_c:
        return std::make_unique<CPE_C_Curve>(op);
    case EPOP_v:
        return std::make_unique<CPE_V_Curve>(op);
    case EPOP_y:
        return std::make_unique<CPE_Y_Curve>(op);
    case EPOP_re:
        return std::make_unique<CPE_Rect>(op);
    case EPOP_h:
        return std::make_unique<CPE_Closer>(op);
    default:
        return nullptr;
    }
}

} // namespace Zelk
