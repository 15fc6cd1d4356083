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

void Pen::Stroke(cairo_t* context) const
{
    cairo_save(context);
    // The source first: a brush is placed in the user space of the stroke, not the pen's.
    if (m_brush)
        m_brush->SetSource(context);
    else
        cairo_set_source_rgba(context, RedOf(m_argb), GreenOf(m_argb), BlueOf(m_argb), AlphaOf(m_argb));

    // A width of 0 (or one that is no width at all) is the thinnest line the device can show:
    // one pixel, measured in device space; its dashes count in pixels too.
    const bool hairline = !(m_width > 0.0f) || !std::isfinite(m_width);
    float unit = m_width;
    if (hairline) {
        cairo_identity_matrix(context);
        unit = 1.0f;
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
    const double expansion = std::sqrt(std::fabs(toDevice.xx * toDevice.yy - toDevice.xy * toDevice.yx));
    constexpr double kThinnest = 1.0 / 3.0;
    double width = hairline ? 1.0 : m_width;
    if (!hairline && expansion > 0.0 && width * expansion < kThinnest)
        width = kThinnest / expansion;
    cairo_set_line_width(context, width);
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
