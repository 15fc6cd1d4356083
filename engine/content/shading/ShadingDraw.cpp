// Painting the shadings: gradients through cairo's linear and radial gradients, function-based
// shadings as an image of about one cell per device pixel, patch and triangle meshes as cairo mesh
// patches (patch meshes that span the device many times over by our own scan conversion).
// Colours are sampled finely enough that interpolating between neighbouring samples stays within
// one 8-bit level per channel (within caps), and no colour value or brush is made per sample.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "engine/content/canvas/Canvas.h"
#include "engine/content/canvas/DrawContext.h"
#include "engine/content/canvas/Region.h"
#include "engine/content/colour/ColorRowConverter.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/images/Image.h"
#include "engine/content/shading/MeshPixels.h"
#include "engine/content/shading/ShadingCoonsPatch.h"
#include "engine/content/shading/ShadingGouraud.h"

namespace Zelk {

namespace {

// Bounds on the sampling: gradient stops per shading, the side and the area of a function-based
// shading's image, the subdivision depth of a patch painted through a function and the
// sub-patches of a whole mesh.
constexpr size_t kMaxStops = 2048;
constexpr int32_t kMinStopDepth = 4;
constexpr int32_t kMaxStopDepth = 11;
constexpr int32_t kMaxCellsPerSide = 2048;
constexpr int64_t kMaxCells = 4 * 1024 * 1024;
constexpr int32_t kMaxPatchDepth = 5;
constexpr size_t kMaxSubPatches = 1u << 18;
// A triangle quarters at each depth, to a sixty-fourth of its range of t at the deepest.
constexpr int32_t kMaxTriangleDepth = 6;

// Whether two ARGB colours are within one level in every channel.
bool Near(uint32_t a, uint32_t b)
{
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 1)
            return false;
    return true;
}

uint32_t Mix(uint32_t a, uint32_t b, float t)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float ca = static_cast<float>((a >> shift) & 0xFF),
                    cb = static_cast<float>((b >> shift) & 0xFF);
        result |= static_cast<uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return result;
}

// The canvas's whole device area (a pixel beyond each side) in its current user space; false
// when the transform has no inverse.
bool DeviceCover(const Canvas& canvas, std::array<Point, 4>& corners)
{
    Matrix inverse = canvas.GetMatrix();
    float a, b, c, d, e, f;
    inverse.GetValues(a, b, c, d, e, f);
    const double determinant = static_cast<double>(a) * d - static_cast<double>(b) * c;
    if (!std::isfinite(determinant) || std::fabs(determinant) < 1e-12)
        return false;
    inverse.Invert();
    const Extent resolution = canvas.GetDeviceResolution();
    const float width = std::max(canvas.GetWidth(), resolution.width) + 1.0f;
    const float height = std::max(canvas.GetHeight(), resolution.height) + 1.0f;
    corners = {Point{-1.0f, -1.0f}, Point{width, -1.0f}, Point{width, height}, Point{-1.0f, height}};
    for (Point& corner : corners)
        inverse.TransformPoint(corner);
    return true;
}

// Whether the colours of t between low and high lie within a level of the straight line between
// the colours at the ends.
bool IsLinearOver(const std::function<uint32_t(float)>& colourAt, float low, float high)
{
    const uint32_t start = colourAt(low), end = colourAt(high);
    for (float f : {0.25f, 0.5f, 0.75f})
        if (!Near(colourAt(low + (high - low) * f), Mix(start, end, f)))
            return false;
    return true;
}

} // namespace

// Turns function inputs into ARGB through the shading's functions and a row converter of its
// space, reusing its buffers.
class ShadingSampler
{
public:
    ShadingSampler(const Shading& shading, const std::shared_ptr<ColorSpace>& space, float alpha)
        : m_shading(shading), m_converter(space ? space->CreateRowConverter(alpha) : nullptr)
    {
    }
    explicit operator bool() const { return m_converter != nullptr; }

    uint32_t FromInputs(std::span<const float> inputs)
    {
        m_shading.EvaluateFunctions(inputs, m_outputs);
        return FromComponents(m_outputs);
    }
    uint32_t FromComponents(std::span<const float> components)
    {
        const size_t n = static_cast<size_t>(std::max(m_converter->GetComponentCount(), 0));
        m_components.assign(n, 0.0f);
        std::copy_n(components.begin(), std::min(n, components.size()), m_components.begin());
        uint32_t argb = 0;
        m_converter->Convert(m_components, std::span<uint32_t>(&argb, 1));
        return argb;
    }

private:
    const Shading& m_shading;
    std::unique_ptr<ColorRowConverter> m_converter;
    std::vector<float> m_outputs;
    std::vector<float> m_components;
};

void Shading::Draw(const DrawContext& context, float)
{
    Canvas* canvas = context.canvas;
    if (!canvas || context.IsStopped())
        return;
    const ResourceStateLock lock = LockLoaded();
    if (!IsLoaded())
        return;
    canvas->SaveState();
    const CanvasStateGuard restore(canvas);
    const CanvasStopScope stopScope(context);
    canvas->SetAntialias(m_antiAlias);
    if (m_bbox.x2 != m_bbox.x1 && m_bbox.y1 != m_bbox.y2)
        canvas->SetClipRegion(Region(m_bbox), kClipIntersect);
    DrawShading(context);
}

void Shading::DrawShading(const DrawContext&) {}

void ShadingGradient::DrawShading(const DrawContext& context)
{
    Canvas& canvas = *context.canvas;
    ShadingSampler sampler(*this, GetColorSpace(), canvas.fillAlpha);
    std::array<Point, 4> cover;
    if (!sampler || !DeviceCover(canvas, cover))
        return;
    const float t0 = m_domain[0], t1 = m_domain[1];
    auto colourAt = [&](float s) {
        const float t = t0 + s * (t1 - t0);
        return sampler.FromInputs(std::span<const float>(&t, 1));
    };

    // Uniform samples first (a function may agree with a straight line at a midpoint and still
    // bend between), then each gap halved until its middle lies within a level of the straight
    // line between its ends.
    std::vector<GradientStop> stops;
    const int32_t first = 1 << kMinStopDepth;
    for (int32_t i = 0; i <= first; ++i) {
        const float s = static_cast<float>(i) / static_cast<float>(first);
        stops.push_back({s, colourAt(s)});
    }
    std::vector<GradientStop> refined;
    for (int32_t depth = kMinStopDepth; depth < kMaxStopDepth; ++depth) {
        if (context.IsStopped())
            return;
        refined.clear();
        bool split = false;
        for (size_t i = 0; i + 1 < stops.size(); ++i) {
            refined.push_back(stops[i]);
            if (stops.size() + refined.size() >= kMaxStops)
                continue;
            const float middle = (stops[i].offset + stops[i + 1].offset) / 2;
            const uint32_t colour = colourAt(middle);
            if (!Near(colour, Mix(stops[i].argb, stops[i + 1].argb, 0.5f))) {
                refined.push_back({middle, colour});
                split = true;
            }
        }
        refined.push_back(stops.back());
        stops.swap(refined);
        if (!split)
            break;
    }

    const std::vector<float>& c = m_coords;
    std::shared_ptr<Brush> brush;
    if (GetShadingType() == 2) {
        // An axis of no length has no direction to vary along.
        if (c[0] == c[2] && c[1] == c[3])
            return;
        brush = Brush::LinearGradient({c[0], c[1]}, {c[2], c[3]}, stops, m_extend[0], m_extend[1]);
    } else {
        if (c[0] == c[3] && c[1] == c[4] && c[2] == c[5])
            return;
        brush =
            Brush::RadialGradient({c[0], c[1]}, c[2], {c[3], c[4]}, c[5], stops, m_extend[0], m_extend[1]);
    }
    canvas.FillPolygon(cover, *brush, Matrix());
}

void ShadingFunction::DrawShading(const DrawContext& context)
{
    Canvas& canvas = *context.canvas;
    const float x0 = m_domain[0], x1 = m_domain[1], y0 = m_domain[2], y1 = m_domain[3];
    // The image's alpha comes from DrawImage, which applies the canvas's fillAlpha.
    ShadingSampler sampler(*this, GetColorSpace(), 1.0f);
    if (!sampler || !HasFunction() || x0 == x1 || y0 == y1)
        return;
    canvas.MatrixRef() = m_matrix * canvas.GetMatrix();

    // Only the part of the domain that falls on the device is sampled: a shading seen through a
    // small window costs that window, not the whole domain.
    std::array<Point, 4> cover;
    if (!DeviceCover(canvas, cover))
        return;
    float left = std::min(x0, x1), right = std::max(x0, x1), bottom = std::min(y0, y1),
          top = std::max(y0, y1);
    float coverLeft = cover[0].x, coverRight = cover[0].x, coverBottom = cover[0].y, coverTop = cover[0].y;
    for (const Point& corner : cover) {
        coverLeft = std::min(coverLeft, corner.x), coverRight = std::max(coverRight, corner.x);
        coverBottom = std::min(coverBottom, corner.y), coverTop = std::max(coverTop, corner.y);
    }
    left = std::max(left, coverLeft), right = std::min(right, coverRight);
    bottom = std::max(bottom, coverBottom), top = std::min(top, coverTop);
    if (!(left < right && bottom < top))
        return;

    // About one cell per device pixel of that part's image.
    const Matrix toDevice = canvas.GetMatrix();
    Point origin{left, bottom}, alongX{right, bottom}, alongY{left, top};
    toDevice.TransformPoint(origin);
    toDevice.TransformPoint(alongX);
    toDevice.TransformPoint(alongY);
    auto cells = [](const Point& a, const Point& b) {
        const double length = std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
        return std::isfinite(length)
                   ? static_cast<int32_t>(std::clamp(std::ceil(length), 1.0, double{kMaxCellsPerSide}))
                   : 1;
    };
    int32_t columns = cells(origin, alongX), rows = cells(origin, alongY);
    while (int64_t{columns} * rows > kMaxCells) {
        columns = std::max(1, columns / 2);
        rows = std::max(1, rows / 2);
    }

    const std::shared_ptr<Image> image = Image::Create(columns, rows, PixelFormat::Argb32);
    {
        ImageBitsLock bits(*image, true);
        if (!bits)
            return;
        const float cellWidth = (right - left) / static_cast<float>(columns);
        const float cellHeight = (top - bottom) / static_cast<float>(rows);
        for (int32_t row = 0; row < rows; ++row) {
            if (context.IsStopped())
                return;
            uint32_t* pixels = bits.Pixels(row);
            const float y = bottom + (static_cast<float>(row) + 0.5f) * cellHeight;
            for (int32_t column = 0; column < columns; ++column) {
                const float inputs[] = {left + (static_cast<float>(column) + 0.5f) * cellWidth, y};
                pixels[column] = sampler.FromInputs(inputs);
            }
        }
    }
    // Image pixel (i, j) covers the cell at (left + i·w, bottom + j·h).
    canvas.MatrixRef() = Matrix((right - left) / static_cast<float>(columns), 0.0f, 0.0f,
                                (top - bottom) / static_cast<float>(rows), left, bottom) *
                         canvas.GetMatrix();
    canvas.SetHighQualityInterpolation(true);
    canvas.DrawImage(*image);
}

namespace {

// A patch as a tensor-product net: net[i][j] is p_ij, i along u (p00 to p30), j along v (p00 to
// p03).
using Net = std::array<std::array<Point, 4>, 4>;

Net NetOf(const std::vector<Point>& p)
{
    Net net;
    net[0] = {p[0], p[1], p[2], p[3]};
    net[3] = {p[9], p[8], p[7], p[6]};
    net[1][0] = p[11], net[2][0] = p[10], net[1][3] = p[4], net[2][3] = p[5];
    if (p.size() >= 16) {
        net[1][1] = p[12], net[1][2] = p[13], net[2][2] = p[14], net[2][1] = p[15];
        return net;
    }
    // The inner points that make a tensor patch the same surface as the Coons patch.
    auto inner = [](const Point& corner, const Point& a1, const Point& a2, const Point& b1, const Point& b2,
                    const Point& c1, const Point& c2, const Point& opposite) {
        return Point{
            (-4 * corner.x + 6 * (a1.x + a2.x) - 2 * (b1.x + b2.x) + 3 * (c1.x + c2.x) - opposite.x) / 9,
            (-4 * corner.y + 6 * (a1.y + a2.y) - 2 * (b1.y + b2.y) + 3 * (c1.y + c2.y) - opposite.y) / 9};
    };
    net[1][1] = inner(net[0][0], net[0][1], net[1][0], net[0][3], net[3][0], net[3][1], net[1][3], net[3][3]);
    net[1][2] = inner(net[0][3], net[0][2], net[1][3], net[0][0], net[3][3], net[3][2], net[1][0], net[3][0]);
    net[2][1] = inner(net[3][0], net[3][1], net[2][0], net[3][3], net[0][0], net[0][1], net[2][3], net[0][3]);
    net[2][2] = inner(net[3][3], net[3][2], net[2][3], net[3][0], net[0][3], net[0][2], net[2][0], net[0][0]);
    return net;
}

std::array<Point, 12> Boundary(const Net& n)
{
    return {n[0][0], n[0][1], n[0][2], n[0][3], n[1][3], n[2][3],
            n[3][3], n[3][2], n[3][1], n[3][0], n[2][0], n[1][0]};
}

// The halves of a cubic at its middle.
void SplitCurve(const std::array<Point, 4>& c, std::array<Point, 4>& left, std::array<Point, 4>& right)
{
    auto mid = [](const Point& a, const Point& b) { return Point{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
    const Point ab = mid(c[0], c[1]), bc = mid(c[1], c[2]), cd = mid(c[2], c[3]);
    const Point abc = mid(ab, bc), bcd = mid(bc, cd), m = mid(abc, bcd);
    left = {c[0], ab, abc, m};
    right = {m, bcd, cd, c[3]};
}

// The net's halves in u (first index) or v (second index).
void SplitNet(const Net& net, bool alongU, Net& low, Net& high)
{
    for (size_t k = 0; k < 4; ++k) {
        std::array<Point, 4> curve, a, b;
        for (size_t m = 0; m < 4; ++m)
            curve[m] = alongU ? net[m][k] : net[k][m];
        SplitCurve(curve, a, b);
        for (size_t m = 0; m < 4; ++m) {
            (alongU ? low[m][k] : low[k][m]) = a[m];
            (alongU ? high[m][k] : high[k][m]) = b[m];
        }
    }
}

// Adds a patch whose corner colours come from a function of t, t bilinear over the patch:
// split until the function is a straight line within a level over the patch's range of t.
class FunctionPatches
{
public:
    FunctionPatches(Brush& mesh, std::function<uint32_t(float)> colourAt, const DrawContext& context)
        : m_mesh(mesh), m_colourAt(std::move(colourAt)), m_context(context)
    {
    }

    // t00 at p00, t03 at p03, t33 at p33, t30 at p30.
    void Add(const Net& net, float t00, float t03, float t33, float t30, int32_t depth)
    {
        if (m_context.IsStopped())
            return;
        const std::array<uint32_t, 4> colours{m_colourAt(t00), m_colourAt(t03), m_colourAt(t33),
                                              m_colourAt(t30)};
        if (depth >= kMaxPatchDepth || m_added + 4 > kMaxSubPatches || IsLinear(t00, t03, t33, t30)) {
            const std::array<Point, 12> boundary = Boundary(net);
            const std::array<Point, 4> inner{net[1][1], net[1][2], net[2][2], net[2][1]};
            m_mesh.AddTensorPatch(boundary, inner, colours);
            ++m_added;
            return;
        }
        Net low, high, quarters[4];
        SplitNet(net, true, low, high);
        SplitNet(low, false, quarters[0], quarters[1]);
        SplitNet(high, false, quarters[2], quarters[3]);
        // t at the middles of the sides and of the patch.
        const float u0 = (t00 + t03) / 2, u1 = (t30 + t33) / 2, v0 = (t00 + t30) / 2, v1 = (t03 + t33) / 2;
        const float centre = (t00 + t03 + t33 + t30) / 4;
        Add(quarters[0], t00, u0, centre, v0, depth + 1);
        Add(quarters[1], u0, t03, v1, centre, depth + 1);
        Add(quarters[2], v0, centre, u1, t30, depth + 1);
        Add(quarters[3], centre, v1, t33, u1, depth + 1);
    }

private:
    bool IsLinear(float a, float b, float c, float d)
    {
        return IsLinearOver(m_colourAt, std::min({a, b, c, d}), std::max({a, b, c, d}));
    }

    Brush& m_mesh;
    std::function<uint32_t(float)> m_colourAt;
    const DrawContext& m_context;
    size_t m_added = 0;
};

// The canvas's device area in pixels, as DeviceCover takes it.
Extent DeviceArea(const Canvas& canvas)
{
    const Extent resolution = canvas.GetDeviceResolution();
    return {std::max(canvas.GetWidth(), resolution.width), std::max(canvas.GetHeight(), resolution.height)};
}

// Whether the bounds on the device area of the shapes (patches or triangles) add up to more than
// kBudgetMeshSpans times it: pointsOf gives each shape's points in the shading's space.
template <class Shapes, class PointsOf>
bool SpansPastBudget(const Shapes& shapes, const Canvas& canvas, const PointsOf& pointsOf)
{
    const Extent area = DeviceArea(canvas);
    const double budget = static_cast<double>(kBudgetMeshSpans) * area.width * area.height;
    const Matrix toDevice = canvas.GetMatrix();
    double spans = 0.0;
    for (const auto& shape : shapes) {
        float left = area.width, right = 0.0f, top = area.height, bottom = 0.0f;
        for (Point point : pointsOf(shape)) {
            toDevice.TransformPoint(point);
            left = std::min(left, point.x), right = std::max(right, point.x);
            top = std::min(top, point.y), bottom = std::max(bottom, point.y);
        }
        left = std::max(left, 0.0f), right = std::min(right, area.width);
        top = std::max(top, 0.0f), bottom = std::min(bottom, area.height);
        if (left < right && top < bottom)
            spans += static_cast<double>(right - left) * (bottom - top);
        if (spans > budget)
            return true;
    }
    return false;
}

// The patches painted by MeshPixels, onto the canvas: measured, then painted, each at its colours
// interpolated over the patch as cairo interpolates them (the corner colours, or t before the
// function).
void PaintByTriangles(const std::vector<ShadingCoonsPatch::Patch>& patches, bool withFunction,
                      ShadingSampler& sampler, const DrawContext& context)
{
    Canvas& canvas = *context.canvas;
    const Extent area = DeviceArea(canvas);
    const Matrix toDevice = canvas.GetMatrix();
    auto deviceNet = [&](const ShadingCoonsPatch::Patch& patch) {
        Net net = NetOf(patch.points);
        for (auto& row : net)
            for (Point& point : row)
                toDevice.TransformPoint(point);
        return net;
    };
    MeshPixels pixels(area.width, area.height);
    for (const ShadingCoonsPatch::Patch& patch : patches) {
        if (context.IsStopped())
            return;
        pixels.Measure(deviceNet(patch));
    }
    if (!pixels.Begin())
        return;
    const size_t n = patches.front().colours.size() / 4;
    for (const ShadingCoonsPatch::Patch& patch : patches) {
        if (context.IsStopped())
            return;
        // c0 at (0, 0), c1 at (0, 1), c2 at (1, 1), c3 at (1, 0).
        if (withFunction) {
            const std::vector<float>& t = patch.colours;
            pixels.Paint(deviceNet(patch), [&](float u, float v) {
                const float along = (1 - v) * ((1 - u) * t[0] + u * t[3]) + v * ((1 - u) * t[1] + u * t[2]);
                return sampler.FromInputs(std::span<const float>(&along, 1));
            });
            continue;
        }
        std::array<uint32_t, 4> corners;
        for (size_t k = 0; k < 4; ++k)
            corners[k] = sampler.FromComponents(std::span<const float>(patch.colours).subspan(k * n, n));
        pixels.Paint(deviceNet(patch), [&](float u, float v) {
            return Mix(Mix(corners[0], corners[3], u), Mix(corners[1], corners[2], u), v);
        });
    }
    pixels.DrawOn(canvas);
}

} // namespace

void ShadingCoonsPatch::DrawShading(const DrawContext& context)
{
    Canvas& canvas = *context.canvas;
    ShadingSampler sampler(*this, GetColorSpace(), canvas.fillAlpha);
    std::array<Point, 4> cover;
    if (!sampler || m_patches.empty() || !DeviceCover(canvas, cover))
        return;
    if (SpansPastBudget(m_patches, canvas, [](const Patch& patch) { return patch.points; })) {
        // The bitmap is drawn at the canvas's opacity: its colours are opaque.
        ShadingSampler opaque(*this, GetColorSpace(), 1.0f);
        PaintByTriangles(m_patches, HasFunction(), opaque, context);
        return;
    }
    const std::shared_ptr<Brush> mesh = Brush::Mesh();
    const bool withFunction = HasFunction();
    const size_t n = m_patches.front().colours.size() / 4;
    FunctionPatches functionPatches(
        *mesh, [&](float t) { return sampler.FromInputs(std::span<const float>(&t, 1)); }, context);
    for (const Patch& patch : m_patches) {
        if (context.IsStopped())
            return;
        if (withFunction) {
            functionPatches.Add(NetOf(patch.points), patch.colours[0], patch.colours[1], patch.colours[2],
                                patch.colours[3], 0);
            continue;
        }
        std::array<uint32_t, 4> colours;
        for (size_t k = 0; k < 4; ++k)
            colours[k] = sampler.FromComponents(std::span<const float>(patch.colours).subspan(k * n, n));
        const std::span<const Point, 12> boundary(patch.points.data(), 12);
        if (patch.points.size() >= 16) {
            const std::array<Point, 4> inner{patch.points[12], patch.points[13], patch.points[14],
                                             patch.points[15]};
            mesh->AddTensorPatch(boundary, inner, colours);
        } else {
            mesh->AddCoonsPatch(boundary, colours);
        }
    }
    canvas.FillPolygon(cover, *mesh, Matrix());
}

namespace {

// Where the triangles of a mesh go, each with its corners' colours.
using TriangleSink = std::function<void(const std::array<Point, 3>&, const std::array<uint32_t, 3>&)>;

// Adds a triangle whose corner colours come from a function of t, t linear over the triangle:
// split into quarters at the middles of its sides until the function is a straight line within a
// level over the triangle's range of t.
class FunctionTriangles
{
public:
    FunctionTriangles(const TriangleSink& fills, std::function<uint32_t(float)> colourAt,
                      const DrawContext& context)
        : m_fills(fills), m_colourAt(std::move(colourAt)), m_context(context)
    {
    }

    void Add(const std::array<Point, 3>& p, const std::array<float, 3>& t, int32_t depth)
    {
        if (m_context.IsStopped())
            return;
        if (depth >= kMaxTriangleDepth || m_split + 4 > kMaxSubPatches ||
            IsLinearOver(m_colourAt, std::min({t[0], t[1], t[2]}), std::max({t[0], t[1], t[2]}))) {
            m_fills(p, {m_colourAt(t[0]), m_colourAt(t[1]), m_colourAt(t[2])});
            return;
        }
        m_split += 4;
        auto mid = [](const Point& a, const Point& b) { return Point{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
        const Point m01 = mid(p[0], p[1]), m12 = mid(p[1], p[2]), m20 = mid(p[2], p[0]);
        const float t01 = (t[0] + t[1]) / 2, t12 = (t[1] + t[2]) / 2, t20 = (t[2] + t[0]) / 2;
        Add({p[0], m01, m20}, {t[0], t01, t20}, depth + 1);
        Add({m01, p[1], m12}, {t01, t[1], t12}, depth + 1);
        Add({m20, m12, p[2]}, {t20, t12, t[2]}, depth + 1);
        Add({m01, m12, m20}, {t01, t12, t20}, depth + 1);
    }

private:
    const TriangleSink& m_fills;
    std::function<uint32_t(float)> m_colourAt;
    const DrawContext& m_context;
    size_t m_split = 0;
};

} // namespace

void ShadingTriangleMesh::DrawShading(const DrawContext& context)
{
    Canvas& canvas = *context.canvas;
    std::array<Point, 4> cover;
    if (m_triangles.empty() || m_components == 0 || !DeviceCover(canvas, cover))
        return;
    const auto cornersOf = [this](const std::array<uint32_t, 3>& corners) {
        return std::array<Point, 3>{m_points[corners[0]], m_points[corners[1]], m_points[corners[2]]};
    };
    // The triangles are painted by our own scan conversion, pixel by pixel at the pixels' centres
    // as peers paint them, into a bitmap drawn at the canvas's opacity: its colours are opaque.
    // (cairo's mesh fills draw a triangle as curves a fraction of a pixel apart, several times
    // the cost of the pixels it covers.)
    ShadingSampler sampler(*this, GetColorSpace(), 1.0f);
    if (!sampler)
        return;
    const Extent area = DeviceArea(canvas);
    const Matrix toDevice = canvas.GetMatrix();
    const auto onDevice = [&](std::array<Point, 3> corners) {
        for (Point& point : corners)
            toDevice.TransformPoint(point);
        return corners;
    };
    MeshPixels pixels(area.width, area.height);
    // A function's splits cover what their triangle does: the triangles measure the mesh.
    for (const auto& corners : m_triangles) {
        if (context.IsStopped())
            return;
        pixels.MeasureTriangle(onDevice(cornersOf(corners)));
    }
    if (!pixels.Begin())
        return;
    const TriangleSink sink = [&](const std::array<Point, 3>& p, const std::array<uint32_t, 3>& colours) {
        pixels.PaintTriangle(onDevice(p), colours);
    };
    if (HasFunction()) {
        FunctionTriangles functionTriangles(
            sink, [&](float t) { return sampler.FromInputs(std::span<const float>(&t, 1)); }, context);
        for (const auto& corners : m_triangles) {
            if (context.IsStopped())
                return;
            functionTriangles.Add(cornersOf(corners),
                                  {m_colours[corners[0]], m_colours[corners[1]], m_colours[corners[2]]}, 0);
        }
    } else {
        // Each vertex's colour once: most are corners of several triangles.
        std::vector<uint32_t> argb(m_points.size());
        for (size_t i = 0; i < argb.size(); ++i)
            argb[i] = sampler.FromComponents(
                std::span<const float>(m_colours).subspan(i * m_components, m_components));
        for (const auto& corners : m_triangles) {
            if (context.IsStopped())
                return;
            sink(cornersOf(corners), {argb[corners[0]], argb[corners[1]], argb[corners[2]]});
        }
    }
    if (!context.IsStopped())
        pixels.DrawOn(canvas);
}

} // namespace Zelk
