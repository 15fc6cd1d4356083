/*
 * Keeps an area as an ordered list of steps and turns it into coverage by replaying them with
 * cairo. Union and Exclude only append a step; Paint prepares a context and walks the list, and
 * Rasterise does the same on an A8 surface of its own. The order decides the result: a union after
 * an exclusion fills the cut part again. DeviceBounds walks the same list but measures the
 * polygons without drawing.
 */
#include "engine/content/canvas/Region.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/objects/geometry/Quadrangle.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {

Region::Region(const Rectangle& rectangle)
{
    const float x = rectangle.x1, y = rectangle.y1;
    const float w = std::fabs(rectangle.x2 - rectangle.x1), h = std::fabs(rectangle.y2 - rectangle.y1);
    // A side of zero or NaN fails the test and leaves the region empty, so IsEmpty holds for it.
    if (w > 0.0f && h > 0.0f)
        m_entries.push_back({false, {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}, nullptr, nullptr});
}

Region::Region(const Quadrangle& quad)
{
    m_entries.push_back({false, {quad.points.begin(), quad.points.end()}, nullptr, nullptr});
}

std::shared_ptr<Region> Region::FromClip(cairo_t* context)
{
    // The clip's coverage painted into a group in device space: cairo sizes the group to the
    // clip's extents and records their place in the pattern's matrix.
    cairo_save(context);
    // Under the identity the captured pattern is placed in device pixels, free of the context's
    // own transform.
    cairo_identity_matrix(context);
    cairo_push_group_with_content(context, CAIRO_CONTENT_ALPHA);
    cairo_set_source_rgba(context, 0, 0, 0, 1);
    // The clip still holds inside the group, so this unbounded paint leaves exactly the clip's
    // coverage.
    cairo_paint(context);
    CairoPattern coverage(cairo_pop_group(context));
    cairo_restore(context);

    return FromCoverage(std::move(coverage));
}

std::shared_ptr<Region> Region::FromCoverage(CairoPattern coverage)
{
    auto region = std::make_shared<Region>();
    // A missing or failed pattern gives an empty region, not a null pointer.
    if (coverage && cairo_pattern_status(coverage.get()) == CAIRO_STATUS_SUCCESS)
        region->m_entries.push_back(
            {false, {}, std::make_shared<const CairoPattern>(std::move(coverage)), nullptr});
    return region;
}

void Region::Combine(const Region& other, bool exclude)
{
    if (&other == this || other.m_entries.empty())
        return;
    // There is nothing to cut from an empty region, and skipping the step keeps IsEmpty true.
    if (exclude && m_entries.empty())
        return;
    // The other region's list is copied, so later changes to it do not reach this one.
    m_entries.push_back({exclude, {}, nullptr, std::make_shared<const Entries>(other.m_entries)});
}

void Region::Union(const Region& other)
{
    Combine(other, false);
}

void Region::Exclude(const Region& other)
{
    Combine(other, true);
}

// Expects opaque black as the source and leaves it so. OVER adds a shape's coverage, while
// DEST_OUT scales what is there by one minus it: a half-covered edge pixel of a cut keeps half its
// value.
void Region::PaintEntries(cairo_t* context, const Entries& entries, bool aliased)
{
    for (const Entry& entry : entries) {
        cairo_set_operator(context, entry.exclude ? CAIRO_OPERATOR_DEST_OUT : CAIRO_OPERATOR_OVER);
        if (entry.region) {
            // A region combined as a whole is flattened on its own first: its exclusions cut
            // only its own area.
            cairo_push_group_with_content(context, CAIRO_CONTENT_ALPHA);
            cairo_set_operator(context, CAIRO_OPERATOR_OVER);
            PaintEntries(context, *entry.region, aliased);
            cairo_pop_group_to_source(context);
            cairo_set_operator(context, entry.exclude ? CAIRO_OPERATOR_DEST_OUT : CAIRO_OPERATOR_OVER);
            cairo_paint(context);
            // The popped group had become the source; the next polygon or mask needs opaque black
            // again.
            cairo_set_source_rgba(context, 0, 0, 0, 1);
        } else if (entry.mask) {
            cairo_mask(context, entry.mask->get());
        } else if (!entry.polygon.empty()) {
            cairo_new_path(context);
            cairo_move_to(context, entry.polygon[0].x, entry.polygon[0].y);
            for (size_t i = 1; i < entry.polygon.size(); ++i)
                cairo_line_to(context, entry.polygon[i].x, entry.polygon[i].y);
            cairo_close_path(context);
            cairo_fill(context);
        }
    }
}

void Region::Paint(cairo_t* context, bool aliased) const
{
    cairo_save(context);
    cairo_new_path(context);
    cairo_set_fill_rule(context, CAIRO_FILL_RULE_WINDING);
    cairo_set_antialias(context, aliased ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_source_rgba(context, 0, 0, 0, 1);
    PaintEntries(context, m_entries, aliased);
    cairo_restore(context);
}

// Only grows the bounds it is given, so one set of four values serves all nested regions. After
// false they may be partly grown and mean nothing.
bool Region::EntriesBounds(const Entries& entries, const cairo_matrix_t& toDevice, double& x0, double& y0,
                           double& x1, double& y1)
{
    for (const Entry& entry : entries) {
        // What is cut out only makes the area smaller.
        if (entry.exclude)
            continue;
        // Only an added mask makes the bounds unknown, since a cut one was skipped above.
        if (entry.mask)
            return false;
        if (entry.region && !EntriesBounds(*entry.region, toDevice, x0, y0, x1, y1))
            return false;
        for (const Point& point : entry.polygon) {
            double x = point.x, y = point.y;
            cairo_matrix_transform_point(&toDevice, &x, &y);
            if (!std::isfinite(x) || !std::isfinite(y))
                return false;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    }
    return true;
}

bool Region::DeviceBounds(const Matrix& toDevice, double& x0, double& y0, double& x1, double& y1) const
{
    cairo_matrix_t matrix;
    toDevice.ToCairo(matrix);
    // The bounds start inside out, so the first point replaces all four. A region with no added
    // polygon returns true with x0 still greater than x1.
    x0 = y0 = std::numeric_limits<double>::infinity();
    x1 = y1 = -std::numeric_limits<double>::infinity();
    return EntriesBounds(m_entries, matrix, x0, y0, x1, y1);
}

CairoSurface Region::Rasterise(int width, int height, const Matrix& toDevice, bool aliased, int left, int top) const
{
    CairoSurface mask(cairo_image_surface_create(CAIRO_FORMAT_A8, std::max(width, 0), std::max(height, 0)));
    CairoContext context(cairo_create(mask.get()));
    cairo_matrix_t matrix;
    toDevice.ToCairo(matrix);
    // Whole pixels: the shapes fall on the pixels as they do on the full device.
    matrix.x0 -= left;
    matrix.y0 -= top;
    // The inversion overwrites its argument, so a copy is tested and the matrix itself stays
    // usable.
    cairo_matrix_t inverse = matrix;
    // A map without an inverse flattens the region to nothing.
    if (cairo_matrix_invert(&inverse) == CAIRO_STATUS_SUCCESS) {
        cairo_set_matrix(context.get(), &matrix);
        Paint(context.get(), aliased);
    }
    // Finishes pending drawing so that the mask's bytes can be read directly.
    cairo_surface_flush(mask.get());
    return mask;
}

} // namespace Zelk
