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

// A coordinate in FreeType's 26.6 fixed point, rounded half away from zero as std::lround does;
// the caller has checked that it is in range. Done inline: a call into the maths library per
// point cost as much as the rest of the conversion.
FT_Pos ToFixed(double value)
{
    const double scaled = value * 64.0;
    // Under 2^26 in size, the truncation and the part it drops are both exact.
    const auto whole = static_cast<FT_Pos>(scaled);
    const double rest = scaled - static_cast<double>(whole);
    return whole + static_cast<FT_Pos>(rest >= 0.5) - static_cast<FT_Pos>(rest <= -0.5);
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
    // Sized for the most the outline can need (a figure begun by a curve takes four points for
    // its three), and written in place.
    const size_t most = elements.size() + elements.size() / 3 + 1;
    if (raster.points.size() < most) {
        raster.points.resize(most);
        raster.tags.resize(most);
        raster.contours.resize(most);
    }
    FT_Vector* const points = raster.points.data();
    char* const tags = raster.tags.data();
    ThreadRaster::ContourEnd* const contours = raster.contours.data();
    size_t pointCount = 0;
    size_t contourCount = 0;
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
        points[pointCount] = {ToFixed(x), ToFixed(y)};
        tags[pointCount] = tag;
        ++pointCount;
        return true;
    };
    auto closeFigure = [&] {
        if (figureOpen)
            contours[contourCount++] = static_cast<ThreadRaster::ContourEnd>(pointCount - 1);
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
    if (pointCount > kMaxPoints)
        return OutlineRaster::TooComplex;
    FT_Outline outline{};
    outline.n_points = static_cast<ThreadRaster::Count>(pointCount);
    outline.n_contours = static_cast<ThreadRaster::Count>(contourCount);
    outline.points = points;
    outline.tags = tags;
    outline.contours = contours;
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
