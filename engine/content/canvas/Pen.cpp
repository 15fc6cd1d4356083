#include "engine/content/canvas/Pen.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "engine/content/canvas/BlendModes.h"
#include "engine/content/canvas/Brush.h"

namespace Zelk {

namespace {

constexpr cairo_line_cap_t kCaps[] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_CAP_SQUARE};
constexpr cairo_line_join_t kJoins[] = {CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_JOIN_BEVEL};

bool IsValidCode(int32_t code)
{
    return code >= 0 && code <= 2;
}

} // namespace

Pen::Pen(uint32_t argb, float width) : m_argb(argb), m_width(width) {}

std::shared_ptr<Pen> Pen::PenFromBrush(std::shared_ptr<const Brush> brush, float width)
{
    auto pen = std::make_shared<Pen>(0xFF000000u, width);
    pen->m_brush = std::move(brush);
    return pen;
}

void Pen::SetLineCap(int32_t cap)
{
    if (IsValidCode(cap))
        m_cap = cap;
}

void Pen::SetLineJoin(int32_t join)
{
    if (IsValidCode(join))
        m_join = join;
}

Pen::StrokeSpace Pen::EnterStrokeSpace(cairo_t* context) const
{
    // A width of 0 (or one that is no width at all) is the thinnest line the device can show:
    // one pixel, measured in device space; its dashes count in pixels too.
    StrokeSpace space;
    space.hairline = !(m_width > 0.0f) || !std::isfinite(m_width);
    if (space.hairline) {
        cairo_identity_matrix(context);
    } else {
        cairo_matrix_t penMatrix;
        m_matrix.ToCairo(penMatrix);
        // A singular matrix would put the context into an error state for good: the stroke is
        // then measured in the user space alone.
        cairo_matrix_t inverse = penMatrix;
        if (cairo_matrix_invert(&inverse) == CAIRO_STATUS_SUCCESS)
            cairo_transform(context, &penMatrix);
    }
    // How much the stroke's space grows on its way to the device (the square root of the
    // area scale): a line thinner than a third of a device pixel is drawn a third of a pixel
    // wide, the visible hairline the other readers show for it, where its true coverage would
    // leave no trace at all.
    cairo_matrix_t toDevice;
    cairo_get_matrix(context, &toDevice);
    space.expansion = std::sqrt(std::fabs(toDevice.xx * toDevice.yy - toDevice.xy * toDevice.yx));
    constexpr double kThinnest = 1.0 / 3.0;
    space.width = space.hairline ? 1.0 : m_width;
    if (!space.hairline && space.expansion > 0.0 && space.width * space.expansion < kThinnest)
        space.width = kThinnest / space.expansion;
    return space;
}

double Pen::DeviceReach(cairo_t* context) const
{
    cairo_save(context);
    const StrokeSpace space = EnterStrokeSpace(context);
    cairo_matrix_t toDevice;
    cairo_get_matrix(context, &toDevice);
    cairo_restore(context);
    // The longest a unit vector of the stroke's space grows on its way to the device (the
    // matrix's largest singular value).
    const double a = toDevice.xx, b = toDevice.xy, c = toDevice.yx, d = toDevice.yy;
    const double sum = a * a + b * b + c * c + d * d;
    const double determinant = a * d - b * c;
    const double stretch =
        std::sqrt((sum + std::sqrt(std::max(0.0, sum * sum - 4.0 * determinant * determinant))) / 2.0);
    // Half the width reaches sideways; a miter reaches out up to the limit's multiple of it and
    // a projecting square cap to its corner.
    double factor = 1.0;
    if (m_join == 0)
        factor = std::isfinite(m_miterLimit) ? std::max(m_miterLimit, 1.0f) : 10.0;
    if (m_cap == 2)
        factor = std::max(factor, std::sqrt(2.0));
    return space.width / 2.0 * stretch * factor;
}

void Pen::Stroke(cairo_t* context) const
{
    cairo_save(context);
    // The source first: a brush is placed in the user space of the stroke, not the pen's.
    if (m_brush)
        m_brush->SetSource(context);
    else
        cairo_set_source_rgba(context, RedOf(m_argb), GreenOf(m_argb), BlueOf(m_argb), AlphaOf(m_argb));

    const StrokeSpace space = EnterStrokeSpace(context);
    const bool hairline = space.hairline;
    const double expansion = space.expansion;
    const double unit = hairline ? 1.0 : m_width;
    cairo_set_line_width(context, space.width);
    cairo_set_line_cap(context, kCaps[m_cap]);
    cairo_set_line_join(context, kJoins[m_join]);
    cairo_set_miter_limit(context, std::isfinite(m_miterLimit) ? std::max(m_miterLimit, 1.0f) : 10.0f);

    // A dash pattern that cannot draw (a negative or endless length, nothing but zeros, a
    // period too short to show on the device) is left out and the line drawn solid, as readers
    // of PDF draw it; the phase is taken within one period, however far it lies.
    std::vector<double> dashes;
    dashes.reserve(m_dashes.size());
    bool drawable = !m_dashes.empty() && std::isfinite(m_dashOffset);
    double period = 0.0;
    for (float dash : m_dashes) {
        const double length = static_cast<double>(dash) * unit;
        if (!(length >= 0.0) || !std::isfinite(length))
            drawable = false;
        period += length;
        dashes.push_back(length);
    }
    const double kShortestPeriod = 0.01;
    const double devicePeriod = period * (hairline ? 1.0 : expansion);
    if (drawable && std::isfinite(period) && period >= kShortestPeriod && devicePeriod >= kShortestPeriod) {
        double phase = std::fmod(static_cast<double>(m_dashOffset), period);
        if (phase < 0.0)
            phase += period;
        cairo_set_dash(context, dashes.data(), static_cast<int>(dashes.size()), phase);
    } else {
        cairo_set_dash(context, nullptr, 0, 0.0);
    }

    cairo_stroke_preserve(context);
    cairo_restore(context);
}

} // namespace Zelk
