#pragma once

// The creation functions of the font layer: the factory that picks a font class by a font
// dictionary's Subtype, standard fonts by name, and the font name of a font file. The document's
// font repository reaches them through the font factory registered with the resource classes.
#include <cstdint>
#include <memory>

#include "engine/objects/base/AString.h"

namespace Zelk {

class CFont_Resource_Type0;
class CFont_Resource_Type1;
class CFree_Type;
class FontResource;
class PDFObject;
class ResourceContext;

// A font for a font dictionary (or a reference to one), not yet loaded, its id taken from the
// context's font ids: by Subtype, "MMType1" a Type 1 font of kind MMType1, "TrueType" a
// TrueType font, "Type3" a Type 3 font, "Type0" a composite font; anything else (none, "Type1",
// a CIDFont subtype at top level) a Type 1 font. An object that is neither a dictionary nor a
// reference raises CDocument_Exception 70 "Wrong font dictionary".
std::shared_ptr<FontResource> CreateFontResource(ResourceContext& context, CFree_Type* freeType,
                                                 PDFObject& font);
// A standard font for the name; an id of 0 takes a new id from the context's font ids.
std::shared_ptr<CFont_Resource_Type1> CreateStandardFontResource(int32_t id, ResourceContext& context,
                                                                 CFree_Type* freeType,
                                                                 const CAString& fontName);
// A composite font over the system TrueType file at the path (UTF-8), with the given id:
// "Identity-H" over a CIDFontType2 descendant whose CIDs are Unicode values.
std::shared_ptr<CFont_Resource_Type0> CreateFontResourceFromFile(CFree_Type* freeType, const CAString& path,
                                                                 int32_t id);
// The PDF font name of the first face of the font file (family and style); empty when the file
// does not open as a font.
CAString FontNameFromFile(const CAString& path, CFree_Type* freeType);

} // namespace Zelk
