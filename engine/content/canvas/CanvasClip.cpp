#include "engine/content/canvas/CanvasClip.h"

#include <algorithm>
#include <cmath>

#include "engine/content/canvas/Region.h"
#include "engine/objects/geometry/Matrix.h"

namespace Zelk {

namespace {

// Runs a step in device space with the shape's fill rule and antialiasing, then puts the
// context's transform and those two back (cairo_save would also undo a clip made inside).
template <class Step> void InDeviceSpace(cairo_t* context, const ClipShape& shape, Step&& step)
{
    cairo_matrix_t matrix;
    cairo_get_matrix(context, &matrix);
    const cairo_fill_rule_t fillRule = cairo_get_fill_rule(context);
    const cairo_antialias_t antialias = cairo_get_antialias(context);
    cairo_identity_matrix(context);
    cairo_new_path(context);
    cairo_append_path(context, shape.path.get());
    cairo_set_fill_rule(context, shape.fillRule);
    cairo_set_antialias(context, shape.antialias);
    step();
    cairo_new_path(context);
    cairo_set_antialias(context, antialias);
    cairo_set_fill_rule(context, fillRule);
    cairo_set_matrix(context, &matrix);
}

// Whether the path is one axis-aligned rectangle (a move, three or four lines back to the start,
// maybe a close), and if so its corners.
bool IsRectangle(const cairo_path_t* path, double& x0, double& y0, double& x1, double& y1)
{
    if (!path || path->status != CAIRO_STATUS_SUCCESS)
        return false;
    double xs[5], ys[5];
    int points = 0;
    bool closed = false;
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t& data = path->data[i];
        if (data.header.type == CAIRO_PATH_CLOSE_PATH) {
            closed = true;
            continue;
        }
        // cairo follows a close by a move to where the subpath started.
        if (closed && data.header.type == CAIRO_PATH_MOVE_TO && i + data.header.length >= path->num_data)
            continue;
        if (data.header.type == CAIRO_PATH_CURVE_TO || points == 5 ||
            (data.header.type == CAIRO_PATH_MOVE_TO) != (points == 0))
            return false;
        xs[points] = path->data[i + 1].point.x;
        ys[points] = path->data[i + 1].point.y;
        ++points;
    }
    if (points == 5 && (xs[4] != xs[0] || ys[4] != ys[0]))
        return false;
    if (points < 4)
        return false;
    // Each side along one axis, alternating.
    const bool horizontalFirst = ys[0] == ys[1];
    for (int k = 0; k < 4; ++k) {
        const int next = (k + 1) % 4;
        const bool horizontal = (k % 2 == 0) == horizontalFirst;
        if (horizontal ? ys[k] != ys[next] : xs[k] != xs[next])
            return false;
    }
    x0 = std::min(xs[0], xs[2]);
    x1 = std::max(xs[0], xs[2]);
    y0 = std::min(ys[0], ys[2]);
    y1 = std::max(ys[0], ys[2]);
    return true;
}

// Whether intersecting with the shape leaves every pixel of the surface as it is: a rectangle
// that covers the whole surface.
bool CoversSurface(const ClipShape& shape, int width, int height)
{
    double x0, y0, x1, y1;
    // A thousandth of a pixel covers for the rounding of the page's box through the transforms.
    const double slack = 1e-3;
    return IsRectangle(shape.path.get(), x0, y0, x1, y1) && x0 <= slack && y0 <= slack &&
           x1 >= width - slack && y1 >= height - slack;
}

// How far a flattened curve may stray from the curve, and how far (device pixels) every edge must
// stay from a box the shape covers: cairo flattens the clip to within a tenth of a pixel, so a
// pixel of room leaves every pixel of the box wholly covered.
constexpr double kFlatness = 0.25;
constexpr double kRoom = 1.0;

// Whether the segment meets the box (closed): their bounds overlap and the box's corners are not
// all on one side of the segment's line.
bool SegmentMeetsBox(double ax, double ay, double bx, double by, double x0, double y0, double x1, double y1)
{
    if (std::max(ax, bx) < x0 || std::min(ax, bx) > x1 || std::max(ay, by) < y0 || std::min(ay, by) > y1)
        return false;
    const double dx = bx - ax, dy = by - ay;
    const auto side = [&](double x, double y) { return dx * (y - ay) - dy * (x - ax); };
    const double s00 = side(x0, y0), s10 = side(x1, y0), s01 = side(x0, y1), s11 = side(x1, y1);
    return !((s00 > 0 && s10 > 0 && s01 > 0 && s11 > 0) || (s00 < 0 && s10 < 0 && s01 < 0 && s11 < 0));
}

} // namespace

void ClipShape::MakeOutline() const
{
    const cairo_path_t* path = this->path.get();
    if (!path || path->status != CAIRO_STATUS_SUCCESS)
        return;
    std::vector<Edge> edges;
    bool open = false;
    double startX = 0, startY = 0, x = 0, y = 0;
    const auto lineTo = [&](double toX, double toY) {
        if (toX != x || toY != y)
            edges.push_back({x, y, toX, toY});
        x = toX, y = toY;
    };
    const auto close = [&] {
        if (open)
            lineTo(startX, startY);
        open = false;
    };
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t* data = &path->data[i];
        switch (data->header.type) {
        case CAIRO_PATH_MOVE_TO:
            close();
            startX = x = data[1].point.x, startY = y = data[1].point.y;
            open = true;
            break;
        case CAIRO_PATH_LINE_TO:
            lineTo(data[1].point.x, data[1].point.y);
            break;
        case CAIRO_PATH_CURVE_TO: {
            // Straight pieces at even steps of the parameter: a cubic strays at most 3/4 of its
            // largest second difference over the square of the steps.
            const double x1 = data[1].point.x, y1 = data[1].point.y, x2 = data[2].point.x,
                         y2 = data[2].point.y, x3 = data[3].point.x, y3 = data[3].point.y;
            const double bend = std::max(std::hypot(x - 2 * x1 + x2, y - 2 * y1 + y2),
                                         std::hypot(x1 - 2 * x2 + x3, y1 - 2 * y2 + y3));
            const double steps = std::ceil(std::sqrt(0.75 * bend / kFlatness));
            if (!(steps <= static_cast<double>(kBudgetClipOutlineEdges)))
                return;
            const int n = std::max(1, static_cast<int>(steps));
            const double x0 = x, y0 = y;
            for (int k = 1; k <= n; ++k) {
                const double t = static_cast<double>(k) / n, u = 1 - t;
                const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
                lineTo(a * x0 + b * x1 + c * x2 + d * x3, a * y0 + b * y1 + c * y2 + d * y3);
            }
            break;
        }
        case CAIRO_PATH_CLOSE_PATH:
            close();
            break;
        }
        if (edges.size() > kBudgetClipOutlineEdges)
            return;
    }
    close();
    if (edges.size() > kBudgetClipOutlineEdges)
        return;
    m_outline = std::move(edges);
    m_outlineUsable = true;
}

bool ClipShape::CoversBox(const PixelBox& box) const
{
    std::call_once(m_outlineOnce, [this] { MakeOutline(); });
    if (!m_outlineUsable || box.IsEmpty())
        return false;
    const double x0 = box.x0 - kRoom, y0 = box.y0 - kRoom, x1 = box.x1 + kRoom, y1 = box.y1 + kRoom;
    // No edge comes near the box, so the winding number is the same at each of its points: the
    // one at its centre, counted along a ray to the right.
    const double cx = 0.5 * (box.x0 + box.x1), cy = 0.5 * (box.y0 + box.y1);
    int winding = 0;
    for (const Edge& e : m_outline) {
        if (SegmentMeetsBox(e.x0, e.y0, e.x1, e.y1, x0, y0, x1, y1))
            return false;
        if ((e.y0 <= cy) != (e.y1 <= cy)) {
            const double crossX = e.x0 + (cy - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0);
            if (crossX > cx)
                winding += e.y1 > e.y0 ? 1 : -1;
        }
    }
    return fillRule == CAIRO_FILL_RULE_EVEN_ODD ? (winding & 1) != 0 : winding != 0;
}

bool CanvasClip::Covers(const PixelBox& box) const
{
    if (m_mask || m_shapes.empty())
        return false;
    return std::all_of(m_shapes.begin(), m_shapes.end(),
                       [&](const auto& shape) { return shape->CoversBox(box); });
}

void ClipShape::ClipTo(cairo_t* context) const
{
    InDeviceSpace(context, *this, [&] { cairo_clip(context); });
}

void ClipShape::FillOn(cairo_t* context) const
{
    InDeviceSpace(context, *this, [&] { cairo_fill(context); });
}

void CanvasClip::ApplyTo(cairo_t* context) const
{
    cairo_reset_clip(context);
    if (m_mask)
        return;
    for (const auto& shape : m_shapes)
        shape->ClipTo(context);
}

CairoSurface CanvasClip::Coverage(int width, int height) const
{
    CairoSurface mask(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
    CairoContext context(cairo_create(mask.get()));
    if (m_mask) {
        cairo_set_source_surface(context.get(), m_mask.get(), 0, 0);
    } else {
        for (const auto& shape : m_shapes)
            shape->ClipTo(context.get());
        cairo_set_source_rgba(context.get(), 0, 0, 0, 1);
    }
    cairo_set_operator(context.get(), CAIRO_OPERATOR_SOURCE);
    cairo_paint(context.get());
    return mask;
}

std::shared_ptr<const CanvasClip> CanvasClip::Combine(const std::shared_ptr<const CanvasClip>& current,
                                                      std::shared_ptr<const ClipShape> shape, int32_t mode,
                                                      int width, int height)
{
    if (!shape || mode < 0 || mode > 2)
        return current;
    // A page-sized clip (a file may set one before every element) changes nothing.
    if (mode == 1 && CoversSurface(*shape, width, height))
        return current;
    auto combined = std::make_shared<CanvasClip>();
    if (mode == 0 || (mode == 1 && !current)) {
        combined->m_shapes.push_back(std::move(shape));
    } else if (mode == 1 && !current->m_mask && current->m_shapes.size() < kMaxClipShapes) {
        combined->m_shapes = current->m_shapes;
        combined->m_shapes.push_back(std::move(shape));
    } else if (mode == 1) {
        // The mask where the shape covers it; past kMaxClipShapes shapes, which cairo would
        // intersect again for every drawing, the mask of their coverage.
        CairoSurface covered;
        if (!current->m_mask)
            covered = current->Coverage(width, height);
        cairo_surface_t* source = current->m_mask ? current->m_mask.get() : covered.get();
        combined->m_mask.reset(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
        CairoContext context(cairo_create(combined->m_mask.get()));
        shape->ClipTo(context.get());
        cairo_set_source_surface(context.get(), source, 0, 0);
        cairo_paint(context.get());
    } else {
        // A union with no clip leaves nothing clipped; any other needs coverage cairo's clip
        // cannot hold: what is clipped now, with the shape painted over it.
        if (!current)
            return nullptr;
        combined->m_mask = current->Coverage(width, height);
        CairoContext context(cairo_create(combined->m_mask.get()));
        cairo_set_source_rgba(context.get(), 0, 0, 0, 1);
        shape->FillOn(context.get());
    }
    if (combined->m_mask)
        cairo_surface_flush(combined->m_mask.get());
    return combined;
}

std::shared_ptr<const ClipShape>
CanvasClip::ShapeOfRegion(const Region& region, const cairo_matrix_t& toDevice, int width, int height)
{
    // Only the pixels around the region's device bounds are rasterised and scanned (a form's box
    // on a page is a small part of it), with a margin for rounding; the rest is uncovered.
    const Matrix matrix = Matrix::ConstructFromCairo(toDevice);
    int left = 0, top = 0, right = width, bottom = height;
    double x0, y0, x1, y1;
    if (region.DeviceBounds(matrix, x0, y0, x1, y1)) {
        auto clamped = [](double value, int limit) {
            return static_cast<int>(std::clamp(value, 0.0, static_cast<double>(limit)));
        };
        left = clamped(std::floor(x0) - 2.0, width);
        top = clamped(std::floor(y0) - 2.0, height);
        right = std::max(left, clamped(std::ceil(x1) + 2.0, width));
        bottom = std::max(top, clamped(std::ceil(y1) + 2.0, height));
    }
    const CairoSurface mask = region.Rasterise(right - left, bottom - top, matrix, true, left, top);
    const unsigned char* data = cairo_image_surface_get_data(mask.get());
    const int stride = cairo_image_surface_get_stride(mask.get());
    width = right - left;
    height = bottom - top;

    // The covered runs of each row; a run covering the same columns as one in the row above
    // grows that rectangle instead of starting one.
    struct Box
    {
        int x0, x1, y0, y1;
    };
    std::vector<Box> done;
    std::vector<Box> open;
    for (int y = 0; data && y <= height; ++y) {
        std::vector<Box> next;
        size_t o = 0;
        for (int x = 0; y < height && x < width;) {
            if (!data[y * stride + x]) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < width && data[y * stride + x])
                ++x;
            while (o < open.size() && open[o].x0 < start)
                done.push_back(open[o++]);
            if (o < open.size() && open[o].x0 == start && open[o].x1 == x) {
                next.push_back({start, x, open[o].y0, y + 1});
                ++o;
            } else {
                next.push_back({start, x, y, y + 1});
            }
        }
        done.insert(done.end(), open.begin() + static_cast<std::ptrdiff_t>(o), open.end());
        open = std::move(next);
    }

    CairoSurface scratch(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
    CairoContext context(cairo_create(scratch.get()));
    for (const Box& box : done)
        cairo_rectangle(context.get(), box.x0 + left, box.y0 + top, box.x1 - box.x0, box.y1 - box.y0);
    auto shape = std::make_shared<ClipShape>();
    shape->path.reset(cairo_copy_path(context.get()));
    shape->antialias = CAIRO_ANTIALIAS_NONE;
    return shape;
}

} // namespace Zelk
