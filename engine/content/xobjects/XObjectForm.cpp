#include "engine/content/xobjects/XObjectForm.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/DrawContext.h"
#include "engine/content/canvas/DrawingBudgets.h"
#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/elements/ContentNesting.h"
#include "engine/content/elements/GraphicsObject.h"
#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/elements/ShadingImage.h"
#include "engine/content/elements/StreamContent.h"
#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/graphicsstate/GraphicsStateStack.h"
#include "engine/content/images/Image.h"
#include "engine/content/images/InlineImage.h"
#include "engine/content/images/XObjectImage.h"
#include "engine/content/operators/PDF_Content_Stream.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/resources/Repository.h"
#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"
#include "engine/content/text/Text_Params.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/OptimizeSettings.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/geometry/Path.h"
#include "engine/objects/geometry/Quadrangle.h"
#include "engine/objects/syntax/PDFObjectStream.h"

namespace Zelk {

namespace {

constexpr std::string_view kSourceFile = "XObjectForm.cpp";

int64_t BytesOf(const Image& image)
{
    return int64_t{image.GetWidth()} * image.GetHeight() * 4;
}

// The entry, a reference followed through the file (held by holder).
PDFObject* Resolved(PDFObject* object, Repository& repository, std::shared_ptr<PDFObject>& holder)
{
    if (const auto* reference = ObjectCast<PDFObjectReference>(object)) {
        holder = repository.LoadObject(*reference);
        return holder.get();
    }
    return object;
}

std::unique_ptr<PDFObjectArray> MatrixArray(const Matrix& matrix)
{
    float values[6];
    matrix.GetValues(values[0], values[1], values[2], values[3], values[4], values[5]);
    auto array = std::make_unique<PDFObjectArray>();
    for (float value : values)
        array->Add(std::make_unique<PDFObjectReal>(value));
    return array;
}

// What of a placing state the content of a form can take up, as numbers: the colours (by
// value; a pattern by identity), the colour spaces' families, the line parameters, the font and
// the text parameters. Empty for the default state, under which the content loaded with the
// form is drawn as it is.
std::vector<uint64_t> PlacingKey(const GraphicsState& state, const CText_Params* text)
{
    const auto bits = [](float value) { return uint64_t{std::bit_cast<uint32_t>(value)}; };
    const auto colour = [](const std::shared_ptr<Color>& color) -> uint64_t {
        if (!color)
            return 0;
        if (dynamic_cast<const ColorPattern*>(color.get()))
            return uint64_t{1} << 63 | reinterpret_cast<uintptr_t>(color.get());
        return color->ToARGB(1.0f);
    };
    const auto family = [](const std::shared_ptr<ColorSpace>& space) -> uint64_t {
        return space ? static_cast<uint32_t>(space->GetFamily()) : 0;
    };
    const FontResource* font = text ? text->GetFont().GetFont().get() : nullptr;
    const bool plainText = !text || (!font && text->GetCharacterSpacing() == 0.0f && text->GetWordSpacing() == 0.0f &&
                                     text->GetHorizontalScaling() == 100.0f && text->GetLeading() == 0.0f &&
                                     text->GetRise() == 0.0f && text->GetRenderingMode() == 0);
    const uint64_t black = 0xFF000000u;
    const uint64_t gray = static_cast<uint32_t>(ColorSpace::kFamilyDeviceGray);
    if (plainText && colour(state.fillColor) == black && colour(state.strokeColor) == black &&
        family(state.fillColorSpace) == gray && family(state.strokeColorSpace) == gray && state.lineWidth == 1.0f &&
        state.lineCap == 0 && state.lineJoin == 0 && state.miterLimit == 10.0f && state.dashArray.empty())
        return {};
    std::vector<uint64_t> key{colour(state.fillColor),
                              colour(state.strokeColor),
                              family(state.fillColorSpace) << 32 | family(state.strokeColorSpace),
                              bits(state.lineWidth),
                              bits(state.miterLimit),
                              static_cast<uint64_t>(static_cast<uint32_t>(state.lineCap)) << 32 |
                                  static_cast<uint32_t>(state.lineJoin),
                              bits(state.dashPhase)};
    for (float dash : state.dashArray)
        key.push_back(bits(dash));
    key.push_back(state.dashArray.size());
    if (text) {
        key.push_back(reinterpret_cast<uintptr_t>(font));
        key.push_back(bits(text->GetFont().GetSize()));
        key.push_back(bits(text->GetCharacterSpacing()) << 32 | bits(text->GetWordSpacing()));
        key.push_back(bits(text->GetHorizontalScaling()) << 32 | bits(text->GetLeading()));
        key.push_back(bits(text->GetRise()) << 32 | static_cast<uint32_t>(text->GetRenderingMode()));
    }
    return key;
}

// Whether an element of the content composites in a blend mode other than Normal. In a form
// without a group such an element blends with the page beneath, which a bitmap of the form alone
// does not hold: that form is drawn straight onto the page.
bool BlendsWithBackdrop(const PageElementSequence& content)
{
    bool blends = false;
    content.ForEachLeaf([&blends](PageElement& element) {
        if (blends)
            return;
        if (const auto* object = dynamic_cast<const GraphicsObject*>(&element)) {
            blends = object->GetPaintState().blendMode != 0;
        } else if (const auto* text = dynamic_cast<const TextObject*>(&element)) {
            for (const auto& phrase : text->GetPhrases())
                blends = blends || phrase->GetPaintState().blendMode != 0;
        }
    });
    return blends;
}

// Whether what the content paints can take anything from the state it is placed under: paths,
// text, stencil masks and placed forms can; pictures and shadings, which paint the colours of
// their own, cannot, so a form that only wraps a picture is drawn as loaded wherever it is placed.
bool UsesPlacingState(const PageElementSequence& content)
{
    bool uses = false;
    content.ForEachLeaf([&uses](PageElement& element) {
        if (uses || dynamic_cast<const ShadingImage*>(&element))
            return;
        if (const auto* placed = dynamic_cast<const RasterImage*>(&element)) {
            const auto* picture = dynamic_cast<const XObjectImage*>(placed->GetXObject().get());
            uses = !picture || picture->IsImageMask();
        } else if (const auto* image = dynamic_cast<const InlineImage*>(&element)) {
            uses = image->IsImageMask();
        } else {
            uses = dynamic_cast<const GraphicsObject*>(&element) || dynamic_cast<const TextObject*>(&element);
        }
    });
    return uses;
}

} // namespace

struct XObjectForm::PlacedContent
{
    std::vector<uint64_t> key;
    std::shared_ptr<PageElementSequence> content;
};

struct XObjectForm::CacheEntry
{
    // The canvas transform's linear part, the opacities and the bitmap's pixel phase it was
    // rendered for, and the content drawn (the form's own or one loaded for a placing state).
    float key[8] = {};
    std::shared_ptr<PageElementSequence> content;
    Rendered rendered;
};

XObjectForm::XObjectForm() : XObject(kSubtypeForm) {}

XObjectForm::~XObjectForm() = default;

Rectangle XObjectForm::GetBBox() const
{
    Quadrangle corners(m_bbox);
    m_matrix.TransformQuad(corners);
    return corners.GetBoundingRect();
}

std::shared_ptr<PageRepository> XObjectForm::GetResources() const
{
    const ResourceStateLock lock = LockLoaded();
    return m_resources;
}

void XObjectForm::SetResources(std::shared_ptr<PageRepository> resources)
{
    const ResourceStateLock lock = LockLoaded();
    m_resources = std::move(resources);
}

std::shared_ptr<PageElementSequence> XObjectForm::GetContent() const
{
    const ResourceStateLock lock = LockLoaded();
    return m_content;
}

void XObjectForm::SetContent(std::shared_ptr<PageElementSequence> content)
{
    {
        const ResourceStateLock lock = LockLoaded();
        m_content = std::move(content);
    }
    DropCache();
}

void XObjectForm::SetBox(const Rectangle& box)
{
    m_bbox = box;
    DropCache();
}

void XObjectForm::SetFormMatrix(const Matrix& matrix)
{
    m_matrix = matrix;
    DropCache();
}

void XObjectForm::ReleaseContent()
{
    {
        const ResourceStateLock lock = LockLoaded();
        ClearReference();
    }
    DropCache();
}

void XObjectForm::DropCache()
{
    m_cache.Clear();
    std::list<std::shared_ptr<PlacedContent>> placed;
    {
        std::lock_guard lock(m_cacheMutex);
        placed.swap(m_placed);
        m_renderedOnce.clear();
    }
    m_usesPlacingState.store(-1);
    m_blendsWithBackdrop.store(-1);
}

std::shared_ptr<PageElementSequence> XObjectForm::ContentPlacedUnder(const GraphicsState& state,
                                                                     const CText_Params* textState)
{
    std::vector<uint64_t> key = PlacingKey(state, textState);
    if (key.empty())
        return nullptr;
    int usesPlacingState = m_usesPlacingState.load();
    if (usesPlacingState < 0) {
        const std::shared_ptr<PageElementSequence> own = GetContent();
        usesPlacingState = own && UsesPlacingState(*own) ? 1 : 0;
        m_usesPlacingState.store(usesPlacingState);
    }
    if (usesPlacingState == 0)
        return nullptr;
    {
        std::lock_guard lock(m_cacheMutex);
        for (auto it = m_placed.begin(); it != m_placed.end(); ++it)
            if ((*it)->key == key) {
                m_placed.splice(m_placed.begin(), m_placed, it);
                return m_placed.front()->content;
            }
    }
    const std::shared_ptr<PageRepository> resources = GetResources();
    Repository* repository = resources ? resources->GetRepository() : nullptr;
    CPDF_File* file = repository ? repository->GetFile() : nullptr;
    const PDFObjectReference* reference = GetReference();
    if (!file || !reference)
        return nullptr;
    const std::shared_ptr<PDFObject> held = repository->LoadObject(*reference);
    auto* stream = ObjectCast<PDFObjectStream>(held.get());
    if (!stream)
        return nullptr;
    auto content = std::make_shared<PageElementSequence>();
    OperatorList operators;
    try {
        CPDF_Content_Stream::ReadStream(*file, *stream, operators);
    } catch (const CZelk_Exception&) {
        // Damaged operators (or the rest of a path too large to draw) are left out of the list,
        // which holds the others.
    }
    try {
        int32_t index = 0;
        content->LoadContent(std::move(operators), *resources, *file, index, &state, textState);
    } catch (const CZelk_Exception&) {
        // As when the form was loaded: what loaded before the fault is drawn.
    }
    auto placed = std::make_shared<PlacedContent>();
    placed->key = std::move(key);
    placed->content = content;
    std::list<std::shared_ptr<PlacedContent>> evicted;
    {
        std::lock_guard lock(m_cacheMutex);
        m_placed.push_front(std::move(placed));
        while (m_placed.size() > kCacheEntries) {
            evicted.push_back(std::move(m_placed.back()));
            m_placed.pop_back();
        }
    }
    return content;
}

// ---- Loading and saving ----

void XObjectForm::DoLoad(PDFObject& object, ResourceContext& context)
{
    Repository& repository = Repository::Of(context);
    auto* stream = ObjectCast<PDFObjectStream>(&object);
    if (!stream)
        ThrowDecoratedIn<CDocument_Exception>(kSourceFile, kErrorObjectCannotLoad, "");
    if (const auto* formType = ObjectCast<PDFObjectInt>(stream->Get("FormType")))
        m_formType = static_cast<int32_t>(std::clamp<int64_t>(formType->GetInteger(), INT32_MIN, INT32_MAX));
    std::shared_ptr<PDFObject> holder;
    if (const auto* box = ObjectCast<PDFObjectArray>(Resolved(stream->Get("BBox"), repository, holder)))
        m_bbox.Set(*box);
    if (const auto* matrix = ObjectCast<PDFObjectArray>(Resolved(stream->Get("Matrix"), repository, holder)))
        m_matrix.Set(*matrix);

    if (PDFObject* groupEntry = stream->Get("Group")) {
        const auto* dictionary = ObjectCast<PDFObjectDictionary>(Resolved(groupEntry, repository, holder));
        if (!dictionary)
            ThrowDecoratedIn<CDocument_Exception>(kSourceFile, kErrorObjectCannotLoad, "");
        auto group = std::make_shared<Group>();
        if (PDFObject* space = dictionary->Get("CS")) {
            group->colorSpaceObject = space->Clone();
            // From the cache without counting a use: the pages' use counts stay those of their
            // names.
            group->colorSpace =
                std::dynamic_pointer_cast<ColorSpace>(repository.LoadResource(space, ERK_ColorSpace, 0));
        }
        if (const auto* isolated = ObjectCast<PDFObjectBool>(dictionary->Get("I")))
            group->isolated = isolated->GetValue();
        if (const auto* knockout = ObjectCast<PDFObjectBool>(dictionary->Get("K")))
            group->knockout = knockout->GetValue();
        m_group = std::move(group);
    }
    if (const PDFObject* metadata = stream->Get("Metadata"))
        m_metadata = metadata->Clone();

    StreamContent loaded = LoadStreamContent(*stream, repository);
    m_resources = std::move(loaded.resources);
    m_content = std::move(loaded.content);
    DropCache();
}

void XObjectForm::DoUnload()
{
    // What the content named goes with the form: the form was the last use of it on its pages.
    if (m_resources)
        m_resources->ReleaseHeld();
    m_resources.reset();
    m_content.reset();
    m_group.reset();
    DropCache();
}

std::unique_ptr<PDFObject> XObjectForm::DoSave(ResourceContext& context)
{
    Repository& repository = Repository::Of(context);
    const MetadataOptimizeSettings& settings = MetadataOptimizeSettings::Instance();
    const bool rewrite = OptimizeSettingsBase::IsActive(settings) && settings.GetForms();
    if (GetReference() && !rewrite)
        return CloneReference();
    return WriteNew(repository);
}

std::unique_ptr<PDFObject> XObjectForm::WriteNew(Repository& repository)
{
    CPDF_File* file = repository.GetFile();
    if (!file)
        return CloneReference();
    const MetadataOptimizeSettings& settings = MetadataOptimizeSettings::Instance();
    const bool dropMetadata = OptimizeSettingsBase::IsActive(settings) && settings.GetForms();

    OperatorList operators;
    if (m_content && m_resources) {
        m_resources->Clear();
        GraphicsStateStack stack;
        m_content->WriteContent(operators, *m_resources, stack, *file);
        // Levels the content left open are closed, so that the form's stream is balanced.
        GraphicsState::CloseLevels(operators, stack);
    }
    const std::shared_ptr<PDFObjectReference> written = CPDF_Content_Stream::WriteOperators(operators, *file);
    if (!written)
        return nullptr;
    auto* stream = ObjectCast<PDFObjectStream>(file->LoadObjByRef(*written).get());
    if (!stream)
        return written->Clone();
    stream->Set(CAString("Type"), std::make_unique<PDFObjectName>("XObject"));
    stream->Set(CAString("Subtype"), std::make_unique<PDFObjectName>("Form"));
    stream->Set(CAString("BBox"), *m_bbox.ToPDFArray());
    if (m_resources)
        if (std::unique_ptr<PDFObjectDictionary> resources = m_resources->Save())
            stream->Set(CAString("Resources"), std::move(resources));
    stream->Set(CAString("Matrix"), MatrixArray(m_matrix));
    if (m_group) {
        // The group as loaded: its colour space, isolation and knockout.
        auto group = std::make_unique<PDFObjectDictionary>();
        group->Set(CAString("S"), std::make_unique<PDFObjectName>("Transparency"));
        if (m_group->colorSpaceObject)
            group->Set(CAString("CS"), m_group->colorSpaceObject->Clone());
        if (m_group->isolated)
            group->Set(CAString("I"), std::make_unique<PDFObjectBool>(true));
        if (m_group->knockout)
            group->Set(CAString("K"), std::make_unique<PDFObjectBool>(true));
        stream->Set(CAString("Group"), std::move(group));
    }
    // A copy: the form keeps its metadata for the saves after this one.
    if (m_metadata && !dropMetadata)
        stream->Set(CAString("Metadata"), m_metadata->Clone());
    file->MarkChanged(written->GetObjectNumber());
    return written->Clone();
}

// ---- Drawing ----

namespace {

// The box cut to what the canvas's surface shows of it, with a wide margin, in the box's own
// space: a box far beyond any page (a BBox of 1e30) clips nothing on the surface, but cairo's
// fixed-point coordinates cannot hold it, and the clip would then hide the whole form.
Rectangle BoxOnSurface(const Rectangle& box, const Canvas& canvas)
{
    Matrix toBox = canvas.GetMatrix();
    toBox.Invert();
    const float margin = std::max(canvas.GetWidth(), canvas.GetHeight()) + 16.0f;
    Quadrangle surface(Rectangle::ConstructFromValues(-margin, canvas.GetHeight() + margin,
                                                      canvas.GetWidth() + margin, -margin));
    toBox.TransformQuad(surface);
    Rectangle shown = surface.GetBoundingRect();
    Rectangle cut = box;
    cut.Normalize();
    shown.Normalize();
    if (!std::isfinite(shown.x1) || !std::isfinite(shown.x2) || !std::isfinite(shown.y1) ||
        !std::isfinite(shown.y2))
        return box;
    const float left = std::max(cut.x1, shown.x1), right = std::min(cut.x2, shown.x2);
    const float bottom = std::max(cut.y1, shown.y1), top = std::min(cut.y2, shown.y2);
    // Nothing of the box on the surface: a box without area, which lets nothing through.
    if (!(left < right && bottom < top))
        return Rectangle::ConstructFromValues(0.0f, 0.0f, 0.0f, 0.0f);
    return Rectangle::ConstructFromValues(left, top, right, bottom);
}

// How far past a whole device pixel a device position lies, in 64ths of a pixel. A cache bitmap
// is rendered shifted by that much, so that, placed on the whole pixel, its pixels fall on the
// device's one to one: drawn at a fraction of a pixel, the bitmap's nearest samples would move
// every edge inside it by up to half a pixel.
float PixelPhase(float position)
{
    const double phase = std::round((position - std::floor(position)) * 64.0) / 64.0;
    return phase >= 1.0 ? 0.0f : static_cast<float>(phase);
}

// Clips to the form's box, antialiased whatever the canvas's setting, as the box's edges fall:
// a frame drawn along the box keeps its partly covered outer pixels, where a clip of whole
// pixels cut it to the pixels whose centres lie inside.
void ClipToBox(Canvas& canvas, const Rectangle& box)
{
    Path path(Path::kFillWinding);
    path.AddRectangle(box.x1, box.y1, box.x2, box.y2);
    canvas.SetSmoothClipPath(path, kClipIntersect);
}

} // namespace

void XObjectForm::CacheGeometry(const Matrix& transform, float& x0, float& y0, float& width,
                                float& height) const
{
    const Matrix product = m_matrix * transform;
    float a, b, c, d, e, f;
    product.GetValues(a, b, c, d, e, f);
    const Matrix linear(a, b, c, d, 0.0f, 0.0f);
    Quadrangle corners(m_bbox);
    linear.TransformQuad(corners);
    const Rectangle box = corners.GetBoundingRect();
    x0 = std::min(box.x1, box.x2);
    y0 = std::min(box.y1, box.y2);
    width = std::fabs(box.x2 - box.x1);
    height = std::fabs(box.y2 - box.y1);
}

XObjectForm::Rendered XObjectForm::RenderCache(const DrawContext& context)
{
    return RenderContent(context, GetContent(), true);
}

bool XObjectForm::KeepsRendered(const float (&key)[8], const PageElementSequence* content)
{
    std::lock_guard lock(m_cacheMutex);
    const auto same = [&](const RenderedKey& seen) {
        return seen.content == content && std::equal(std::begin(key), std::end(key), std::begin(seen.key));
    };
    if (const auto it = std::find_if(m_renderedOnce.begin(), m_renderedOnce.end(), same);
        it != m_renderedOnce.end()) {
        m_renderedOnce.erase(it);
        return true;
    }
    if (m_renderedOnce.size() >= kCacheEntries)
        m_renderedOnce.erase(m_renderedOnce.begin());
    RenderedKey& seen = m_renderedOnce.emplace_back();
    std::copy(std::begin(key), std::end(key), std::begin(seen.key));
    seen.content = content;
    return false;
}

XObjectForm::Rendered XObjectForm::RenderContent(const DrawContext& context,
                                                 const std::shared_ptr<PageElementSequence>& content,
                                                 bool keepFirst)
{
    if (!context.canvas || context.IsStopped() || !content)
        return {};
    Canvas& target = *context.canvas;
    const Matrix transform = target.GetMatrix();
    float key[8];
    float e, f;
    transform.GetValues(key[0], key[1], key[2], key[3], e, f);
    // A plain form is rendered with the opacity in force, so the opacities belong to the key.
    key[4] = m_group ? 1.0f : target.strokeAlpha;
    key[5] = m_group ? 1.0f : target.fillAlpha;
    float x0, y0, width, height;
    CacheGeometry(transform, x0, y0, width, height);
    // The phase of the box's corner on the device: panning by whole pixels keeps the bitmap.
    float pa, pb, pc, pd, pe, pf;
    (m_matrix * transform).GetValues(pa, pb, pc, pd, pe, pf);
    key[6] = PixelPhase(pe + x0);
    key[7] = PixelPhase(pf + y0);
    if (const std::shared_ptr<CacheEntry> kept = m_cache.Find([&](const CacheEntry& entry) {
            return entry.content == content &&
                   std::equal(std::begin(key), std::end(key), std::begin(entry.key));
        }))
        return kept->rendered;

    // A pixel's margin before the box, its phase, and the pixel its far edge reaches into.
    const double w = std::ceil(static_cast<double>(key[6]) + width + 2.0);
    const double h = std::ceil(static_cast<double>(key[7]) + height + 2.0);
    if (!(w * h <= static_cast<double>(kMaxCachePixels)) || w < 1.0 || h < 1.0)
        return {};
    // A form drawn inside itself (through a soft mask, a pattern or a glyph) is not rendered at
    // the inner level.
    const ContentNesting nesting(ContentNesting::Stage::Drawing, reinterpret_cast<uintptr_t>(this));
    if (!nesting.Entered())
        return {};

    Rendered rendered;
    rendered.image = Image::CreateBlank(static_cast<int32_t>(w), static_cast<int32_t>(h));
    if (!rendered.image->HasBitmap())
        return {};
    rendered.originX = x0 - 1.0f - key[6];
    rendered.originY = y0 - 1.0f - key[7];
    {
        CairoCanvas canvas(rendered.image);
        // The bitmap lies relative to the device image of the form space's origin, where
        // DrawCached places it, and that place already holds the form matrix's translation: only
        // the matrix's linear part acts inside the bitmap, shifted by the phase.
        float fa, fb, fc, fd, fe, ff;
        m_matrix.GetValues(fa, fb, fc, fd, fe, ff);
        Matrix::Multiply(Matrix(fa, fb, fc, fd, 0.0f, 0.0f),
                         Matrix(key[0], key[1], key[2], key[3], 1.0f - x0 + key[6], 1.0f - y0 + key[7]),
                         canvas.MatrixRef());
        // The bitmap holds the box's corners; under a rotation or a skew it holds more than the
        // box, which clips the content all the same.
        ClipToBox(canvas, m_bbox);
        canvas.strokeAlpha = key[4];
        canvas.fillAlpha = key[5];
        DrawContext inner;
        inner.canvas = &canvas;
        inner.cull = m_bbox;
        inner.stop = context.stop;
        CanvasStopScope stopScope(inner);
        content->Draw(inner);
    }
    if (context.IsStopped())
        return {};
    m_renderCount.fetch_add(1);
    // A form drawn once on a page (most are) would hold its bitmap until its page goes, adding
    // to the peak of every page drawn meanwhile: only a form drawn again keeps it.
    if (!keepFirst && !KeepsRendered(key, content.get()))
        return rendered;

    auto entry = std::make_shared<CacheEntry>();
    std::copy(std::begin(key), std::end(key), std::begin(entry->key));
    entry->content = content;
    entry->rendered = rendered;
    // The oldest bitmaps of the form, and the least recent of every kept bitmap, make room; past
    // the whole budget the form keeps no bitmap: this one is drawn and dropped.
    m_cache.Keep(std::move(entry), static_cast<size_t>(BytesOf(*rendered.image)));
    return rendered;
}

void XObjectForm::DrawCached(const DrawContext& context, const Rendered& rendered) const
{
    if (!context.canvas || !rendered.image || context.IsStopped())
        return;
    Canvas& canvas = *context.canvas;
    const Matrix product = m_matrix * canvas.GetMatrix();
    float a, b, c, d, e, f;
    product.GetValues(a, b, c, d, e, f);
    canvas.SaveState();
    CanvasStateGuard restore(&canvas);
    canvas.MatrixRef().SetValues(1.0f, 0.0f, 0.0f, 1.0f, e + rendered.originX, f + rendered.originY);
    canvas.SetAntialias(true);
    canvas.SetHighQualityInterpolation(false);
    canvas.DrawImage(*rendered.image);
}

void XObjectForm::DrawDirect(const DrawContext& context)
{
    DrawContent(context, GetContent());
}

void XObjectForm::DrawContent(const DrawContext& context, const std::shared_ptr<PageElementSequence>& content)
{
    if (!context.canvas || context.IsStopped() || !content)
        return;
    const ContentNesting nesting(ContentNesting::Stage::Drawing, reinterpret_cast<uintptr_t>(this));
    if (!nesting.Entered())
        return;
    Canvas& canvas = *context.canvas;
    canvas.SaveState();
    CanvasStateGuard restore(&canvas);
    Matrix::Multiply(m_matrix, canvas.GetMatrix(), canvas.MatrixRef());
    const Rectangle box = BoxOnSurface(m_bbox, canvas);
    ClipToBox(canvas, box);
    DrawContext inner = context;
    inner.cull = box;
    content->Draw(inner);
}

void XObjectForm::Draw(const DrawContext& context, const GraphicsState& state)
{
    DrawPlaced(context, state, nullptr);
}

void XObjectForm::DrawPlaced(const DrawContext& context, const GraphicsState& state, const CText_Params* textState)
{
    if (!context.canvas || context.IsStopped())
        return;
    // Inside a glyph painted in the text's colour the form's own colours do not count: its
    // bitmaps, drawn in them, are not reused there.
    if (context.glyphColor) {
        DrawDirect(context);
        return;
    }
    std::shared_ptr<PageElementSequence> content = textState ? ContentPlacedUnder(state, textState) : nullptr;
    if (!content)
        content = GetContent();
    int blends = m_blendsWithBackdrop.load();
    if (blends < 0 && content && !m_group) {
        blends = BlendsWithBackdrop(*content) ? 1 : 0;
        m_blendsWithBackdrop.store(blends);
    }
    if (content && !m_group && blends == 1) {
        DrawContent(context, content);
        return;
    }
    const Rendered rendered = RenderContent(context, content, false);
    if (context.IsStopped())
        return;
    if (!rendered.image) {
        DrawContent(context, content);
        return;
    }
    Canvas& canvas = *context.canvas;
    canvas.SaveState();
    CanvasStateGuard restore(&canvas);
    if (!m_group) {
        // The opacity is already in the bitmap's pixels.
        canvas.strokeAlpha = 1.0f;
        canvas.fillAlpha = 1.0f;
    }
    DrawCached(context, rendered);
}

} // namespace Zelk
