/*
 * Turns a font dictionary, a standard font name or a font file path into a font object of the
 * matching class. The dictionary route reads just the Subtype; the new object still has to be
 * loaded before it knows its widths, encoding or program. Ids come from the context's counter,
 * except where the caller passes one in.
 */
#include "engine/fonts/resources/Font_Factory.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "engine/fonts/glyphs/Free_Type.h"
#include "engine/fonts/resources/Font_Resource_TrueType.h"
#include "engine/fonts/resources/Font_Resource_Type0.h"
#include "engine/fonts/resources/Font_Resource_Type1.h"
#include "engine/fonts/resources/Font_Resource_Type3.h"
#include "engine/objects/resources/ResourceContext.h"
#include "engine/objects/syntax/Advanced_PDF_Objects.h"

namespace Zelk {

std::shared_ptr<FontResource> CreateFontResource(ResourceContext& context, CFree_Type* freeType,
                                                 PDFObject& font)
{
    // Built for its check alone: it raises for an object of the wrong kind before an id is used
    // up.
    const CPDF_Dictionary wrapper(&font, 70, "Wrong font dictionary");
    const PDFObject* dictionary = &font;
    std::shared_ptr<PDFObject> held;
    if (const auto* reference = ObjectCast<PDFObjectReference>(&font)) {
        // The shared pointer keeps the loaded object alive while the raw pointer below reads from
        // it.
        held = context.LoadObject(*reference);
        dictionary = held.get();
    }
    CAString subtype;
    if (const auto* entries = ObjectCast<PDFObjectDictionary>(dictionary))
        if (const auto* name = ObjectCast<PDFObjectName>(entries->Get("Subtype")))
            subtype = name->GetName();

    const int32_t id = context.NextFontId();
    const std::string_view kind = subtype.View();
    if (kind == "MMType1")
        return std::make_shared<CFont_Resource_Type1>(freeType, FontKind::MMType1, id);
    if (kind == "TrueType")
        return std::make_shared<CFont_Resource_TrueType>(freeType, id);
    if (kind == "Type0")
        return std::make_shared<CFont_Resource_Type0>(freeType, id);
    if (kind == "Type3")
        return std::make_shared<CFont_Resource_Type3>(freeType, id);
    // A missing Subtype leaves the string empty and ends here too, so a damaged dictionary still
    // yields a font.
    return std::make_shared<CFont_Resource_Type1>(freeType, FontKind::Type1, id);
}

std::shared_ptr<CFont_Resource_Type1> CreateStandardFontResource(int32_t id, ResourceContext& context,
                                                                 CFree_Type* freeType,
                                                                 const CAString& fontName)
{
    if (id == 0)
        id = context.NextFontId();
    return std::make_shared<CFont_Resource_Type1>(fontName, freeType, id);
}

std::shared_ptr<CFont_Resource_Type0> CreateFontResourceFromFile(CFree_Type* freeType, const CAString& path,
                                                                 int32_t id)
{
    return std::make_shared<CFont_Resource_Type0>(freeType, path, id);
}

CAString FontNameFromFile(const CAString& path, CFree_Type* freeType)
{
    if (!freeType)
        return {};
    // The face lives until the return, after the name has been built from its strings.
    const FreeTypeFace face = freeType->NewFace(path);
    if (!face)
        return {};
    return MakeFontName(CAString(face->family_name), CAString(face->style_name));
}

} // namespace Zelk
