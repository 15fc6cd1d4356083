#pragma once

// Pen: how outlines are stroked: colour (or a brush that paints the stroke), width, miter limit,
// PDF line cap and join, and a dash pattern. The width is measured under the pen's own Matrix
// (bound to the pen), which acts before the user space of the stroke; a width of 0 strokes the
// thinnest line, one device pixel wide at any scale. Held by shared pointer; a brush pen shares
// its brush.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/objects/geometry/Matrix.h"

typedef struct _cairo cairo_t;

namespace Zelk {

class Brush;

class Pen final : public ITransformer
{
public:
    // A pen of the ARGB colour (straight alpha) and width; butt caps, miter joins, miter limit
    // 10, solid.
    Pen(uint32_t argb, float width);
    // A pen whose strokes the brush paints (a texture or pattern stroke), placed in the user
    // space of the stroke.
    static std::shared_ptr<Pen> PenFromBrush(std::shared_ptr<const Brush> brush, float width);

    ~Pen() = default;
    // The matrix is bound to this object: a pen never moves or copies.
    Pen(const Pen&) = delete;
    Pen& operator=(const Pen&) = delete;

    // The pen reads its matrix when it strokes: nothing to do on a change.
    void MatrixChanged() override {}

    void SetColor(uint32_t argb) { m_argb = argb; }
    // The colour; opaque black for a pen painted by a brush.
    uint32_t GetColor() const { return m_brush ? 0xFF000000u : m_argb; }
    void SetWidth(float width) { m_width = width; }
    float GetWidth() const { return m_width; }
    void SetMiterLimit(float limit) { m_miterLimit = limit; }
    float GetMiterLimit() const { return m_miterLimit; }
    // PDF line cap: 0 butt, 1 round, 2 projecting square (dashes are capped alike). Any other
    // value leaves the pen as it is.
    void SetLineCap(int32_t cap);
    int32_t GetLineCap() const { return m_cap; }
    // PDF line join: 0 miter, 1 round, 2 bevel. Any other value leaves the pen as it is.
    void SetLineJoin(int32_t join);
    int32_t GetLineJoin() const { return m_join; }
    // Dash and gap lengths in multiples of the width (an odd count repeats once); an empty
    // array makes the pen solid. The lengths become absolute when the pen strokes.
    void SetDashArray(std::span<const float> dashes) { m_dashes.assign(dashes.begin(), dashes.end()); }
    // Empty when the pen is solid.
    const std::vector<float>& GetDashArray() const { return m_dashes; }
    // Where in the dash pattern the stroke begins, in the pen's own units (not multiples of the
    // width).
    void SetDashOffset(float offset) { m_dashOffset = offset; }
    float GetDashOffset() const { return m_dashOffset; }

    Matrix& GetMatrix() { return m_matrix; }
    const Matrix& GetMatrix() const { return m_matrix; }
    // The brush of a brush pen; null for a colour pen.
    const std::shared_ptr<const Brush>& GetBrush() const { return m_brush; }

    // Strokes the context's current path, which is kept, under the context's transform with the
    // pen's matrix acting first; the context's state is left as it was. A dash pattern that
    // cairo cannot draw (a negative or not finite length, or all lengths 0) strokes solid.
    void Stroke(cairo_t* context) const;
    // How far, in device pixels, a stroke under the context's transform reaches at most beyond
    // the path it outlines: half its width grown by the transform, by the miter limit for
    // miter joins and to the corner of a projecting cap (the thinnest width included).
    double DeviceReach(cairo_t* context) const;

private:
    // The space a stroke is measured in: the context's transform after the pen's matrix, or
    // the device for a hairline.
    struct StrokeSpace
    {
        bool hairline = false;
        // The line width there, the thinnest width applied.
        double width = 1.0;
        // The square root of the area scale from that space to the device.
        double expansion = 1.0;
    };
    // Sets the context's transform to the stroke's space and tells about it.
    StrokeSpace EnterStrokeSpace(cairo_t* context) const;

    uint32_t m_argb;
    float m_width;
    float m_miterLimit = 10.0f;
    int32_t m_cap = 0;
    int32_t m_join = 0;
    std::vector<float> m_dashes;
    float m_dashOffset = 0.0f;
    std::shared_ptr<const Brush> m_brush;
    Matrix m_matrix{this};
};

} // namespace Zelk
