#include "engine/fonts/resources/Font_Resource_Type3.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/fonts/encodings/Encoding.h"
#include "engine/fonts/resources/Font_Descriptor.h"
#include "engine/objects/base/NestingGuard.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/resources/ResourceContext.h"
#include "engine/objects/syntax/Advanced_PDF_Objects.h"

namespace Zelk {
namespace {

// The content layer's hooks, under one lock.
struct LoaderRegistry
{
    std::mutex mutex;
    Type3GlyphLoader loader;
    Type3ResourcesMaker resourcesMaker;
};

LoaderRegistry& Loaders()
{
    static LoaderRegistry registry;
    return registry;
}

// How many Type 3 builds or glyph drawings are under way on this thread, one inside another.
thread_local DepthStack t_nesting(CFont_Resource_Type3::kMaxNesting);

// Marks one font busy and enters one level of nesting while it lives; Entered() is false when
// the font is busy already or the nesting is too deep, and then nothing is marked.
class BusyFont
{
public:
    explicit BusyFont(bool& busy) : m_busy(busy), m_level(t_nesting)
    {
        m_entered = !busy && m_level.Entered();
        if (m_entered)
            m_busy = true;
    }
    ~BusyFont()
    {
        if (m_entered)
            m_busy = false;
    }
    BusyFont(const BusyFont&) = delete;
    BusyFont& operator=(const BusyFont&) = delete;

    bool Entered() const { return m_entered; }

private:
    bool& m_busy;
    const NestingGuard<NoKey> m_level;
    bool m_entered = false;
};

// The value with a reference followed once; the file's object is kept alive in held.
const PDFObject* Resolved(const PDFObject* value, ResourceContext& context, std::shared_ptr<PDFObject>& held)
{
    if (const auto* reference = ObjectCast<PDFObjectReference>(value)) {
        held = context.LoadObject(*reference);
        return held.get();
    }
    return value;
}

} // namespace

void RegisterType3GlyphLoader(Type3GlyphLoader loader)
{
    LoaderRegistry& registry = Loaders();
    std::lock_guard lock(registry.mutex);
    registry.loader = std::move(loader);
}

Type3GlyphLoader GetType3GlyphLoader()
{
    LoaderRegistry& registry = Loaders();
    std::lock_guard lock(registry.mutex);
    return registry.loader;
}

void RegisterType3ResourcesMaker(Type3ResourcesMaker maker)
{
    LoaderRegistry& registry = Loaders();
    std::lock_guard lock(registry.mutex);
    registry.resourcesMaker = std::move(maker);
}

Type3ResourcesMaker GetType3ResourcesMaker()
{
    LoaderRegistry& registry = Loaders();
    std::lock_guard lock(registry.mutex);
    return registry.resourcesMaker;
}

CFont_Resource_Type3::CFont_Resource_Type3(CFree_Type* freeType, int32_t id)
    : CFont_Resource_Simple(freeType, FontKind::Type3, id)
{
}

CFont_Resource_Type3::~CFont_Resource_Type3() = default;

void CFont_Resource_Type3::DoLoad(PDFObject& object, ResourceContext& context)
{
    CFont_Resource_Simple::DoLoad(object, context);
    const PDFObjectDictionary& font = FontDictionary(object);
    CPDF_File empty(nullptr);
    CPDF_File& file = context.GetFile() ? *context.GetFile() : empty;

    if (const PDFObject* value = font.Get("FontBBox")) {
        const CPDF_Array wrapper(value, 68, "FontBBox");
        if (const std::shared_ptr<PDFObjectArray> box = wrapper.Get_Array(file))
            m_fontBBox.Set(*box);
    }
    if (const PDFObject* value = font.Get("FontMatrix")) {
        const CPDF_Array wrapper(value, 68, "FontMatrix");
        if (const std::shared_ptr<PDFObjectArray> matrix = wrapper.Get_Array(file))
            m_fontMatrix.Set(*matrix);
    }
    if (PDFObject* value = font.Get("Resources")) {
        if (const Type3ResourcesMaker maker = GetType3ResourcesMaker())
            m_resources = maker(context, value);
    }
    if (const PDFObject* value = font.Get("CharProcs")) {
        std::shared_ptr<PDFObject> held;
        if (const auto* procs = ObjectCast<PDFObjectDictionary>(Resolved(value, context, held)))
            m_charProcs = CloneAs(*procs);
    }
}

void CFont_Resource_Type3::BuildGlyphProcs(PageRepository* pageResources, CPDF_File& file)
{
    // Held for the whole building: a thread loading another page in this font waits here and
    // then finds the procedures whole, where it would otherwise see the font busy, go on, and
    // draw its glyphs before they are built.
    const ResourceStateLock lock = LockLoaded();
    if (!m_charProcs)
        return;
    // A glyph whose content selects this font again (or a font that selects this one) asks for
    // the procedures while they are being built: it gets none rather than a loop.
    const BusyFont guard(m_building);
    if (!guard.Entered())
        return;
    const Type3GlyphLoader loader = GetType3GlyphLoader();
    PageRepository* resources = m_resources ? m_resources.get() : pageResources;
    if (!loader || !resources)
        return;
    for (const auto& [name, value] : *m_charProcs) {
        std::shared_ptr<PDFObject> held;
        const PDFObject* content = value.get();
        if (const auto* reference = ObjectCast<PDFObjectReference>(content)) {
            held = file.LoadObjByRef(*reference);
            content = held.get();
        }
        m_glyphProcs[name] = loader(*content, *resources, file);
    }
    m_charProcs.reset();
}

void CFont_Resource_Type3::LetGoOfGlyphs()
{
    // A font read from an object unloads as usual (and is not loaded again to be emptied).
    if (GetReference()) {
        Unload();
        return;
    }
    std::map<CAString, std::unique_ptr<Type3GlyphProcedure>> procedures;
    std::shared_ptr<PageRepository> resources;
    {
        const ResourceStateLock lock = LockLoaded();
        procedures.swap(m_glyphProcs);
        resources.swap(m_resources);
        m_charProcs.reset();
    }
    // Freed outside the lock: the glyphs' text holds this font, and what it holds may be freed
    // with them.
}

float CFont_Resource_Type3::GetCharWidth(uint32_t code)
{
    const ResourceStateLock lock = LockLoaded();
    const std::optional<float> entry = WidthEntry(code);
    if (!entry)
        return 0.0f;
    float a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
    m_fontMatrix.GetValues(a, b, c, d, e, f);
    return std::abs(a * *entry);
}

uint32_t CFont_Resource_Type3::GetGlyphId(uint32_t code)
{
    const ResourceStateLock lock = LockLoaded();
    FT_Face face = GetFace();
    if (!face || !m_encoding || code > 255)
        return code;
    return m_encoding->GetGlyphIndex(face, static_cast<int32_t>(code));
}

Type3GlyphProcedure* CFont_Resource_Type3::FindProcedure(uint32_t code) const
{
    if (!m_encoding)
        return nullptr;
    const auto found = m_glyphProcs.find(
        m_encoding->GetGlyphName(static_cast<int32_t>(std::min<uint32_t>(code, 0x7FFFFFFF))));
    return found == m_glyphProcs.end() ? nullptr : found->second.get();
}

std::shared_ptr<const Path> CFont_Resource_Type3::GetGlyph(Canvas* canvas, uint32_t code)
{
    if (canvas)
        DrawGlyph(*canvas, code, nullptr);
    return nullptr;
}

void CFont_Resource_Type3::GetGlyphs(std::span<const uint32_t> codes,
                                     std::vector<const std::shared_ptr<const Path>*>& outlines)
{
    outlines.assign(codes.size(), nullptr);
}

void CFont_Resource_Type3::DrawGlyph(Canvas& canvas, uint32_t code, const DrawContext* context)
{
    const ResourceStateLock lock = LockLoaded();
    Type3GlyphProcedure* procedure = FindProcedure(code);
    if (!procedure)
        return;
    // A glyph that shows text in this font again draws nothing the second time.
    const BusyFont guard(m_drawing);
    if (guard.Entered())
        procedure->Draw(canvas, m_fontMatrix, context);
}

bool CFont_Resource_Type3::IsUncolouredGlyph(uint32_t code) const
{
    const ResourceStateLock lock = LockLoaded();
    const Type3GlyphProcedure* procedure = FindProcedure(code);
    return procedure && procedure->IsUncoloured();
}

std::array<Point, 3> CFont_Resource_Type3::MappedCorners() const
{
    std::array<Point, 3> corners = {Point{m_fontBBox.x1, m_fontBBox.y1}, Point{m_fontBBox.x1, m_fontBBox.y2},
                                    Point{m_fontBBox.x2, m_fontBBox.y2}};
    for (Point& corner : corners)
        m_fontMatrix.TransformPoint(corner);
    return corners;
}

float CFont_Resource_Type3::GetBBoxTop() const
{
    const ResourceStateLock lock = LockLoaded();
    const auto p = MappedCorners();
    return std::max(p[0].y, p[1].y);
}

float CFont_Resource_Type3::GetBBoxBottom() const
{
    const ResourceStateLock lock = LockLoaded();
    const auto p = MappedCorners();
    return std::min(p[0].y, p[1].y);
}

float CFont_Resource_Type3::GetBBoxHeight() const
{
    const ResourceStateLock lock = LockLoaded();
    const auto p = MappedCorners();
    return std::abs(p[1].y - p[0].y);
}

float CFont_Resource_Type3::GetBBoxWidth() const
{
    const ResourceStateLock lock = LockLoaded();
    const auto p = MappedCorners();
    return std::abs(p[1].x - p[2].x);
}

void CFont_Resource_Type3::SetGlyphMatrix(const Matrix& matrix)
{
    m_glyphMatrix = matrix;
}

std::unique_ptr<PDFObject> CFont_Resource_Type3::DoSave(ResourceContext& context)
{
    if (!GetReference())
        return CloneInPlaceAsRead();
    StripEmbeddedFontMetadata(context);
    return CloneReference();
}

void CFont_Resource_Type3::DoUnload()
{
    CFont_Resource_Simple::DoUnload();
    m_glyphProcs.clear();
    m_charProcs.reset();
    m_resources.reset();
}

} // namespace Zelk
