#pragma once

// The construction steps of a painted path (m, l, c, v, y, re, h) kept as objects, so that a
// path element can replay them into a drawing path, write them back as operators, be cloned and
// compared, and report its end points for its bounds. CPE_Subpath holds the steps of one path in
// order and owns them.
#include <array>
#include <memory>
#include <typeinfo>
#include <vector>

#include "engine/content/operators/PDFOperator.h"
#include "engine/objects/base/ZelkList.h"
#include "engine/objects/geometry/Point.h"

namespace Zelk {

class Matrix;
class Path;
class Rectangle;

class CPath_Element
{
public:
    virtual ~CPath_Element() = default;
    CPath_Element(const CPath_Element&) = delete;
    CPath_Element& operator=(const CPath_Element&) = delete;

    // Adds the step to the drawing path; current is the current point before and after it.
    virtual void AddToPath(Path& path, Point& current) const = 0;
    // The most points AddToPath adds, so that a path is built in one allocation: a figure's
    // first point is counted with its move, and with a close or a rectangle, after which the
    // next segment begins a figure of its own.
    virtual size_t PathPoints() const = 0;
    // Appends the step's operator.
    virtual void WriteContent(OperatorList& operators) const = 0;
    virtual std::unique_ptr<CPath_Element> Clone() const = 0;
    // Same class and equal values.
    virtual bool Equals(const CPath_Element& other) const = 0;
    // Appends the step's end points (control points are not bounds).
    virtual void CollectPoints(std::vector<Point>& points) const = 0;
    // A new step drawing the same under the matrix with its points mapped: what a clip is written
    // as, so that no cm (and no inverse of it) surrounds it.
    virtual std::unique_ptr<CPath_Element> Transformed(const Matrix& matrix) const = 0;

protected:
    CPath_Element() = default;
};

// A step of N coordinates; Equals compares class and values.
template <size_t N> class CPE_Values : public CPath_Element
{
public:
    const std::array<float, N>& GetValues() const { return m_values; }
    bool Equals(const CPath_Element& other) const override
    {
        return typeid(other) == typeid(*this) && static_cast<const CPE_Values&>(other).m_values == m_values;
    }

protected:
    explicit CPE_Values(const std::array<float, N>& values) : m_values(values) {}
    std::array<float, N> m_values;
};

// m: a new figure begins at (x, y).
class CPE_Move : public CPE_Values<2>
{
public:
    CPE_Move(float x, float y) : CPE_Values<2>({x, y}) {}
    // From an m operator; raises COperation_Exception 58 for any other.
    explicit CPE_Move(const PDFOperator& op);
    void AddToPath(Path& path, Point& current) const override;
    size_t PathPoints() const override { return 1; }
    void WriteContent(OperatorList& operators) const override;
    std::unique_ptr<CPath_Element> Clone() const override
    {
        return std::make_unique<CPE_Move>(m_values[0], m_values[1]);
    }
    std::unique_ptr<CPath_Element> Transformed(const Matrix& matrix) const override;
    void CollectPoints(std::vector<Point>& points) const override
    {
        points.push_back({m_values[0], m_values[1]});
    }
};

// l: a line to (x, y).
class CPE_Line : public CPE_Values<2>
{
public:
    CPE_Line(float x, float y) : CPE_Values<2>({x, y}) {}
    explicit CPE_Line(const PDFOperator& op);
    void AddToPath(Path& path, Point& current) const override;
    size_t PathPoints() const override { return 1; }
    void WriteContent(OperatorList& operators) const override;
    std::unique_ptr<CPath_Element> Clone() const override
    {
        return std::make_unique<CPE_Line>(m_values[0], m_values[1]);
    }
    std::unique_ptr<CPath_Element> Transformed(const Matrix& matrix) const override;
    void CollectPoints(std::vector<Point>& points) const override
    {
        points.push_back({m_values[0], m_values[1]});
    }
};

// c: a curve with controls (x1, y1) and (x2, y2) to (x3, y3).
class CPE_C_Curve : public CPE_Values<6>
{
public:
    CPE_C_Curve(float x1, float y1, float x2, float y2, float x3, float y3)
        : CPE_Values<6>({x1, y1, x2, y2, x3, y3})
    {
    }
    explicit CPE_C_Curve(const PDFOperator& op);
    void AddToPath(Path& path, Point& current) const override;
    size_t PathPoints() const override { return 3; }
    void WriteContent(OperatorList& operators) const override;
    std::unique_ptr<CPath_Element> Clone() const override;
    std::unique_ptr<CPath_Element> Transformed(const Matrix& matrix) const override;
    void CollectPoints(std::vector<Point>& points) const override
    {
        points.push_back({m_values[4], m_values[5]});
    }
};

// v: a curve whose first control is the current point, second (x2, y2), to (x3, y3).
class CPE_V_Curve : public CPE_Values<4>
{
public:
    CPE_V_Curve(float x2, float y2, float x3, float y3) : CPE_Values<4>({x2, y2, x3, y3}) {}
    explicit CPE_V_Curve(const PDFOperator& op);
    void AddToPath(Path& path, Point& current) const override;
    size_t PathPoints() const override { return 3; }
    void WriteContent(OperatorList& operators) const override;
    std::unique_ptr<CPath_Element> Clone() const override;
    std::unique_ptr<CPath_Element> Transformed(const Matrix& matrix) const override;
    void CollectPoints(std::vector<Point>& points) const override
    {
        points.push_back({m_values[2], m_values[3]});
    }
};

// y: a curve with first control (x1, y1) whose second control is its end (x3, y3).
class CPE_Y_Curve : public CPE_Values<4>
{
public:
    CPE_Y_Curve(float x1, float y1, float x3, float y3) : CPE_Values<4>({x1, y1, x3, y3}) {}
    explicit CPE_Y_Curve(const PDFOperator& op);
    void AddToPath(Path& path, Point& current) const override;
    size_t PathPoints() const override { return 3; }
    void WriteContent(OperatorList& operators) const override;
    std::unique_ptr<CPath_Element> Clone() const override;
    std::unique_ptr<CPath_Element> Transformed(const Matrix& matrix) const override;
    void CollectPoints(std::vector<Point>& points) const override
    {
        points.push_back({m_values[2], m_values[3]});
    }
};

// re: a closed figure of its own, walked from (x, y) along the width first; the current point
// stays where it was.
class CPE_Rect : public CPE_Values<4>
{
public:
    CPE_Rect(float x, float y, float width, float height) : CPE_Values<4>({x, y, width, height}) {}
    // At (x1, y1), with the absolute width and height of the rectangle.
    explicit CPE_Rect(const Rectangle& rectangle);
    explicit CPE_Rect(const PDFOperator& op);
    void AddToPath(Path& path, Point& current) const override;
    size_t PathPoints() const override { return 5; }
    void WriteContent(OperatorList& operators) const override;
    std::unique_ptr<CPath_Element> Clone() const override;
    std::unique_ptr<CPath_Element> Transformed(const Matrix& matrix) const override;
    void CollectPoints(std::vector<Point>& points) const override;
};

// h: closes the current figure; the current point goes back to where the figure began.
class CPE_Closer : public CPath_Element
{
public:
    CPE_Closer() = default;
    explicit CPE_Closer(const PDFOperator& op);
    void AddToPath(Path& path, Point& current) const override;
    size_t PathPoints() const override { return 1; }
    void WriteContent(OperatorList& operators) const override;
    std::unique_ptr<CPath_Element> Clone() const override { return std::make_unique<CPE_Closer>(); }
    std::unique_ptr<CPath_Element> Transformed(const Matrix&) const override { return Clone(); }
    bool Equals(const CPath_Element& other) const override { return typeid(other) == typeid(*this); }
    void CollectPoints(std::vector<Point>&) const override {}
};

// The steps of one path in order, owned; when closed, the figure is closed after them.
class CPE_Subpath : public CPath_Element
{
public:
    CPE_Subpath() = default;

    // Appends a step; nothing when the subpath is closed.
    void AddElement(std::unique_ptr<CPath_Element> element);
    int32_t Count() const { return m_elements.Count(); }
    const CPath_Element& At(int32_t index) const { return *m_elements.At(index); }
    bool IsClosed() const { return m_closed; }
    void SetClosed(bool closed) { m_closed = closed; }

    void AddToPath(Path& path, Point& current) const override;
    size_t PathPoints() const override;
    void WriteContent(OperatorList& operators) const override;
    std::unique_ptr<CPath_Element> Clone() const override;
    std::unique_ptr<CPath_Element> Transformed(const Matrix& matrix) const override;
    std::unique_ptr<CPE_Subpath> CloneSubpath() const;
    bool Equals(const CPath_Element& other) const override;
    void CollectPoints(std::vector<Point>& points) const override;

private:
    ZelkList<std::unique_ptr<CPath_Element>> m_elements;
    bool m_closed = false;
};

// The step of a path construction operator (m, l, c, v, y, re, h); null for any other operator.
std::unique_ptr<CPath_Element> MakePathElement(const PDFOperator& op);

} // namespace Zelk
