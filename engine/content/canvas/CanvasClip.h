#pragma once

// CanvasClip: a cairo canvas's record of its clip in device space. While only intersections are
// in force the clip is a list of shapes (paths in device pixels, with their fill rule and
// antialiasing) that cairo intersects natively; a true union turns it into a coverage mask the
// size of the surface, which the canvas then composites every drawing through. A record never
// changes once made: combining makes a new one, so saved states share them freely.
#include <memory>
#include <mutex>
#include <vector>

#include "engine/content/canvas/CairoHandles.h"
#include "engine/content/canvas/DrawingBudgets.h"
#include "engine/content/canvas/MaskCompositing.h"

namespace Zelk {

class Region;

// One shape of a clip: a path in device pixels.
struct ClipShape
{
    CairoPath path;
    cairo_fill_rule_t fillRule = CAIRO_FILL_RULE_WINDING;
    cairo_antialias_t antialias = CAIRO_ANTIALIAS_DEFAULT;

    // Intersects the context's clip with the shape; the context's transform, fill rule and
    // antialiasing are left as they were.
    void ClipTo(cairo_t* context) const;
    // Fills the shape with the context's source (device space), leaving its state as it was.
    void FillOn(cairo_t* context) const;
    // Whether every pixel of the box (device pixels) lies wholly inside the shape, its edges at
    // least a pixel away, so that what is drawn within the box looks the same unclipped. False
    // when that cannot be told cheaply (a shape of too many edges or of curves too long).
    bool CoversBox(const PixelBox& box) const;

private:
    struct Edge
    {
        double x0, y0, x1, y1;
    };
    // The shape's outline as straight edges, every subpath closed, its curves flattened to within
    // a quarter of a pixel; made when first asked for (the shape may be shared between canvases).
    void MakeOutline() const;

    mutable std::once_flag m_outlineOnce;
    mutable std::vector<Edge> m_outline;
    mutable bool m_outlineUsable = false;
};

class CanvasClip
{
public:
    // Intersections cairo keeps as shapes before they become one coverage mask: cairo intersects
    // every shape again for each drawing, so a file that adds clips without end would make each
    // drawing cost all of them.
    static constexpr size_t kMaxClipShapes = kBudgetClipShapes;

    // The clip after the shape is combined in the mode (0 replace, 1 intersect, 2 union) with
    // `current` (null: nothing clips) on a surface of width × height pixels. Null when nothing
    // clips afterwards either (a union with no clip).
    static std::shared_ptr<const CanvasClip> Combine(const std::shared_ptr<const CanvasClip>& current,
                                                     std::shared_ptr<const ClipShape> shape, int32_t mode,
                                                     int width, int height);

    // Makes the context's own clip this record's (for a mask record: no cairo clip at all).
    void ApplyTo(cairo_t* context) const;
    // Whether drawing within the box (device pixels) looks the same without the clip: the clip
    // is native and every shape covers the box wholly (ClipShape::CoversBox).
    bool Covers(const PixelBox& box) const;
    // The A8 coverage of a union, null while the clip is native.
    cairo_surface_t* GetMask() const { return m_mask.get(); }
    const std::vector<std::shared_ptr<const ClipShape>>& GetShapes() const { return m_shapes; }

    // The shape of a region's aliased coverage under the map to device pixels: its runs of
    // covered pixels as rectangles, so that cairo can clip by it natively.
    static std::shared_ptr<const ClipShape>
    ShapeOfRegion(const Region& region, const cairo_matrix_t& toDevice, int width, int height);

private:
    // A new A8 mask of the surface holding this record's coverage.
    CairoSurface Coverage(int width, int height) const;

    std::vector<std::shared_ptr<const ClipShape>> m_shapes;
    CairoSurface m_mask;
};

} // namespace Zelk
