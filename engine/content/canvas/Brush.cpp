/*
 * Turns colours, images, gradient stops and patches into sources cairo can paint with. The
 * factories build a cairo pattern and hand it to a shared Brush, and a mesh gets its patches
 * afterwards. MatrixChanged passes the bound matrix on to the pattern, and SetSource finally gives
 * a context either that pattern or the plain colour. The solid kind has no pattern, so the code
 * that touches one checks the kind first.
 */
#include "engine/content/canvas/Brush.h"

#include <algorithm>
#include <cmath>

#include "engine/content/canvas/BlendModes.h"

namespace Zelk {

namespace {

// cairo takes stop colours with straight alpha, as the ARGB values have it, so nothing is
// premultiplied here.
void AddStop(cairo_pattern_t* pattern, float offset, uint32_t argb)
{
    cairo_pattern_add_color_stop_rgba(pattern, offset, RedOf(argb), GreenOf(argb), BlueOf(argb),
                                      AlphaOf(argb));
}

void SetCornerColour(cairo_pattern_t* mesh, unsigned int corner, uint32_t argb)
{
    cairo_mesh_pattern_set_corner_color_rgba(mesh, corner, RedOf(argb), GreenOf(argb), BlueOf(argb),
                                             AlphaOf(argb));
}

} // namespace

// std::make_shared needs a public constructor; the Key argument, which only Brush can create,
// keeps outside callers to the factories.
Brush::Brush(Key, Kind kind, CairoPattern pattern) : m_kind(kind), m_pattern(std::move(pattern)) {}

std::shared_ptr<Brush> Brush::BrushFromImage(std::shared_ptr<const Image> image)
{
    CairoSurface surface = image ? image->GetSurface() : nullptr;
    if (!surface) {
        // Nothing to repeat: a brush that paints nothing.
        return std::make_shared<Brush>(Key(), Kind::Texture,
                                       CairoPattern(cairo_pattern_create_rgba(0, 0, 0, 0)));
    }
    // The pattern keeps its own reference to the surface (an indexed image's expansion among
    // them), the brush the image.
    CairoPattern pattern(cairo_pattern_create_for_surface(surface.get()));
    // A surface pattern does not repeat by default: without this the image would be painted once,
    // with nothing around it.
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_REPEAT);
    auto brush = std::make_shared<Brush>(Key(), Kind::Texture, std::move(pattern));
    brush->m_texture = std::move(image);
    return brush;
}

std::shared_ptr<Brush> Brush::Gradient(Kind kind, CairoPattern pattern, std::span<const GradientStop> stops,
                                       bool extendStart, bool extendEnd)
{
    std::vector<GradientStop> sorted(stops.begin(), stops.end());
    // NaN is tested apart because std::clamp would let it through, and the sort below needs
    // offsets that compare consistently.
    for (GradientStop& stop : sorted)
        stop.offset = std::isnan(stop.offset) ? 0.0f : std::clamp(stop.offset, 0.0f, 1.0f);
    // Two stops at one offset make a sharp colour change, and their given order says which colour
    // lies on which side; a sort that is not stable could swap them.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const GradientStop& a, const GradientStop& b) { return a.offset < b.offset; });

    // Borrowed: the handle keeps the pattern until it is moved into the brush at the end.
    cairo_pattern_t* p = pattern.get();
    // Handled first, since front() and back() below need at least one stop.
    if (sorted.empty()) {
        cairo_pattern_set_extend(p, CAIRO_EXTEND_NONE);
    } else if (extendStart == extendEnd) {
        for (const GradientStop& stop : sorted)
            AddStop(p, stop.offset, stop.argb);
        cairo_pattern_set_extend(p, extendStart ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    } else {
        // cairo extends both ends or neither. One end alone: both are padded, and the end that
        // is not extended gets a transparent stop at the same place, outside its colour, whose
        // padding then paints nothing (stops at one offset keep the order they were added in).
        if (!extendStart)
            AddStop(p, sorted.front().offset, 0);
        for (const GradientStop& stop : sorted)
            AddStop(p, stop.offset, stop.argb);
        // With red at 0, blue at 1 and only the start extended, the stops are red at 0, blue at 1
        // and transparent at 1. Before 0 the padding is red; past 1 it repeats the last stop and
        // shows nothing.
        if (!extendEnd)
            AddStop(p, sorted.back().offset, 0);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    }
    return std::make_shared<Brush>(Key(), kind, std::move(pattern));
}

std::shared_ptr<Brush> Brush::LinearGradient(const Point& start, const Point& end,
                                             std::span<const GradientStop> stops, bool extendStart,
                                             bool extendEnd)
{
    return Gradient(Kind::LinearGradient,
                    CairoPattern(cairo_pattern_create_linear(start.x, start.y, end.x, end.y)), stops,
                    extendStart, extendEnd);
}

std::shared_ptr<Brush> Brush::RadialGradient(const Point& startCentre, float startRadius,
                                             const Point& endCentre, float endRadius,
                                             std::span<const GradientStop> stops, bool extendStart,
                                             bool extendEnd)
{
    // cairo refuses negative radii (the pattern would be in error and paint nothing at all).
    return Gradient(
        Kind::RadialGradient,
        CairoPattern(cairo_pattern_create_radial(startCentre.x, startCentre.y, std::max(startRadius, 0.0f),
                                                 endCentre.x, endCentre.y, std::max(endRadius, 0.0f))),
        stops, extendStart, extendEnd);
}

std::shared_ptr<Brush> Brush::Mesh()
{
    return std::make_shared<Brush>(Key(), Kind::Mesh, CairoPattern(cairo_pattern_create_mesh()));
}

void Brush::MatrixChanged()
{
    // A solid brush has no pattern to place, and its colour is the same everywhere.
    if (m_kind == Kind::Solid)
        return;
    // Inverted in place, so this is a copy and m_matrix stays as set. If the brush matrix scales
    // by 2, the pattern gets 0.5, and user point 10 reads the pattern at 5.
    cairo_matrix_t toPattern;
    m_matrix.ToCairo(toPattern);
    // cairo's pattern matrix maps user space to pattern space: the inverse of the brush's.
    if (cairo_matrix_invert(&toPattern) == CAIRO_STATUS_SUCCESS)
        cairo_pattern_set_matrix(m_pattern.get(), &toPattern);
}

void Brush::AddCoonsPatch(std::span<const Point, 12> boundary, const std::array<uint32_t, 4>& cornerColours)
{
    // Without inner points cairo works out the four control points from the boundary when the
    // patch ends.
    AddPatch(boundary, nullptr, cornerColours);
}

void Brush::AddTensorPatch(std::span<const Point, 12> boundary, std::span<const Point, 4> inner,
                           const std::array<uint32_t, 4>& cornerColours)
{
    // AddPatch reads four points through this bare pointer; the span's fixed size guarantees them.
    AddPatch(boundary, inner.data(), cornerColours);
}

void Brush::AddPatch(std::span<const Point, 12> boundary, const Point* inner,
                     const std::array<uint32_t, 4>& colours)
{
    // cairo puts a pattern of another type into an error state when mesh calls are made on it, and
    // a solid brush has none at all.
    if (m_kind != Kind::Mesh)
        return;
    cairo_pattern_t* mesh = m_pattern.get();
    // The path, control points and corner colours must all come between begin and end; cairo
    // treats them as an error outside a patch.
    cairo_mesh_pattern_begin_patch(mesh);
    cairo_mesh_pattern_move_to(mesh, boundary[0].x, boundary[0].y);
    for (size_t side = 0; side < 4; ++side) {
        const Point& c1 = boundary[side * 3 + 1];
        const Point& c2 = boundary[side * 3 + 2];
        // The remainder closes the outline: side 0 uses points 1, 2 and 3, and side 3 uses 10, 11
        // and then 12 % 12 = 0, the starting corner.
        const Point& end = boundary[(side * 3 + 3) % 12];
        cairo_mesh_pattern_curve_to(mesh, c1.x, c1.y, c2.x, c2.y, end.x, end.y);
    }
    if (inner) {
        for (unsigned int i = 0; i < 4; ++i)
            cairo_mesh_pattern_set_control_point(mesh, i, inner[i].x, inner[i].y);
    }
    // cairo numbers corners in the order the path reaches them, so colour i belongs to boundary
    // point 3 * i.
    for (unsigned int corner = 0; corner < 4; ++corner)
        SetCornerColour(mesh, corner, colours[corner]);
    cairo_mesh_pattern_end_patch(mesh);
}

void Brush::SetSource(cairo_t* context) const
{
    // cairo ties a pattern to the user space in force at this call, so the context's transform
    // must be set before it; later changes do not move the pattern. The context takes its own
    // reference to the pattern.
    if (m_kind == Kind::Solid)
        cairo_set_source_rgba(context, RedOf(m_argb), GreenOf(m_argb), BlueOf(m_argb), AlphaOf(m_argb));
    else
        cairo_set_source(context, m_pattern.get());
}

} // namespace Zelk
