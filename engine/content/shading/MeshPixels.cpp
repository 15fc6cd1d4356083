/*
 * Rasterises the patches and triangles of a mesh shading into one ARGB bitmap and draws that
 * bitmap on a canvas. It works in two passes over the same shapes. The measuring pass gathers
 * their clipped bounding box and total area, from which Begin derives the scale and size of the
 * bitmap; the painting pass then fills it, and DrawOn stretches it back to its place. Begin needs
 * the measurements, and painting or drawing without a successful Begin does nothing.
 */
#include "engine/content/shading/MeshPixels.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/content/canvas/Canvas.h"
#include "engine/content/images/Image.h"
#include "engine/objects/geometry/Matrix.h"

namespace Zelk {

namespace {

// Compared with the summed area of the shapes, not with the bitmap's size: shapes that overlap
// cost fill work each time, and that work is what the budget bounds.
std::atomic<size_t> g_meshPixels{kBudgetMeshPixels};
std::atomic<int64_t> g_drawn{0};

// Grid points per side: a row of kCells cells has one more point than it has cells.
constexpr int32_t kSide = MeshPixels::kCells + 1;

// The four cubic Bernstein weights at t.
std::array<float, 4> Weights(float t)
{
    const float s = 1.0f - t;
    // The weights add up to 1, so a curve point stays within the hull of its control points. At t
    // = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
    return {s * s * s, 3 * s * s * t, 3 * s * t * t, t * t * t};
}

// Twice the signed area of the triangle.
float Cross(const Point& a, const Point& b, const Point& c)
{
    // The sign tells the winding. Measuring takes the absolute value, while FillTriangle divides
    // by the signed value.
    return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

std::array<float, 4> Channels(uint32_t argb)
{
    // Alpha, red, green, blue: FillTriangle packs its pixels in this same order.
    return {static_cast<float>(argb >> 24), static_cast<float>((argb >> 16) & 0xFF),
            static_cast<float>((argb >> 8) & 0xFF), static_cast<float>(argb & 0xFF)};
}

uint32_t Level(float value)
{
    // Rounds to nearest, 127.5 giving 128. The clamp is needed because stepped channel values can
    // drift slightly below 0 or above 255, which would spill into the neighbouring channel.
    return static_cast<uint32_t>(std::clamp(value + 0.5f, 0.0f, 255.0f));
}

// The least integer not below the value, for values within the bitmap's range (far off values
// give whatever the clamping around it turns into an empty span).
int32_t CeilOf(float value)
{
    // Converting a float outside the range of int32_t is undefined, so such values are replaced
    // first. A NaN fails both comparisons and takes the negative end.
    if (!(value > -1e9f && value < 1e9f))
        return value > 0 ? 1'000'000'000 : -1'000'000'000;
    const auto truncated = static_cast<int32_t>(value);
    // The conversion cuts towards zero: 2.3 becomes 2 and is raised to 3, while -2.3 becomes -2,
    // which is already the answer.
    return truncated + (static_cast<float>(truncated) < value ? 1 : 0);
}

} // namespace

void SetMeshPixelBudget(size_t pixels)
{
    // Zero restores the default budget. Bitmaps already begun keep their scale.
    g_meshPixels = pixels == 0 ? kBudgetMeshPixels : pixels;
}

// The box starts inverted, left at the width and right at 0, so the first shape noted sets it
// through min and max, and a box still inverted in Begin means that nothing was noted.
MeshPixels::MeshPixels(float width, float height)
    : m_width(width), m_height(height), m_left(width), m_top(height), m_right(0.0f), m_bottom(0.0f)
{
}

MeshPixels::~MeshPixels() = default;

// Evaluates the patch at kSide by kSide parameter pairs. The first index of the net runs along u
// and the second along v; the points are stored row by row, with v choosing the row. Reducing the
// net to one curve per u first means four weighted terms per point instead of sixteen.
void MeshPixels::Grid(const Net& net, std::array<Point, kSide * kSide>& points) const
{
    std::array<std::array<float, 4>, kSide> weights;
    for (int32_t k = 0; k < kSide; ++k)
        weights[static_cast<size_t>(k)] = Weights(static_cast<float>(k) / MeshPixels::kCells);
    for (size_t iu = 0; iu < kSide; ++iu) {
        // The curve across v at this u: its four control points.
        std::array<Point, 4> across{};
        for (size_t j = 0; j < 4; ++j)
            for (size_t i = 0; i < 4; ++i) {
                across[j].x += weights[iu][i] * net[i][j].x;
                across[j].y += weights[iu][i] * net[i][j].y;
            }
        for (size_t iv = 0; iv < kSide; ++iv) {
            Point& point = points[iv * kSide + iu];
            point = {};
            for (size_t j = 0; j < 4; ++j) {
                point.x += weights[iv][j] * across[j].x;
                point.y += weights[iv][j] * across[j].y;
            }
        }
    }
}

void MeshPixels::Measure(const Net& net)
{
    std::array<Point, kSide * kSide> points;
    Grid(net, points);
    // Splits the cells along the same diagonal as Paint, so the area counted is that of the
    // triangles painted later. The absolute values make folded parts add to the sum instead of
    // cancelling.
    for (size_t v = 0; v + 1 < kSide; ++v)
        for (size_t u = 0; u + 1 < kSide; ++u) {
            const Point& p00 = points[v * kSide + u];
            const Point& p10 = points[v * kSide + u + 1];
            const Point& p01 = points[(v + 1) * kSide + u];
            const Point& p11 = points[(v + 1) * kSide + u + 1];
            Note({p00, p10, p01, p11},
                 (std::fabs(Cross(p00, p10, p11)) + std::fabs(Cross(p00, p11, p01))) / 2.0);
        }
}

void MeshPixels::MeasureTriangle(const Triangle& corners)
{
    Note({corners[0], corners[1], corners[2]}, std::fabs(Cross(corners[0], corners[1], corners[2])) / 2.0);
}

void MeshPixels::Note(std::initializer_list<Point> points, double covered)
{
    float left = points.begin()->x, right = left, top = points.begin()->y, bottom = top;
    for (const Point& point : points) {
        left = std::min(left, point.x), right = std::max(right, point.x);
        top = std::min(top, point.y), bottom = std::max(bottom, point.y);
    }
    // Shapes off the area, and shapes whose points are not finite, paint nothing.
    if (!(right > 0.0f && left < m_width && bottom > 0.0f && top < m_height))
        return;
    // The box is clipped to the area, but the covered area below is added whole, so a shape that
    // hangs over the edge counts in full towards the budget.
    m_left = std::min(m_left, std::max(left, 0.0f));
    m_right = std::max(m_right, std::min(right, m_width));
    m_top = std::min(m_top, std::max(top, 0.0f));
    m_bottom = std::max(m_bottom, std::min(bottom, m_height));
    m_covered += covered;
}

bool MeshPixels::Begin()
{
    if (!(m_left < m_right && m_top < m_bottom))
        return false;
    const double budget = static_cast<double>(g_meshPixels.load(std::memory_order_relaxed));
    // Area grows with the square of the scale: shapes covering four times the budget give
    // sqrt(1/4) = 0.5, half the columns and half the rows.
    m_scale = m_covered > budget ? std::sqrt(budget / m_covered) : 1.0;
    // Nor is the bitmap larger than a picture may be held decoded.
    const double area = (std::ceil(m_right) - std::floor(m_left)) * (std::ceil(m_bottom) - std::floor(m_top));
    const double held = static_cast<double>(kBudgetImagePixels);
    // The left side is the pixel count after the first reduction. The new scale is smaller than
    // the old one whenever this test holds, so the budget above stays respected.
    if (area * m_scale * m_scale > held)
        m_scale = std::sqrt(held / area);
    // A whole-number origin keeps bitmap pixels aligned with the canvas's units when the scale is
    // 1.
    m_originX = static_cast<int32_t>(std::floor(m_left));
    m_originY = static_cast<int32_t>(std::floor(m_top));
    // The reduced bitmap holds at least the budget's share of the area's pixels, however thin.
    m_columns = std::max(1, static_cast<int32_t>(std::ceil((std::ceil(m_right) - m_originX) * m_scale)));
    // Rounded up and at least 1: a box 10 high at scale 0.25 gets 3 rows, not 2.
    m_rows = std::max(1, static_cast<int32_t>(std::ceil((std::ceil(m_bottom) - m_originY) * m_scale)));
    m_image = Image::Create(m_columns, m_rows, PixelFormat::Argb32);
    if (!m_image || !m_image->HasBitmap())
        return false;
    m_bits = std::make_unique<ImageBitsLock>(*m_image, true);
    if (!*m_bits) {
        m_bits.reset();
        return false;
    }
    // Starts fully transparent, so pixels that no shape reaches let the canvas show through.
    for (int32_t row = 0; row < m_rows; ++row)
        std::fill_n(m_bits->Pixels(row), m_columns, 0u);
    return true;
}

void MeshPixels::Paint(const Net& net, const ColourAt& colourAt)
{
    if (!m_bits)
        return;
    std::array<Point, kSide * kSide> points;
    Grid(net, points);
    std::array<Vertex, kSide * kSide> vertices;
    for (size_t v = 0; v < kSide; ++v)
        for (size_t u = 0; u < kSide; ++u)
            vertices[v * kSide + u] =
                VertexAt(points[v * kSide + u],
                         colourAt(static_cast<float>(u) / kCells, static_cast<float>(v) / kCells));
    // Neighbouring cells share their corner vertices, so no gap opens between them. Pixels are
    // overwritten, not blended: where a patch folds over itself, the cell with the greater v wins,
    // and at equal v the one with the greater u.
    for (size_t v = 0; v + 1 < kSide; ++v)
        for (size_t u = 0; u + 1 < kSide; ++u) {
            const Vertex& a = vertices[v * kSide + u];
            const Vertex& b = vertices[v * kSide + u + 1];
            const Vertex& c = vertices[(v + 1) * kSide + u + 1];
            const Vertex& d = vertices[(v + 1) * kSide + u];
            FillTriangle(a, b, c);
            FillTriangle(a, c, d);
        }
}

void MeshPixels::PaintTriangle(const Triangle& corners, const TriangleColours& colours)
{
    if (m_bits)
        FillTriangle(VertexAt(corners[0], colours[0]), VertexAt(corners[1], colours[1]),
                     VertexAt(corners[2], colours[2]));
}

MeshPixels::Vertex MeshPixels::VertexAt(const Point& point, uint32_t argb) const
{
    // The inverse of the matrix set in DrawOn: shift by the origin first, then scale.
    return {static_cast<float>((point.x - m_originX) * m_scale),
            static_cast<float>((point.y - m_originY) * m_scale), Channels(argb)};
}

// Pixels whose centres lie inside the triangle, or on its left edges, row by row; each channel a
// plane over the pixel's centre.
void MeshPixels::FillTriangle(const Vertex& a, const Vertex& b, const Vertex& c)
{
    // Slivers are dropped because the channel slopes below divide by this area.
    const float area = Cross({a.x, a.y}, {b.x, b.y}, {c.x, c.y});
    if (!std::isfinite(area) || std::fabs(area) < 1e-6f)
        return;
    std::array<float, 4> alongX, alongY;
    for (size_t k = 0; k < 4; ++k) {
        const float db = b.argb[k] - a.argb[k], dc = c.argb[k] - a.argb[k];
        // Solves for the channel's change per pixel. With a (0,0), b (10,0), c (0,10) and a
        // channel of 0, 100, 0, the area is 100, alongX is 100 * 10 / 100 = 10 and alongY is 0.
        // The signed area makes the result independent of the winding.
        alongX[k] = (db * (c.y - a.y) - dc * (b.y - a.y)) / area;
        alongY[k] = (dc * (b.x - a.x) - db * (c.x - a.x)) / area;
    }
    // Sorts pointers only: the colour plane stays anchored at a, whichever corner is topmost.
    std::array<const Vertex*, 3> sorted{&a, &b, &c};
    std::sort(sorted.begin(), sorted.end(), [](const Vertex* p, const Vertex* q) { return p->y < q->y; });
    const Vertex& top = *sorted[0];
    const Vertex& middle = *sorted[1];
    const Vertex& bottom = *sorted[2];
    // How far each side's x moves per row; a flat side is never walked.
    auto slope = [](const Vertex& from, const Vertex& to) {
        return to.y == from.y ? 0.0f : (to.x - from.x) / (to.y - from.y);
    };
    const float longSlope = slope(top, bottom), upperSlope = slope(top, middle),
                lowerSlope = slope(middle, bottom);
    // A row counts when its centre is at or below the top and above the bottom. From 1.2 to 3.5
    // these are rows 1 and 2; a triangle that starts at 3.5 takes row 3, so shared edges are not
    // painted twice.
    const int32_t firstRow = std::max(0, CeilOf(top.y - 0.5f));
    const int32_t endRow = std::min(m_rows, CeilOf(bottom.y - 0.5f));
    for (int32_t row = firstRow; row < endRow; ++row) {
        const float y = static_cast<float>(row) + 0.5f;
        const float longX = top.x + longSlope * (y - top.y);
        const float shortX =
            y < middle.y ? top.x + upperSlope * (y - top.y) : middle.x + lowerSlope * (y - middle.y);
        // The long side may lie on either hand of the other two, so the order is settled per row.
        const float left = std::min(longX, shortX), right = std::max(longX, shortX);
        const int32_t first = std::max(0, CeilOf(left - 0.5f));
        const int32_t end = std::min(m_columns, CeilOf(right - 0.5f));
        if (first >= end)
            continue;
        // Computed afresh from corner a on each row, so the rounding error of the stepping below
        // builds up along one row only.
        std::array<float, 4> value;
        for (size_t k = 0; k < 4; ++k)
            value[k] =
                a.argb[k] + alongX[k] * (static_cast<float>(first) + 0.5f - a.x) + alongY[k] * (y - a.y);
        uint32_t* pixels = m_bits->Pixels(row);
        for (int32_t x = first; x < end; ++x) {
            pixels[x] =
                Level(value[0]) << 24 | Level(value[1]) << 16 | Level(value[2]) << 8 | Level(value[3]);
            for (size_t k = 0; k < 4; ++k)
                value[k] += alongX[k];
        }
    }
}

int64_t MeshPixels::GetDrawnCount()
{
    return g_drawn.load();
}

void MeshPixels::DrawOn(Canvas& canvas)
{
    if (!m_bits)
        return;
    // Ends the lock before the image is drawn, and also makes further Paint and DrawOn calls do
    // nothing until Begin succeeds again.
    m_bits.reset();
    g_drawn.fetch_add(1);
    // Replaces the canvas's transform instead of adding to it, so the caller has to restore its
    // own afterwards. At scale 0.5 and origin 20, bitmap column 10 lands at 10 / 0.5 + 20 = 40.
    canvas.MatrixRef() =
        Matrix(static_cast<float>(1.0 / m_scale), 0.0f, 0.0f, static_cast<float>(1.0 / m_scale),
               static_cast<float>(m_originX), static_cast<float>(m_originY));
    // Smoothing is asked for only when a reduced bitmap is enlarged; at scale 1 the pixels map one
    // to one.
    canvas.SetHighQualityInterpolation(m_scale < 1.0);
    canvas.DrawImage(*m_image);
}

} // namespace Zelk
