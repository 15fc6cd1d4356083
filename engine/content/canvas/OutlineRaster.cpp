#include "engine/content/canvas/OutlineRaster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/objects/geometry/Path.h"

namespace Zelk {

namespace {

// FreeType's library is not to be used by two threads at once: every thread has its own, made
// when it first rasterises, with the outline's buffers that are kept from one glyph to the next.
struct ThreadRaster
{
    struct LibraryDone
    {
        void operator()(FT_Library library) const { FT_Done_FreeType(library); }
    };
    std::unique_ptr<FT_LibraryRec_, LibraryDone> library;
    bool failed = false;
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    // The types of FreeType's counts and contour ends (short in older releases, unsigned short
    // in newer ones).
    using Count = decltype(FT_Outline::n_points);
    using ContourEnd = std::remove_pointer_t<decltype(FT_Outline::contours)>;
    std::vector<ContourEnd> contours;
};

ThreadRaster& RasterOfThisThread()
{
    thread_local ThreadRaster raster;
    if (!raster.library && !raster.failed) {
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) == 0 && library)
            raster.library.reset(library);
        else
            raster.failed = true;
    }
    return raster;
}

// A coordinate in FreeType's 26.6 fixed point; the caller has checked that it is in range.
FT_Pos ToFixed(double value)
{
    // Rounded half away from zero, as std::lround rounds, without its call per point: the whole
    // part and the fraction of a value this small are both exact.
    const double scaled = value * 64.0;
    const auto whole = static_cast<int64_t>(scaled);
    const double fraction = scaled - static_cast<double>(whole);
    return static_cast<FT_Pos>(whole + (fraction >= 0.5 ? 1 : fraction <= -0.5 ? -1 : 0));
}

} // namespace

OutlineRaster RasteriseOutline(const Path& path, const std::array<double, 6>& matrix, uint8_t* buffer,
                               int width, int height, int stride)
{
    const std::span<const PathPoint> elements = path.GetElements();
    // FreeType counts points and figures in 16 bits.
    constexpr size_t kMaxPoints = std::numeric_limits<short>::max();
    if (elements.size() > kMaxPoints)
        return OutlineRaster::TooComplex;
    if (elements.empty() || width <= 0 || height <= 0)
        return OutlineRaster::Done;
    ThreadRaster& raster = RasterOfThisThread();
    if (!raster.library)
        return OutlineRaster::Failed;
    raster.points.clear();
    raster.tags.clear();
    raster.contours.clear();
    const auto [a, b, c, d, e, f] = matrix;
    // FreeType's rows run upwards from the bottom of the buffer: y is turned over.
    const double bottom = static_cast<double>(height);
    // Points further out than this are beyond the 26.6 range the rasteriser handles safely.
    constexpr double kLimit = 1 << 20;
    bool figureOpen = false;
    auto add = [&](const Point& p, char tag) {
        const double x = a * p.x + c * p.y + e;
        const double y = bottom - (b * p.x + d * p.y + f);
        if (!(std::fabs(x) < kLimit && std::fabs(y) < kLimit))
            return false;
        raster.points.push_back({ToFixed(x), ToFixed(y)});
        raster.tags.push_back(tag);
        return true;
    };
    auto closeFigure = [&] {
        if (figureOpen)
            raster.contours.push_back(static_cast<ThreadRaster::ContourEnd>(raster.points.size() - 1));
        figureOpen = false;
    };
    for (size_t i = 0; i < elements.size(); ++i) {
        const PathPoint& p = elements[i];
        // A figure begins at a Start point, and, as in a cairo path, at a segment with no
        // figure before it.
        if (p.kind == PathPointKind::Start || !figureOpen) {
            closeFigure();
            if (!add(p.point, FT_CURVE_TAG_ON))
                return OutlineRaster::Failed;
            figureOpen = true;
            if (p.kind == PathPointKind::Bezier && i + 2 < elements.size()) {
                // cairo begins such a curve at its first control point: so does this.
                if (!add(p.point, FT_CURVE_TAG_CUBIC) || !add(elements[i + 1].point, FT_CURVE_TAG_CUBIC) ||
                    !add(elements[i + 2].point, FT_CURVE_TAG_ON))
                    return OutlineRaster::Failed;
                i += 2;
            } else if (p.kind == PathPointKind::Bezier) {
                break;
            }
        } else if (p.kind == PathPointKind::Line) {
            if (!add(p.point, FT_CURVE_TAG_ON))
                return OutlineRaster::Failed;
        } else {
            // A curve is three points in a row; a short run at the end is dropped.
            if (i + 2 >= elements.size())
                break;
            if (!add(p.point, FT_CURVE_TAG_CUBIC) || !add(elements[i + 1].point, FT_CURVE_TAG_CUBIC) ||
                !add(elements[i + 2].point, FT_CURVE_TAG_ON))
                return OutlineRaster::Failed;
            i += 2;
        }
        // A closed figure ends here (filling closes an open one the same way).
        if (elements[i].closesFigure)
            closeFigure();
    }
    closeFigure();
    if (raster.points.size() > kMaxPoints)
        return OutlineRaster::TooComplex;
    FT_Outline outline{};
    outline.n_points = static_cast<ThreadRaster::Count>(raster.points.size());
    outline.n_contours = static_cast<ThreadRaster::Count>(raster.contours.size());
    outline.points = raster.points.data();
    outline.tags = raster.tags.data();
    outline.contours = raster.contours.data();
    outline.flags = path.IsWinding() ? FT_OUTLINE_NONE : FT_OUTLINE_EVEN_ODD_FILL;
    FT_Bitmap target{};
    target.rows = static_cast<unsigned>(height);
    target.width = static_cast<unsigned>(width);
    target.pitch = stride;
    target.buffer = buffer;
    target.num_grays = 256;
    target.pixel_mode = FT_PIXEL_MODE_GRAY;
    FT_Raster_Params params{};
    params.target = &target;
    params.source = &outline;
    params.flags = FT_RASTER_FLAG_AA;
    return FT_Outline_Render(raster.library.get(), &outline, &params) == 0 ? OutlineRaster::Done
                                                                           : OutlineRaster::Failed;
}

} // namespace Zelk
