/*
 * Holds the behaviour shared by the font classes, and the one-byte fonts built on it. Loading
 * reads the dictionary into a descriptor, a ToUnicode map, widths and an encoding; lookups then go
 * from a character code to a glyph id, a Unicode value and a width, and from a glyph key to an
 * outline. Results are cached: code metrics and bounds are dropped on load and unload, while
 * outlines are published through atomic pointers so that repeated requests need no lock. Other
 * reads of loaded state take the state lock through LockLoaded. Saving rebuilds a dictionary, or
 * hands back the reference or the inline dictionary the font was read from.
 */
#include "engine/fonts/resources/Font_Resource.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/fonts/cmaps/CMap.h"
#include "engine/fonts/encodings/Encoding.h"
#include "engine/fonts/encodings/Glyph_List.h"
#include "engine/fonts/glyphs/Free_Type.h"
#include "engine/fonts/resources/Font_Descriptor.h"
#include "engine/fonts/resources/Standard_Fonts.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/OptimizeSettings.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/geometry/Path.h"
#include "engine/objects/resources/ResourceContext.h"
#include "engine/objects/syntax/Advanced_PDF_Objects.h"
#include "engine/objects/syntax/PDFObjectStream.h"

namespace Zelk {
namespace {

// The file to read through: the document's, or an empty one for a repository of objects in
// memory (whose references then name nothing).
class FileOf
{
public:
    explicit FileOf(ResourceContext& context) : m_file(context.GetFile())
    {
        if (!m_file) {
            m_empty = std::make_unique<CPDF_File>(nullptr);
            m_file = m_empty.get();
        }
    }
    CPDF_File& operator*() const { return *m_file; }

private:
    CPDF_File* m_file;
    std::unique_ptr<CPDF_File> m_empty;
};

const char* SubtypeOfKind(FontKind kind)
{
    // The result is the Subtype written on save. Several kinds share one name: a standard font is
    // written as plain Type1, and an unread CID font as CIDFontType0.
    switch (kind) {
    case FontKind::MMType1:
        return "MMType1";
    case FontKind::TrueType:
        return "TrueType";
    case FontKind::Type3:
        return "Type3";
    case FontKind::Type0:
        return "Type0";
    case FontKind::CIDFontType0:
    case FontKind::CIDFontUnread:
        return "CIDFontType0";
    case FontKind::CIDFontType2:
        return "CIDFontType2";
    case FontKind::Type1:
    case FontKind::StandardType1:
        break;
    }
    return "Type1";
}

// An integer entry held to the 32-bit range.
int32_t ClampedInteger(const PDFObjectInt& value)
{
    // The clamp is done in 64 bits before narrowing, so 3000000000 becomes 2147483647 instead of
    // wrapping to a negative number.
    return static_cast<int32_t>(std::clamp<int64_t>(value.GetInteger(), std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The integer or real object; null for any other.
const PDFObjectNumber* NumberOf(const PDFObject* object)
{
    if (const auto* integer = ObjectCast<PDFObjectInt>(object))
        return integer;
    return ObjectCast<PDFObjectReal>(object);
}

} // namespace

// ---- FontResource ----

FontResource::FontResource(CFree_Type* freeType, FontKind fontKind, int32_t id)
    : Resource(ERK_Font, id), m_freeType(freeType), m_fontKind(fontKind)
{
}

FontResource::FontResource(CFree_Type* freeType, FontKind fontKind, const CAString& fontFile, int32_t id)
    : FontResource(freeType, fontKind, id)
{
    if (fontFile.IsEmpty())
        return;
    m_descriptor = std::make_shared<CFont_Descriptor>(freeType, fontFile);
    m_baseFont = m_descriptor->GetFontName();
    // A composite font takes just the name from the file; the descriptor made to find it is
    // dropped again.
    if (fontKind == FontKind::Type0)
        m_descriptor.reset();
}

FontResource::~FontResource() = default;

bool FontResource::WritesVertically() const
{
    return false;
}

VerticalMetrics FontResource::GetVerticalMetrics(uint32_t code)
{
    // The default vertical origin lies halfway across the glyph: a width of 0.5 gives originX
    // 0.25. The other members keep the defaults of VerticalMetrics.
    VerticalMetrics metrics;
    metrics.originX = GetCharWidth(code) / 2.0f;
    return metrics;
}

CAString FontResource::GetDisplayName() const
{
    return MakeFontDisplayName(m_baseFont);
}

FT_Face FontResource::GetFace() const
{
    return m_descriptor ? m_descriptor->GetFace() : nullptr;
}

bool FontResource::CopyGlyphProgram(std::vector<uint8_t>& bytes, int32_t& faceIndex) const
{
    if (m_fontKind == FontKind::Type3)
        return false;
    // Held until the bytes are copied, because unloading drops the descriptor and with it the face
    // whose stream is read here.
    const ResourceStateLock lock = LockLoaded();
    FT_Face face = GetFace();
    // The bytes FreeType reads the face from: the program in memory, or the mapped font file.
    if (!face || !FT_IS_SCALABLE(face) || !face->stream || !face->stream->base || face->stream->size == 0)
        return false;
    bytes.assign(face->stream->base, face->stream->base + face->stream->size);
    // FreeType keeps the index of a named instance in the bits above the low 16, so 0x20001 is
    // face 1 of the file. The mask leaves the plain face index.
    faceIndex = static_cast<int32_t>(face->face_index & 0xFFFF);
    return true;
}

const PDFObjectDictionary& FontResource::FontDictionary(const PDFObject& object)
{
    // A reference to no object reads as a font without entries, as a wrapped reference to no
    // dictionary does; a reference to anything else fails as such a wrapper fails.
    static const PDFObjectDictionary kEmpty;
    if (object.GetType() == EPOT_Null)
        return kEmpty;
    const auto* dictionary = ObjectCast<PDFObjectDictionary>(&object);
    if (!dictionary)
        ThrowDecorated<CObjects_Exception>(kErrorObjectCannotLoad, "Reference is not Dictionary");
    return *dictionary;
}

void FontResource::DoLoad(PDFObject& object, ResourceContext& context)
{
    // Metrics kept from an earlier state of the font would otherwise be served after the new
    // dictionary is read.
    ForgetCodeMetrics();
    const PDFObjectDictionary& font = FontDictionary(object);
    // A font without a reference was written inline in its parent. The copy is taken before
    // anything is interpreted, so that a later save can return the entries just as they were read.
    if (!GetReference())
        m_inPlaceAsRead = font.Clone();
    FileOf file(context);

    if (const PDFObject* value = font.Get("BaseFont")) {
        std::shared_ptr<PDFObject> held;
        if (const auto* reference = ObjectCast<PDFObjectReference>(value)) {
            held = context.LoadObject(*reference);
            value = held.get();
        }
        const auto* name = ObjectCast<PDFObjectName>(value);
        if (!name)
            ThrowDecorated<CFont_Exception>(kErrorFontDictionaryEntry, "BaseFont");
        m_baseFont = name->GetName();
    }

    // A descriptor made from a font file by the constructor stays in place; the dictionary's own
    // is read when there is none, as after DoUnload.
    if (!m_descriptor) {
        if (const PDFObject* value = font.Get("FontDescriptor")) {
            const CPDF_Dictionary wrapper(value, 66, "FontDescriptor");
            if (const std::shared_ptr<PDFObjectDictionary> dictionary = wrapper.Get_Dictionary(*file))
                m_descriptor = std::make_shared<CFont_Descriptor>(*dictionary, *file, m_freeType);
        }
    }

    // Some producers write a CMap's name (/Identity-H) here, which maps nothing to Unicode: the
    // font is whole without it, so it reads as a font without ToUnicode instead of refusing it.
    PDFObject* toUnicode = font.Get("ToUnicode");
    if (toUnicode && toUnicode->GetType() == EPOT_Name)
        toUnicode = nullptr;
    // A CMap is a stream, and PDF streams are indirect objects, so a direct value other than a
    // name is refused.
    if (PDFObject* value = toUnicode) {
        if (!ObjectCast<PDFObjectReference>(value))
            ThrowDecorated<CFont_Exception>(kErrorFontDictionaryEntry, "ToUnicode");
        m_toUnicode = std::make_unique<CCMap>(value, CopyingResolver(&*file), CopyDecoder(&*file));
    }

    // Runs last because it needs the descriptor: a BaseFont in the dictionary wins, and FontName
    // just fills the gap.
    if (m_baseFont.IsEmpty() && m_descriptor && !m_descriptor->GetFontName().IsEmpty())
        m_baseFont = m_descriptor->GetFontName();
}

std::unique_ptr<PDFObject> FontResource::DoSave(ResourceContext& context)
{
    auto font = std::make_unique<PDFObjectDictionary>();
    font->Set("Type", std::make_unique<PDFObjectName>("Font"));
    font->Set("Subtype", std::make_unique<PDFObjectName>(SubtypeOfKind(m_fontKind)));
    if (!m_baseFont.IsEmpty() && m_fontKind != FontKind::Type3)
        font->Set("BaseFont", std::make_unique<PDFObjectName>(m_baseFont));
    // In PDF the descriptor of a composite font belongs to its descendant font, so Type0 writes
    // none here. Without a file there is nowhere to add the descriptor object.
    if (m_fontKind != FontKind::Type0 && m_descriptor && context.GetFile()) {
        // An empty optional becomes a null pointer, which asks for the whole program. The
        // descriptor has to be saved before its subset tag is read below, since the save sets the
        // tag: tag "ABCDEF+" and name "Foo" give "ABCDEF+Foo", replacing the plain BaseFont set
        // above.
        const std::optional<std::set<uint32_t>> glyphs = GetEmbeddedGlyphs();
        if (std::unique_ptr<PDFObject> descriptor =
                m_descriptor->Save(*context.GetFile(), m_fontKind, glyphs ? &*glyphs : nullptr))
            font->Set("FontDescriptor", std::move(descriptor));
        // A subset is named so, as readers expect of a font that holds only some glyphs.
        if (!m_baseFont.IsEmpty() && !m_descriptor->GetSubsetTag().IsEmpty())
            font->Set("BaseFont", std::make_unique<PDFObjectName>(m_descriptor->GetSubsetTag() + m_baseFont));
    }
    return font;
}

void FontResource::StripEmbeddedFontMetadata(ResourceContext& context) const
{
    // Does nothing unless the optimize settings are active, include fonts, and the font has both a
    // reference and a file. Entries of an unexpected kind end the work quietly, because this is an
    // optional reduction and must not make a save fail.
    MetadataOptimizeSettings& settings = MetadataOptimizeSettings::Instance();
    if (!OptimizeSettingsBase::IsActive(settings) || !settings.GetFonts() || !GetReference() ||
        !context.GetFile())
        return;
    CPDF_File& file = *context.GetFile();
    const std::shared_ptr<PDFObject> font = file.LoadObjByRef(*GetReference());
    const auto* dictionary = ObjectCast<PDFObjectDictionary>(font.get());
    if (!dictionary)
        return;
    std::shared_ptr<PDFObject> held;
    const PDFObject* descriptor = dictionary->Get("FontDescriptor");
    if (const auto* reference = ObjectCast<PDFObjectReference>(descriptor)) {
        held = file.LoadObjByRef(*reference);
        descriptor = held.get();
    }
    const auto* entries = ObjectCast<PDFObjectDictionary>(descriptor);
    if (!entries)
        return;
    // The first of the three keys found decides; the others are not looked at after it, even when
    // its value is no reference.
    for (const char* key : {"FontFile", "FontFile2", "FontFile3"}) {
        if (const PDFObject* program = entries->Get(key)) {
            const auto* reference = ObjectCast<PDFObjectReference>(program);
            if (!reference)
                return;
            const std::shared_ptr<PDFObject> loaded = file.LoadObjByRef(*reference);
            if (auto* stream = ObjectCast<PDFObjectStream>(loaded.get()))
                stream->RemoveMetadata();
            return;
        }
    }
}

// Null for a font that has a reference or was not yet loaded. The caller gets its own copy, so the
// kept one can serve further saves.
std::unique_ptr<PDFObject> FontResource::CloneInPlaceAsRead() const
{
    return m_inPlaceAsRead ? m_inPlaceAsRead->Clone() : nullptr;
}

void FontResource::DoUnload()
{
    // Dropping the descriptor makes the next DoLoad read it afresh. The glyph cache is left alone
    // here: its entries are lent out as plain pointers and read without a lock, so clearing it
    // would leave readers with dangling pointers.
    m_descriptor.reset();
    m_toUnicode.reset();
    ForgetCodeMetrics();
}

void FontResource::ForgetCodeMetrics()
{
    // Places and metrics must be cleared together, since a place left behind would index into an
    // empty list. Clearing the flag sends GetVerticalBounds back to the descriptor.
    m_keptMetrics = {};
    m_keptPlace.fill(0);
    m_keptCodes = {};
    m_boundsKept.store(false, std::memory_order_release);
}

std::optional<uint32_t> FontResource::FindKeptCodeForUnicode(uint32_t unicode) const
{
    const ResourceStateLock lock = LockLoaded();
    // A linear search is enough because KeepCodeForUnicode stops adding at 64 pairs.
    for (const auto& [value, code] : m_keptCodes)
        if (value == unicode)
            return code;
    return std::nullopt;
}

void FontResource::KeepCodeForUnicode(uint32_t unicode, uint32_t code)
{
    // Typing asks for many letters once each; the space is asked for again and again.
    constexpr size_t kMostKept = 64;
    // Holding the lock over the search and the insertion keeps two threads from adding the same
    // value twice. For a value already kept the first code stays, and pairs beyond the limit are
    // dropped rather than replacing older ones.
    const ResourceStateLock lock = LockLoaded();
    if (!IsLoaded() || m_keptCodes.size() >= kMostKept)
        return;
    for (const auto& kept : m_keptCodes)
        if (kept.first == unicode)
            return;
    m_keptCodes.emplace_back(unicode, code);
}

CodeMetrics FontResource::GetCodeMetrics(uint8_t code)
{
    const ResourceStateLock lock = LockLoaded();
    // Places count from 1 so that 0 can mean "not kept": if 65 is the first code met, its place is
    // 1 and its metrics sit at index 0.
    if (const uint8_t place = m_keptPlace[code]; place != 0)
        return m_keptMetrics[place - 1u];
    CodeMetrics metrics;
    metrics.glyphId = GetGlyphId(code);
    // Code 0 reports no Unicode value, whatever the map or the encoding says about it.
    metrics.unicode = code != 0 ? GetUnicode(code) : 0;
    metrics.width = GetCharWidth(code);
    // What an unloaded font answers (it could not be loaded again) is not what it will answer
    // once it loads. 255 places hold every code but the last one met.
    if (!IsLoaded() || m_keptMetrics.size() >= 255)
        return metrics;
    // Added before the place is taken, so the new size is the one-based place. The limit of 255
    // above keeps that size within the uint8_t.
    m_keptMetrics.push_back(metrics);
    m_keptPlace[code] = static_cast<uint8_t>(m_keptMetrics.size());
    return metrics;
}

void FontResource::GetKeptCodeMetrics(std::array<CodeMetrics, 256>& metrics, std::bitset<256>& known) const
{
    const ResourceStateLock lock = LockLoaded();
    // Reads just what is already kept and computes nothing. Elements of metrics whose bit stays
    // clear are not written and keep what the caller had there.
    known.reset();
    for (size_t code = 0; code < m_keptPlace.size(); ++code)
        if (const uint8_t place = m_keptPlace[code]; place != 0) {
            metrics[code] = m_keptMetrics[place - 1u];
            known.set(code);
        }
}

uint32_t FontResource::GetUnicode(uint32_t code)
{
    const ResourceStateLock lock = LockLoaded();
    if (!m_toUnicode)
        return code;
    // Starts as the code itself, so a look-up that writes no value still gives the caller the
    // code.
    uint32_t value = code;
    m_toUnicode->GetFirstValue(code, value);
    return value;
}

uint32_t FontResource::GetCodeForUnicode(uint32_t unicode)
{
    const ResourceStateLock lock = LockLoaded();
    // Without a ToUnicode map codes and Unicode values are taken as equal, mirroring GetUnicode.
    // GetCodesForUnicode differs: it answers with an empty list in that case.
    return m_toUnicode ? m_toUnicode->FindCodeForValue(unicode) : unicode;
}

std::vector<uint32_t> FontResource::GetCodesForUnicode(uint32_t unicode)
{
    constexpr size_t kMostCodes = 16;
    const ResourceStateLock lock = LockLoaded();
    return m_toUnicode ? m_toUnicode->FindCodesForValue(unicode, kMostCodes) : std::vector<uint32_t>{};
}

bool FontResource::AppendMultipleUnits(uint32_t code, std::u16string& text)
{
    const ResourceStateLock lock = LockLoaded();
    return m_toUnicode && m_toUnicode->AppendMultipleValues(code, text);
}

int32_t FontResource::GetCodeAttribute(uint32_t /*code*/)
{
    return 0;
}

const GlyphEntry* FontResource::PublishedGlyph(uint32_t key) const
{
    if (key >= kPublishedGlyphKeys)
        return nullptr;
    // The high part of the key picks a page and the low byte a slot: key 0x141 is slot 0x41 of
    // page 1. The acquire loads pair with the release stores in MakeGlyph, so a thread that sees a
    // pointer also sees the contents behind it.
    const GlyphSlots* page = m_publishedGlyphs[key >> 8].load(std::memory_order_acquire);
    return page ? page->slots[key & 0xFF].load(std::memory_order_acquire) : nullptr;
}

const GlyphEntry* FontResource::MakeGlyph(uint32_t key)
{
    // Taken before the cache lock below and held throughout, so one thread at a time builds
    // outlines. A second thread that waited here for the same key finds the finished entry instead
    // of building it again.
    const ResourceStateLock lock = LockLoaded();
    // Only a thread holding the state lock enters glyphs, so this look-up needs no other lock.
    if (auto found = m_glyphCache.find(key); found != m_glyphCache.end() && found->second.loaded)
        return &found->second;
    FT_Face face = GetFace();
    if (!face)
        return nullptr;
    GlyphOutline outline = GetGlyphOutline(face, key);
    if (outline.path) {
        // Glyph space is a thousandth of text space; the path transforms its points at once.
        outline.path->GetMatrix().ScalePercent(0.1f, true);
    }
    // The state lock does not stop FindOrMakeGlyph from searching the map under the shared lock,
    // so changes to the map need this one as well. It is taken after the outline is built, which
    // keeps those readers waiting for less time.
    const std::unique_lock write(m_glyphLock);
    // The address of this entry is published and returned beyond the lock, so the map type must
    // keep entries in place as it grows.
    GlyphEntry& entry = m_glyphCache[key];
    entry.path = outline.path;
    entry.loaded = outline.loaded;
    // A failure is not published: the next request tries it again under the state lock.
    if (entry.loaded && key < kPublishedGlyphKeys) {
        std::atomic<GlyphSlots*>& pageSlot = m_publishedGlyphs[key >> 8];
        // Relaxed order is enough here because pages are created under the locks this thread
        // holds.
        GlyphSlots* page = pageSlot.load(std::memory_order_relaxed);
        if (!page) {
            page = m_glyphSlotPages.emplace_back(std::make_unique<GlyphSlots>()).get();
            // The page is stored after its construction, with release order, so a reader without a
            // lock cannot find half-made slots.
            pageSlot.store(page, std::memory_order_release);
        }
        page->slots[key & 0xFF].store(&entry, std::memory_order_release);
    }
    // A failed outline also returns its entry, with loaded false; null is returned just when there
    // is no face.
    return &entry;
}

const GlyphEntry* FontResource::FindOrMakeGlyph(uint32_t key)
{
    if (const GlyphEntry* published = PublishedGlyph(key))
        return published;
    // Keys below the limit are published once loaded, so a miss above means there is nothing
    // useful in the map. Larger keys have no slot and must be looked up under the shared lock.
    if (key >= kPublishedGlyphKeys) {
        const std::shared_lock read(m_glyphLock);
        if (auto found = m_glyphCache.find(key); found != m_glyphCache.end() && found->second.loaded)
            return &found->second;
    }
    return MakeGlyph(key);
}

std::shared_ptr<const Path> FontResource::GetGlyph(Canvas* /*canvas*/, uint32_t key)
{
    const GlyphEntry* entry = FindOrMakeGlyph(key);
    return entry ? entry->path : nullptr;
}

void FontResource::GetGlyphs(std::span<const uint32_t> keys,
                             std::vector<const std::shared_ptr<const Path>*>& outlines)
{
    // Filling with null first leaves a null for a missing face, a failed glyph or one without
    // contours, and keeps outlines parallel to keys. The pointers refer to the paths inside the
    // cache entries, so they are borrowed and not counted.
    outlines.assign(keys.size(), nullptr);
    for (size_t i = 0; i < keys.size(); ++i) {
        const GlyphEntry* entry = FindOrMakeGlyph(keys[i]);
        // A glyph without contours lends nothing.
        if (entry && entry->path)
            outlines[i] = &entry->path;
    }
}

float FontResource::GetBBoxTop() const
{
    const ResourceStateLock lock = LockLoaded();
    return m_descriptor ? m_descriptor->GetBBoxTop() : 0.0f;
}

float FontResource::GetBBoxBottom() const
{
    const ResourceStateLock lock = LockLoaded();
    return m_descriptor ? m_descriptor->GetBBoxBottom() : 0.0f;
}

void FontResource::GetVerticalBounds(float& bottom, float& top) const
{
    // The flag is stored last and read first. Its acquire and release order covers the two values,
    // which is why those can be relaxed.
    if (m_boundsKept.load(std::memory_order_acquire)) {
        bottom = m_keptBottom.load(std::memory_order_relaxed);
        top = m_keptTop.load(std::memory_order_relaxed);
        return;
    }
    // The two getters below take the state lock again, so it has to be a lock that one thread can
    // hold more than once.
    const ResourceStateLock lock = LockLoaded();
    bottom = GetBBoxBottom();
    top = GetBBoxTop();
    m_keptBottom.store(bottom, std::memory_order_relaxed);
    m_keptTop.store(top, std::memory_order_relaxed);
    m_boundsKept.store(true, std::memory_order_release);
}

float FontResource::GetBBoxHeight() const
{
    const ResourceStateLock lock = LockLoaded();
    return m_descriptor ? m_descriptor->GetBBoxHeight() : 0.0f;
}

float FontResource::GetBBoxWidth() const
{
    const ResourceStateLock lock = LockLoaded();
    return m_descriptor ? m_descriptor->GetBBoxWidth() : 0.0f;
}

bool FontResource::GetDescriptorFlag() const
{
    const ResourceStateLock lock = LockLoaded();
    return m_descriptor && m_descriptor->OwnsProgram();
}

// The base version leaves both arguments as the caller set them.
void FontResource::GetSystemFontFile(int32_t& /*number*/, CAString& /*path*/) {}

// ---- CFont_Resource_Simple ----

CFont_Resource_Simple::CFont_Resource_Simple(CFree_Type* freeType, FontKind fontKind, int32_t id)
    : FontResource(freeType, fontKind, id)
{
}

// A font made by name starts with the default encoding, so code look-ups have one even before a
// dictionary is read.
CFont_Resource_Simple::CFont_Resource_Simple(CFree_Type* freeType, int32_t id)
    : FontResource(freeType, FontKind::StandardType1, id), m_encoding(CEncoding::CEncodingDefault())
{
}

CFont_Resource_Simple::~CFont_Resource_Simple() = default;

void CFont_Resource_Simple::DoLoad(PDFObject& object, ResourceContext& context)
{
    // The base part must run first: it sets m_baseFont, which decides below where an Encoding
    // dictionary starts from.
    FontResource::DoLoad(object, context);
    const PDFObjectDictionary& font = FontDictionary(object);
    FileOf file(context);

    if (const PDFObject* value = font.Get("Name")) {
        if (const auto* name = ObjectCast<PDFObjectName>(value))
            m_name = name->GetName();
        else if (const auto* literal = ObjectCast<PDFObjectLiteral>(value))
            m_name = literal->GetBytes();
        else
            ThrowDecorated<CFont_Exception>(kErrorSimpleFontEntry, "Name");
    }

    // FirstChar and LastChar are optional; a missing one leaves the member as it was. The range is
    // stored as read, even when it is negative or reversed, and the methods that use it deal with
    // that.
    if (const PDFObject* value = font.Get("FirstChar")) {
        const auto* integer = ObjectCast<PDFObjectInt>(value);
        if (!integer)
            ThrowDecorated<CFont_Exception>(kErrorSimpleFontEntry, "FirstChar");
        m_firstChar = ClampedInteger(*integer);
    }
    if (const PDFObject* value = font.Get("LastChar")) {
        const auto* integer = ObjectCast<PDFObjectInt>(value);
        if (!integer)
            ThrowDecorated<CFont_Exception>(kErrorSimpleFontEntry, "LastChar");
        m_lastChar = ClampedInteger(*integer);
    }

    if (const PDFObject* value = font.Get("Widths")) {
        const CPDF_Array wrapper(value, 67, "Widths");
        if (const std::shared_ptr<PDFObjectArray> widths = wrapper.Get_Array(*file)) {
            // The array is already in memory: its length bounds what is allocated here.
            std::vector<float> values(static_cast<size_t>(widths->Count()), 0.0f);
            // An element that is no number keeps width 0 and its position, so the widths after it
            // still match their codes: 500, null, 600 reads as 500, 0, 600.
            for (int32_t i = 0; i < widths->Count(); ++i)
                if (const PDFObjectNumber* number = NumberOf(widths->At(i)))
                    values[static_cast<size_t>(i)] = number->GetReal();
            m_widths = std::move(values);
        }
    }

    // A name selects a predefined encoding, while a dictionary lists changes to a starting one.
    // That start is the standard encoding for a standard font name and the program's own
    // otherwise.
    if (const PDFObject* value = font.Get("Encoding")) {
        if (const auto* name = ObjectCast<PDFObjectName>(value)) {
            m_encoding = CEncoding::CEncodingByName(name->GetName().View());
        } else {
            const CPDF_Dictionary wrapper(value, 67, "Encoding");
            if (const std::shared_ptr<PDFObjectDictionary> dictionary = wrapper.Get_Dictionary(*file)) {
                const EncodingKind start =
                    IsStandardFontName(m_baseFont) ? EncodingKind::Standard : EncodingKind::BuiltIn;
                CPDF_File& source = *file;
                m_encoding = std::make_unique<CEncoding>(
                    *dictionary,
                    [&source](const PDFObjectReference& reference) { return source.LoadObjByRef(reference); },
                    start);
            }
        }
    }
    // Also covers a dictionary reference that led to nothing. Code that later meets a null
    // encoding is therefore dealing with a font not loaded or already unloaded.
    if (!m_encoding)
        m_encoding = CEncoding::CEncodingDefault();
}

std::unique_ptr<PDFObject> CFont_Resource_Simple::DoSave(ResourceContext& context)
{
    std::unique_ptr<PDFObject> saved = FontResource::DoSave(context);
    // The cast relies on FontResource::DoSave returning a dictionary.
    auto& font = static_cast<PDFObjectDictionary&>(*saved);
    // Only codes 0 to 255 exist in a one-byte font: a wider range from a damaged file is not
    // written out entry by entry.
    const int32_t first = std::max(m_firstChar, 0);
    // A stored range of -5 to 1000 is written as 0 to 255. If nothing remains, as with 300 to 400,
    // the three width keys are left out together.
    const int32_t last = std::min(m_lastChar, 255);
    if (m_widths && last >= first) {
        font.Set("FirstChar", std::make_unique<PDFObjectInt>(first));
        font.Set("LastChar", std::make_unique<PDFObjectInt>(last));
        auto widths = std::make_unique<PDFObjectArray>();
        for (int32_t code = first; code <= last; ++code) {
            // The written array has one element per code from first to last. Codes beyond the end
            // of the read array get the missing width, so a short array comes out filled up.
            // Values stay in thousandths here, unlike those of GetCharWidth.
            const std::optional<float> entry = WidthEntry(static_cast<uint32_t>(code));
            widths->Add(std::make_unique<PDFObjectReal>(entry ? *entry : MissingWidth()));
        }
        font.Set("Widths", std::move(widths));
    }
    if (m_encoding) {
        if (std::unique_ptr<PDFObjectDictionary> encoding = m_encoding->Save())
            font.Set("Encoding", std::move(encoding));
    }
    return saved;
}

void CFont_Resource_Simple::DoUnload()
{
    FontResource::DoUnload();
    m_widths.reset();
    m_encoding.reset();
}

void CFont_Resource_Simple::UseStandardProgramWhereMissing()
{
    // With no descriptor the standard one is used whole. With a descriptor that lacks a face, just
    // the face is moved over, so the flags, widths and box read from the document stay. A font
    // with its own face is left as it is, and its kind does not change.
    if (!m_descriptor) {
        m_descriptor = MakeStandardFontDescriptor(m_baseFont, m_freeType);
        m_fontKind = FontKind::StandardType1;
    } else if (!m_descriptor->GetFace()) {
        m_descriptor->AdoptFace(MakeStandardFontDescriptor(m_baseFont, m_freeType)->TakeFace());
        m_fontKind = FontKind::StandardType1;
    }
}

std::unique_ptr<PDFObject> CFont_Resource_Simple::SaveReadOrNew(ResourceContext& context)
{
    // The font is already an object of the file, so a reference to it is enough and its dictionary
    // is not rebuilt.
    if (GetReference()) {
        StripEmbeddedFontMetadata(context);
        return CloneReference();
    }
    if (std::unique_ptr<PDFObject> asRead = CloneInPlaceAsRead())
        return asRead;
    // The qualified call skips any override in a derived class and writes the simple-font
    // dictionary as built here.
    std::unique_ptr<PDFObject> font = CFont_Resource_Simple::DoSave(context);
    if (!context.GetFile())
        return font;
    // The file takes over the dictionary and the caller gets its own clone of what Add_Object
    // returned. Without a file, the dictionary itself is the result.
    return context.GetFile()->Add_Object(std::shared_ptr<PDFObject>(std::move(font)))->Clone();
}

bool CFont_Resource_Simple::InCodeRange(uint32_t code) const
{
    // Widened so that a negative FirstChar compares correctly: in unsigned 32-bit arithmetic -1
    // would become 4294967295 and shut out code 65.
    const auto wide = static_cast<int64_t>(code);
    return wide >= m_firstChar && wide <= m_lastChar;
}

std::optional<float> CFont_Resource_Simple::WidthEntry(uint32_t code) const
{
    if (!m_widths || !InCodeRange(code))
        return std::nullopt;
    // With FirstChar 32, code 65 reads element 33. The array may be shorter than the range claims,
    // so the index is checked against its real size; a code past the end has no entry, which
    // callers answer with the missing width.
    const int64_t index = static_cast<int64_t>(code) - m_firstChar;
    if (index < 0 || index >= static_cast<int64_t>(m_widths->size()))
        return std::nullopt;
    return (*m_widths)[static_cast<size_t>(index)];
}

float CFont_Resource_Simple::MissingWidth() const
{
    return m_descriptor ? m_descriptor->GetMissingWidth() : 0.0f;
}

float CFont_Resource_Simple::GetCharWidth(uint32_t code)
{
    const ResourceStateLock lock = LockLoaded();
    // A code inside the range of a font without Widths has width 0, while one outside it gets the
    // missing width. An entry of 500 thousandths is returned as 0.5.
    if (InCodeRange(code) && !m_widths)
        return 0.0f;
    const std::optional<float> entry = WidthEntry(code);
    return (entry ? *entry : MissingWidth()) / 1000.0f;
}

uint32_t CFont_Resource_Simple::GetGlyphId(uint32_t code)
{
    const ResourceStateLock lock = LockLoaded();
    // Without an encoding the code passes through as the glyph id. With one, a missing face or a
    // code above 255 gives 0, the missing glyph.
    if (!m_encoding)
        return code;
    FT_Face face = GetFace();
    if (!face || code > 255)
        return 0;
    return m_encoding->GetGlyphIndex(face, static_cast<int32_t>(code));
}

uint32_t CFont_Resource_Simple::GetUnicode(uint32_t code)
{
    const ResourceStateLock lock = LockLoaded();
    uint32_t unicode = code;
    // The ToUnicode map has priority over the encoding. With neither usable, the code itself is
    // the answer.
    if (m_toUnicode)
        unicode = FontResource::GetUnicode(code);
    else if (GetFace() && m_encoding && code <= 255)
        unicode = static_cast<uint32_t>(m_encoding->GetUnicode(static_cast<int32_t>(code)));
    // Typewriter fonts put their visible-space glyph at the space's code: what the text means
    // there is a space, as the word spacing that applies to the code says too.
    constexpr uint32_t kOpenBox = 0x2423;
    return code == 32 && unicode == kOpenBox ? 32 : unicode;
}

uint32_t CFont_Resource_Simple::GetProgramCodeForUnicode(uint32_t unicode)
{
    const ResourceStateLock lock = LockLoaded();
    FT_Face face = GetFace();
    // Values above 0x10FFFF are not Unicode, and the limit also keeps the cast to int32_t below
    // from changing the value. A result of 0 means no code was found, which is why the search at
    // the end starts at 1.
    if (!face || !m_encoding || unicode > 0x10FFFF)
        return 0;
    FT_UInt glyph = 0;
    if (FT_HAS_GLYPH_NAMES(face)) {
        const ZelkList<CAString> names = FindGlyphNamesForUnicode(static_cast<int32_t>(unicode));
        // One character can have several glyph names; the first that the program knows wins. The
        // character map is tried only when names gave nothing, and only if the selected map is a
        // Unicode one.
        for (int32_t i = 0; i < names.Count() && glyph == 0; ++i)
            glyph = FT_Get_Name_Index(face, names[i].GetData());
    }
    if (glyph == 0 && face->charmap && face->charmap->encoding == FT_ENCODING_UNICODE)
        glyph = FT_Get_Char_Index(face, unicode);
    if (glyph == 0)
        return 0;
    // Runs the encoding backwards by trying the codes in order, so the lowest code that draws the
    // glyph is returned. A glyph that the program has but the encoding does not reach gives 0.
    for (int32_t code = 1; code <= 255; ++code)
        if (m_encoding->GetGlyphIndex(face, code) == glyph)
            return static_cast<uint32_t>(code);
    return 0;
}

void CFont_Resource_Simple::FillWidthsFromFace()
{
    FT_Face face = GetFace();
    // Widths read from the document take priority, so measured ones are filled in only where there
    // are none.
    if (m_widths || !m_encoding || !face)
        return;
    // Indexed by code − FirstChar as every lookup is; codes outside 0..255 have no glyph.
    if (m_firstChar < 0 || m_firstChar > 255 || m_lastChar < m_firstChar)
        return;
    const int32_t last = std::min(m_lastChar, 255);
    // The range 32 to 126 gives 95 elements. The checks above keep the count between 1 and 256.
    const auto count = static_cast<size_t>(last - m_firstChar + 1);
    std::vector<uint32_t> glyphIds(count);
    for (int32_t code = m_firstChar; code <= last; ++code)
        glyphIds[static_cast<size_t>(code - m_firstChar)] = m_encoding->GetGlyphIndex(face, code);
    std::vector<float> widths(count, 0.0f);
    GetGlyphAdvances(face, glyphIds, widths);
    // Stored after the advances are filled in; from here on GetCharWidth answers from these values
    // instead of 0 for codes in the range.
    m_widths = std::move(widths);
}

} // namespace Zelk
