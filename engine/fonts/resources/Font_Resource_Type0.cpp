#include "engine/fonts/resources/Font_Resource_Type0.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "engine/fonts/cmaps/Predefined_CMaps.h"
#include "engine/fonts/glyphs/Free_Type.h"
#include "engine/fonts/resources/CJK_Stand_In.h"
#include "engine/fonts/resources/Font_Descriptor.h"
#include "engine/fonts/resources/Standard_Fonts.h"
#include "engine/objects/base/Bytes.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/resources/ResourceContext.h"
#include "engine/objects/syntax/PDFObjectStream.h"

namespace Zelk {

namespace {

// The value itself, or the object a reference names (the null object when the file lacks it),
// which keep holds for as long as the caller uses it.
PDFObject* Resolved(PDFObject* value, ResourceContext& context, std::shared_ptr<PDFObject>& keep)
{
    if (const auto* reference = ObjectCast<PDFObjectReference>(value)) {
        keep = context.LoadObject(*reference);
        return keep.get();
    }
    return value;
}

// The encoding CMap: a predefined one by name is the process's shared copy; an embedded one is
// read from a private copy of its stream.
std::shared_ptr<const CCMap> LoadEncodingCMap(PDFObject* encoding, CPDF_File* file)
{
    if (const auto* name = ObjectCast<PDFObjectName>(encoding))
        return SharedPredefinedCMap(name->GetName().View());
    return std::make_shared<const CCMap>(encoding, CopyingResolver(file), CopyDecoder(file));
}

std::unique_ptr<PDFObjectDictionary> AsDictionary(std::unique_ptr<PDFObject> object)
{
    if (!object || object->GetType() != EPOT_Dictionary)
        return std::make_unique<PDFObjectDictionary>();
    return std::unique_ptr<PDFObjectDictionary>(static_cast<PDFObjectDictionary*>(object.release()));
}

// The surrogate range, whose values no character has: a made font's CIDs for the characters
// beyond the BMP.
constexpr uint32_t kFirstSurrogate = 0xD800;
constexpr uint32_t kLastSurrogate = 0xDFFF;

// The character as the hexadecimal digits of its UTF-16 units.
std::string Utf16Hex(uint32_t unicode)
{
    char units[16];
    if (unicode <= 0xFFFF)
        std::snprintf(units, sizeof units, "%04X", unicode);
    else
        std::snprintf(units, sizeof units, "%04X%04X", 0xD800 + ((unicode - 0x10000) >> 10),
                      0xDC00 + ((unicode - 0x10000) & 0x3FF));
    return units;
}

// A ToUnicode CMap mapping each CID of the map to the character the font shows by it.
std::string IdentityToUnicode(const std::map<uint32_t, uint32_t>& cids, CFont_Resource_CIDFont& font)
{
    // A bfchar block holds at most 100 entries.
    constexpr size_t kBlock = 100;
    std::vector<std::pair<uint32_t, uint32_t>> codes;
    for (const auto& [cid, glyphId] : cids) {
        const uint32_t unicode = cid <= 0xFFFF ? font.CharacterOfCid(cid) : 0;
        if (unicode != 0 && (unicode < kFirstSurrogate || unicode > kLastSurrogate))
            codes.emplace_back(cid, unicode);
    }
    std::string text = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                       "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                       "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                       "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    for (size_t at = 0; at < codes.size(); at += kBlock) {
        const size_t count = std::min(kBlock, codes.size() - at);
        text += std::to_string(count) + " beginbfchar\n";
        for (size_t i = at; i < at + count; ++i)
            text += "<" + Utf16Hex(codes[i].first) + "> <" + Utf16Hex(codes[i].second) + ">\n";
        text += "endbfchar\n";
    }
    text += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return text;
}

// Adds the object to the document's file and gives a reference to it; the object itself when
// there is no file to hold it.
std::unique_ptr<PDFObject> AddToFile(std::shared_ptr<PDFObject> object, ResourceContext& context)
{
    CPDF_File* file = context.GetFile();
    if (!file)
        return object->Clone();
    return file->Add_Object(std::move(object))->Clone();
}

// Writes the object under the reference when there is one (the object of that number replaced,
// so that whatever names it finds the new one), else as AddToFile does.
std::unique_ptr<PDFObject> PutInFile(std::shared_ptr<PDFObject> object, const PDFObjectReference* reference,
                                     ResourceContext& context)
{
    CPDF_File* file = context.GetFile();
    if (!file || !reference)
        return AddToFile(std::move(object), context);
    file->Replace_Object(reference->GetObjectNumber(), std::move(object));
    file->MarkChanged(reference->GetObjectNumber());
    return reference->Clone();
}

} // namespace

// ---- CFont_Resource_CIDFont ----

CFont_Resource_CIDFont::CFont_Resource_CIDFont(CFree_Type* freeType)
    : FontResource(freeType, FontKind::CIDFontUnread, 0), m_defaultWidth(kStandardDefaultWidth),
      m_glyphsFromFace(false)
{
}

CFont_Resource_CIDFont::CFont_Resource_CIDFont(CFree_Type* freeType, int32_t id, const CAString& fontFile)
    : FontResource(freeType, FontKind::CIDFontType2, fontFile, id), m_defaultWidth(kStandardDefaultWidth),
      m_glyphsFromFace(true)
{
}

float CFont_Resource_CIDFont::GetCharWidth(uint32_t cid)
{
    const ResourceStateLock lock = LockLoaded();
    float width = m_defaultWidth;
    m_widths.Find(cid, width);
    return width / 1000.0f;
}

VerticalMetrics CFont_Resource_CIDFont::GetVerticalMetrics(uint32_t cid)
{
    const ResourceStateLock lock = LockLoaded();
    CIDVerticalMetric metric;
    if (!m_verticalWidths.Find(cid, metric)) {
        float width = m_defaultWidth;
        m_widths.Find(cid, width);
        metric = {m_defaultDisplacement, width / 2.0f, m_defaultOriginY};
    }
    return {metric.w1 / 1000.0f, metric.vx / 1000.0f, metric.vy / 1000.0f};
}

uint32_t CFont_Resource_CIDFont::GetGlyphId(uint32_t cid)
{
    const ResourceStateLock lock = LockLoaded();
    if (m_standIn) {
        const uint32_t unicode = m_cidToUnicode ? UnicodeOfCode(*m_cidToUnicode, cid) : 0;
        return unicode ? GetGlyphIdOfUnicode(unicode) : 0;
    }
    uint32_t glyphId = 0;
    if (m_glyphIds.Find(cid, glyphId))
        return glyphId;
    if (!m_glyphsFromFace)
        return cid;
    // A made font: its CIDs are Unicode values. The glyph found and its advance are remembered,
    // so that saving writes exactly the glyphs and widths the text used.
    FT_Face face = GetFace();
    if (!face)
        return cid;
    glyphId = cid;
    if (const FT_UInt found = FT_Get_Char_Index(face, CharacterOfCid(cid)); found != 0) {
        m_glyphIds.Set(cid, found);
        glyphId = found;
        m_glyphsSinceSave = true;
    }
    float width = 0;
    if (!m_widths.Find(cid, width))
        m_widths.Set(cid, static_cast<float>(static_cast<int32_t>(GetGlyphAdvance(face, glyphId))));
    return glyphId;
}

uint32_t CFont_Resource_CIDFont::CidOfCharacter(uint32_t unicode)
{
    const ResourceStateLock lock = LockLoaded();
    if (!m_glyphsFromFace)
        return 0;
    if (unicode <= 0xFFFF)
        return unicode;
    const auto given = std::find(m_supplementaryCharacters.begin(), m_supplementaryCharacters.end(), unicode);
    if (given != m_supplementaryCharacters.end())
        return kFirstSurrogate + static_cast<uint32_t>(given - m_supplementaryCharacters.begin());
    if (m_supplementaryCharacters.size() > kLastSurrogate - kFirstSurrogate)
        return 0;
    m_supplementaryCharacters.push_back(unicode);
    return kFirstSurrogate + static_cast<uint32_t>(m_supplementaryCharacters.size() - 1);
}

uint32_t CFont_Resource_CIDFont::CharacterOfCid(uint32_t cid)
{
    const ResourceStateLock lock = LockLoaded();
    if (cid >= kFirstSurrogate && cid - kFirstSurrogate < m_supplementaryCharacters.size())
        return m_supplementaryCharacters[cid - kFirstSurrogate];
    return cid;
}

uint32_t CFont_Resource_CIDFont::GetGlyphIdOfUnicode(uint32_t unicode)
{
    const ResourceStateLock lock = LockLoaded();
    FT_Face face = GetFace();
    return face ? FT_Get_Char_Index(face, unicode) : 0;
}

void CFont_Resource_CIDFont::UseCjkStandInWhereMissing(CPDF_File* file)
{
    m_standIn = false;
    m_cidToUnicode.reset();
    if (!m_descriptor || m_descriptor->IsProgramInDocument())
        return;
    std::optional<CjkCollection> collection;
    if (m_systemInfo && file) {
        if (const std::shared_ptr<PDFObjectDictionary> info = m_systemInfo->Get_Dictionary(*file)) {
            const PDFObject* ordering = info->Get("Ordering");
            if (const auto* text = dynamic_cast<const PDFObjectString*>(ordering))
                collection = CjkCollectionOfOrdering(text->GetString().View());
            else if (const auto* name = ObjectCast<PDFObjectName>(ordering))
                collection = CjkCollectionOfOrdering(name->GetName().View());
        }
    }
    const bool ownUnicode = collection.has_value();
    if (!collection)
        collection = CjkCollectionOfName(m_cidBaseFont.View());
    if (!collection) {
        // Any other font the document names without carrying or finding it ("ArialMT" under
        // Identity-H): the installed font of its name, else the standard font its name matches,
        // draws each code by the character ToUnicode gives it, as other readers draw it. Its CIDs
        // are glyph ids of a program that is not there: they mean nothing in the stand-in.
        if (m_descriptor->GetFace())
            return;
        FreeTypeFace face = OpenSystemFontFace(m_freeType, m_cidBaseFont);
        if (!face && m_freeType)
            if (const std::shared_ptr<const std::vector<uint8_t>> program =
                    StandardFontProgram(MatchStandardFont(m_cidBaseFont)))
                face = m_freeType->NewMemoryFace(std::span<const uint8_t>(*program), program);
        if (!face)
            return;
        m_descriptor->AdoptFace(std::move(face));
        m_standIn = true;
        return;
    }
    // A font found by name keeps its glyphs, but its glyph ids are not the document's CIDs either.
    if (!m_descriptor->GetFace())
        m_descriptor->AdoptFace(OpenCjkStandInFace(m_freeType, *collection));
    if (!m_descriptor->GetFace())
        return;
    m_standIn = true;
    if (ownUnicode)
        m_cidToUnicode = CjkCidToUnicode(*collection);
}

void CFont_Resource_CIDFont::DoLoad(PDFObject& object, ResourceContext& context)
{
    FontResource::DoLoad(object, context);
    const PDFObjectDictionary& font = FontDictionary(object);

    // The CIDFont's own entries raise with the entry's name alone, undecorated.
    const auto* subtype = ObjectCast<PDFObjectName>(font.Get("Subtype"));
    if (!subtype)
        ThrowPlain<CZelk_Exception>(66, "Subtype");
    if (subtype->GetName() == CAString("CIDFontType0"))
        m_fontKind = FontKind::CIDFontType0;
    else if (subtype->GetName() == CAString("CIDFontType2"))
        m_fontKind = FontKind::CIDFontType2;

    const auto* baseFont = ObjectCast<PDFObjectName>(font.Get("BaseFont"));
    if (!baseFont)
        ThrowPlain<CZelk_Exception>(66, "BaseFont");
    m_cidBaseFont = baseFont->GetName();

    if (PDFObject* systemInfo = font.Get("CIDSystemInfo"))
        m_systemInfo = std::make_unique<CPDF_Dictionary>(systemInfo, 66, "CIDSystemInfo");

    if (PDFObject* dw = font.Get("DW")) {
        const auto* value = ObjectCast<PDFObjectInt>(dw);
        if (!value)
            ThrowPlain<CZelk_Exception>(66, "DW");
        m_defaultWidth = static_cast<float>(value->GetInteger());
    }

    std::shared_ptr<PDFObject> keep;
    if (const auto* w = ObjectCast<PDFObjectArray>(Resolved(font.Get("W"), context, keep)))
        m_widths.Read(*w);
    ReadVerticalDefault(font.Get("DW2"), context);
    std::shared_ptr<PDFObject> keepW2;
    if (const auto* w2 = ObjectCast<PDFObjectArray>(Resolved(font.Get("W2"), context, keepW2)))
        m_verticalWidths.Read(*w2);

    ReadGlyphMap(font.Get("CIDToGIDMap"), context);
    UseCjkStandInWhereMissing(context.GetFile());
}

void CFont_Resource_CIDFont::ReadVerticalDefault(PDFObject* value, ResourceContext& context)
{
    std::shared_ptr<PDFObject> keep;
    const auto* dw2 = ObjectCast<PDFObjectArray>(Resolved(value, context, keep));
    if (!dw2 || dw2->Count() != 2)
        return;
    const auto* originY = dynamic_cast<const PDFObjectNumber*>(dw2->At(0));
    const auto* displacement = dynamic_cast<const PDFObjectNumber*>(dw2->At(1));
    if (!originY || !displacement || !std::isfinite(originY->GetReal()) ||
        !std::isfinite(displacement->GetReal()))
        return;
    m_defaultOriginY = originY->GetReal();
    m_defaultDisplacement = displacement->GetReal();
}

void CFont_Resource_CIDFont::ReadGlyphMap(PDFObject* value, ResourceContext& context)
{
    std::shared_ptr<PDFObject> keep;
    auto* stream = ObjectCast<PDFObjectStream>(Resolved(value, context, keep));
    CPDF_File* file = context.GetFile();
    // Identity (or anything else) adds nothing: a CID is then its own glyph id. The map is
    // decoded into bytes of its own, leaving the file's stream to its other readers.
    std::string data;
    if (!stream || !file || !file->Read_Decoded_Data(*stream, data))
        return;
    m_glyphIds.Read(AsBytes(data));
}

std::optional<std::set<uint32_t>> CFont_Resource_CIDFont::GetEmbeddedGlyphs() const
{
    if (!m_glyphsFromFace)
        return std::nullopt;
    std::set<uint32_t> glyphs;
    for (const auto& [cid, glyphId] : m_glyphIds.GetEntries())
        glyphs.insert(glyphId);
    return glyphs;
}

std::unique_ptr<PDFObject> CFont_Resource_CIDFont::DoSave(ResourceContext& context)
{
    // A made font saved before is written again, under its own number, when text has asked it
    // for glyphs since: its program, widths and maps then hold them too.
    if (!m_glyphsFromFace || !m_glyphsSinceSave)
        if (std::unique_ptr<PDFObject> reference = CloneReference())
            return reference;
    m_glyphsSinceSave = false;
    if (std::unique_ptr<PDFObject> asRead = CloneInPlaceAsRead())
        return asRead;
    std::shared_ptr<PDFObjectDictionary> font = AsDictionary(FontResource::DoSave(context));

    auto systemInfo = std::make_unique<PDFObjectDictionary>();
    systemInfo->Set(CAString("Registry"), PDFObjectLiteral(CAString("Adobe")));
    systemInfo->Set(CAString("Ordering"), PDFObjectLiteral(CAString("Identity")));
    systemInfo->Set(CAString("Supplement"), PDFObjectInt(0));
    font->Set(CAString("CIDSystemInfo"), std::move(systemInfo));

    font->Set(CAString("W"), m_widths.Save());

    std::vector<uint8_t> glyphIds = m_glyphIds.MakeStreamData();
    if (glyphIds.empty()) {
        // No glyph was asked for, so no text uses the font yet: every CID is its own glyph.
        font->Set(CAString("CIDToGIDMap"), PDFObjectName("Identity"));
    } else {
        auto stream = std::make_shared<PDFObjectStream>();
        stream->SetData(std::string(glyphIds.begin(), glyphIds.end()));
        stream->SetDataState(StreamDataState::Decoded);
        stream->SetReleasable(false);
        font->Set(CAString("CIDToGIDMap"), AddToFile(std::move(stream), context));
    }
    return PutInFile(std::move(font), GetReference(), context);
}

void CFont_Resource_CIDFont::DoUnload()
{
    FontResource::DoUnload();
    m_systemInfo.reset();
}

// ---- CFont_Resource_Type0 ----

CFont_Resource_Type0::CFont_Resource_Type0(CFree_Type* freeType, int32_t id)
    : FontResource(freeType, FontKind::Type0, id)
{
}

CFont_Resource_Type0::CFont_Resource_Type0(CFree_Type* freeType, const CAString& fontFile, int32_t id)
    : FontResource(freeType, FontKind::Type0, fontFile, id),
      m_descendant(std::make_unique<CFont_Resource_CIDFont>(freeType, id, fontFile)),
      m_encodingCMap(SharedPredefinedCMap("Identity-H"))
{
    m_loadedDescendant.store(m_descendant.get(), std::memory_order_release);
}

CFont_Resource_Type0::~CFont_Resource_Type0() = default;

std::shared_ptr<const CCMap> CFont_Resource_Type0::GetSharedEncodingCMap() const
{
    const ResourceStateLock lock = LockLoaded();
    return m_encodingCMap;
}

uint32_t CFont_Resource_Type0::CidOf(uint32_t code) const
{
    return m_encodingCMap ? m_encodingCMap->MapCodeToCid(code) : code;
}

float CFont_Resource_Type0::GetCharWidth(uint32_t code)
{
    const ResourceStateLock lock = LockLoaded();
    return m_descendant ? m_descendant->GetCharWidth(CidOf(code)) : 0.0f;
}

uint32_t CFont_Resource_Type0::GetGlyphId(uint32_t code)
{
    const ResourceStateLock lock = LockLoaded();
    if (!m_descendant)
        return 0;
    if (m_descendant->IsStandIn() && !m_descendant->HasCidUnicode()) {
        const uint32_t unicode = m_toUnicode ? UnicodeOfCode(*m_toUnicode, code) : 0;
        return unicode ? m_descendant->GetGlyphIdOfUnicode(unicode) : 0;
    }
    return m_descendant->GetGlyphId(CidOf(code));
}

uint32_t CFont_Resource_Type0::GetUnicode(uint32_t code)
{
    const ResourceStateLock lock = LockLoaded();
    if (m_descendant && m_descendant->HasGlyphsFromFace() && !m_toUnicode)
        return m_descendant->CharacterOfCid(CidOf(code));
    return FontResource::GetUnicode(code);
}

uint32_t CFont_Resource_Type0::GetCodeForUnicode(uint32_t unicode)
{
    const ResourceStateLock lock = LockLoaded();
    // Identity-H: the code is the CID.
    if (m_descendant && m_descendant->HasGlyphsFromFace() && !m_toUnicode)
        if (const uint32_t cid = m_descendant->CidOfCharacter(unicode); cid != 0)
            return cid;
    return FontResource::GetCodeForUnicode(unicode);
}

bool CFont_Resource_Type0::ShowsUnicode(uint32_t code, uint32_t unicode)
{
    const ResourceStateLock lock = LockLoaded();
    // A code its CMap does not map shows the font's notdef glyph, whatever glyph stands at the
    // code's own number.
    if (uint32_t cid = 0; m_encodingCMap && !m_encodingCMap->IsIdentity() &&
                          (!m_encodingCMap->GetFirstValue(code, cid) || cid == 0))
        return false;
    const uint32_t glyph = GetGlyphId(code);
    const CFont_Descriptor* descriptor = m_descendant ? m_descendant->GetDescriptor().get() : nullptr;
    FT_Face face = descriptor ? descriptor->GetFace() : nullptr;
    // A program made for the text has the character when its face maps it to a glyph (the glyph
    // of a CID it lacks stands at the CID).
    if (m_descendant && m_descendant->HasGlyphsFromFace())
        return glyph != 0 && m_descendant->GetGlyphIdOfUnicode(unicode) != 0;
    // A program standing in for the font found the code by the character.
    if (!m_encodingCMap || !m_encodingCMap->IsIdentity() || !face || m_descendant->IsStandIn())
        return glyph != 0;
    // A code ToUnicode gives the character: its glyph must be in the program.
    if (m_toUnicode && UnicodeOfCode(*m_toUnicode, code) == unicode)
        return glyph != 0 && glyph < static_cast<uint32_t>(face->num_glyphs);
    // Else the program's own map of characters to glyphs, when it kept one.
    return face->charmap && face->charmap->encoding == FT_ENCODING_UNICODE &&
           FT_Get_Char_Index(face, unicode) != 0;
}

VerticalMetrics CFont_Resource_Type0::GetVerticalMetrics(uint32_t code)
{
    const ResourceStateLock lock = LockLoaded();
    return m_descendant ? m_descendant->GetVerticalMetrics(CidOf(code)) : VerticalMetrics{};
}

bool CFont_Resource_Type0::WritesVertically() const
{
    const ResourceStateLock lock = LockLoaded();
    return m_encodingCMap && m_encodingCMap->GetWritingMode() == 1;
}

bool CFont_Resource_Type0::CopyGlyphProgram(std::vector<uint8_t>& bytes, int32_t& faceIndex) const
{
    const ResourceStateLock lock = LockLoaded();
    return m_descendant && m_descendant->CopyGlyphProgram(bytes, faceIndex);
}

std::shared_ptr<const Path> CFont_Resource_Type0::GetGlyph(Canvas* canvas, uint32_t glyphId)
{
    if (CFont_Resource_CIDFont* descendant = m_loadedDescendant.load(std::memory_order_acquire))
        return descendant->GetGlyph(canvas, glyphId);
    const ResourceStateLock lock = LockLoaded();
    return m_descendant ? m_descendant->GetGlyph(canvas, glyphId) : nullptr;
}

void CFont_Resource_Type0::GetGlyphs(std::span<const uint32_t> glyphIds,
                                     std::vector<const std::shared_ptr<const Path>*>& outlines)
{
    if (CFont_Resource_CIDFont* descendant = m_loadedDescendant.load(std::memory_order_acquire)) {
        descendant->GetGlyphs(glyphIds, outlines);
        return;
    }
    const ResourceStateLock lock = LockLoaded();
    if (m_descendant) {
        m_descendant->GetGlyphs(glyphIds, outlines);
    } else {
        outlines.assign(glyphIds.size(), nullptr);
    }
}

float CFont_Resource_Type0::GetBBoxTop() const
{
    const ResourceStateLock lock = LockLoaded();
    return m_descendant ? m_descendant->GetBBoxTop() : 0.0f;
}

float CFont_Resource_Type0::GetBBoxBottom() const
{
    const ResourceStateLock lock = LockLoaded();
    return m_descendant ? m_descendant->GetBBoxBottom() : 0.0f;
}

float CFont_Resource_Type0::GetBBoxHeight() const
{
    const ResourceStateLock lock = LockLoaded();
    return m_descendant ? m_descendant->GetBBoxHeight() : 0.0f;
}

float CFont_Resource_Type0::GetBBoxWidth() const
{
    const ResourceStateLock lock = LockLoaded();
    return m_descendant ? m_descendant->GetBBoxWidth() : 0.0f;
}

bool CFont_Resource_Type0::GetDescriptorFlag() const
{
    const ResourceStateLock lock = LockLoaded();
    return m_descendant && m_descendant->GetDescriptorFlag();
}

void CFont_Resource_Type0::DoLoad(PDFObject& object, ResourceContext& context)
{
    FontResource::DoLoad(object, context);
    const PDFObjectDictionary& font = FontDictionary(object);

    if (!m_descendant) {
        std::shared_ptr<PDFObject> keepArray, keepFirst;
        const auto* array =
            ObjectCast<PDFObjectArray>(Resolved(font.Get("DescendantFonts"), context, keepArray));
        PDFObject* first = array ? array->At(0) : nullptr;
        if (!first || !ObjectCast<PDFObjectDictionary>(Resolved(first, context, keepFirst)))
            ThrowDecorated<CFont_Exception>(kErrorFontDictionaryEntry, "DescendantFonts");
        auto descendant = std::make_unique<CFont_Resource_CIDFont>(m_freeType);
        // A reference stays the descendant's own, so that it is written back as it was read.
        descendant->Load(*first, context);
        m_descendant = std::move(descendant);
        m_loadedDescendant.store(m_descendant.get(), std::memory_order_release);
    }

    PDFObject* encoding = font.Get("Encoding");
    if (!encoding)
        ThrowDecorated<CFont_Exception>(kErrorFontDictionaryEntry, "Encoding");
    m_encodingCMap = LoadEncodingCMap(encoding, context.GetFile());
}

std::unique_ptr<PDFObject> CFont_Resource_Type0::DoSave(ResourceContext& context)
{
    // Written again, under its own number, when its made descendant has glyphs to add.
    if (!m_descendant || !m_descendant->HasGlyphsSinceSave())
        if (std::unique_ptr<PDFObject> reference = CloneReference())
            return reference;
    if (std::unique_ptr<PDFObject> asRead = CloneInPlaceAsRead())
        return asRead;
    std::shared_ptr<PDFObjectDictionary> font = AsDictionary(FontResource::DoSave(context));
    if (m_descendant) {
        std::unique_ptr<PDFObject> descendant = m_descendant->Save(context);
        if (descendant && descendant->GetType() == EPOT_Reference) {
            auto descendants = std::make_unique<PDFObjectArray>();
            descendants->Add(std::move(descendant));
            font->Set(CAString("DescendantFonts"), std::move(descendants));
        }
        // The name carries the tag of the subset its descendant embedded.
        const std::shared_ptr<CFont_Descriptor>& descriptor = m_descendant->GetDescriptor();
        if (descriptor && !descriptor->GetSubsetTag().IsEmpty() && !GetBaseFont().IsEmpty())
            font->Set(CAString("BaseFont"), PDFObjectName(descriptor->GetSubsetTag() + GetBaseFont()));
    }
    font->Set(CAString("Encoding"), PDFObjectName("Identity-H"));
    // A made font's CIDs are the characters themselves: ToUnicode says so for the glyphs it
    // holds, so that the text drawn in it can be read back.
    if (m_descendant && m_descendant->HasGlyphsFromFace()) {
        const std::map<uint32_t, uint32_t> glyphs = m_descendant->GetGlyphIds().GetEntries();
        if (!glyphs.empty()) {
            auto stream = std::make_shared<PDFObjectStream>();
            stream->SetData(IdentityToUnicode(glyphs, *m_descendant));
            stream->SetDataState(StreamDataState::Decoded);
            stream->SetReleasable(false);
            font->Set(CAString("ToUnicode"), AddToFile(std::move(stream), context));
        }
    }
    return PutInFile(std::move(font), GetReference(), context);
}

void CFont_Resource_Type0::DoUnload()
{
    FontResource::DoUnload();
    m_encodingCMap.reset();
}

} // namespace Zelk
