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
    m_baseFont = fontName;
    if ((fontName.View() == "ZapfDingbats" || fontName.View() == "Symbol") &&
        m_encoding->GetKind() == EncodingKind::WinAnsi)
        m_encoding = CEncoding::CEncodingOfKind(EncodingKind::BuiltIn);
    m_encoding->BuildGlyphIndexCache(GetFace(), true);
    FillWidthsFromFace();
}

CFont_Resource_Type1::~CFont_Resource_Type1() = default;

void CFont_Resource_Type1::DoLoad(PDFObject& object, Repository& repository)
{
    CFont_Resource_Simple::DoLoad(object, repository);
    UseStandardProgramWhereMissing();
    const std::string_view name = m_baseFont.View();
    if ((name == "Dingbats" || name == "ZapfDingbats" || name == "Symbol") &&
        m_encoding->GetKind() == EncodingKind::WinAnsi)
        m_encoding = CEncoding::CEncodingOfKind(EncodingKind::BuiltIn);
    m_encoding->BuildGlyphIndexCache(GetFace(), true);
    FillWidthsFromFace();
}

std::unique_ptr<PDFObject> CFont_Resource_Type1::DoSave(Repository& repository)
{
    return SaveReadOrNew(repository);
}

} // namespace Zelk
