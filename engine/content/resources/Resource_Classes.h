#pragma once

// The classes that the resource factories build, reached through makers that the layers owning
// those classes register: the content layer its graphics states, colour spaces, patterns,
// shadings and XObjects, the font layer its font factory. The factories thereby depend only on
// the roles below, and a layer replaces its classes by registering new makers.
//
// The registry starts out with the engine's own classes (ContentResourceClasses and
// EngineFontFactory), registered the first time anyone uses it, and then installs the content
// layer's JPEG and JPEG 2000 decoder (EngineImageDataDecoder) into the stream filters and its
// loader of Type 3 glyph procedures (EngineType3GlyphLoader) and the maker of their resource
// dictionaries (EngineType3ResourcesMaker) into the Type 3 fonts. Every document's repository
// uses the registry when it is made, so all of that is in place before anything is loaded; the
// object core's start-up has no part in it. Registering a role later replaces what it held (a
// layer's real classes, or a test that watches a role); a lock makes it safe at any time.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/objects/base/AString.h"
#include "engine/objects/filters/ImageSamples.h"

namespace Zelk {

class CFree_Type;
class FontResource;
class PDFObject;
class Resource;
class ResourceContext;

// One class per role; each maker returns a new resource of that class, built with no arguments
// (not loaded, no reference, id 0).
enum class ResourceClass : int32_t
{
    GraphicsState,
    ColorSpaceDeviceGray,
    ColorSpaceDeviceRGB,
    ColorSpaceDeviceCMYK,
    ColorSpaceCalGray,
    ColorSpaceCalRGB,
    ColorSpaceLab,
    ColorSpaceIndexed,
    ColorSpaceSeparation,
    ColorSpaceICCBased,
    ColorSpaceDeviceN,
    ColorSpacePattern,
    PatternTiling,
    PatternShading,
    ShadingFunction,
    ShadingAxial,
    ShadingRadial,
    ShadingFreeGouraud,
    ShadingLatticeGouraud,
    ShadingCoonsPatch,
    ShadingTensorPatch,
    XObjectImage,
    XObjectForm,
    XObjectPS,
    Count,
};

using ResourceMaker = std::function<std::shared_ptr<Resource>()>;

// What the font layer provides to the font repository. Each member may be empty, and then builds
// nothing (an empty nameFromFile opens no file).
struct FontFactory
{
    // A font for a font dictionary (or a reference to one), not yet loaded, its id taken from the
    // context's font ids.
    std::function<std::shared_ptr<FontResource>(ResourceContext& context, CFree_Type* freeType,
                                                PDFObject& font)>
        fromDictionary;
    // A standard font for a font name; an id of 0 takes a new id from the context's font ids.
    std::function<std::shared_ptr<FontResource>(int32_t id, ResourceContext& context, CFree_Type* freeType,
                                                const CAString& name)>
        standard;
    // A composite font over a font file, with the given id.
    std::function<std::shared_ptr<FontResource>(CFree_Type* freeType, const CAString& path, int32_t id)>
        fromFile;
    // The font name of the first face of a font file; empty when it does not open as a font.
    std::function<CAString(const CAString& path, CFree_Type* freeType)> nameFromFile;
};

class ResourceClasses
{
public:
    // The role's maker becomes the given one (an empty maker makes the role build nothing).
    static void Register(ResourceClass role, ResourceMaker maker);
    // A copy of the role's maker (empty when none is registered).
    static ResourceMaker GetMaker(ResourceClass role);
    // A new resource of the role's class; empty when no maker is registered.
    static std::shared_ptr<Resource> Make(ResourceClass role);

    static void RegisterFontFactory(FontFactory factory);
    // A copy of the registered font factory.
    static FontFactory GetFontFactory();
};

// Registers the engine's own classes when the registry does not hold them yet; never replaces a
// role registered since.
void RegisterEngineResourceClasses();
// The content layer's classes with their roles; defined beside them.
std::vector<std::pair<ResourceClass, ResourceMaker>> ContentResourceClasses();
// The font layer's factory: its creation functions (Font_Factory.h).
FontFactory EngineFontFactory();
// The content layer's decoder of JPEG and JPEG 2000 image data; defined beside it.
ImageDataDecoder EngineImageDataDecoder();

} // namespace Zelk
