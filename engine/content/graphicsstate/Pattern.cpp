#include "engine/content/graphicsstate/Pattern.h"

#include <algorithm>
#include <cmath>

#include "engine/content/canvas/Brush.h"
#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/DrawContext.h"
#include "engine/content/canvas/Pen.h"
#include "engine/content/canvas/Region.h"
#include "engine/content/colour/Color.h"
#include "engine/content/elements/ContentNesting.h"
#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/elements/StreamContent.h"
#include "engine/content/graphicsstate/Graphics_State.h"
#include "engine/content/images/Image.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/resources/Repository.h"
#include "engine/content/shading/Shading.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/geometry/Quadrangle.h"
#include "engine/objects/syntax/PDFObjectStream.h"

namespace Zelk {

namespace {

// The entry of a dictionary or a stream's dictionary.
PDFObject* EntryOf(PDFObject& object, const char* key)
{
    if (auto* dictionary = ObjectCast<PDFObjectDictionary>(&object))
        return dictionary->Get(key);
    if (auto* stream = ObjectCast<PDFObjectStream>(&object))
        return stream->Get(key);
    return nullptr;
}

PDFObject* Resolved(PDFObject* object, Repository& repository, std::shared_ptr<PDFObject>& holder)
{
    if (const auto* reference = ObjectCast<PDFObjectReference>(object)) {
        holder = repository.LoadObject(*reference);
        return holder.get();
    }
    return object;
}

bool ReadNumber(PDFObject* object, float& value)
{
    if (!object || (object->GetType() != EPOT_Int && object->GetType() != EPOT_Real))
        return false;
    value = static_cast<PDFObjectNumber*>(object)->GetReal();
    return true;
}

// The pixels a bitmap of the extent in pattern units takes at the scales, capped: at least one
// on a side, at most kMaxBrushSide, and kMaxBrushPixels in all. False for an extent that is not
// a positive finite number.
bool BitmapSize(double width, double height, double scaleX, double scaleY, int32_t& pixelsX, int32_t& pixelsY)
{
    if (!(width > 0.0 && height > 0.0 && std::isfinite(width) && std::isfinite(height)))
        return false;
    double w = std::max(1.0, std::round(width * scaleX));
    double h = std::max(1.0, std::round(height * scaleY));
    if (!std::isfinite(w) || !std::isfinite(h))
        return false;
    const double side = CPattern::kMaxBrushSide;
    double factor = std::min({1.0, side / w, side / h});
    factor = std::min(factor, std::sqrt(static_cast<double>(CPattern::kMaxBrushPixels) / (w * h)));
    pixelsX = static_cast<int32_t>(std::max(1.0, std::floor(w * factor)));
    pixelsY = static_cast<int32_t>(std::max(1.0, std::floor(h * factor)));
    return true;
}

// The scales of the matrix along the two axes of its input.
void AxisScales(const Matrix& matrix, double& scaleX, double& scaleY)
{
    float a, b, c, d, e, f;
    matrix.GetValues(a, b, c, d, e, f);
    scaleX = std::hypot(static_cast<double>(a), static_cast<double>(b));
    scaleY = std::hypot(static_cast<double>(c), static_cast<double>(d));
}

// A bitmap of the size with what draw paints on a canvas whose transform is the given one.
template <class Paint>
std::shared_ptr<Image> RenderBitmap(int32_t width, int32_t height, const Matrix& transform, float opacity,
                                    Paint&& paint)
{
    std::shared_ptr<Image> image = Image::CreateBlank(width, height);
    if (!image->HasBitmap())
        return nullptr;
    CairoCanvas canvas(image);
    canvas.MatrixRef() = transform;
    canvas.strokeAlpha = opacity;
    canvas.fillAlpha = opacity;
    paint(canvas);
    return image;
}

// Every pixel takes the colour, its coverage times the colour's alpha kept: an uncoloured cell
// painted.
void Recolour(Image& image, uint32_t argb)
{
    const CairoSurface surface = image.GetSurface();
    if (!surface)
        return;
    cairo_surface_flush(surface.get());
    uint8_t* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    const unsigned alpha = argb >> 24, red = argb >> 16 & 0xFF, green = argb >> 8 & 0xFF, blue = argb & 0xFF;
    for (uint32_t y = 0; y < image.GetHeight(); ++y) {
        uint8_t* pixel = data + static_cast<ptrdiff_t>(y) * stride;
        for (uint32_t x = 0; x < image.GetWidth(); ++x, pixel += 4) {
            const unsigned a = pixel[3] * alpha / 255u;
            // Premultiplied bytes B, G, R, A.
            pixel[0] = static_cast<uint8_t>(blue * a / 255u);
            pixel[1] = static_cast<uint8_t>(green * a / 255u);
            pixel[2] = static_cast<uint8_t>(red * a / 255u);
            pixel[3] = static_cast<uint8_t>(a);
        }
    }
    cairo_surface_mark_dirty(surface.get());
    image.NotePixelsChanged();
}

// The device area (a pixel beyond each side), seen in the space that toDevice maps onto the
// device, bounded; false when the matrix has no inverse or the area is empty.
bool DeviceAreaIn(const Matrix& toDevice, const Extent& deviceArea, Rectangle& box)
{
    float a, b, c, d, e, f;
    toDevice.GetValues(a, b, c, d, e, f);
    const double determinant = static_cast<double>(a) * d - static_cast<double>(b) * c;
    if (!std::isfinite(determinant) || std::fabs(determinant) < 1e-12 || !(deviceArea.width > 0.0f) ||
        !(deviceArea.height > 0.0f))
        return false;
    Matrix inverse(toDevice);
    inverse.Invert();
    Quadrangle corners(
        Rectangle::ConstructFromValues(-1.0f, -1.0f, deviceArea.width + 1.0f, deviceArea.height + 1.0f));
    inverse.TransformQuad(corners);
    box = corners.GetBoundingRect();
    return std::isfinite(box.x1) && std::isfinite(box.y1) && std::isfinite(box.x2) && std::isfinite(box.y2);
}

std::shared_ptr<Brush> BrushOver(std::shared_ptr<Image> image, const Matrix& bitmapToPattern,
                                 const Matrix& patternToUser)
{
    if (!image)
        return nullptr;
    std::shared_ptr<Brush> brush = Brush::BrushFromImage(std::move(image));
    if (brush)
        brush->GetMatrix() = bitmapToPattern * patternToUser;
    return brush;
}

} // namespace

// ---- CPattern ----

CPattern::CPattern(int32_t patternType) : StandInResource(ERK_Pattern, 0), m_patternType(patternType) {}

CPattern::~CPattern() = default;

bool CPattern::CacheKey::operator==(const CacheKey& other) const
{
    return std::equal(std::begin(values), std::end(values), std::begin(other.values)) && argb == other.argb;
}

void CPattern::DoLoad(PDFObject& object, ResourceContext& context)
{
    Repository& repository = Repository::Of(context);
    StandInResource::DoLoad(object, repository);
    m_repository = &repository;
    std::shared_ptr<PDFObject> holder;
    if (const auto* matrix =
            ObjectCast<PDFObjectArray>(Resolved(EntryOf(object, "Matrix"), repository, holder)))
        m_matrix.Set(*matrix);
}

void CPattern::DoUnload()
{
    StandInResource::DoUnload();
    ReleaseContent();
}

void CPattern::ReleaseContent()
{
    m_cache.Clear();
}

template <class Render> std::shared_ptr<Image> CPattern::CachedBitmap(const CacheKey& key, Render&& render)
{
    if (const std::shared_ptr<KeptCell> kept =
            m_cache.Find([&](const KeptCell& cell) { return cell.key == key; }))
        return kept->image;
    // Rendered without the lock: another thread may draw the pattern at another scale meanwhile.
    std::shared_ptr<Image> image = render();
    if (!image)
        return nullptr;
    const size_t bytes = size_t{image->GetWidth()} * image->GetHeight() * 4;
    m_cache.Keep(std::make_shared<KeptCell>(KeptCell{key, image}), bytes);
    return image;
}

Matrix CPattern::PatternToUser(const Matrix& ctm) const
{
    Matrix inverse(ctm);
    inverse.Invert();
    return m_matrix * inverse;
}

Matrix CPattern::PatternToDevice(const Matrix& userToDevice, const Matrix& ctm) const
{
    return PatternToUser(ctm) * userToDevice;
}

// ---- Tiling patterns ----

CPattern_Tiling::CPattern_Tiling() : CPattern(1) {}

CPattern_Tiling::~CPattern_Tiling() = default;

int32_t CPattern_Tiling::GetPaintType() const
{
    const ResourceStateLock lock = LockLoaded();
    return IsLoaded() ? m_paintType : 0;
}

std::shared_ptr<PageElementSequence> CPattern_Tiling::GetContent() const
{
    const ResourceStateLock lock = LockLoaded();
    return m_content;
}

void CPattern_Tiling::DoLoad(PDFObject& object, ResourceContext& context)
{
    Repository& repository = Repository::Of(context);
    CPattern::DoLoad(object, repository);
    auto* stream = ObjectCast<PDFObjectStream>(&object);
    if (!stream)
        return;
    if (const auto* paint = ObjectCast<PDFObjectInt>(stream->Get("PaintType")))
        m_paintType = static_cast<int32_t>(std::clamp<int64_t>(paint->GetInteger(), 0, 2));
    if (const auto* tiling = ObjectCast<PDFObjectInt>(stream->Get("TilingType")))
        m_tilingType = static_cast<int32_t>(std::clamp<int64_t>(tiling->GetInteger(), 0, 3));
    std::shared_ptr<PDFObject> holder;
    if (const auto* box = ObjectCast<PDFObjectArray>(Resolved(stream->Get("BBox"), repository, holder)))
        m_bbox.Set(*box);
    ReadNumber(stream->Get("XStep"), m_xStep);
    ReadNumber(stream->Get("YStep"), m_yStep);
    // A negative step tiles as its size does: the cells lie on the same lattice either way.
    m_xStep = std::fabs(m_xStep);
    m_yStep = std::fabs(m_yStep);

    // A cell without Resources resolves its names against an empty dictionary.
    StreamContent loaded = LoadStreamContent(*stream, repository);
    m_resources = std::move(loaded.resources);
    m_content = std::move(loaded.content);
}

void CPattern_Tiling::DoUnload()
{
    CPattern::DoUnload();
    if (m_resources)
        m_resources->ReleaseHeld();
    m_resources.reset();
    m_content.reset();
}

void CPattern_Tiling::Draw(const DrawContext& context)
{
    const std::shared_ptr<PageElementSequence> content = GetContent();
    const ContentNesting nesting(ContentNesting::Stage::Drawing, reinterpret_cast<uintptr_t>(this));
    if (content && nesting.Entered() && !context.IsStopped())
        content->Draw(context);
}

std::shared_ptr<Brush> CPattern_Tiling::MakeBrush(float opacity, const Matrix& userToDevice,
                                                  const Matrix& ctm, const Color* color, const Extent&)
{
    const std::shared_ptr<PageElementSequence> content = GetContent();
    if (!content)
        return nullptr;
    // A step or box without extent tiles nothing.
    if (!(m_xStep > 0.0f && m_yStep > 0.0f && m_bbox.Width() > 0.0f && m_bbox.Height() > 0.0f))
        return nullptr;
    double scaleX, scaleY;
    AxisScales(PatternToDevice(userToDevice, ctm), scaleX, scaleY);
    int32_t width, height;
    if (!BitmapSize(m_xStep, m_yStep, scaleX, scaleY, width, height))
        return nullptr;
    // A cell that paints with its own pattern (directly or through forms and glyphs) gives no
    // brush at the inner level.
    const ContentNesting nesting(ContentNesting::Stage::Drawing, reinterpret_cast<uintptr_t>(this));
    if (!nesting.Entered())
        return nullptr;
    const float unitsX = static_cast<float>(width) / m_xStep, unitsY = static_cast<float>(height) / m_yStep;
    const float left = std::min(m_bbox.x1, m_bbox.x2), bottom = std::min(m_bbox.y1, m_bbox.y2);
    // Pattern space onto the bitmap, y turned down as on the device, the cell's corner at the
    // bitmap's bottom-left.
    const Matrix cellToBitmap(unitsX, 0.0f, 0.0f, -unitsY, -left * unitsX, (bottom + m_yStep) * unitsY);
    const bool uncoloured = m_paintType == 2;
    const uint32_t argb = uncoloured ? (color ? color->ToARGB(opacity) : 0xFF000000u) : 0u;

    CacheKey key;
    key.values[0] = unitsX;
    key.values[1] = unitsY;
    key.values[2] = static_cast<float>(width);
    key.values[3] = static_cast<float>(height);
    key.values[4] = uncoloured ? 1.0f : opacity;
    key.argb = argb;
    const Rectangle box = m_bbox;
    // A box larger than the step makes neighbouring cells overlap: the tile holds every cell
    // that reaches into it, each shifted by whole steps, so that nothing beyond one step is
    // cut. Too many of them (a step far below the box) draws the one cell alone.
    const float boxWidth = std::fabs(m_bbox.x2 - m_bbox.x1), boxHeight = std::fabs(m_bbox.y2 - m_bbox.y1);
    const int32_t reachX = static_cast<int32_t>(std::min(std::ceil(boxWidth / m_xStep), 64.0f));
    const int32_t reachY = static_cast<int32_t>(std::min(std::ceil(boxHeight / m_yStep), 64.0f));
    const bool overlapping = (reachX > 1 || reachY > 1) && reachX * reachY <= 256;
    std::shared_ptr<Image> bitmap = CachedBitmap(key, [&] {
        std::shared_ptr<Image> image =
            RenderBitmap(width, height, cellToBitmap, key.values[4], [&](Canvas& canvas) {
                auto drawCell = [&](float shiftX, float shiftY) {
                    canvas.SaveState();
                    CanvasStateGuard restore(&canvas);
                    Matrix shifted(1.0f, 0.0f, 0.0f, 1.0f, shiftX, shiftY);
                    Matrix::Multiply(shifted, canvas.MatrixRef(), canvas.MatrixRef());
                    canvas.SetClipRegion(Region(box), kClipIntersect);
                    DrawContext inner;
                    inner.canvas = &canvas;
                    inner.cull = box;
                    content->Draw(inner);
                };
                if (!overlapping) {
                    drawCell(0.0f, 0.0f);
                    return;
                }
                // The cells whose box meets the tile [left, left + xStep] x [bottom, bottom + yStep].
                for (int32_t j = -reachY; j <= 1; ++j)
                    for (int32_t i = -reachX; i <= 1; ++i) {
                        const float shiftX = static_cast<float>(i) * m_xStep;
                        const float shiftY = static_cast<float>(j) * m_yStep;
                        if (left + shiftX + boxWidth <= left || left + shiftX >= left + m_xStep ||
                            bottom + shiftY + boxHeight <= bottom || bottom + shiftY >= bottom + m_yStep)
                            continue;
                        drawCell(shiftX, shiftY);
                    }
            });
        if (image && uncoloured)
            Recolour(*image, argb);
        return image;
    });
    Matrix bitmapToCell(cellToBitmap);
    bitmapToCell.Invert();
    return BrushOver(std::move(bitmap), bitmapToCell, PatternToUser(ctm));
}

// ---- Shading patterns ----

CPattern_Shading::CPattern_Shading() : CPattern(2) {}

CPattern_Shading::~CPattern_Shading() = default;

void CPattern_Shading::DoLoad(PDFObject& object, ResourceContext& context)
{
    Repository& repository = Repository::Of(context);
    CPattern::DoLoad(object, repository);
    // The pattern holds one use of each while it is loaded and gives them back when it unloads,
    // so that its shading (and what the state's soft mask draws) goes with the last page that
    // painted with it.
    m_extGState = std::dynamic_pointer_cast<CGraphics_State>(
        repository.GetResource(EntryOf(object, "ExtGState"), ERK_GraphicsState, 0));
    try {
        m_shading =
            std::dynamic_pointer_cast<Shading>(repository.GetResource(EntryOf(object, "Shading"), ERK_Shading, 0));
    } catch (...) {
        if (m_extGState)
            repository.Release(m_extGState);
        throw;
    }
}

void CPattern_Shading::DoUnload()
{
    CPattern::DoUnload();
    // The pointers stay (a query loads the shading again); the uses go back.
    if (m_repository) {
        if (m_shading)
            m_repository->Release(m_shading);
        if (m_extGState)
            m_repository->Release(m_extGState);
    }
}

void CPattern_Shading::Draw(const DrawContext& context)
{
    if (!m_shading || !context.canvas || context.IsStopped())
        return;
    if (std::shared_ptr<Color> background = m_shading->GetBackground())
        context.canvas->FillClip(background);
    m_shading->Draw(context, m_extGState ? m_extGState->GetSmoothness() : kDefaultSmoothness);
}

std::shared_ptr<Brush> CPattern_Shading::MakeBrush(float opacity, const Matrix& userToDevice,
                                                   const Matrix& ctm, const Color*, const Extent& deviceArea)
{
    if (!m_shading)
        return nullptr;
    const Matrix patternToDevice = PatternToDevice(userToDevice, ctm);
    Rectangle box;
    if (m_shading->GetBBoxEntry().IsEmpty()) {
        // Without a BBox the shading has no bounds of its own (a mesh may lie anywhere, a
        // gradient may extend without end): the part of pattern space that falls on the device.
        if (!DeviceAreaIn(patternToDevice, deviceArea, box))
            return nullptr;
    } else {
        box = m_shading->GetBBox();
    }
    box.Normalize();
    double scaleX, scaleY;
    AxisScales(patternToDevice, scaleX, scaleY);
    int32_t width, height;
    if (!BitmapSize(box.Width(), box.Height(), scaleX, scaleY, width, height))
        return nullptr;
    const float left = std::min(box.x1, box.x2), top = std::max(box.y1, box.y2);
    const float unitsX = static_cast<float>(width) / box.Width();
    const float unitsY = static_cast<float>(height) / box.Height();
    // The bitmap covers the shading's box, y turned down.
    const Matrix boxToBitmap(unitsX, 0.0f, 0.0f, -unitsY, -left * unitsX, top * unitsY);

    CacheKey key;
    key.values[0] = unitsX;
    key.values[1] = unitsY;
    key.values[2] = static_cast<float>(width);
    key.values[3] = static_cast<float>(height);
    key.values[4] = opacity;
    key.values[5] = box.x1;
    key.values[6] = box.y1;
    key.values[7] = box.x2;
    key.values[8] = box.y2;
    std::shared_ptr<Image> bitmap = CachedBitmap(key, [&] {
        return RenderBitmap(width, height, boxToBitmap, opacity, [&](Canvas& canvas) {
            canvas.SetAntialias(true);
            canvas.SetHighQualityInterpolation(false);
            DrawContext inner;
            inner.canvas = &canvas;
            inner.cull = box;
            Draw(inner);
        });
    });
    Matrix bitmapToBox(boxToBitmap);
    bitmapToBox.Invert();
    return BrushOver(std::move(bitmap), bitmapToBox, PatternToUser(ctm));
}

void CPattern_Shading::FillPath(const DrawContext& context, const Path& path, const Matrix& ctm)
{
    if (!m_shading || !context.canvas || context.IsStopped())
        return;
    Canvas& canvas = *context.canvas;
    canvas.SaveState();
    const CanvasStateGuard restore(&canvas);
    canvas.SetClipPath(path, kClipIntersect);
    canvas.MatrixRef() = PatternToDevice(canvas.GetMatrix(), ctm);
    DrawContext inner = context;
    inner.cull = DrawContext{}.cull;
    Draw(inner);
}

// ---- Painting with colours ----

std::shared_ptr<Brush> BrushForColor(Canvas& canvas, const std::shared_ptr<Color>& color, float opacity,
                                     const Matrix& ctm)
{
    if (!color || !color->IsPattern())
        return canvas.CreateBrushForColor(color);
    const auto* pattern = static_cast<const ColorPattern*>(color.get());
    if (!pattern->GetPattern())
        return nullptr;
    const Extent resolution = canvas.GetDeviceResolution();
    const Extent deviceArea{std::max(canvas.GetWidth(), resolution.width),
                            std::max(canvas.GetHeight(), resolution.height)};
    return pattern->GetPattern()->MakeBrush(opacity, canvas.GetMatrix(), ctm, pattern->GetUnderlying().get(),
                                            deviceArea);
}

bool FillWithShadingPattern(const DrawContext& context, const Path& path, const std::shared_ptr<Color>& color,
                            const Matrix& ctm)
{
    if (!color || !color->IsPattern())
        return false;
    const auto* colour = static_cast<const ColorPattern*>(color.get());
    auto* pattern = dynamic_cast<CPattern_Shading*>(colour->GetPattern().get());
    // A function-based shading samples its function over the whole device each time it is drawn:
    // its bitmap, kept with the pattern, serves every fill at the scale.
    if (!pattern || (pattern->GetShading() && pattern->GetShading()->GetShadingType() == 1))
        return false;
    pattern->FillPath(context, path, ctm);
    return true;
}

std::shared_ptr<Pen> PenForColor(Canvas& canvas, const std::shared_ptr<Color>& color, float opacity,
                                 const Matrix& ctm)
{
    if (!color || !color->IsPattern())
        return canvas.CreatePenForColor(color);
    std::shared_ptr<Brush> brush = BrushForColor(canvas, color, opacity, ctm);
    return brush ? Pen::PenFromBrush(std::move(brush), 1.0f) : nullptr;
}

} // namespace Zelk
