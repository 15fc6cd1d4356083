#include "engine/fonts/resources/Font_Resource_Type1.h"

#include "engine/fonts/encodings/Encoding.h"
#include "engine/fonts/resources/Font_Descriptor.h"
#include "engine/fonts/resources/Standard_Fonts.h"

namespace Zelk {

CFont_Resource_Type1::CFont_Resource_Type1(CFree_Type* freeType, FontKind fontKind, int32_t id)
    : CFont_Resource_Simple(freeType, fontKind, id)
{
}

CFont_Resource_Type1::CFont_Resource_Type1(const CAString& fontName, CFree_Type* freeType, int32_t id)
    : CFont_Resource_Simple(freeType, id)
{
    m_descriptor = MakeStandardFontDescriptor(fontName, freeType);
    // A standard font asked for by its display name ("Times Roman") is written by its own name,
    // which every reader knows.
    m_baseFont = StandardPostScriptName(fontName);
    if ((m_baseFont.View() == "ZapfDingbats" || m_baseFont.View() == "Symbol") &&
        m_encoding->GetKind() == EncodingKind::WinAnsi)
        m_encoding = CEncoding::CEncodingOfSymbolFont(m_baseFont.View());
    m_encoding->BuildGlyphIndexCache(GetFace(), true);
    FillWidthsFromFace();
}

CFont_Resource_Type1::~CFont_Resource_Type1() = default;

void CFont_Resource_Type1::DoLoad(PDFObject& object, ResourceContext& context)
{
    CFont_Resource_Simple::DoLoad(object, context);
    UseStandardProgramWhereMissing();
    // An embedded program's own encoding is the base of a font without /Encoding (its codes
    // mean what the program says, not WinAnsi: a math font's 58 is a period, not a colon), and
    // of Differences without a BaseEncoding.
    if (m_fontKind != FontKind::StandardType1 && m_encoding) {
        if (!FontDictionary(object).Get("Encoding")) {
            std::unique_ptr<CEncoding> program = CEncoding::CEncodingOfKind(EncodingKind::BuiltIn);
            if (program->TakeProgramNames(GetFace()))
                m_encoding = std::move(program);
        } else if (m_encoding->GetKind() == EncodingKind::BuiltIn) {
            m_encoding->TakeProgramNames(GetFace());
        }
    }
    if (m_encoding->GetKind() == EncodingKind::WinAnsi)
        if (std::unique_ptr<CEncoding> own = CEncoding::CEncodingOfSymbolFont(m_baseFont.View()))
            m_encoding = std::move(own);
    m_encoding->BuildGlyphIndexCache(GetFace(), true);
    FillWidthsFromFace();
}

std::unique_ptr<PDFObject> CFont_Resource_Type1::DoSave(ResourceContext& context)
{
    return SaveReadOrNew(context);
}

} // namespace Zelk
