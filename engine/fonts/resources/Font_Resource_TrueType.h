#pragma once

// CFont_Resource_TrueType: the simple font of TrueType font dictionaries. It binds its encoding
// to the face's character maps by the descriptor's Symbolic flag, draws with a built-in standard
// program when the document carries none, and can name the installed font file behind a font
// that has its own program, so that text editing can draw new characters in it.
#include "engine/fonts/resources/Font_Resource.h"

namespace Zelk {

class CFont_Resource_TrueType : public CFont_Resource_Simple
{
public:
    // An empty font of kind TrueType, loaded later from its dictionary.
    CFont_Resource_TrueType(CFree_Type* freeType, int32_t id);
    ~CFont_Resource_TrueType() override;

    // For a font that draws with its own program: the path the application's font-file callback
    // gives for the font's lookup name (empty when there is no callback or it finds nothing),
    // and the number the callback stores. Otherwise both stay as they were.
    void GetSystemFontFile(int32_t& number, CAString& path) override;

protected:
    // The simple-font entries, the built-in program where the font has none, the encoding bound
    // to the face (symbolic as the descriptor's flag says) and the widths from the face when the
    // dictionary gave none.
    void DoLoad(PDFObject& object, ResourceContext& context) override;
    // A font read from the document is written unchanged; any other becomes a new object.
    std::unique_ptr<PDFObject> DoSave(ResourceContext& context) override;
};

} // namespace Zelk
