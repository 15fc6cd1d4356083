/*
 * Holds the parts of the drawing surface that need no device: the current pen, brush and font,
 * pens and brushes made from colours, and fallbacks built on the virtual operations. Glyph runs
 * become one path that goes to FillPath, and the form under a matrix changes the transform inside
 * a saved state before calling the plain form. What reaches pixels is left to the overrides.
 */
#include "engine/content/canvas/Canvas.h"

#include "engine/content/colour/Color.h"
#include "engine/objects/geometry/Path.h"

namespace Zelk {

// The font, then the brush, then the pen.
Canvas::~Canvas()
{
    m_font.reset();
    m_brush.reset();
    m_pen.reset();
}

// Pen, brush, font, opacities and blend mode survive a reset; the reference canvas is ignored
// here.
void Canvas::Reset(float width, float height, Canvas*)
{
    m_width = width;
    m_height = height;
    m_transform.SetIdentity();
}

std::shared_ptr<Pen> Canvas::CreatePen(uint32_t argb, float width) const
{
    return std::make_shared<Pen>(argb, width);
}

std::shared_ptr<Pen> Canvas::CreatePenForColor(const std::shared_ptr<Color>& color) const
{
    return color ? color->CreatePen(strokeAlpha) : nullptr;
}

std::shared_ptr<Brush> Canvas::CreateBrush(uint32_t argb) const
{
    return std::make_shared<Brush>(argb);
}

std::shared_ptr<Brush> Canvas::CreateBrushForColor(const std::shared_ptr<Color>& color) const
{
    return color ? color->CreateBrush(fillAlpha) : nullptr;
}

void Canvas::FillGlyphs(std::span<const GlyphPlacement> glyphs, const Matrix& glyphMatrix, const Brush& brush)
{
    // The winding rule keeps overlapping glyphs of the same direction solid, where even-odd would
    // punch holes.
    Path run(Path::kFillWinding);
    for (const GlyphPlacement& glyph : glyphs) {
        if (!glyph.outline || !*glyph.outline)
            continue;
        Matrix place(glyphMatrix);
        place.Translate(glyph.offset, glyph.offsetY, false);
        // One assignment: every change of a path's matrix transforms its points.
        const std::shared_ptr<Path> placed = (*glyph.outline)->Clone();
        // The clone matters: assigning the matrix to the font's shared outline would move that
        // glyph for every later use.
        placed->GetMatrix() = place;
        run.AddPath(*placed);
    }
    FillPath(run, brush);
}

void Canvas::FillGlyphs(std::span<const GlyphPlacement> glyphs, const Matrix& glyphMatrix, const Brush& brush,
                        const Matrix& matrix)
{
    // Saving comes before the multiplication, so the guard brings back the unmultiplied transform.
    SaveState();
    const CanvasStateGuard restore(this);
    Matrix::Multiply(matrix, m_transform, m_transform);
    FillGlyphs(glyphs, glyphMatrix, brush);
}

bool Canvas::FillFontGlyphs(const std::shared_ptr<FontResource>&, std::span<const FontGlyph>, const Matrix&,
                            const Brush&, const Matrix&)
{
    return false;
}

bool Canvas::DrawJpegImage(const Image&, std::vector<uint8_t>, uint64_t)
{
    return false;
}

void Canvas::SetSmoothClipPath(const Path& path, int32_t combineMode)
{
    const bool antialias = IsAntialias();
    SetAntialias(true);
    // The clip must be set between the two switches, while smoothing is on.
    SetClipPath(path, combineMode);
    SetAntialias(antialias);
}

void Canvas::SetPen(uint32_t argb)
{
    // The old pen is destroyed here, so a pointer from an earlier GetPen dangles.
    m_pen = std::make_unique<Pen>(argb, 1.0f);
}

void Canvas::SetBrush(uint32_t argb)
{
    m_brush = std::make_unique<Brush>(argb);
}

void Canvas::SetFont(const CUString& family, float sizeInPixels)
{
    m_font = std::make_unique<Font>(family, sizeInPixels);
}

} // namespace Zelk
