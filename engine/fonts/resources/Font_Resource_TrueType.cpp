/*
 * Loads a TrueType simple font in a fixed order, dictionary entries first, then a face, then what
 * is worked out from that face, and leaves saving to the shared simple-font code.
 */
#include "engine/fonts/resources/Font_Resource_TrueType.h"

#include "engine/fonts/encodings/Encoding.h"
#include "engine/fonts/resources/Font_Descriptor.h"
#include "engine/fonts/glyphs/Free_Type.h"

namespace Zelk {

CFont_Resource_TrueType::CFont_Resource_TrueType(CFree_Type* freeType, int32_t id)
    : CFont_Resource_Simple(freeType, FontKind::TrueType, id)
{
}

CFont_Resource_TrueType::~CFont_Resource_TrueType() = default;

void CFont_Resource_TrueType::DoLoad(PDFObject& object, ResourceContext& context)
{
    CFont_Resource_Simple::DoLoad(object, context);
    // Must run before the next two steps, since a face supplied here is the one they read glyph
    // indices and widths from.
    UseStandardProgramWhereMissing();
    m_encoding->BuildGlyphIndexCache(GetFace(), m_descriptor->IsSymbolic());
    FillWidthsFromFace();
}

std::unique_ptr<PDFObject> CFont_Resource_TrueType::DoSave(ResourceContext& context)
{
    return SaveReadOrNew(context);
}

void CFont_Resource_TrueType::GetSystemFontFile(int32_t& number, CAString& path)
{
    if (!GetDescriptorFlag())
        return;
    // The search goes by name alone, built from m_baseFont; the font's own program is not
    // consulted.
    path = GetSystemFontFilePath(MakeFontLookupName(m_baseFont), number);
}

} // namespace Zelk
