#pragma once

// The pattern resources: CPattern_Tiling (pattern type 1, a stream whose content is a cell drawn
// repeatedly) and CPattern_Shading (pattern type 2, a dictionary holding a shading), built with
// no arguments and loaded by the pattern factory of the document's Repository, shared by every
// colour that paints with them. A pattern makes the brush a fill or stroke paints with: its cell
// or shading rendered into a bitmap at the device's scale, kept per scale and colour so that
// redrawing a page renders nothing again, and repeated by cairo. Saved as read.
#include <cstdint>
#include <memory>

#include "engine/content/canvas/KeptBitmaps.h"
#include "engine/content/resources/StandInResource.h"
#include "engine/objects/base/CacheBudgets.h"
#include "engine/objects/geometry/Matrix.h"
#include "engine/objects/geometry/Point.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {

class Brush;
class Canvas;
class CGraphics_State;
class Color;
struct DrawContext;
class Image;
class PageElementSequence;
class PageRepository;
class Path;
class Pen;
class Repository;
class Shading;

class CPattern : public StandInResource
{
public:
    // A brush bitmap may have at most this many pixels, and this many on a side: a pattern whose
    // cell would need more is rendered at a lower resolution.
    static constexpr int64_t kMaxBrushPixels = int64_t{2048} * 2048;
    static constexpr int32_t kMaxBrushSide = 4096;
    // The bitmaps one pattern keeps, for as many scales and colours; their bytes count with every
    // other kept bitmap's against kBudgetKeptBitmapBytes.
    static constexpr size_t kCacheEntries = kBudgetPatternBitmaps;

    ~CPattern() override;

    int32_t GetPatternType() const { return m_patternType; }
    // Pattern space to the default space of the pattern's parent (the page or the form).
    const Matrix& GetPatternMatrix() const { return m_matrix; }

    // Draws the cell content or the shading onto the context's canvas, in pattern space.
    virtual void Draw(const DrawContext& context) = 0;
    // The brush that paints the pattern on a canvas whose transform is userToDevice, for an
    // element whose CTM is ctm (the pattern keeps to its parent's space, not the element's): the
    // bitmap repeated under the pattern matrix followed by the inverse of the CTM. color paints
    // an uncoloured tiling pattern (null: black); opacity scales the pattern's. deviceArea is the
    // canvas's area in device pixels: a pattern without bounds of its own renders no more than
    // the part of it that falls there. Null when the pattern can paint nothing (no cell, zero or
    // negative steps, an empty box, no shading, nothing on the device).
    virtual std::shared_ptr<Brush> MakeBrush(float opacity, const Matrix& userToDevice, const Matrix& ctm,
                                             const Color* color, const Extent& deviceArea) = 0;
    // Drops the kept bitmaps.
    void ReleaseContent();

protected:
    explicit CPattern(int32_t patternType);

    // Keeps the object (it is saved as read) and reads the Matrix.
    void DoLoad(PDFObject& object, ResourceContext& context) override;
    void DoUnload() override;

    struct CacheKey
    {
        float values[10] = {};
        uint32_t argb = 0;
        bool operator==(const CacheKey& other) const;
    };
    // The bitmap kept for the key, or the one render makes (kept then); null when render makes
    // none.
    template <class Render> std::shared_ptr<Image> CachedBitmap(const CacheKey& key, Render&& render);
    // The pattern's place on the device: the matrix, the inverse of the CTM, the canvas transform.
    Matrix PatternToDevice(const Matrix& userToDevice, const Matrix& ctm) const;
    Matrix PatternToUser(const Matrix& ctm) const;

    Repository* m_repository = nullptr;

private:
    int32_t m_patternType;
    Matrix m_matrix;
    // The bitmaps, their bytes counted with every kept bitmap's (BitmapLedger).
    struct KeptCell
    {
        CacheKey key;
        std::shared_ptr<Image> image;
    };
    KeptBitmaps<KeptCell> m_cache{kCacheEntries};
};

class CPattern_Tiling : public CPattern
{
public:
    CPattern_Tiling();
    ~CPattern_Tiling() override;

    // PaintType: 1 coloured, 2 uncoloured (painted in the colour of the pattern colour); 0 when
    // the pattern is not loaded or has none.
    int32_t GetPaintType() const;
    int32_t GetTilingType() const { return m_tilingType; }
    const Rectangle& GetCellBox() const { return m_bbox; }
    float GetXStep() const { return m_xStep; }
    float GetYStep() const { return m_yStep; }
    std::shared_ptr<PageElementSequence> GetContent() const;

    void Draw(const DrawContext& context) override;
    // The cell, clipped to its box, rendered into a bitmap of one step by one step at the
    // device's scale (capped); an uncoloured cell takes the colour and keeps its coverage.
    std::shared_ptr<Brush> MakeBrush(float opacity, const Matrix& userToDevice, const Matrix& ctm,
                                     const Color* color, const Extent& deviceArea) override;

protected:
    // PaintType, TilingType, BBox, XStep, YStep, the Resources (none: an empty dictionary) and
    // the content loaded into elements as far as it loads; a cell met again while it loads (one
    // that paints with its own pattern) raises CDocument_Exception 21 (LoadStreamContent).
    void DoLoad(PDFObject& object, ResourceContext& context) override;
    void DoUnload() override;

private:
    int32_t m_paintType = 0;
    int32_t m_tilingType = 0;
    Rectangle m_bbox;
    float m_xStep = 0.0f;
    float m_yStep = 0.0f;
    std::shared_ptr<PageRepository> m_resources;
    std::shared_ptr<PageElementSequence> m_content;
};

class CPattern_Shading : public CPattern
{
public:
    // The smoothness a shading pattern without an ExtGState is drawn with.
    static constexpr float kDefaultSmoothness = 0.002f;

    CPattern_Shading();
    ~CPattern_Shading() override;

    const std::shared_ptr<Shading>& GetShading() const { return m_shading; }
    const std::shared_ptr<CGraphics_State>& GetExtGState() const { return m_extGState; }

    // The Background over the canvas's whole clip, then the shading.
    void Draw(const DrawContext& context) override;
    // The shading's box rendered at the device's scale (capped), for strokes and text; a shading
    // without a BBox renders the part of it that falls on the canvas.
    std::shared_ptr<Brush> MakeBrush(float opacity, const Matrix& userToDevice, const Matrix& ctm,
                                     const Color* color, const Extent& deviceArea) override;
    // Fills the path (in the canvas's user space, the CTM being ctm) with the pattern: the
    // Background and the shading drawn straight onto the context's canvas under a clip of the
    // path, at the canvas's opacity, with no bitmap between.
    void FillPath(const DrawContext& context, const Path& path, const Matrix& ctm);

protected:
    // Matrix, ExtGState and Shading.
    void DoLoad(PDFObject& object, ResourceContext& context) override;
    void DoUnload() override;

private:
    std::shared_ptr<Shading> m_shading;
    std::shared_ptr<CGraphics_State> m_extGState;
};

// What paths and text runs paint with on the canvas, whose transform is the CTM followed by the
// device's: a pattern colour's brush laid out in the pattern's own space (its matrix followed by
// the inverse of the CTM) at the canvas's scale, null for a pattern that paints nothing; any
// other colour's brush or pen from the canvas.
std::shared_ptr<Brush> BrushForColor(Canvas& canvas, const std::shared_ptr<Color>& color, float opacity,
                                     const Matrix& ctm);
std::shared_ptr<Pen> PenForColor(Canvas& canvas, const std::shared_ptr<Color>& color, float opacity,
                                 const Matrix& ctm);
// Fills the path on the context's canvas with the colour when it is a shading pattern's (see
// CPattern_Shading::FillPath) and says so; false for any other colour and for a function-based
// shading, which paint through BrushForColor.
bool FillWithShadingPattern(const DrawContext& context, const Path& path, const std::shared_ptr<Color>& color,
                            const Matrix& ctm);

} // namespace Zelk
