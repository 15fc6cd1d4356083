#pragma once

// FontResource: the engine's object for one font of a document, a resource of kind font. The
// document's font repository builds and caches it; resource dictionaries and text states share
// it by shared pointer. It borrows the FreeType library of the font repository. This base holds
// what the resource layer asks of every font: its kind, its name and its descriptor flag.
#include <cstdint>

#include "engine/fonts/FontKind.h"
#include "engine/objects/AString.h"
#include "engine/objects/Resource.h"

namespace Zelk {

class CFree_Type;

class FontResource : public Resource
{
public:
    // A font of the kind with the id; no base font name yet.
    FontResource(CFree_Type* freeType, FontKind fontKind, int32_t id)
        : Resource(ERK_Font, id), m_freeType(freeType), m_fontKind(fontKind)
    {
    }

    FontKind GetFontKind() const { return m_fontKind; }
    const CAString& GetBaseFont() const { return m_baseFont; }
    // The name shown to the user and compared when a font is looked up by name: the base font
    // name with its words split and its subset tag moved to the end.
    CAString GetDisplayName() const;
    // Whether the font's descriptor carries the font's own program; false without a descriptor.
    virtual bool GetDescriptorFlag() const { return false; }

protected:
    CFree_Type* m_freeType;
    FontKind m_fontKind;
    CAString m_baseFont;
};

} // namespace Zelk
