#pragma once

// Canvas: the engine's one drawing surface. Page elements, page images, printing, annotation
// appearances, pattern tiles and the GUI's frames all draw through it. A canvas carries the
// transform from the caller's coordinates to device pixels, a current pen, brush and font (owned
// by the canvas) for the operations whose names end in Current and for text, the opacities and
// blend mode of the graphics state being drawn, and a stack of saved states. CairoCanvas is the
// implementation; whoever makes a canvas owns it. CanvasStateGuard restores a saved state when a
// scope ends. No operation throws.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/content/canvas/Brush.h"
#include "engine/content/canvas/Font.h"
#include "engine/content/canvas/Pen.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/geometry/Matrix.h"
#include "engine/objects/geometry/Point.h"

namespace Zelk {

class Color;
class FontResource;
class Image;
class ImageAttributes;
class Path;
class Quadrangle;
class Rectangle;
class Region;

// One glyph of a text run to fill: the font's outline and how far along the run's x and y axes,
// in the canvas's user space, it is moved after the run's glyph matrix (a vertical run's glyphs
// move down its column). The outline is lent by the font, which keeps it, never changed, as long
// as the font lives (the drawn run holds its font): the pointer is to the font's own shared
// pointer, so that a glyph drawn counts no use of it and a cache that keeps the outline beyond
// the draw copies that pointer. Null, or pointing to null, for a glyph without an outline.
struct GlyphPlacement
{
    const std::shared_ptr<const Path>* outline = nullptr;
    float offset = 0.0f;
    float offsetY = 0.0f;
};

// One glyph of a run handed over as a glyph of its font's program: the glyph id in the program,
// its offsets as a GlyphPlacement's, and the Unicode value it shows (0 when none is known).
struct FontGlyph
{
    uint32_t glyphId = 0;
    float offset = 0.0f;
    float offsetY = 0.0f;
    uint32_t unicode = 0;
};

// How SetClipRegion and SetClipPath combine the new shape with the clip in force.
enum ClipCombineMode : int32_t
{
    kClipReplace = 0,
    kClipIntersect = 1,
    kClipUnion = 2,
};

class Canvas : public ITransformer
{
public:
    virtual ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // A new memory canvas of the size (rounded to whole pixels) on this canvas's device, with
    // its metrics; null when this canvas is itself a memory canvas or no surface can be made.
    virtual std::unique_ptr<Canvas> CreateCompatible(float width, float height) = 0;
    // Sets the size and the identity transform. An implementation rebinds the canvas to the
    // reference canvas's device when it is one of its own (a memory canvas gets pixels of the
    // new size).
    virtual void Reset(float width, float height, Canvas* reference);

    // The device's width and height in pixels, in millimetres, and its pixels per inch.
    virtual Extent GetDeviceResolution() const = 0;
    virtual Extent GetDeviceSizeMM() const = 0;
    virtual Extent GetDeviceDPI() const = 0;

    // A copy of the transform, without listener.
    Matrix GetMatrix() const { return Matrix(m_transform); }
    // The transform itself: what callers assign to it reaches the device at once.
    Matrix& MatrixRef() { return m_transform; }

    // Pushes the transform, the clip, antialiasing, interpolation, the opacities and the blend
    // mode; RestoreState pops them (nothing on an empty stack). They nest.
    virtual void SaveState() = 0;
    virtual void RestoreState() = 0;

    std::shared_ptr<Pen> CreatePen(uint32_t argb, float width) const;
    // The colour's pen with the canvas's strokeAlpha; null without a colour.
    std::shared_ptr<Pen> CreatePenForColor(const std::shared_ptr<Color>& color) const;
    std::shared_ptr<Brush> CreateBrush(uint32_t argb) const;
    // The colour's brush with the canvas's fillAlpha; null without a colour.
    std::shared_ptr<Brush> CreateBrushForColor(const std::shared_ptr<Color>& color) const;
    // The current pen (width 1), brush and font, each replacing the one before.
    void SetPen(uint32_t argb);
    void SetBrush(uint32_t argb);
    void SetFont(const CUString& family, float sizeInPixels);
    const Pen* GetPen() const { return m_pen.get(); }
    const Brush* GetBrush() const { return m_brush.get(); }
    const Font* GetFont() const { return m_font.get(); }

    // Rectangles and ellipses: the rectangle whose left edge is x1 and whose top edge is y2, of
    // width |x2 − x1| and height |y2 − y1| (an ellipse is inscribed in it). "Under a matrix": the
    // matrix acts before the canvas transform for that one call. Draw forms fill, then outline;
    // the Current forms outline with the current pen, then fill with the current brush, each
    // when there is one.
    virtual void DrawRectangle(const Rectangle& rectangle, const Pen& pen, const Brush& brush,
                               const Matrix& matrix) = 0;
    virtual void FillRectangle(const Rectangle& rectangle, const Brush& brush, const Matrix& matrix) = 0;
    virtual void StrokeRectangle(const Rectangle& rectangle, const Pen& pen, const Matrix& matrix) = 0;
    virtual void DrawRectangleCurrent(const Rectangle& rectangle) = 0;
    virtual void DrawEllipse(const Rectangle& rectangle, const Pen& pen, const Brush& brush,
                             const Matrix& matrix) = 0;
    virtual void FillEllipse(const Rectangle& rectangle, const Brush& brush, const Matrix& matrix) = 0;
    virtual void StrokeEllipse(const Rectangle& rectangle, const Pen& pen, const Matrix& matrix) = 0;
    virtual void DrawEllipseCurrent(const Rectangle& rectangle) = 0;
    // The rectangle at (x1, y1) of the absolute width and height with corners of the radius
    // (at most half the shorter side), antialiased for this call whatever the canvas's setting.
    virtual void StrokeRoundedRectangle(const Rectangle& rectangle, float radius, const Pen& pen,
                                        const Matrix& matrix) = 0;
    virtual void StrokeQuadrangle(const Quadrangle& quad, const Pen& pen, const Matrix& matrix) = 0;
    virtual void StrokeLine(const Point& from, const Point& to, const Pen& pen, const Matrix& matrix) = 0;
    virtual void DrawLineCurrent(const Point& from, const Point& to) = 0;
    // Polygons are closed; filled by the non-zero winding rule, but in the Current form, which
    // outlines and then fills by the even-odd rule.
    virtual void FillPolygon(std::span<const Point> points, const Brush& brush, const Matrix& matrix) = 0;
    virtual void StrokePolygon(std::span<const Point> points, const Pen& pen, const Matrix& matrix) = 0;
    virtual void DrawPolygonCurrent(std::span<const Point> points) = 0;
    virtual void FillRegion(const Region& region, const Brush& brush, const Matrix& matrix) = 0;

    // Inverts the colour of every device pixel inside the shape (alpha kept); inverting the same
    // shape twice gives the pixels back. A quadrangle or rectangle is mapped by the matrix and
    // then the transform; a region by the transform and then the matrix.
    virtual void InvertQuadrangle(const Quadrangle& quad, const Matrix& matrix) = 0;
    virtual void InvertRectangle(const Rectangle& rectangle, const Matrix& matrix) = 0;
    virtual void InvertRegion(const Region& region, const Matrix& matrix) = 0;

    // The string in the current font and brush with its top-left at the origin of the current
    // space; nothing without both.
    virtual void DrawText(const CUString& text) = 0;
    virtual void StrokePath(const Path& path, const Pen& pen) = 0;
    // By the path's own fill mode.
    virtual void FillPath(const Path& path, const Brush& brush) = 0;
    // Fills each glyph's outline, mapped by the glyph matrix and then moved by its offset, as
    // FillPath of their union would. Here that union is built and filled; a canvas may instead
    // paint the brush through coverage masks it keeps of the glyphs.
    virtual void FillGlyphs(std::span<const GlyphPlacement> glyphs, const Matrix& glyphMatrix,
                            const Brush& brush);
    // The same under a matrix: as though the matrix were multiplied onto the transform for this
    // one call (the glyph matrix, the offsets and the brush in the space it maps from), the
    // transform itself left as it is. Here the state is saved, changed and put back; a canvas may
    // place the glyphs by the product without touching its state.
    virtual void FillGlyphs(std::span<const GlyphPlacement> glyphs, const Matrix& glyphMatrix,
                            const Brush& brush, const Matrix& matrix);
    // Whether the canvas keeps text as text (a vector canvas writing a PDF): runs are then offered
    // to FillFontGlyphs first. False here.
    virtual bool KeepsTextAsText() const { return false; }
    // Fills the run as glyphs of the font's own program, placed as FillGlyphs under the matrix
    // places their outlines; false, with nothing drawn, when the canvas cannot hand that font
    // over, and the caller fills the outlines instead. Here always false.
    virtual bool FillFontGlyphs(const std::shared_ptr<FontResource>& font, std::span<const FontGlyph> glyphs,
                                const Matrix& glyphMatrix, const Brush& brush, const Matrix& matrix);
    // What is painted between Begin and End is one knockout group, as PDF paints the fill and
    // stroke of one path or text run under opacity or a blend mode: the paints after KnockOut
    // replace, where they cover, what the earlier ones left, so a translucent stroke never
    // shows its own fill through it, and the group meets the canvas once, in the blend mode in
    // force at Begin. Everything painted in the group lies inside the fill of the path and, with
    // a pen, its stroke (both in the current space), so the group covers no more than that. The
    // calls pair up (KnockoutGroup does it); the base canvas draws straight through.
    virtual void BeginKnockoutGroup(const Path& /*path*/, const Pen* /*pen*/) {}
    virtual void KnockOut() {}
    virtual void EndKnockoutGroup() {}
    // Whether a fill and a stroke of one element must be painted as a knockout group: under an
    // opacity below 1 or a blend mode, where the two would otherwise composite twice.
    bool NeedsKnockoutGroup() const { return fillAlpha < 1.0f || strokeAlpha < 1.0f || blendMode != 0; }
    // The whole image onto (0, 0, w, h) of the current space, one unit per pixel, at fillAlpha
    // (an image is painted as a fill is).
    virtual void DrawImageWithAttributes(const Image& image, const ImageAttributes& attributes) = 0;
    // The same without attributes.
    virtual void DrawImage(const Image& image) = 0;
    // Whether the canvas writes pictures as their file encodes them (a vector canvas writing a
    // PDF): pictures of JPEG data are then offered to DrawJpegImage first. False here.
    virtual bool TakesEncodedPictures() const { return false; }
    // Draws the image as DrawImage does, written as the JPEG data it was decoded from (one or
    // three components, as its file holds them); the image's alpha, where it has any, is the mask
    // the data are drawn through. id names the picture, so that the canvas writes it once however
    // often it is drawn (the same id always goes with the same data). False, with nothing drawn,
    // when the canvas cannot, and the caller draws the image instead. Here always false.
    virtual bool DrawJpegImage(const Image& image, std::vector<uint8_t> jpeg, uint64_t id);
    // Paints the brush (which carries its own opacity) through the image's alpha, after the
    // attributes, sampled nearest-neighbour: the image lies on (0, 0, w, h) of the space the
    // placement maps into the current one, while the brush keeps the current space.
    virtual void FillMask(const Image& mask, const ImageAttributes& attributes, const Matrix& placement,
                          const Brush& brush) = 0;

    // Combines the clip with the region or path (ClipCombineMode; other modes change nothing),
    // both mapped by the current transform.
    virtual void SetClipRegion(const Region& region, int32_t combineMode) = 0;
    virtual void SetClipPath(const Path& path, int32_t combineMode) = 0;
    // SetClipPath with the path's edges antialiased whatever the canvas's setting, which is left
    // as it was: a clip of the content (a page starts unsmoothed, and its paths turn smoothing on
    // as they draw), smooth as the paths and text it clips.
    void SetSmoothClipPath(const Path& path, int32_t combineMode);
    // The clip as a new region in device pixels; the whole surface when nothing clips.
    virtual std::shared_ptr<Region> GetClip() = 0;
    // Where a list of clips starts combining from: the clip, transform and antialiasing in force,
    // which decide what the list makes of it.
    struct ClipStart
    {
        std::shared_ptr<const void> clip;
        Matrix transform;
        bool antialias = true;
    };
    virtual ClipStart GetClipStart() const = 0;
    // Clips combined once and reused: elements sharing one list of clips set it from the result
    // remembered for the list (key) and its start instead of combining every clip again.
    // RecallClip makes the clip the remembered one and says true, or changes nothing and says
    // false; RememberClip remembers the clip in force for the key and start, holding the key.
    virtual bool RecallClip(const void* key, const ClipStart& start) = 0;
    virtual void RememberClip(std::shared_ptr<const void> key, const ClipStart& start) = 0;
    // Paints the whole clip with the colour's brush.
    virtual void FillClip(const std::shared_ptr<Color>& color) = 0;
    // Sets every pixel of the surface to the colour, clip and blending disregarded.
    virtual void Clear(uint32_t argb) = 0;
    // Width and height of the string in the current font; (0, 0) without one.
    virtual Extent MeasureText(const CUString& text) = 0;

    // Pixel transfers into a destination canvas: the rectangle (0, 0, sourceSize) of this
    // canvas under the source matrix onto (0, 0, destinationSize) of the destination under the
    // destination matrix (sizes rounded to whole pixels), pixels replaced, nearest sampling.
    // False when either canvas cannot take part.
    virtual bool StretchTo(Canvas& destination, const Extent& destinationSize, const Extent& sourceSize,
                           const Matrix& destinationMatrix, const Matrix& sourceMatrix) = 0;
    virtual bool CopyTo(Canvas& destination, const Extent& size, const Matrix& destinationMatrix,
                        const Matrix& sourceMatrix) = 0;

    // High-quality (smooth) or nearest-neighbour sampling of images.
    virtual void SetHighQualityInterpolation(bool highQuality) = 0;
    virtual bool IsHighQualityInterpolation() const = 0;
    virtual void SetAntialias(bool antialias) = 0;
    virtual bool IsAntialias() const = 0;
    // Every pixel to white when the integer average of its blue, green and red is 128 or more,
    // else to black; alpha stays.
    virtual void ConvertToBlackAndWhite() = 0;

    float GetWidth() const { return m_width; }
    float GetHeight() const { return m_height; }

    // The stop flag of the drawing in progress (see DrawContext): while it is set every drawing
    // operation returns at once. Null when none is lent.
    void SetStopFlag(const std::atomic<bool>* stop) { m_stop = stop; }
    const std::atomic<bool>* GetStopFlag() const { return m_stop; }
    bool IsStopped() const { return m_stop && m_stop->load(std::memory_order_relaxed); }

    // The opacities given to pens and brushes made from colours (and fillAlpha to images), and
    // the blend mode (BlendModes.h) every drawing operation composites in; element drawing sets
    // them directly.
    float strokeAlpha = 1.0f;
    float fillAlpha = 1.0f;
    int32_t blendMode = 0;

protected:
    Canvas(float width, float height) : m_width(width), m_height(height) {}

    Matrix m_transform{this};
    float m_width;
    float m_height;

private:
    std::unique_ptr<Pen> m_pen;
    std::unique_ptr<Brush> m_brush;
    std::unique_ptr<Font> m_font;
    const std::atomic<bool>* m_stop = nullptr;
};

// A knockout group on the canvas for a scope (none when not active), ended on every way out;
// what it paints stays inside the path's fill and the pen's stroke of it.
class KnockoutGroup
{
public:
    KnockoutGroup(Canvas& canvas, bool active, const Path& path, const Pen* pen)
        : m_canvas(active ? &canvas : nullptr)
    {
        if (m_canvas)
            m_canvas->BeginKnockoutGroup(path, pen);
    }
    ~KnockoutGroup()
    {
        if (m_canvas)
            m_canvas->EndKnockoutGroup();
    }
    KnockoutGroup(const KnockoutGroup&) = delete;
    KnockoutGroup& operator=(const KnockoutGroup&) = delete;
    void KnockOut()
    {
        if (m_canvas)
            m_canvas->KnockOut();
    }

private:
    Canvas* m_canvas;
};

// Restores the canvas's state when the scope ends; made right after Canvas::SaveState, so that
// every way out of a drawing restores what it changed.
class CanvasStateGuard
{
public:
    explicit CanvasStateGuard(Canvas* canvas) : m_canvas(canvas) {}
    ~CanvasStateGuard()
    {
        if (m_canvas)
            m_canvas->RestoreState();
    }
    CanvasStateGuard(const CanvasStateGuard&) = delete;
    CanvasStateGuard& operator=(const CanvasStateGuard&) = delete;

private:
    Canvas* m_canvas;
};

} // namespace Zelk
