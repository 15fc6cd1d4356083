#include "engine/content/canvas/CairoCanvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "engine/content/canvas/BlendModes.h"
#include "engine/content/canvas/EllipseCurves.h"
#include "engine/content/canvas/GlyphMaskCache.h"
#include "engine/content/canvas/GlyphPlaces.h"
#include "engine/content/canvas/MaskCompositing.h"
#include "engine/content/canvas/Region.h"
#include "engine/content/canvas/StoredPixels.h"
#include "engine/content/colour/Color.h"
#include "engine/content/images/Image.h"
#include "engine/content/images/ImageAttributes.h"
#include "engine/objects/filters/DecodeLimit.h"
#include "engine/objects/geometry/Path.h"
#include "engine/objects/geometry/Quadrangle.h"
#include "engine/objects/geometry/Rectangle.h"
#include "engine/objects/geometry/RoundToInt.h"

namespace Zelk {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kMillimetresPerInch = 25.4f;
// Pictures drawn smaller than their pixels are resampled a band of this many device pixels at a
// time (a quarter of a megabyte of ARGB), however large they are drawn.
constexpr int32_t kResampledBandPixels = 1 << 16;

bool IsInvertible(const cairo_matrix_t& matrix)
{
    cairo_matrix_t inverse = matrix;
    return cairo_matrix_invert(&inverse) == CAIRO_STATUS_SUCCESS;
}

// The outline a placed glyph lends, null when it has none.
const Path* OutlineOf(const GlyphPlacement& glyph)
{
    return glyph.outline ? glyph.outline->get() : nullptr;
}

cairo_antialias_t AntialiasOf(bool antialias)
{
    return antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE;
}

// The box of the rectangle operations: left edge x1, top edge y2, the absolute width and height.
void AddBox(cairo_t* context, const Rectangle& r)
{
    cairo_rectangle(context, r.x1, r.y2, std::fabs(r.x2 - r.x1), std::fabs(r.y2 - r.y1));
}

// The ellipse inscribed in that box.
void AddEllipse(cairo_t* context, const Rectangle& r)
{
    const auto p = EllipseCurves(r.x1, r.y2, std::fabs(r.x2 - r.x1), std::fabs(r.y2 - r.y1));
    cairo_move_to(context, p[0].x, p[0].y);
    for (size_t i = 1; i + 2 < p.size(); i += 3)
        cairo_curve_to(context, p[i].x, p[i].y, p[i + 1].x, p[i + 1].y, p[i + 2].x, p[i + 2].y);
    cairo_close_path(context);
}

void AddPolygon(cairo_t* context, std::span<const Point> points)
{
    if (points.empty())
        return;
    cairo_move_to(context, points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i)
        cairo_line_to(context, points[i].x, points[i].y);
    cairo_close_path(context);
}

// Four quarter arcs of a d × d square in the corners of the rectangle at (x1, y1), where
// d = 2 · min(radius, w / 2, h / 2); a radius of 0 leaves the corners square.
void AddRoundedRectangle(cairo_t* context, const Rectangle& r, float radius)
{
    const double x = r.x1, y = r.y1;
    const double w = std::fabs(r.x2 - r.x1), h = std::fabs(r.y2 - r.y1);
    double d = 2.0 * std::min({static_cast<double>(radius), w / 2.0, h / 2.0});
    if (!(d > 0.0))
        d = 0.0;
    const double q = d / 2.0;
    const double degree = kPi / 180.0;
    cairo_arc(context, x + w - d + q, y + q, q, 270 * degree, 360 * degree);
    cairo_arc(context, x + w - d + q, y + h - d + q, q, 0, 90 * degree);
    cairo_arc(context, x + q, y + h - d + q, q, 90 * degree, 180 * degree);
    cairo_arc(context, x + q, y + q, q, 180 * degree, 270 * degree);
    cairo_close_path(context);
}

void Fill(cairo_t* context, const Brush& brush, cairo_fill_rule_t rule)
{
    brush.SetSource(context);
    cairo_set_fill_rule(context, rule);
    cairo_fill_preserve(context);
}

struct SurfaceBytes
{
    unsigned char* data = nullptr;
    int stride = 0;
    bool opaque = false; // RGB24: the fourth byte means nothing and every pixel is opaque
};

// The pixels of an image surface for direct access, flushed; null data for other surfaces.
SurfaceBytes BytesOf(cairo_surface_t* surface)
{
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return {};
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24)
        return {};
    cairo_surface_flush(surface);
    return {cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface),
            format == CAIRO_FORMAT_RGB24};
}

// The pixels of the canvas's own surface, for painting glyph masks onto them directly: usable
// only when the context draws straight onto that surface (no group, no recording, no device
// offset or scale), with OVER and a solid colour, and its clip is a set of whole-pixel boxes.
// Then the bytes written are those cairo_mask_surface would write.
struct DirectPixels
{
    bool usable = false;
    uint8_t* data = nullptr;
    int stride = 0;
    uint32_t colour = 0;                         // premultiplied
    const std::vector<PixelBox>* clip = nullptr; // the canvas's, while the drawing lasts
};

// Whether the context draws straight onto the surface's ARGB32 pixels: no group, no recording,
// no device offset or scale, so that a pixel of the context is a pixel of its bytes.
bool DrawsStraightOnto(cairo_t* context, cairo_surface_t* surface)
{
    if (!surface || cairo_get_target(context) != surface || cairo_get_group_target(context) != surface ||
        cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
        return false;
    double offsetX = 0, offsetY = 0, scaleX = 1, scaleY = 1;
    cairo_surface_get_device_offset(surface, &offsetX, &offsetY);
    cairo_surface_get_device_scale(surface, &scaleX, &scaleY);
    return offsetX == 0 && offsetY == 0 && scaleX == 1 && scaleY == 1;
}

// Sets every pixel of the box (within the canvas's own surface) to an opaque or fully transparent
// colour by writing its bytes, as painting it with SOURCE would (those colours premultiply to
// themselves); false, with nothing done, where the context does not draw straight onto the
// surface. The rows go from the bottom up, so that those drawn first, at the top, are still in
// the cache when the drawing starts.
// With rows, only each row's span within the box is set.
bool FillSurfaceBox(cairo_t* context, cairo_surface_t* surface, uint32_t argb, PixelBox box,
                    const DrawnRows* rows = nullptr)
{
    const uint32_t alpha = argb >> 24;
    if ((alpha != 0xFF && alpha != 0) || !DrawsStraightOnto(context, surface) ||
        cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        return false;
    cairo_surface_flush(surface);
    uint8_t* data = cairo_image_surface_get_data(surface);
    if (!data)
        return false;
    const uint32_t pixel = alpha == 0 ? 0u : argb;
    box = box.Intersect(
        {0, 0, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface)});
    if (box.IsEmpty())
        return true;
    const int stride = cairo_image_surface_get_stride(surface);
    const bool bytewise = pixel == 0u || pixel == 0xFFFFFFFFu;
    for (int y = box.y1 - 1; y >= box.y0; --y) {
        int x0 = box.x0, x1 = box.x1;
        if (rows) {
            const RowSpan& span = (*rows)[static_cast<size_t>(y)];
            x0 = std::max(x0, span.x0);
            x1 = std::min(x1, span.x1);
            if (x1 <= x0)
                continue;
        }
        uint8_t* row = data + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x0) * 4;
        if (bytewise)
            std::memset(row, static_cast<int>(pixel & 0xFF), static_cast<size_t>(x1 - x0) * 4);
        else
            std::fill_n(reinterpret_cast<uint32_t*>(row), x1 - x0, pixel);
    }
    cairo_surface_mark_dirty_rectangle(surface, box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
    return true;
}

// The whole device pixels the context's clip reaches (its matrix is left as the identity): what a
// paint under it can change. Everything when cairo cannot tell (a context in error).
PixelBox DeviceClipBox(cairo_t* context)
{
    constexpr int kAll = std::numeric_limits<int>::max();
    if (cairo_status(context) != CAIRO_STATUS_SUCCESS)
        return {-kAll, -kAll, kAll, kAll};
    cairo_identity_matrix(context);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(context, &x1, &y1, &x2, &y2);
    // Kept to the range of int; a value that is not a number reaches everything.
    const auto side = [](double value, double nan) {
        return static_cast<int>(std::clamp(std::isnan(value) ? nan : value, -1e9, 1e9));
    };
    return {side(std::floor(x1), -1e9), side(std::floor(y1), -1e9), side(std::ceil(x2), 1e9),
            side(std::ceil(y2), 1e9)};
}

// Whether what the context's operator paints stays within the shape painted (cairo's operators
// that clear the destination outside it do not).
bool BoundedByShape(cairo_t* context)
{
    switch (cairo_get_operator(context)) {
    case CAIRO_OPERATOR_IN:
    case CAIRO_OPERATOR_OUT:
    case CAIRO_OPERATOR_DEST_IN:
    case CAIRO_OPERATOR_DEST_ATOP:
        return false;
    default:
        return true;
    }
}

// The clip of the context as boxes in device pixels (its matrix the identity), each kept within
// the surface whatever cairo gives; false when the clip is not such a set of boxes.
bool ClipBoxesOf(cairo_t* context, cairo_surface_t* surface, std::vector<PixelBox>& clip)
{
    clip.clear();
    const PixelBox surfaceBox{0, 0, cairo_image_surface_get_width(surface),
                              cairo_image_surface_get_height(surface)};
    cairo_rectangle_list_t* boxes = cairo_copy_clip_rectangle_list(context);
    const bool representable = boxes->status == CAIRO_STATUS_SUCCESS;
    if (representable) {
        for (int i = 0; i < boxes->num_rectangles; ++i) {
            const cairo_rectangle_t& r = boxes->rectangles[i];
            if (!(std::fabs(r.x) < 1e9 && std::fabs(r.y) < 1e9 && r.width < 1e9 && r.height < 1e9))
                continue;
            const PixelBox box =
                PixelBox{static_cast<int>(std::lround(r.x)), static_cast<int>(std::lround(r.y)),
                         static_cast<int>(std::lround(r.x + r.width)),
                         static_cast<int>(std::lround(r.y + r.height))}
                    .Intersect(surfaceBox);
            if (!box.IsEmpty())
                clip.push_back(box);
        }
    }
    cairo_rectangle_list_destroy(boxes);
    return representable;
}

// The premultiplied pixel of a solid source; none for other sources.
std::optional<uint32_t> SolidPixelOf(cairo_pattern_t* source)
{
    double red = 0, green = 0, blue = 0, alpha = 0;
    if (cairo_pattern_get_rgba(source, &red, &green, &blue, &alpha) != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    return PremultipliedPixel(red, green, blue, alpha);
}

// op and colour (premultiplied; none when the source is no plain colour) are what the drawing
// paints with; straight says whether the context draws straight onto the surface (see
// DrawsStraightOnto); clipBoxes gives the context's clip as whole-pixel boxes (see ClipBoxesOf),
// null when it is not such boxes, which are then left to cairo.
template <class Straight, class ClipBoxes>
DirectPixels DirectPixelsOf(cairo_surface_t* surface, cairo_operator_t op, std::optional<uint32_t> colour,
                            Straight&& straight, ClipBoxes&& clipBoxes)
{
    DirectPixels direct;
    if (op != CAIRO_OPERATOR_OVER || !colour || !straight())
        return direct;
    direct.clip = clipBoxes();
    if (!direct.clip)
        return direct;
    cairo_surface_flush(surface);
    direct.data = cairo_image_surface_get_data(surface);
    direct.stride = cairo_image_surface_get_stride(surface);
    direct.colour = *colour;
    direct.usable = direct.data != nullptr;
    return direct;
}

const cairo_user_data_key_t kStorageKey{};

// A surface over the first width × height pixels of another (an image surface at least that
// large, of 32-bit pixels), in the format, which keeps the other alive for as long as anything
// holds it.
CairoSurface ViewOf(cairo_surface_t* surface, cairo_format_t format, int width, int height)
{
    CairoSurface view(cairo_image_surface_create_for_data(cairo_image_surface_get_data(surface), format,
                                                          width, height,
                                                          cairo_image_surface_get_stride(surface)));
    if (cairo_surface_status(view.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    cairo_surface_set_user_data(
        view.get(), &kStorageKey, cairo_surface_reference(surface),
        [](void* storage) { cairo_surface_destroy(static_cast<cairo_surface_t*>(storage)); });
    return view;
}

// Hands the bytes to the surface as its data of the MIME type: the surface owns them from then on.
template <class Bytes> bool SetMimeData(cairo_surface_t* surface, const char* type, Bytes bytes)
{
    auto owned = std::make_unique<Bytes>(std::move(bytes));
    const auto release = [](void* data) { std::unique_ptr<Bytes>(static_cast<Bytes*>(data)); };
    if (cairo_surface_set_mime_data(surface, type, reinterpret_cast<const unsigned char*>(owned->data()),
                                    owned->size(), release, owned.get()) != CAIRO_STATUS_SUCCESS)
        return false;
    owned.release(); // the surface's now
    return true;
}

bool WithinKeys(uint32_t argb, uint32_t low, uint32_t high)
{
    for (int shift : {16, 8, 0}) {
        const uint32_t c = (argb >> shift) & 0xFF;
        if (c < ((low >> shift) & 0xFF) || c > ((high >> shift) & 0xFF))
            return false;
    }
    return true;
}

// The attributes on one straight pixel: colour keys on the colour as it comes, then the remap
// table, then the colour matrix (the row (r, g, b, a, 1) times the matrix, rounded).
uint32_t Attributed(uint32_t argb, const ImageAttributes& attributes)
{
    if (attributes.HasColorKeys() &&
        WithinKeys(argb, attributes.GetColorKeyLow(), attributes.GetColorKeyHigh()))
        return 0;
    for (const ImageAttributes::Remap& remap : attributes.GetRemapTable())
        if (remap.first == argb) {
            argb = remap.second;
            break;
        }
    if (!attributes.HasColorMatrix())
        return argb;
    const ImageAttributes::ColorMatrix& m = attributes.GetColorMatrix();
    const float in[5] = {RedOf(argb), GreenOf(argb), BlueOf(argb), AlphaOf(argb), 1.0f};
    uint32_t out[4];
    for (int j = 0; j < 4; ++j) {
        float v = 0;
        for (int i = 0; i < 5; ++i)
            v += in[i] * m[i][j];
        v = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
        out[j] = static_cast<uint32_t>(v * 255.0f + 0.5f);
    }
    return out[3] << 24 | out[0] << 16 | out[1] << 8 | out[2];
}

// The lines of a text: a line ends at CR LF, LF or CR, and is never wrapped otherwise.
std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            lines.emplace_back();
        } else {
            lines.back() += text[i];
        }
    }
    return lines;
}

bool HasAttributes(const ImageAttributes& attributes)
{
    return attributes.HasColorKeys() || attributes.HasColorMatrix() || !attributes.GetRemapTable().empty();
}

// The cairo operator of a blend mode. pixman's blend operators are written from PDF's own
// formulas (the separable modes per channel, the non-separable ones through PDF's luminosity
// and saturation), premultiplied, and composite as PDF does for a source of shape 1 over a
// backdrop, so every element is blended where cairo draws it.
cairo_operator_t OperatorOf(int32_t blendMode)
{
    switch (blendMode) {
    case kBlendMultiply:
        return CAIRO_OPERATOR_MULTIPLY;
    case kBlendScreen:
        return CAIRO_OPERATOR_SCREEN;
    case kBlendOverlay:
        return CAIRO_OPERATOR_OVERLAY;
    case kBlendDarken:
        return CAIRO_OPERATOR_DARKEN;
    case kBlendLighten:
        return CAIRO_OPERATOR_LIGHTEN;
    case kBlendColorDodge:
        return CAIRO_OPERATOR_COLOR_DODGE;
    case kBlendColorBurn:
        return CAIRO_OPERATOR_COLOR_BURN;
    case kBlendHardLight:
        return CAIRO_OPERATOR_HARD_LIGHT;
    case kBlendSoftLight:
        return CAIRO_OPERATOR_SOFT_LIGHT;
    case kBlendDifference:
        return CAIRO_OPERATOR_DIFFERENCE;
    case kBlendExclusion:
        return CAIRO_OPERATOR_EXCLUSION;
    case kBlendHue:
        return CAIRO_OPERATOR_HSL_HUE;
    case kBlendSaturation:
        return CAIRO_OPERATOR_HSL_SATURATION;
    case kBlendColor:
        return CAIRO_OPERATOR_HSL_COLOR;
    case kBlendLuminosity:
        return CAIRO_OPERATOR_HSL_LUMINOSITY;
    default:
        return CAIRO_OPERATOR_OVER;
    }
}

// The source painted over the rectangle (0, 0, width, height) of the current space at the
// opacity.
void PaintBox(cairo_t* context, int width, int height, float alpha)
{
    cairo_rectangle(context, 0, 0, width, height);
    if (alpha >= 1.0f) {
        cairo_fill(context);
        return;
    }
    cairo_clip(context);
    cairo_paint_with_alpha(context, std::isnan(alpha) ? 0.0 : std::max(static_cast<double>(alpha), 0.0));
}

} // namespace

CairoCanvas::CairoCanvas(IDeviceContext& device, float width, float height)
    : Canvas(width, height), m_kind(Kind::Device), m_device(&device),
      m_surface(ShareSurface(device.GetSurface()))
{
    MakeContext();
}

CairoCanvas::CairoCanvas(std::shared_ptr<Image> image)
    : Canvas(image ? static_cast<float>(image->GetWidth()) : 0.0f,
             image ? static_cast<float>(image->GetHeight()) : 0.0f),
      m_kind(Kind::Image), m_image(std::move(image))
{
    if (!m_image)
        return;
    const float dpiX = m_image->GetHorizontalResolution(), dpiY = m_image->GetVerticalResolution();
    m_metrics = {m_width,
                 m_height,
                 dpiX > 0 ? m_width / dpiX * kMillimetresPerInch : 0.0f,
                 dpiY > 0 ? m_height / dpiY * kMillimetresPerInch : 0.0f,
                 dpiX,
                 dpiY};
    // An indexed image's surface is an expansion made for drawing from: drawing into it would
    // change nothing of the image.
    if (!IsIndexedFormat(m_image->GetPixelFormat()))
        m_surface = m_image->GetSurface();
    MakeContext();
}

CairoCanvas::CairoCanvas(cairo_surface_t* surface, float width, float height, double dpi,
                         std::shared_ptr<VectorFonts> fonts)
    : Canvas(width, height), m_kind(Kind::Vector), m_fonts(std::move(fonts))
{
    if (!surface || !(dpi > 0.0))
        return;
    const auto inches = [dpi](float units) { return static_cast<float>(units / dpi) * kMillimetresPerInch; };
    m_metrics = {
        width, height, inches(width), inches(height), static_cast<float>(dpi), static_cast<float>(dpi)};
    // The surface's units are points; the canvas's are pixels at the resolution.
    cairo_surface_set_device_scale(surface, 72.0 / dpi, 72.0 / dpi);
    m_surface = ShareSurface(surface);
    MakeContext();
}

CairoCanvas::CairoCanvas(Key, const DeviceMetrics& metrics, float width, float height)
    : Canvas(width, height), m_kind(Kind::Memory), m_metrics(metrics)
{
    BindMemory(width, height);
    MakeContext();
}

CairoCanvas::~CairoCanvas() = default;

void CairoCanvas::BindMemory(float width, float height)
{
    m_context.reset();
    m_surface.reset();
    m_clearedTo.reset();
    m_drawnRows.clear();
    int w = RoundToInt(width), h = RoundToInt(height);
    if (w < 1 || h < 1)
        w = h = 1; // an empty canvas keeps one pixel
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, std::min(w, Image::kMaxSide));
    if (w > Image::kMaxSide || h > Image::kMaxSide ||
        static_cast<size_t>(stride) * static_cast<size_t>(h) > GetMaxDecodedSize()) {
        m_lastStatus = CAIRO_STATUS_INVALID_SIZE;
        return;
    }
    // Fresh memory is slow to fault in: storage that holds the new size, and is not more than
    // four times what it needs, is drawn on again through a surface of the new size over it.
    if (m_storage) {
        const int sw = cairo_image_surface_get_width(m_storage.get());
        const int sh = cairo_image_surface_get_height(m_storage.get());
        if (sw < w || sh < h || static_cast<double>(sw) * sh > 4.0 * w * h)
            m_storage.reset();
    }
    if (!m_storage) {
        m_storage.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
        if (cairo_surface_status(m_storage.get()) != CAIRO_STATUS_SUCCESS) {
            m_lastStatus = cairo_surface_status(m_storage.get());
            m_storage.reset();
            return;
        }
    }
    if (cairo_image_surface_get_width(m_storage.get()) == w &&
        cairo_image_surface_get_height(m_storage.get()) == h) {
        m_surface = ShareSurface(m_storage.get());
        return;
    }
    m_surface = ViewOf(m_storage.get(), CAIRO_FORMAT_ARGB32, w, h);
}

void CairoCanvas::MakeContext()
{
    m_context.reset();
    m_remembered.clear();
    ++m_generation;
    if (!m_surface)
        return;
    if (cairo_surface_status(m_surface.get()) != CAIRO_STATUS_SUCCESS) {
        m_lastStatus = cairo_surface_status(m_surface.get());
        return;
    }
    CairoContext context(cairo_create(m_surface.get()));
    if (cairo_status(context.get()) != CAIRO_STATUS_SUCCESS) {
        m_lastStatus = cairo_status(context.get());
        return;
    }
    m_context = std::move(context);
    cairo_set_antialias(m_context.get(), AntialiasOf(m_antialias));
    if (m_clip)
        m_clip->ApplyTo(m_context.get());
    ApplyTransform();
}

void CairoCanvas::ApplyTransform()
{
    if (!m_context)
        return;
    cairo_matrix_t matrix;
    m_transform.ToCairo(matrix);
    // A transform without an inverse would leave cairo's context unusable for good: it is
    // noted, and nothing is drawn until the transform can be used again.
    m_transformUsable = IsInvertible(matrix);
    if (m_transformUsable)
        cairo_set_matrix(m_context.get(), &matrix);
    else
        m_lastStatus = CAIRO_STATUS_INVALID_MATRIX;
}

void CairoCanvas::MatrixChanged()
{
    ApplyTransform();
}

void CairoCanvas::CheckStatus()
{
    if (!m_context)
        return;
    const cairo_status_t status = cairo_status(m_context.get());
    if (status == CAIRO_STATUS_SUCCESS)
        return;
    m_lastStatus = status;
    MakeContext();
}

int CairoCanvas::SurfaceWidth() const
{
    if (m_kind == Kind::Vector)
        return m_surface ? std::max(RoundToInt(m_width), 0) : 0;
    return m_surface && cairo_surface_get_type(m_surface.get()) == CAIRO_SURFACE_TYPE_IMAGE
               ? cairo_image_surface_get_width(m_surface.get())
               : 0;
}

int CairoCanvas::SurfaceHeight() const
{
    if (m_kind == Kind::Vector)
        return m_surface ? std::max(RoundToInt(m_height), 0) : 0;
    return m_surface && cairo_surface_get_type(m_surface.get()) == CAIRO_SURFACE_TYPE_IMAGE
               ? cairo_image_surface_get_height(m_surface.get())
               : 0;
}

std::unique_ptr<Canvas> CairoCanvas::CreateCompatible(float width, float height)
{
    if (m_kind == Kind::Memory)
        return nullptr;
    auto canvas = std::make_unique<CairoCanvas>(Key(), m_device ? DeviceMetrics::Of(*m_device) : m_metrics,
                                                width, height);
    if (!canvas->m_context)
        return nullptr;
    return canvas;
}

void CairoCanvas::Reset(float width, float height, Canvas* reference)
{
    Canvas::Reset(width, height, reference);
    m_remembered.clear();
    auto* other = dynamic_cast<CairoCanvas*>(reference);
    if (!other || m_kind == Kind::Image)
        return;
    if (m_kind == Kind::Memory) {
        m_metrics = other->m_device ? DeviceMetrics::Of(*other->m_device) : other->m_metrics;
        BindMemory(width, height);
    } else if (other->m_device) {
        m_device = other->m_device;
        m_surface = ShareSurface(m_device->GetSurface());
    } else {
        return;
    }
    // Bound anew: a fresh state, as a new surface has.
    m_clearedTo.reset();
    m_drawnRows.clear();
    m_clip.reset();
    m_saved.clear();
    m_antialias = true;
    m_highQuality = true;
    MakeContext();
}

Extent CairoCanvas::GetDeviceResolution() const
{
    const DeviceMetrics metrics = m_device ? DeviceMetrics::Of(*m_device) : m_metrics;
    return {metrics.horzRes, metrics.vertRes};
}

Extent CairoCanvas::GetDeviceSizeMM() const
{
    const DeviceMetrics metrics = m_device ? DeviceMetrics::Of(*m_device) : m_metrics;
    return {metrics.horzSize, metrics.vertSize};
}

Extent CairoCanvas::GetDeviceDPI() const
{
    const DeviceMetrics metrics = m_device ? DeviceMetrics::Of(*m_device) : m_metrics;
    return {metrics.logPixelsX, metrics.logPixelsY};
}

void CairoCanvas::SaveState()
{
    m_saved.push_back({Matrix(m_transform), m_clip, m_antialias, m_highQuality, strokeAlpha, fillAlpha,
                       blendMode, m_generation});
    if (m_context)
        cairo_save(m_context.get());
}

void CairoCanvas::RestoreState()
{
    if (m_saved.empty())
        return;
    SavedState saved = std::move(m_saved.back());
    m_saved.pop_back();
    m_clip = std::move(saved.clip);
    m_antialias = saved.antialias;
    m_highQuality = saved.highQuality;
    strokeAlpha = saved.strokeAlpha;
    fillAlpha = saved.fillAlpha;
    blendMode = saved.blendMode;
    if (m_context) {
        if (saved.generation == m_generation) {
            cairo_restore(m_context.get());
        } else {
            // Saved on a context that has since been replaced: the state comes from the record.
            cairo_set_antialias(m_context.get(), AntialiasOf(m_antialias));
            if (m_clip)
                m_clip->ApplyTo(m_context.get());
            else
                cairo_reset_clip(m_context.get());
        }
    }
    m_transform = saved.transform;
    CheckStatus();
}

template <class Paint> void CairoCanvas::Draw(const Matrix* matrix, Paint&& paint)
{
    if (!Ready())
        return;
    cairo_t* context = m_context.get();
    cairo_save(context);
    // The blend mode acts where the drawing meets the surface: on the direct paint, or on the
    // composite of a recorded drawing through the clip's mask. Inside a knockout group the paints
    // composite plainly, or replace by their coverage; the group meets the surface in the mode.
    cairo_set_operator(context, !m_inGroup   ? OperatorOf(blendMode)
                                : m_knockout ? CAIRO_OPERATOR_SOURCE
                                             : CAIRO_OPERATOR_OVER);
    bool usable = true;
    if (matrix) {
        cairo_matrix_t factor, current, product;
        matrix->ToCairo(factor);
        cairo_get_matrix(context, &current);
        cairo_matrix_multiply(&product, &factor, &current);
        usable = IsInvertible(product);
        if (usable)
            cairo_set_matrix(context, &product);
    }
    cairo_surface_t* mask = m_clip && !(m_inGroup && m_clip == m_groupClip) ? m_clip->GetMask() : nullptr;
    if (usable && !mask) {
        cairo_new_path(context);
        paint(context);
        cairo_new_path(context);
    } else if (usable) {
        // Through the mask of a union: the drawing is recorded in device space, then composited
        // through the mask over its own extents only, so that a small element costs little.
        cairo_matrix_t toDevice;
        cairo_get_matrix(context, &toDevice);
        CairoSurface recording(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr));
        CairoContext drawing(cairo_create(recording.get()));
        cairo_set_matrix(drawing.get(), &toDevice);
        cairo_set_antialias(drawing.get(), cairo_get_antialias(context));
        paint(drawing.get());
        if (cairo_status(drawing.get()) != CAIRO_STATUS_SUCCESS)
            m_lastStatus = cairo_status(drawing.get());
        drawing.reset();
        double x = 0, y = 0, w = 0, h = 0;
        cairo_recording_surface_ink_extents(recording.get(), &x, &y, &w, &h);
        if (w > 0 && h > 0) {
            cairo_identity_matrix(context);
            cairo_new_path(context);
            cairo_rectangle(context, std::floor(x), std::floor(y), std::ceil(x + w) - std::floor(x),
                            std::ceil(y + h) - std::floor(y));
            cairo_clip(context);
            cairo_set_source_surface(context, recording.get(), 0, 0);
            cairo_mask_surface(context, mask, 0, 0);
        }
    }
    const PixelBox painted = m_paintedWithin ? *m_paintedWithin : DeviceClipBox(context);
    m_paintedWithin.reset();
    cairo_restore(context);
    CheckStatus();
    NoteDrawn(painted);
}

void CairoCanvas::DrawRectangle(const Rectangle& rectangle, const Pen& pen, const Brush& brush,
                                const Matrix& matrix)
{
    Draw(&matrix, [&](cairo_t* context) {
        AddBox(context, rectangle);
        Fill(context, brush, CAIRO_FILL_RULE_WINDING);
        pen.Stroke(context);
    });
}

void CairoCanvas::FillRectangle(const Rectangle& rectangle, const Brush& brush, const Matrix& matrix)
{
    Draw(&matrix, [&](cairo_t* context) {
        AddBox(context, rectangle);
        Fill(context, brush, CAIRO_FILL_RULE_WINDING);
    });
}

void CairoCanvas::StrokeRectangle(const Rectangle& rectangle, const Pen& pen, const Matrix& matrix)
{
    Draw(&matrix, [&](cairo_t* context) {
        AddBox(context, rectangle);
        pen.Stroke(context);
    });
}

void CairoCanvas::DrawRectangleCurrent(const Rectangle& rectangle)
{
    Draw(nullptr, [&](cairo_t* context) {
        AddBox(context, rectangle);
        if (GetPen())
            GetPen()->Stroke(context);
        if (GetBrush())
            Fill(context, *GetBrush(), CAIRO_FILL_RULE_WINDING);
    });
}

void CairoCanvas::DrawEllipse(const Rectangle& rectangle, const Pen& pen, const Brush& brush,
                              const Matrix& matrix)
{
    Draw(&matrix, [&](cairo_t* context) {
        AddEllipse(context, rectangle);
        Fill(context, brush, CAIRO_FILL_RULE_WINDING);
        pen.Stroke(context);
    });
}

void CairoCanvas::FillEllipse(const Rectangle& rectangle, const Brush& brush, const Matrix& matrix)
{
    Draw(&matrix, [&](cairo_t* context) {
        AddEllipse(context, rectangle);
        Fill(context, brush, CAIRO_FILL_RULE_WINDING);
    });
}

void CairoCanvas::StrokeEllipse(const Rectangle& rectangle, const Pen& pen, const Matrix& matrix)
{
    Draw(&matrix, [&](cairo_t* context) {
        AddEllipse(context, rectangle);
        pen.Stroke(context);
    });
}

void CairoCanvas::DrawEllipseCurrent(const Rectangle& rectangle)
{
    Draw(nullptr, [&](cairo_t* context) {
        AddEllipse(context, rectangle);
        if (GetPen())
            GetPen()->Stroke(context);
        if (GetBrush())
            Fill(context, *GetBrush(), CAIRO_FILL_RULE_WINDING);
    });
}

void CairoCanvas::StrokeRoundedRectangle(const Rectangle& rectangle, float radius, const Pen& pen,
                                         const Matrix& matrix)
{
    Draw(&matrix, [&](cairo_t* context) {
        cairo_set_antialias(context, CAIRO_ANTIALIAS_DEFAULT);
        AddRoundedRectangle(context, rectangle, radius);
        pen.Stroke(context);
    });
}

void CairoCanvas::StrokeQuadrangle(const Quadrangle& quad, const Pen& pen, const Matrix& matrix)
{
    Draw(&matrix, [&](cairo_t* context) {
        AddPolygon(context, quad.points);
        pen.Stroke(context);
    });
}

void CairoCanvas::StrokeLine(const Point& from, const Point& to, const Pen& pen, const Matrix& matrix)
{
    Draw(&matrix, [&](cairo_t* context) {
        cairo_move_to(context, from.x, from.y);
        cairo_line_to(context, to.x, to.y);
        pen.Stroke(context);
    });
}

void CairoCanvas::DrawLineCurrent(const Point& from, const Point& to)
{
    if (!GetPen())
        return;
    Draw(nullptr, [&](cairo_t* context) {
        cairo_move_to(context, from.x, from.y);
        cairo_line_to(context, to.x, to.y);
        GetPen()->Stroke(context);
    });
}

void CairoCanvas::FillPolygon(std::span<const Point> points, const Brush& brush, const Matrix& matrix)
{
    Draw(&matrix, [&](cairo_t* context) {
        AddPolygon(context, points);
        Fill(context, brush, CAIRO_FILL_RULE_WINDING);
    });
}

void CairoCanvas::StrokePolygon(std::span<const Point> points, const Pen& pen, const Matrix& matrix)
{
    Draw(&matrix, [&](cairo_t* context) {
        AddPolygon(context, points);
        pen.Stroke(context);
    });
}

void CairoCanvas::DrawPolygonCurrent(std::span<const Point> points)
{
    Draw(nullptr, [&](cairo_t* context) {
        AddPolygon(context, points);
        if (GetPen())
            GetPen()->Stroke(context);
        if (GetBrush())
            Fill(context, *GetBrush(), CAIRO_FILL_RULE_EVEN_ODD);
    });
}

void CairoCanvas::FillRegion(const Region& region, const Brush& brush, const Matrix& matrix)
{
    Draw(&matrix, [&](cairo_t* context) {
        // The region's coverage, then the brush through it; the pattern of the group is placed
        // in the user space it was painted in.
        cairo_push_group_with_content(context, CAIRO_CONTENT_ALPHA);
        region.Paint(context, !m_antialias);
        CairoPattern coverage(cairo_pop_group(context));
        brush.SetSource(context);
        cairo_mask(context, coverage.get());
    });
}

void CairoCanvas::InvertCoverage(cairo_surface_t* mask)
{
    const SurfaceBytes bytes = BytesOf(m_surface.get());
    if (!bytes.data || !mask)
        return;
    cairo_surface_flush(mask);
    const unsigned char* coverage = cairo_image_surface_get_data(mask);
    const int maskStride = cairo_image_surface_get_stride(mask);
    const int width = std::min(SurfaceWidth(), cairo_image_surface_get_width(mask));
    const int height = std::min(SurfaceHeight(), cairo_image_surface_get_height(mask));
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(bytes.data + static_cast<size_t>(y) * bytes.stride);
        const unsigned char* covered = coverage + static_cast<size_t>(y) * maskStride;
        for (int x = 0; x < width; ++x) {
            if (!covered[x])
                continue;
            // White minus the colour, in premultiplied form: each channel becomes alpha minus
            // itself, which is the XOR with white for an opaque pixel and is its own inverse.
            const uint32_t p = row[x];
            const uint32_t alpha = bytes.opaque ? 0xFFu : p >> 24;
            uint32_t inverted = p & 0xFF000000u;
            for (int shift : {16, 8, 0}) {
                const uint32_t channel = (p >> shift) & 0xFF;
                inverted |= (alpha - std::min(channel, alpha)) << shift;
            }
            row[x] = inverted;
        }
    }
    cairo_surface_mark_dirty(m_surface.get());
    NoteDrawn();
}

void CairoCanvas::InvertQuadrangle(const Quadrangle& quad, const Matrix& matrix)
{
    if (!Ready())
        return;
    // The corners are mapped to device pixels, then rounded, so that the inverted area lines up
    // with the pixels of what it marks at any scale.
    Matrix toDevice;
    Matrix::Multiply(matrix, m_transform, toDevice);
    Quadrangle corners = quad;
    for (Point& p : corners.points) {
        toDevice.TransformPoint(p);
        p = {static_cast<float>(RoundToInt(p.x)), static_cast<float>(RoundToInt(p.y))};
    }
    const CairoSurface mask = Region(corners).Rasterise(SurfaceWidth(), SurfaceHeight(), Matrix(), true);
    InvertCoverage(mask.get());
}

void CairoCanvas::InvertRectangle(const Rectangle& rectangle, const Matrix& matrix)
{
    InvertQuadrangle(Quadrangle(rectangle), matrix);
}

void CairoCanvas::InvertRegion(const Region& region, const Matrix& matrix)
{
    if (!Ready())
        return;
    Matrix toDevice;
    Matrix::Multiply(m_transform, matrix, toDevice);
    const CairoSurface mask = region.Rasterise(SurfaceWidth(), SurfaceHeight(), toDevice, true);
    InvertCoverage(mask.get());
}

void CairoCanvas::PaintsWithinPath(cairo_t* context, double reach)
{
    // The path's points in device pixels grown by the reach and two pixels more for antialiasing,
    // rounded outwards; not finite, or an operator that reaches beyond the shape: the clip.
    cairo_matrix_t user;
    cairo_get_matrix(context, &user);
    cairo_identity_matrix(context);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_path_extents(context, &x1, &y1, &x2, &y2);
    cairo_set_matrix(context, &user);
    reach += 2.0;
    x1 = std::floor(x1 - reach), y1 = std::floor(y1 - reach);
    x2 = std::ceil(x2 + reach), y2 = std::ceil(y2 + reach);
    constexpr double kFar = 1e9;
    if (BoundedByShape(context) && std::fabs(x1) < kFar && std::fabs(y1) < kFar && std::fabs(x2) < kFar &&
        std::fabs(y2) < kFar)
        m_paintedWithin =
            PixelBox{static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2), static_cast<int>(y2)};
}

void CairoCanvas::PaintsWithinBox(cairo_t* context, int width, int height)
{
    cairo_new_path(context);
    cairo_rectangle(context, 0, 0, width, height);
    PaintsWithinPath(context, 0.0);
    cairo_new_path(context);
}

void CairoCanvas::DropClipAroundPainted(cairo_t* context)
{
    // Under a clip of shapes cairo intersects each element's outline with the clip's outline
    // again, a sweep over both that also resolves where a stroke's pieces overlap; an element
    // wholly inside the clip is scan converted straight, as where nothing clips. Only plain
    // painting on the canvas's own context: a knockout group's box is in cairo's clip too, and
    // other operators combine the clip's coverage differently. Draw's restore puts the clip back.
    if (m_paintedWithin && m_clip && !m_inGroup && context == m_context.get() &&
        cairo_get_operator(context) == CAIRO_OPERATOR_OVER && m_clip->Covers(*m_paintedWithin))
        cairo_reset_clip(context);
}

void CairoCanvas::StrokePath(const Path& path, const Pen& pen)
{
    Draw(nullptr, [&](cairo_t* context) {
        path.Replay(context);
        PaintsWithinPath(context, pen.DeviceReach(context));
        DropClipAroundPainted(context);
        pen.Stroke(context);
    });
}

void CairoCanvas::FillPath(const Path& path, const Brush& brush)
{
    Draw(nullptr, [&](cairo_t* context) {
        path.Replay(context);
        PaintsWithinPath(context, 0.0);
        brush.SetSource(context);
        cairo_fill_preserve(context);
    });
}

bool CairoCanvas::FillFontGlyphs(const std::shared_ptr<FontResource>& font, std::span<const FontGlyph> glyphs,
                                 const Matrix& glyphMatrix, const Brush& brush, const Matrix& matrix)
{
    if (!KeepsTextAsText() || brush.GetKind() != Brush::Kind::Solid)
        return false;
    cairo_font_face_t* face = m_fonts->FaceFor(font);
    if (!face)
        return false;
    if (glyphs.empty() || !Ready())
        return true;
    // Outlines are in text space with y up, an em being 1; cairo's glyph space has y down.
    cairo_matrix_t linear;
    glyphMatrix.ToCairo(linear);
    cairo_matrix_t fontMatrix;
    cairo_matrix_init(&fontMatrix, linear.xx, linear.yx, -linear.xy, -linear.yy, 0.0, 0.0);
    if (!IsInvertible(fontMatrix))
        return false;
    std::vector<cairo_glyph_t> placed;
    std::vector<cairo_text_cluster_t> clusters;
    std::string text;
    placed.reserve(glyphs.size());
    clusters.reserve(glyphs.size());
    for (const FontGlyph& glyph : glyphs) {
        Matrix place(glyphMatrix);
        place.Translate(glyph.offset, glyph.offsetY, false);
        cairo_matrix_t at;
        place.ToCairo(at);
        placed.push_back({glyph.glyphId, at.x0, at.y0});
        // The text each glyph shows, so that the job's text can be found and copied.
        const size_t before = text.size();
        const uint32_t u = glyph.unicode;
        if (u == 0 || (u >= 0xD800 && u < 0xE000) || u > 0x10FFFF) {
        } else if (u < 0x80) {
            text += static_cast<char>(u);
        } else if (u < 0x800) {
            text += static_cast<char>(0xC0 | (u >> 6));
            text += static_cast<char>(0x80 | (u & 0x3F));
        } else if (u < 0x10000) {
            text += static_cast<char>(0xE0 | (u >> 12));
            text += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | (u >> 18));
            text += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            text += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (u & 0x3F));
        }
        clusters.push_back({static_cast<int>(text.size() - before), 1});
    }
    Draw(&matrix, [&](cairo_t* context) {
        cairo_set_font_face(context, face);
        cairo_set_font_matrix(context, &fontMatrix);
        const std::unique_ptr<cairo_font_options_t, decltype(&cairo_font_options_destroy)> options(
            cairo_font_options_create(), &cairo_font_options_destroy);
        cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
        cairo_set_font_options(context, options.get());
        brush.SetSource(context);
        cairo_show_text_glyphs(context, text.data(), static_cast<int>(text.size()), placed.data(),
                               static_cast<int>(placed.size()), clusters.data(),
                               static_cast<int>(clusters.size()), static_cast<cairo_text_cluster_flags_t>(0));
    });
    return true;
}

void CairoCanvas::BeginKnockoutGroup(const Path& path, const Pen* pen)
{
    if (m_groupDepth++ > 0 || !Ready())
        return;
    cairo_t* context = m_context.get();
    // The group's surface, and its compositing, cover only the device box of what it paints:
    // the path's points grown by the stroke's reach, with two pixels to spare for antialiasing,
    // rounded outwards to whole pixels (cairo sizes a group to the clip it is pushed under).
    cairo_save(context);
    cairo_new_path(context);
    path.Replay(context);
    const double reach = (pen ? pen->DeviceReach(context) : 0.0) + 2.0;
    cairo_identity_matrix(context);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_path_extents(context, &x1, &y1, &x2, &y2);
    double clipX1 = 0, clipY1 = 0, clipX2 = 0, clipY2 = 0;
    cairo_clip_extents(context, &clipX1, &clipY1, &clipX2, &clipY2);
    cairo_restore(context);
    x1 = std::floor(std::max(x1 - reach, clipX1));
    y1 = std::floor(std::max(y1 - reach, clipY1));
    x2 = std::ceil(std::min(x2 + reach, clipX2));
    y2 = std::ceil(std::min(y2 + reach, clipY2));
    // Kept until the group ends: the box clips the group's paints and its composite.
    cairo_save(context);
    if (std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2)) {
        cairo_matrix_t user;
        cairo_get_matrix(context, &user);
        cairo_identity_matrix(context);
        cairo_new_path(context);
        cairo_rectangle(context, x1, y1, std::max(x2 - x1, 0.0), std::max(y2 - y1, 0.0));
        cairo_clip(context);
        cairo_set_matrix(context, &user);
    }
    // The group takes the clip's shape from cairo's clip, as every paint does; a clip kept as a
    // mask acts when the group is composited.
    cairo_push_group(context);
    m_inGroup = true;
    m_knockout = false;
    m_groupBlend = blendMode;
    m_groupClip = m_clip;
    m_groupGeneration = m_generation;
}

void CairoCanvas::KnockOut()
{
    if (m_inGroup)
        m_knockout = true;
}

void CairoCanvas::EndKnockoutGroup()
{
    if (m_groupDepth == 0 || --m_groupDepth > 0 || !m_inGroup)
        return;
    m_inGroup = m_knockout = false;
    CairoPattern group(cairo_pop_group(m_context.get()));
    m_groupClip.reset();
    const int32_t inside = blendMode;
    blendMode = m_groupBlend;
    Draw(nullptr, [&](cairo_t* context) {
        cairo_set_source(context, group.get());
        cairo_paint(context);
    });
    blendMode = inside;
    // A context made anew since (after an error) holds neither the group nor its box.
    if (m_context && m_generation == m_groupGeneration) {
        cairo_restore(m_context.get());
        CheckStatus();
    }
}

void CairoCanvas::FillGlyphs(std::span<const GlyphPlacement> glyphs, const Matrix& glyphMatrix,
                             const Brush& brush)
{
    FillGlyphsUnder(glyphs, glyphMatrix, brush, nullptr);
}

void CairoCanvas::FillGlyphs(std::span<const GlyphPlacement> glyphs, const Matrix& glyphMatrix,
                             const Brush& brush, const Matrix& matrix)
{
    FillGlyphsUnder(glyphs, glyphMatrix, brush, &matrix);
}

void CairoCanvas::FillGlyphsUnder(std::span<const GlyphPlacement> glyphs, const Matrix& glyphMatrix,
                                  const Brush& brush, const Matrix* matrix)
{
    // A mask gives the coverage a fill would give only to one colour painted with antialiasing;
    // a vector surface takes the outlines themselves.
    if (brush.GetKind() != Brush::Kind::Solid || !m_antialias || m_kind == Kind::Vector) {
        if (matrix)
            Canvas::FillGlyphs(glyphs, glyphMatrix, brush, *matrix);
        else
            Canvas::FillGlyphs(glyphs, glyphMatrix, brush);
        return;
    }
    if (!Ready())
        return;
    // The space the offsets are in, to device pixels.
    Matrix toUser;
    if (matrix) {
        Matrix::Multiply(*matrix, m_transform, toUser);
        cairo_matrix_t product;
        toUser.ToCairo(product);
        // As the transform would be: noted, and nothing drawn.
        if (!IsInvertible(product)) {
            m_lastStatus = CAIRO_STATUS_INVALID_MATRIX;
            return;
        }
    }
    const Matrix& userToDevice = matrix ? toUser : m_transform;
    Matrix toDevice;
    Matrix::Multiply(glyphMatrix, userToDevice, toDevice);
    float a, b, c, d, e, f;
    toDevice.GetValues(a, b, c, d, e, f);
    float ua, ub, uc, ud, ue, uf;
    userToDevice.GetValues(ua, ub, uc, ud, ue, uf);
    GlyphMaskCache::RunLookup masks(GlyphMaskCache::Shared(), GlyphMaskCache::Round(a, b, c, d));
    // How finely the run's glyphs are placed: by their size and the way the run goes on the device
    // (a vertical run's glyphs stand apart in the run's y, down a column).
    bool vertical = false;
    for (const GlyphPlacement& glyph : glyphs)
        if (glyph.offsetY != glyphs.front().offsetY) {
            vertical = true;
            break;
        }
    const GlyphPlaces places =
        GlyphPlacesFor(std::sqrt(std::fabs(static_cast<double>(a) * d - static_cast<double>(b) * c)),
                       vertical ? uc : ua, vertical ? ud : ub, vertical);
    const PixelBox surfaceBox{0, 0, SurfaceWidth(), SurfaceHeight()};
    const double width = surfaceBox.x1, height = surfaceBox.y1;
    // Where each glyph lands, worked out for the whole run before anything is painted (in room the
    // canvas keeps): its origin in device pixels, the whole pixel (px, py) and the place (subX,
    // subY) within it nearest to that, and the hash of its mask's key; not placed when far outside
    // the surface (or not a number), where nothing of the glyph can show. The positions first, in
    // a loop that calls nothing, then the hashes.
    std::vector<GlyphSpot>& spots = m_glyphSpots;
    spots.resize(glyphs.size());
    {
        const double originX = e, originY = f, alongX = ua, alongY = ub, acrossX = uc, acrossY = ud;
        for (size_t i = 0; i < glyphs.size(); ++i) {
            GlyphSpot& at = spots[i];
            const double along = glyphs[i].offset, across = glyphs[i].offsetY;
            at.originX = originX + along * alongX + across * acrossX;
            at.originY = originY + along * alongY + across * acrossY;
            at.placed = std::fabs(at.originX) < 1e7 && std::fabs(at.originY) < 1e7;
            if (!at.placed)
                continue;
            const GlyphPlace x = PlaceGlyphOrigin(at.originX, places.x);
            const GlyphPlace y = PlaceGlyphOrigin(at.originY, places.y);
            at.px = x.pixel;
            at.py = y.pixel;
            at.subX = x.step;
            at.subY = y.step;
        }
        for (size_t i = 0; i < glyphs.size(); ++i)
            if (GlyphSpot& at = spots[i]; at.placed)
                at.hash = masks.HashOf(OutlineOf(glyphs[i]), at.subX, at.subY);
    }
    // What painting the glyphs from first on did: where it stopped (the glyph it left to cairo,
    // when only composited glyphs were to be painted; the end otherwise), the box its masks
    // covered, and whether a glyph was filled as an outline (which only the clip bounds).
    struct Painted
    {
        size_t next = 0;
        PixelBox box;
        bool filled = false;
        bool stopped = false;
    };
    const auto paint = [&](cairo_t* context, const DirectPixels& direct, size_t first, bool compositedOnly) {
        Painted painted;
        painted.next = glyphs.size();
        // The masks of the glyphs ahead are looked for while this one is painted: the table
        // entry of the one after next, the bytes of the next (its entry asked for a glyph ago).
        for (size_t index = first; index < std::min<size_t>(first + 2, glyphs.size()); ++index)
            if (spots[index].placed)
                masks.PrefetchEntry(spots[index].hash);
        for (size_t i = first; i < glyphs.size(); ++i) {
            const GlyphPlacement& glyph = glyphs[i];
            const GlyphSpot& at = spots[i];
            if (i + 2 < glyphs.size() && spots[i + 2].placed)
                masks.PrefetchEntry(spots[i + 2].hash);
            if (i + 1 < glyphs.size() && spots[i + 1].placed) {
                const GlyphSpot& next = spots[i + 1];
                masks.PrefetchBytes(OutlineOf(glyphs[i + 1]), next.hash);
            }
            if (!OutlineOf(glyph))
                continue;
            if (IsStopped()) {
                painted.stopped = true;
                return painted;
            }
            if (!at.placed)
                continue;
            const double originX = at.originX, originY = at.originY;
            const int64_t px = at.px, py = at.py;
            const GlyphMaskRef mask = places.filled ? GlyphMaskRef{.tooLarge = true}
                                                    : masks.Find(*glyph.outline, at.subX, at.subY, at.hash);
            if (mask.tooLarge) {
                if (compositedOnly) {
                    painted.next = i;
                    return painted;
                }
                cairo_matrix_t toGlyph;
                cairo_matrix_init(&toGlyph, a, b, c, d, originX, originY);
                cairo_set_matrix(context, &toGlyph);
                (*glyph.outline)->Replay(context);
                cairo_fill(context);
                cairo_identity_matrix(context);
                painted.filled = true;
                continue;
            }
            const double left = static_cast<double>(px + mask.left);
            const double top = static_cast<double>(py + mask.top);
            if (!mask.bytes || left >= width || top >= height || left + mask.width <= 0 ||
                top + mask.height <= 0)
                continue;
            // Within the surface now: the mask's box in whole pixels.
            painted.box =
                painted.box.Union({static_cast<int>(left), static_cast<int>(top),
                                   static_cast<int>(left) + mask.width, static_cast<int>(top) + mask.height});
            if (direct.usable) {
                const int maskLeft = static_cast<int>(left), maskTop = static_cast<int>(top);
                for (const PixelBox& clip : *direct.clip)
                    CompositeSolidThroughMask(direct.colour, mask.bytes, mask.stride, mask.width, mask.height,
                                              maskLeft, maskTop, direct.data, direct.stride, clip);
                continue;
            }
            // A surface of this thread's own over the shared bytes, which cairo only reads (a
            // cairo surface itself is not to be used by two threads at once), or over a copy when
            // the mask's rows are not whole 32-bit words.
            const uint8_t* coverageBytes = mask.bytes;
            int coverageStride = mask.stride;
            if (coverageStride % 4 != 0) {
                coverageStride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, mask.width);
                m_maskRows.assign(static_cast<size_t>(coverageStride) * static_cast<size_t>(mask.height), 0);
                for (int row = 0; row < mask.height; ++row)
                    std::memcpy(m_maskRows.data() +
                                    static_cast<size_t>(row) * static_cast<size_t>(coverageStride),
                                mask.bytes + static_cast<size_t>(row) * static_cast<size_t>(mask.stride),
                                static_cast<size_t>(mask.width));
                coverageBytes = m_maskRows.data();
            }
            CairoSurface coverage(cairo_image_surface_create_for_data(const_cast<uint8_t*>(coverageBytes),
                                                                      CAIRO_FORMAT_A8, mask.width,
                                                                      mask.height, coverageStride));
            cairo_mask_surface(context, coverage.get(), left, top);
        }
        return painted;
    };
    // Tells cairo of the pixels written in the box; what of it lies within the surface.
    const auto markDirty = [&](const PixelBox& box) {
        const PixelBox dirty = box.Intersect(surfaceBox);
        if (!dirty.IsEmpty())
            cairo_surface_mark_dirty_rectangle(m_surface.get(), dirty.x0, dirty.y0, dirty.x1 - dirty.x0,
                                               dirty.y1 - dirty.y0);
        return dirty;
    };

    // Most runs are composited straight into the pixels, with the canvas's state as it is: the
    // colour over what is there, no mask of a clip, a clip of boxes known already. Those need
    // neither cairo's state saved and put back nor the brush set as its source; the glyphs from
    // one to be filled as an outline on are left to the drawing below.
    size_t first = 0;
    if (!m_inGroup && OperatorOf(blendMode) == CAIRO_OPERATOR_OVER && !(m_clip && m_clip->GetMask()) &&
        m_clipBoxes.known && m_clipBoxes.clip == m_clip && m_clipBoxes.generation == m_generation) {
        cairo_t* context = m_context.get();
        // The pixel cairo would paint for the brush's colour (most runs repeat the one before).
        if (const uint32_t argb = brush.GetColor(); argb != m_glyphColour.argb)
            m_glyphColour = {argb,
                             PremultipliedPixel(RedOf(argb), GreenOf(argb), BlueOf(argb), AlphaOf(argb))};
        // Whether the canvas's context draws straight onto its pixels stays so while the context
        // does, outside a knockout group (no other drawing leaves a group pushed on it).
        const auto straight = [&] {
            if (m_straight.generation != m_generation)
                m_straight = {m_generation, DrawsStraightOnto(context, m_surface.get())};
            return m_straight.straight;
        };
        const DirectPixels direct = DirectPixelsOf(m_surface.get(), CAIRO_OPERATOR_OVER, m_glyphColour.pixel,
                                                   straight, [&] { return ClipBoxes(context); });
        if (direct.usable) {
            const Painted painted = paint(context, direct, 0, true);
            const PixelBox dirty = markDirty(painted.box);
            if (painted.stopped) {
                NoteDrawn();
                return;
            }
            CheckStatus();
            NoteDrawnWithin(dirty);
            first = painted.next;
            if (first == glyphs.size())
                return;
        }
    }
    Draw(nullptr, [&](cairo_t* context) {
        brush.SetSource(context);
        cairo_identity_matrix(context);
        const DirectPixels direct = DirectPixelsOf(
            m_surface.get(), cairo_get_operator(context), SolidPixelOf(cairo_get_source(context)),
            [&] { return DrawsStraightOnto(context, m_surface.get()); }, [&] { return ClipBoxes(context); });
        const Painted painted = paint(context, direct, first, false);
        if (painted.stopped)
            return;
        if (direct.usable && !painted.box.IsEmpty())
            markDirty(painted.box);
        if (!painted.filled && BoundedByShape(context))
            m_paintedWithin = painted.box;
    });
}

void CairoCanvas::SetClipShape(std::shared_ptr<const ClipShape> shape, int32_t combineMode)
{
    std::shared_ptr<const CanvasClip> clip =
        CanvasClip::Combine(m_clip, shape, combineMode, SurfaceWidth(), SurfaceHeight());
    if (clip == m_clip)
        return;
    const bool incremental =
        combineMode == kClipIntersect && m_clip && !m_clip->GetMask() && clip && !clip->GetMask();
    m_clip = std::move(clip);
    if (incremental)
        shape->ClipTo(m_context.get());
    else if (m_clip)
        m_clip->ApplyTo(m_context.get());
    else
        cairo_reset_clip(m_context.get());
    CheckStatus();
}

Canvas::ClipStart CairoCanvas::GetClipStart() const
{
    return {m_clip, Matrix(m_transform), m_antialias};
}

bool CairoCanvas::RecallClip(const void* key, const ClipStart& start)
{
    if (!m_context || !m_transformUsable)
        return false;
    for (auto it = m_remembered.rbegin(); it != m_remembered.rend(); ++it) {
        if (it->key.get() != key || it->start.clip != start.clip || it->start.antialias != start.antialias ||
            !(it->start.transform == start.transform))
            continue;
        if (it->clip != m_clip) {
            m_clip = it->clip;
            if (m_clip)
                m_clip->ApplyTo(m_context.get());
            else
                cairo_reset_clip(m_context.get());
            CheckStatus();
        }
        return true;
    }
    return false;
}

void CairoCanvas::RememberClip(std::shared_ptr<const void> key, const ClipStart& start)
{
    if (!m_context || !m_transformUsable || IsStopped())
        return;
    if (m_remembered.size() >= kBudgetRememberedClips)
        m_remembered.erase(m_remembered.begin());
    m_remembered.push_back({std::move(key), start, m_clip});
}

void CairoCanvas::SetClipPath(const Path& path, int32_t combineMode)
{
    if (!m_context)
        return;
    cairo_t* context = m_context.get();
    auto shape = std::make_shared<ClipShape>();
    shape->antialias = AntialiasOf(m_antialias);
    shape->fillRule = path.IsWinding() ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD;
    // The path in device pixels; under a transform that cannot be used it covers nothing.
    cairo_new_path(context);
    if (m_transformUsable)
        path.Replay(context);
    cairo_matrix_t matrix;
    cairo_get_matrix(context, &matrix);
    cairo_identity_matrix(context);
    shape->path.reset(cairo_copy_path(context));
    cairo_set_matrix(context, &matrix);
    cairo_new_path(context);
    SetClipShape(std::move(shape), combineMode);
}

void CairoCanvas::SetClipRegion(const Region& region, int32_t combineMode)
{
    if (!m_context)
        return;
    cairo_matrix_t toDevice;
    m_transform.ToCairo(toDevice);
    SetClipShape(CanvasClip::ShapeOfRegion(region, toDevice, SurfaceWidth(), SurfaceHeight()), combineMode);
}

std::shared_ptr<Region> CairoCanvas::GetClip()
{
    if (!m_context)
        return std::make_shared<Region>();
    if (cairo_surface_t* mask = m_clip ? m_clip->GetMask() : nullptr)
        return Region::FromCoverage(CairoPattern(cairo_pattern_create_for_surface(mask)));
    std::shared_ptr<Region> clip = Region::FromClip(m_context.get());
    CheckStatus();
    return clip;
}

void CairoCanvas::FillClip(const std::shared_ptr<Color>& color)
{
    const std::shared_ptr<Brush> brush = CreateBrushForColor(color);
    if (!brush)
        return;
    Draw(nullptr, [&](cairo_t* context) {
        brush->SetSource(context);
        cairo_paint(context);
    });
}

bool CairoCanvas::ClearBox(uint32_t argb, const PixelBox& box)
{
    return ClearBox(argb, box, nullptr);
}

bool CairoCanvas::ClearBox(uint32_t argb, const PixelBox& box, const DrawnRows* rows)
{
    if (!FillSurfaceBox(m_context.get(), m_surface.get(), argb, box, rows))
        return false;
    NoteDrawn(box);
    m_clearedTo = argb;
    m_drawn = {};
    // Empty spans that take a box's columns by a plain min and max.
    m_drawnRows.assign(static_cast<size_t>(std::max(SurfaceHeight(), 0)),
                       RowSpan{std::numeric_limits<int>::max(), std::numeric_limits<int>::min()});
    return true;
}

void CairoCanvas::ClearWithin(uint32_t argb, const PixelBox& box)
{
    if (!m_context || IsStopped())
        return;
    if (!ClearBox(argb, box))
        Clear(argb);
}

void CairoCanvas::ClearWithin(uint32_t argb, const DrawnRows& rows)
{
    if (!m_context || IsStopped())
        return;
    if (rows.size() != static_cast<size_t>(std::max(SurfaceHeight(), 0))) {
        Clear(argb);
        return;
    }
    // The box that holds every span, for the surface's dirty region.
    PixelBox box;
    for (size_t y = 0; y < rows.size(); ++y)
        box = box.Union({rows[y].x0, static_cast<int>(y), rows[y].x1, static_cast<int>(y) + 1});
    if (!ClearBox(argb, box, &rows))
        Clear(argb);
}

std::optional<DrawnRows> CairoCanvas::GetDrawnRowsSinceClear(uint32_t argb) const
{
    if (m_clearedTo != argb || m_drawnRows.size() != static_cast<size_t>(std::max(SurfaceHeight(), 0)))
        return std::nullopt;
    return m_drawnRows;
}

std::optional<PixelBox> CairoCanvas::GetDrawnSinceClear(uint32_t argb) const
{
    if (m_clearedTo != argb)
        return std::nullopt;
    return m_drawn;
}

void CairoCanvas::Clear(uint32_t argb)
{
    if (!m_context || IsStopped())
        return;
    cairo_t* context = m_context.get();
    if (ClearBox(argb, {0, 0, SurfaceWidth(), SurfaceHeight()}))
        return;
    cairo_save(context);
    cairo_reset_clip(context);
    cairo_identity_matrix(context);
    cairo_set_operator(context, CAIRO_OPERATOR_SOURCE);
    const auto channel = [argb](int shift) { return static_cast<double>((argb >> shift) & 0xFF) / 255.0; };
    cairo_set_source_rgba(context, channel(16), channel(8), channel(0), channel(24));
    cairo_paint(context);
    cairo_restore(context);
    CheckStatus();
    NoteDrawn();
}

CairoSurface CairoCanvas::AttributedPixels(const Image& image, const ImageAttributes& attributes)
{
    CairoSurface source = image.GetSurface();
    if (!source || !HasAttributes(attributes))
        return source;
    AttributedPixelsCache& cache = image.GetAttributedPixels();
    if (CairoSurface kept = cache.Find(attributes))
        return kept;
    const uint64_t version = cache.GetVersion();
    const SurfaceBytes from = BytesOf(source.get());
    if (!from.data)
        return nullptr;
    const int width = cairo_image_surface_get_width(source.get());
    const int height = cairo_image_surface_get_height(source.get());
    CairoSurface result(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    const SurfaceBytes to = BytesOf(result.get());
    if (!to.data)
        return nullptr;
    for (int y = 0; y < height; ++y) {
        // A drawing stopped from another thread ends between rows, and keeps nothing.
        if (IsStopped())
            return nullptr;
        const auto* in = reinterpret_cast<const uint32_t*>(from.data + static_cast<size_t>(y) * from.stride);
        auto* out = reinterpret_cast<uint32_t*>(to.data + static_cast<size_t>(y) * to.stride);
        for (int x = 0; x < width; ++x)
            out[x] = Premultiplied(Attributed(Straight(in[x], from.opaque), attributes));
    }
    cairo_surface_mark_dirty(result.get());
    cache.Store(attributes, version, ShareSurface(result.get()));
    return result;
}

CairoSurface CairoCanvas::ReducedPixels(const Image& image, const ImageAttributes& attributes,
                                        ImageReduction reduction)
{
    AttributedPixelsCache& cache = image.GetAttributedPixels();
    if (CairoSurface kept = cache.Find(attributes, reduction))
        return kept;
    const uint64_t version = cache.GetVersion();
    SampleColours colours;
    if (HasAttributes(attributes))
        colours = [&attributes](uint32_t argb) { return Attributed(argb, attributes); };
    CairoSurface result = ReduceImage(image, reduction, colours, [this] { return IsStopped(); });
    if (result)
        cache.Store(attributes, version, ShareSurface(result.get()), reduction);
    return result;
}

const std::vector<PixelBox>* CairoCanvas::ClipBoxes(cairo_t* context)
{
    // The clip of the canvas's own context follows the canvas's clip record (and is made anew with
    // the context); any other context's is not kept.
    if (context != m_context.get())
        return nullptr;
    if (!m_clipBoxes.known || m_clipBoxes.clip != m_clip || m_clipBoxes.generation != m_generation) {
        m_clipBoxes.known = true;
        m_clipBoxes.clip = m_clip;
        m_clipBoxes.generation = m_generation;
        m_clipBoxes.representable = ClipBoxesOf(context, m_surface.get(), m_clipBoxes.boxes);
    }
    return m_clipBoxes.representable ? &m_clipBoxes.boxes : nullptr;
}

void CairoCanvas::NoteDrawn(const PixelBox& box)
{
    NoteDrawnWithin(box.Intersect({0, 0, SurfaceWidth(), SurfaceHeight()}));
}

void CairoCanvas::NoteDrawnWithin(const PixelBox& box)
{
    m_drawn = m_drawn.Union(box);
    if (!m_drawnRows.empty() && !box.IsEmpty()) {
        const int last = std::min(box.y1, static_cast<int>(m_drawnRows.size()));
        for (int y = std::max(box.y0, 0); y < last; ++y) {
            RowSpan& span = m_drawnRows[static_cast<size_t>(y)];
            span.x0 = std::min(span.x0, box.x0);
            span.x1 = std::max(span.x1, box.x1);
        }
    }
    if (m_image && m_kind == Kind::Image)
        m_image->NotePixelsChanged();
}

void CairoCanvas::NoteDrawn()
{
    NoteDrawn({0, 0, SurfaceWidth(), SurfaceHeight()});
}

void CairoCanvas::DrawPixels(cairo_surface_t* pixels, float alpha)
{
    const int width = cairo_image_surface_get_width(pixels), height = cairo_image_surface_get_height(pixels);
    Draw(nullptr, [&](cairo_t* context) {
        CairoPattern pattern(cairo_pattern_create_for_surface(pixels));
        // The edge pixels continue outward, so that no colour of the opposite edge bleeds in.
        cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(pattern.get(), m_highQuality ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
        cairo_set_source(context, pattern.get());
        PaintsWithinBox(context, width, height);
        PaintBox(context, width, height, alpha);
    });
}

void CairoCanvas::DrawReducedPixels(cairo_surface_t* pixels, int width, int height, ImageReduction reduction,
                                    float alpha)
{
    Draw(nullptr, [&](cairo_t* context) {
        CairoPattern pattern(cairo_pattern_create_for_surface(pixels));
        cairo_matrix_t toReduced;
        cairo_matrix_init_scale(&toReduced, 1.0 / reduction.x, 1.0 / reduction.y);
        cairo_pattern_set_matrix(pattern.get(), &toReduced);
        cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
        // A reduced pixel stands for many samples: even a stencil mask, drawn sample by sample
        // without smoothing, is coverage now.
        cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_GOOD);
        cairo_set_source(context, pattern.get());
        PaintsWithinBox(context, width, height);
        PaintBox(context, width, height, alpha);
    });
}

bool CairoCanvas::DrawResampled(cairo_surface_t* pixels, const cairo_matrix_t& toDevice)
{
    // Below three quarters of its size, cairo filters each device pixel through a box of the
    // pixels it covers, several times slower than averaging them once. Upright pictures drawn
    // smaller are averaged onto the device pixels they cover and copied one to one.
    constexpr double kConvolvedBelow = 0.75;
    const int width = cairo_image_surface_get_width(pixels), height = cairo_image_surface_get_height(pixels);
    const double sx = std::abs(toDevice.xx), sy = std::abs(toDevice.yy);
    if (toDevice.xy != 0.0 || toDevice.yx != 0.0 || !(sx <= 1.0) || !(sy <= 1.0) ||
        !(sx < kConvolvedBelow || sy < kConvolvedBelow) || !(sx > 0.0) || !(sy > 0.0))
        return false;
    const auto axis = [](double origin, double scale, int samples) {
        const double low = std::floor(std::min(origin, origin + scale * samples));
        const double high = std::ceil(std::max(origin, origin + scale * samples));
        return std::pair{ResampleAxis{static_cast<int32_t>(high - low), origin - low, scale}, low};
    };
    if (!std::isfinite(toDevice.x0) || !std::isfinite(toDevice.y0) || std::abs(toDevice.x0) > 1e6 ||
        std::abs(toDevice.y0) > 1e6)
        return false;
    const auto [across, left] = axis(toDevice.x0, toDevice.xx, width);
    const auto [down, top] = axis(toDevice.y0, toDevice.yy, height);
    PixelResampler resampler(pixels, across, down);
    if (!resampler)
        return false;
    // A band of device rows at a time, each drawn through a clip to its rows: a picture covering
    // the page costs a band's pixels, not a second page of them.
    const int32_t bandRows = std::clamp(kResampledBandPixels / across.count, 1, down.count);
    CairoSurface band(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, across.count, bandRows));
    if (cairo_surface_status(band.get()) != CAIRO_STATUS_SUCCESS)
        return false;
    uint8_t* const bandPixels = cairo_image_surface_get_data(band.get());
    const int32_t bandStride = cairo_image_surface_get_stride(band.get());
    for (int32_t first = 0; first < down.count; first += bandRows) {
        if (IsStopped())
            return true;
        const int32_t rows = std::min(bandRows, down.count - first);
        cairo_surface_flush(band.get());
        resampler.WriteRows(first, rows, bandPixels, bandStride);
        cairo_surface_mark_dirty(band.get());
        Draw(nullptr, [&](cairo_t* context) {
            cairo_matrix_t current;
            cairo_get_matrix(context, &current);
            cairo_identity_matrix(context);
            cairo_rectangle(context, left, top + first, across.count, rows);
            cairo_clip(context);
            cairo_set_matrix(context, &current);
            CairoPattern pattern(cairo_pattern_create_for_surface(band.get()));
            // Sample space to the band's pixels: the device's, moved to the band's corner.
            cairo_matrix_t toBand;
            cairo_matrix_init(&toBand, toDevice.xx, 0.0, 0.0, toDevice.yy, toDevice.x0 - left,
                              toDevice.y0 - top - first);
            cairo_pattern_set_matrix(pattern.get(), &toBand);
            cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
            cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_NEAREST);
            cairo_set_source(context, pattern.get());
            PaintBox(context, width, height, fillAlpha);
        });
    }
    return true;
}

void CairoCanvas::DrawImageWithAttributes(const Image& image, const ImageAttributes& attributes)
{
    if (!Ready())
        return;
    // Drawn much smaller than its samples, the picture is averaged down first.
    cairo_matrix_t toDevice;
    cairo_get_matrix(m_context.get(), &toDevice);
    const ImageReduction reduction =
        ReductionFor(image.GetWidth(), image.GetHeight(), std::hypot(toDevice.xx, toDevice.yx),
                     std::hypot(toDevice.xy, toDevice.yy));
    if (reduction.Reduces()) {
        if (CairoSurface pixels = ReducedPixels(image, attributes, reduction))
            DrawReducedPixels(pixels.get(), static_cast<int>(image.GetWidth()),
                              static_cast<int>(image.GetHeight()), reduction, fillAlpha);
        return;
    }
    CairoSurface pixels = AttributedPixels(image, attributes);
    if (!pixels)
        return;
    if (m_highQuality && m_kind != Kind::Vector && DrawResampled(pixels.get(), toDevice))
        return;
    DrawPixels(pixels.get(), fillAlpha);
}

bool CairoCanvas::DrawJpegImage(const Image& image, std::vector<uint8_t> jpeg, uint64_t id)
{
    if (m_kind != Kind::Vector || jpeg.empty() || !Ready())
        return false;
    const CairoSurface pixels = image.GetSurface();
    const SurfaceBytes from = BytesOf(pixels.get());
    if (!from.data)
        return false;
    const int width = cairo_image_surface_get_width(pixels.get());
    const int height = cairo_image_surface_get_height(pixels.get());
    // The colours: the pixels themselves when they are opaque, else their straight colours, their
    // alpha (times the opacity) the mask they are drawn through, as PDF draws a picture through
    // its soft mask.
    CairoSurface colours;
    CairoSurface mask;
    if (from.opaque) {
        colours = ViewOf(pixels.get(), CAIRO_FORMAT_RGB24, width, height);
    } else {
        colours.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
        mask.reset(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
        const SurfaceBytes to = BytesOf(colours.get());
        if (!to.data || cairo_surface_status(mask.get()) != CAIRO_STATUS_SUCCESS)
            return false;
        uint8_t* const alphas = cairo_image_surface_get_data(mask.get());
        const int alphaStride = cairo_image_surface_get_stride(mask.get());
        const uint32_t opacity =
            static_cast<uint32_t>(std::lround(std::clamp(fillAlpha, 0.0f, 1.0f) * 255.0f));
        bool translucent = opacity < 255;
        for (int y = 0; y < height; ++y) {
            const auto* in =
                reinterpret_cast<const uint32_t*>(from.data + static_cast<size_t>(y) * from.stride);
            auto* out = reinterpret_cast<uint32_t*>(to.data + static_cast<size_t>(y) * to.stride);
            uint8_t* alpha = alphas + static_cast<size_t>(y) * alphaStride;
            for (int x = 0; x < width; ++x) {
                const uint32_t straight = Straight(in[x], false);
                out[x] = straight;
                alpha[x] = static_cast<uint8_t>(((straight >> 24) * opacity + 127) / 255);
                translucent = translucent || alpha[x] != 0xFF;
            }
        }
        cairo_surface_mark_dirty(colours.get());
        cairo_surface_mark_dirty(mask.get());
        if (!translucent)
            mask.reset();
    }
    if (!colours || !SetMimeData(colours.get(), CAIRO_MIME_TYPE_JPEG, std::move(jpeg)) ||
        !SetMimeData(colours.get(), CAIRO_MIME_TYPE_UNIQUE_ID, "zelk-picture-" + std::to_string(id)))
        return false;
    Draw(nullptr, [&](cairo_t* context) {
        CairoPattern pattern(cairo_pattern_create_for_surface(colours.get()));
        // Not padded: cairo writes a padded picture as pixels of its own, and a masked one as a
        // group instead of the data with a soft mask. A PDF picture's edges are the reader's.
        cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_NONE);
        cairo_pattern_set_filter(pattern.get(), m_highQuality ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
        cairo_set_source(context, pattern.get());
        PaintsWithinBox(context, width, height);
        if (!mask) {
            PaintBox(context, width, height, fillAlpha);
            return;
        }
        cairo_rectangle(context, 0, 0, width, height);
        cairo_clip(context);
        cairo_mask_surface(context, mask.get(), 0, 0);
    });
    return true;
}

void CairoCanvas::DrawImage(const Image& image)
{
    DrawImageWithAttributes(image, ImageAttributes());
}

void CairoCanvas::FillMask(const Image& mask, const ImageAttributes& attributes, const Matrix& placement,
                           const Brush& brush)
{
    if (!Ready())
        return;
    const CairoSurface pixels = AttributedPixels(mask, attributes);
    if (!pixels)
        return;
    const auto width = static_cast<int>(mask.GetWidth()), height = static_cast<int>(mask.GetHeight());
    Draw(nullptr, [&](cairo_t* context) {
        // The brush first, locked to the current space; then the mask's own placement.
        brush.SetSource(context);
        cairo_matrix_t place, current, product;
        placement.ToCairo(place);
        cairo_get_matrix(context, &current);
        cairo_matrix_multiply(&product, &place, &current);
        if (!IsInvertible(product))
            return;
        cairo_set_matrix(context, &product);
        CairoPattern coverage(cairo_pattern_create_for_surface(pixels.get()));
        cairo_pattern_set_extend(coverage.get(), CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(coverage.get(), CAIRO_FILTER_NEAREST);
        cairo_rectangle(context, 0, 0, width, height);
        cairo_clip(context);
        cairo_mask(context, coverage.get());
    });
}

void CairoCanvas::DrawText(const CUString& text)
{
    const Font* font = GetFont();
    const Brush* brush = GetBrush();
    if (!font || !brush || !font->IsValid() || !(font->GetSize() > 0.0f) || !std::isfinite(font->GetSize()))
        return;
    const std::vector<std::string> lines = LinesOf(text.ToUtf8());
    Draw(nullptr, [&](cairo_t* context) {
        font->Select(context);
        cairo_font_extents_t extents;
        cairo_font_extents(context, &extents);
        brush->SetSource(context);
        // The top-left of the first line at the origin: its baseline one ascent below it, each
        // further line one line height lower.
        for (size_t i = 0; i < lines.size(); ++i) {
            cairo_move_to(context, 0, extents.ascent + extents.height * static_cast<double>(i));
            cairo_show_text(context, lines[i].c_str());
        }
    });
}

Extent CairoCanvas::MeasureText(const CUString& text)
{
    const Font* font = GetFont();
    if (!font || !font->IsValid() || !(font->GetSize() > 0.0f) || !std::isfinite(font->GetSize()))
        return {0.0f, 0.0f};
    // Measured on a context of its own, so that a canvas without pixels measures too.
    CairoSurface scratch(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
    CairoContext context(cairo_create(scratch.get()));
    font->Select(context.get());
    double width = 0;
    const std::vector<std::string> lines = LinesOf(text.ToUtf8());
    for (const std::string& line : lines) {
        cairo_text_extents_t textExtents;
        cairo_text_extents(context.get(), line.c_str(), &textExtents);
        // The advance counts trailing spaces, as the width of a line must.
        width = std::max(width, textExtents.x_advance);
    }
    cairo_font_extents_t fontExtents;
    cairo_font_extents(context.get(), &fontExtents);
    if (cairo_status(context.get()) != CAIRO_STATUS_SUCCESS)
        return {0.0f, 0.0f};
    return {static_cast<float>(width),
            static_cast<float>(fontExtents.height * static_cast<double>(lines.size()))};
}

bool CairoCanvas::Transfer(Canvas& destination, const Extent& destinationSize, const Extent& sourceSize,
                           const Matrix& destinationMatrix, const Matrix& sourceMatrix)
{
    auto* target = dynamic_cast<CairoCanvas*>(&destination);
    if (!target || !BytesOf(m_surface.get()).data || !BytesOf(target->m_surface.get()).data || IsStopped() ||
        target->IsStopped())
        return false;
    const int dw = RoundToInt(destinationSize.width), dh = RoundToInt(destinationSize.height);
    const int sw = RoundToInt(sourceSize.width), sh = RoundToInt(sourceSize.height);
    if (dw == 0 || dh == 0)
        return true;
    if (sw == 0 || sh == 0)
        return false;
    cairo_matrix_t toTarget, fromSource, placed;
    destinationMatrix.ToCairo(toTarget);
    sourceMatrix.ToCairo(fromSource);
    if (!IsInvertible(toTarget) || !IsInvertible(fromSource))
        return false;

    // A canvas copied onto itself reads from a copy of its pixels.
    CairoSurface source = ShareSurface(m_surface.get());
    if (target->m_surface.get() == m_surface.get()) {
        source.reset(cairo_surface_create_similar_image(m_surface.get(),
                                                        cairo_image_surface_get_format(m_surface.get()),
                                                        SurfaceWidth(), SurfaceHeight()));
        CairoContext copy(cairo_create(source.get()));
        cairo_set_source_surface(copy.get(), m_surface.get(), 0, 0);
        cairo_set_operator(copy.get(), CAIRO_OPERATOR_SOURCE);
        cairo_paint(copy.get());
    }

    CairoContext context(cairo_create(target->m_surface.get()));
    cairo_set_matrix(context.get(), &toTarget);
    cairo_set_antialias(context.get(), CAIRO_ANTIALIAS_NONE);
    cairo_rectangle(context.get(), 0, 0, dw, dh);
    cairo_clip(context.get());
    // A point of the destination rectangle is the point of the source rectangle at the same
    // place in proportion, which the source matrix takes to the source's pixels.
    cairo_matrix_t scale;
    cairo_matrix_init_scale(&scale, static_cast<double>(sw) / dw, static_cast<double>(sh) / dh);
    cairo_matrix_multiply(&placed, &scale, &fromSource);
    CairoPattern pattern(cairo_pattern_create_for_surface(source.get()));
    cairo_pattern_set_matrix(pattern.get(), &placed);
    cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_NEAREST);
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_NONE);
    cairo_set_source(context.get(), pattern.get());
    cairo_set_operator(context.get(), CAIRO_OPERATOR_SOURCE);
    cairo_paint(context.get());
    target->NoteDrawn();
    const cairo_status_t status = cairo_status(context.get());
    if (status != CAIRO_STATUS_SUCCESS)
        m_lastStatus = status;
    return status == CAIRO_STATUS_SUCCESS;
}

bool CairoCanvas::StretchTo(Canvas& destination, const Extent& destinationSize, const Extent& sourceSize,
                            const Matrix& destinationMatrix, const Matrix& sourceMatrix)
{
    return Transfer(destination, destinationSize, sourceSize, destinationMatrix, sourceMatrix);
}

bool CairoCanvas::CopyTo(Canvas& destination, const Extent& size, const Matrix& destinationMatrix,
                         const Matrix& sourceMatrix)
{
    return Transfer(destination, size, size, destinationMatrix, sourceMatrix);
}

void CairoCanvas::SetHighQualityInterpolation(bool highQuality)
{
    m_highQuality = highQuality;
}

void CairoCanvas::SetAntialias(bool antialias)
{
    m_antialias = antialias;
    if (m_context)
        cairo_set_antialias(m_context.get(), AntialiasOf(antialias));
}

void CairoCanvas::ConvertToBlackAndWhite()
{
    const SurfaceBytes bytes = BytesOf(m_surface.get());
    if (!bytes.data || IsStopped())
        return;
    const int width = std::clamp(RoundToInt(m_width), 0, SurfaceWidth());
    const int height = std::clamp(RoundToInt(m_height), 0, SurfaceHeight());
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(bytes.data + static_cast<size_t>(y) * bytes.stride);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = row[x];
            const uint32_t alpha = bytes.opaque ? 0xFFu : p >> 24;
            if (alpha == 0)
                continue; // transparent: black already, and stays so
            // The average of the colour as it is, not as stored premultiplied.
            uint32_t sum = 0;
            for (int shift : {16, 8, 0})
                sum += (((p >> shift) & 0xFF) * 255 + alpha / 2) / alpha;
            const uint32_t level = sum / 3 >= 128 ? alpha : 0;
            row[x] = (p & 0xFF000000u) | level << 16 | level << 8 | level;
        }
    }
    cairo_surface_mark_dirty(m_surface.get());
    NoteDrawn();
}

} // namespace Zelk
