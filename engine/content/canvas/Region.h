#pragma once

// Region: an area built from rectangles, quadrangles and a canvas's clip by union and exclusion.
// cairo has no regions, so a region keeps its shapes and the operations in order and turns them
// into coverage only when drawn: painted into the current group of a context, or rasterised into
// an alpha mask at device resolution (aliased for pixel inversion, where a half-covered pixel
// has no meaning). The shapes are shared and never change, so combining copies cheaply. A region
// is non-copyable and used by one thread at a time.
#include <memory>
#include <vector>

#include "engine/content/canvas/CairoHandles.h"
#include "engine/objects/geometry/Matrix.h"
#include "engine/objects/geometry/Point.h"

namespace Zelk {

class Quadrangle;
class Rectangle;

class Region
{
public:
    // The empty region.
    Region() = default;
    // The rectangle at (x1, y1) with width |x2 − x1| and height |y2 − y1|.
    explicit Region(const Rectangle& rectangle);
    // The closed polygon p0, p1, p2, p3 (non-zero winding).
    explicit Region(const Quadrangle& quad);
    // The context's current clip, in device pixels (the clip's coverage at that moment; an
    // unclipped context gives its whole target).
    static std::shared_ptr<Region> FromClip(cairo_t* context);
    // The coverage held by the pattern, in device pixels (an A8 mask a canvas keeps of its clip).
    static std::shared_ptr<Region> FromCoverage(CairoPattern coverage);

    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;

    // Adds the other region's area as it is now. Combining a region with itself is ignored.
    void Union(const Region& other);
    // Removes the other region's area as it is now. Combining a region with itself is ignored.
    void Exclude(const Region& other);

    bool IsEmpty() const { return m_entries.empty(); }

    // Paints the region's coverage, opaque, over the context's target under its current
    // transform with the OVER operator (meant for a group pushed for the purpose; the excluded
    // parts are cut out of what lies beneath too). The context's state is left as it was.
    void Paint(cairo_t* context, bool aliased) const;
    // An A8 mask of width × height device pixels holding the region mapped by toDevice; its
    // top-left pixel is device pixel (left, top).
    CairoSurface Rasterise(int width, int height, const Matrix& toDevice, bool aliased, int left = 0,
                           int top = 0) const;
    // The device bounds of what the region may cover when mapped by toDevice: false when they
    // are not known from its shapes alone (it holds a clip's coverage).
    bool DeviceBounds(const Matrix& toDevice, double& x0, double& y0, double& x1, double& y1) const;

private:
    struct Entry;
    using Entries = std::vector<Entry>;
    static void PaintEntries(cairo_t* context, const Entries& entries, bool aliased);
    static bool EntriesBounds(const Entries& entries, const cairo_matrix_t& toDevice, double& x0, double& y0,
                              double& x1, double& y1);
    void Combine(const Region& other, bool exclude);

    Entries m_entries;
};

// One step of a region: a polygon, a captured clip mask or a whole other region, added or cut.
struct Region::Entry
{
    bool exclude = false;
    std::vector<Point> polygon;               // closed polygon, when not empty
    std::shared_ptr<const CairoPattern> mask; // a clip's coverage in device pixels, when set
    std::shared_ptr<const Entries> region;    // a region combined as a whole, when set
};

} // namespace Zelk
