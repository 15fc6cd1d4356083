// The factories of the Repository's kinds: which class each PDF object becomes.
#include <iterator>

#include "engine/content/colour/ColorSpace.h"
#include "engine/content/graphicsstate/Graphics_State.h"
#include "engine/content/graphicsstate/Pattern.h"
#include "engine/content/resources/Repository.h"
#include "engine/content/resources/Resource_Classes.h"
#include "engine/content/shading/Shading.h"
#include "engine/content/xobjects/XObject.h"
#include "engine/fonts/glyphs/Free_Type.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "platform/fonts/SystemFonts.h"

namespace Zelk {
namespace {

// A new resource of the role's class as T, loaded from the object; empty when the role has no
// class of that base. An exception while loading drops the resource and passes on.
template <class T> std::shared_ptr<T> MakeLoaded(ResourceClass role, PDFObject& object, Repository& owner)
{
    std::shared_ptr<T> resource = std::dynamic_pointer_cast<T>(ResourceClasses::Make(role));
    if (resource)
        resource->Load(object, owner);
    return resource;
}

// The number of an integer or real object; null for anything else (a reference included).
const PDFObjectNumber* AsNumber(const PDFObject* object)
{
    if (!object || (object->GetType() != EPOT_Int && object->GetType() != EPOT_Real))
        return nullptr;
    // The static cast checks nothing itself; the type test above is what makes it valid.
    return static_cast<const PDFObjectNumber*>(object);
}

// The entry of a dictionary or of a stream's dictionary; null for other objects.
const PDFObject* DictionaryEntry(const PDFObject& object, const char* key)
{
    if (const auto* dictionary = ObjectCast<PDFObjectDictionary>(&object))
        return dictionary->Get(key);
    if (const auto* stream = ObjectCast<PDFObjectStream>(&object))
        return stream->Get(key);
    return nullptr;
}

} // namespace

std::shared_ptr<CGraphics_State> GraphicsStateRepository::Create(PDFObject& object, int32_t)
{
    // A null result here and in the other Create methods means that the object is not of a usable
    // kind; an error raised by Load is passed on instead.
    if (object.GetType() != EPOT_Dictionary)
        return nullptr;
    return MakeLoaded<CGraphics_State>(ResourceClass::GraphicsState, object, m_owner);
}

// ---- Colour spaces ----

namespace {

// Load is not called on these spaces, as there is no object to read, so the family and component
// count are set by hand. The result is null when the role's maker builds nothing or builds
// something other than a colour space.
std::shared_ptr<ColorSpace> MakeBuiltIn(ResourceClass role, int32_t family, int32_t components)
{
    std::shared_ptr<ColorSpace> space = std::dynamic_pointer_cast<ColorSpace>(ResourceClasses::Make(role));
    if (space) {
        space->SetFamily(family);
        space->SetComponentCount(components);
    }
    return space;
}

} // namespace

// The four spaces are built once per repository with the makers registered at that moment. A maker
// registered later for one of the device roles does not change a repository that already exists.
ColorSpaceRepository::ColorSpaceRepository(Repository& owner)
    : ResourceRepository(owner),
      m_deviceGray(MakeBuiltIn(ResourceClass::ColorSpaceDeviceGray, ColorSpace::kFamilyDeviceGray, 1)),
      m_deviceRGB(MakeBuiltIn(ResourceClass::ColorSpaceDeviceRGB, ColorSpace::kFamilyDeviceRGB, 3)),
      m_deviceCMYK(MakeBuiltIn(ResourceClass::ColorSpaceDeviceCMYK, ColorSpace::kFamilyDeviceCMYK, 4)),
      m_pattern(MakeBuiltIn(ResourceClass::ColorSpacePattern, ColorSpace::kFamilyPattern, 0))
{
}

ColorSpaceRepository::~ColorSpaceRepository() = default;

bool ColorSpaceRepository::IsBuiltIn(const Resource* space) const
{
    // Spaces are compared by address, so another space of the same family is not built in. The
    // null test comes first because a member may itself be null, and null must not match it.
    return space && (space == m_deviceGray.get() || space == m_deviceRGB.get() ||
                     space == m_deviceCMYK.get() || space == m_pattern.get());
}

bool ColorSpaceRepository::IsShared(const ColorSpace& space) const
{
    return IsBuiltIn(&space);
}

// Null means only that the name is not a device family; Create then goes on to the other families.
// The short names are accepted wherever a colour space is read, not just in inline images.
std::shared_ptr<ColorSpace> ColorSpaceRepository::DeviceSpace(const CAString& family) const
{
    if (family.EqualsText("DeviceGray") || family.EqualsText("G"))
        return m_deviceGray;
    if (family.EqualsText("DeviceRGB") || family.EqualsText("RGB"))
        return m_deviceRGB;
    if (family.EqualsText("DeviceCMYK") || family.EqualsText("CMYK"))
        return m_deviceCMYK;
    return nullptr;
}

// Takes a bare name or an array that starts with a family name. The name DeviceRGB, or an array
// that begins with it, gives the shared m_deviceRGB with no load. The name Pattern alone gives the
// shared m_pattern, while the array [/Pattern /DeviceRGB] passes the device test, finds Pattern in
// the table and gives a new space loaded from the array. Callers can therefore receive the same
// object many times; IsBuiltIn tells such spaces apart.
std::shared_ptr<ColorSpace> ColorSpaceRepository::Create(PDFObject& object, int32_t)
{
    if (const auto* name = ObjectCast<PDFObjectName>(&object)) {
        if (std::shared_ptr<ColorSpace> device = DeviceSpace(name->GetName()))
            return device;
        // Families that need parameters, such as Lab, give null as a bare name, because their
        // values can only come from an array.
        return name->GetName().EqualsText("Pattern") ? m_pattern : nullptr;
    }
    const auto* array = ObjectCast<PDFObjectArray>(&object);
    const auto* family = array ? ObjectCast<PDFObjectName>(array->At(0)) : nullptr;
    if (!family)
        return nullptr;
    if (std::shared_ptr<ColorSpace> device = DeviceSpace(family->GetName()))
        return device;

    struct Family
    {
        const char* name;
        ResourceClass role;
    };
    static constexpr Family kFamilies[] = {
        {"CalGray", ResourceClass::ColorSpaceCalGray},   {"CalRGB", ResourceClass::ColorSpaceCalRGB},
        {"Lab", ResourceClass::ColorSpaceLab},           {"Indexed", ResourceClass::ColorSpaceIndexed},
        {"I", ResourceClass::ColorSpaceIndexed},         {"Separation", ResourceClass::ColorSpaceSeparation},
        {"ICCBased", ResourceClass::ColorSpaceICCBased}, {"DeviceN", ResourceClass::ColorSpaceDeviceN},
        {"Pattern", ResourceClass::ColorSpacePattern},
    };
    // Load receives the whole array, the family name at index 0 included, so the classes find
    // their parameters from index 1 on.
    for (const Family& candidate : kFamilies)
        if (family->GetName().EqualsText(candidate.name))
            return MakeLoaded<ColorSpace>(candidate.role, object, m_owner);
    return nullptr;
}

// ---- Patterns, shadings, XObjects ----

std::shared_ptr<CPattern> PatternRepository::Create(PDFObject& object, int32_t)
{
    const PDFObject* type = DictionaryEntry(object, "PatternType");
    // The kind of object and the type number have to agree: type 2 counts only in a dictionary and
    // type 1 only in a stream. A stream with PatternType 2 gives null.
    if (object.GetType() == EPOT_Dictionary) {
        const PDFObjectNumber* number = AsNumber(type);
        if (number && number->GetInteger() == 2)
            return MakeLoaded<CPattern>(ResourceClass::PatternShading, object, m_owner);
    } else if (object.GetType() == EPOT_Stream) {
        // Matched as an integer object, where the dictionary branch above also takes a real
        // number.
        const auto* integer = ObjectCast<PDFObjectInt>(type);
        if (integer && integer->GetInteger() == 1)
            return MakeLoaded<CPattern>(ResourceClass::PatternTiling, object, m_owner);
    }
    return nullptr;
}

std::shared_ptr<Shading> ShadingRepository::Create(PDFObject& object, int32_t)
{
    const PDFObjectNumber* number = AsNumber(DictionaryEntry(object, "ShadingType"));
    if (!number)
        return nullptr;
    // Types 1 to 3 are dictionaries, 4 to 7 streams, in the order of the roles.
    static constexpr ResourceClass kRoles[] = {
        ResourceClass::ShadingFunction,       ResourceClass::ShadingAxial,
        ResourceClass::ShadingRadial,         ResourceClass::ShadingFreeGouraud,
        ResourceClass::ShadingLatticeGouraud, ResourceClass::ShadingCoonsPatch,
        ResourceClass::ShadingTensorPatch,
    };
    // Kept in 64 bits until the range is checked, so a huge number cannot wrap into the valid
    // range before it indexes the table.
    const int64_t type = number->GetInteger();
    if (type < 1 || type > static_cast<int64_t>(std::size(kRoles)))
        return nullptr;
    // Type 2 wants a dictionary and takes kRoles[1], ShadingAxial; type 6 wants a stream and takes
    // kRoles[5], ShadingCoonsPatch. Type 6 in a plain dictionary gives null, as it has no stream
    // data to hold a mesh. Inserting a role into the table shifts the numbers that follow it.
    const PDFObjectType wanted = type <= 3 ? EPOT_Dictionary : EPOT_Stream;
    if (object.GetType() != wanted)
        return nullptr;
    return MakeLoaded<Shading>(kRoles[type - 1], object, m_owner);
}

std::shared_ptr<XObject> XObjectRepository::Create(PDFObject& object, int32_t)
{
    const auto* stream = ObjectCast<PDFObjectStream>(&object);
    if (!stream)
        return nullptr;
    // Form is the fallback: a stream whose Subtype is absent, not a name or unknown is loaded as a
    // form rather than refused.
    ResourceClass role = ResourceClass::XObjectForm;
    if (const auto* subtype = ObjectCast<PDFObjectName>(stream->Get("Subtype"))) {
        if (subtype->GetName().EqualsText("Image"))
            role = ResourceClass::XObjectImage;
        else if (subtype->GetName().EqualsText("PS"))
            role = ResourceClass::XObjectPS;
    }
    return MakeLoaded<XObject>(role, object, m_owner);
}

// ---- Fonts ----

FontRepository::FontRepository(Repository& owner)
    : ResourceRepository(owner), m_freeType(std::make_unique<CFree_Type>())
{
}

FontRepository::~FontRepository()
{
    // The fonts use the library until they are destroyed.
    m_cache.clear();
}

std::shared_ptr<FontResource> FontRepository::Create(PDFObject& object, int32_t id)
{
    // One copy serves the whole call, so a factory registered meanwhile by another thread cannot
    // mix its functions with these.
    const FontFactory factory = ResourceClasses::GetFontFactory();
    if (const auto* nameObject = ObjectCast<PDFObjectName>(&object)) {
        const CAString& name = nameObject->GetName();
        // A named font asked for with a fixed id is made once: the cache is searched by the id the
        // font itself carries, not by the cache key, hence the walk over the entries. An id of 0
        // asks for no particular font and skips the search.
        if (id != 0)
            for (const auto& [number, entry] : m_cache)
                if (entry.resource->GetId() == id)
                    return entry.resource;
        // Only a file of the font catalogue is ever opened for a name; any other name, a path
        // or not, is a font name.
        if (Platform::IsCatalogueFontFile(name.View()) && factory.nameFromFile && factory.fromFile &&
            !factory.nameFromFile(name, m_freeType.get()).IsEmpty())
            return factory.fromFile(m_freeType.get(), name, id);
        // A catalogue file that yields no font name also ends up here, its name then taken as that
        // of a standard font. An empty name builds nothing.
        if (!name.IsEmpty() && factory.standard)
            return factory.standard(id, m_owner, m_freeType.get(), name);
        return nullptr;
    }
    if (!factory.fromDictionary)
        return nullptr;
    std::shared_ptr<FontResource> font = factory.fromDictionary(m_owner, m_freeType.get(), object);
    // Only fonts made from a dictionary are loaded here; those made from a name or a file have no
    // object to read and are returned as the factory built them.
    if (font)
        font->Load(object, m_owner);
    return font;
}

} // namespace Zelk
