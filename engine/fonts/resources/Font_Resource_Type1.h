#pragma once

// CFont_Resource_Type1: the simple font of Type 1 and multiple-master font dictionaries, of every
// subtype the factory does not know, and of the standard fonts the program makes by name for new
// text. A font without a usable program of its own draws with the built-in program of the
// standard font its name matches.
#include "engine/fonts/resources/Font_Resource.h"

namespace Zelk {

class CFont_Resource_Type1 : public CFont_Resource_Simple
{
public:
    // An empty font of kind Type1 or MMType1, loaded later from its dictionary.
    CFont_Resource_Type1(CFree_Type* freeType, FontKind fontKind, int32_t id);
    // A standard font for the name: kind StandardType1, the built-in program of the name, the
    // WinAnsi encoding (the program's own for "Symbol" and "ZapfDingbats") and 256 widths from
    // the program. Loaded as made: it has no dictionary to load from.
    CFont_Resource_Type1(const CAString& fontName, CFree_Type* freeType, int32_t id);
    ~CFont_Resource_Type1() override;

protected:
    // The simple-font entries, then the built-in program where the font has none, the symbol
    // fonts' own encoding in place of WinAnsi, the encoding bound to the face (symbolic) and
    // the widths from the face when the dictionary gave none.
    void DoLoad(PDFObject& object, ResourceContext& context) override;
    // A font read from the document is written unchanged; any other becomes a new object.
    std::unique_ptr<PDFObject> DoSave(ResourceContext& context) override;
};

} // namespace Zelk
