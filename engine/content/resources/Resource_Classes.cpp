/*
 * Maps each resource role to the maker that builds it, and holds the font factory beside that
 * table, in one process-wide registry behind a mutex. The registry fills itself from the engine's
 * makers on first use. Registering swaps one entry under the lock; looking up copies the entry out
 * under the lock, so the copy can run with the lock released. Roles are checked before they index
 * the table: an unknown one is ignored when registered and gives an empty maker when asked for.
 */
#include "engine/content/resources/Resource_Classes.h"

#include <array>
#include <mutex>

#include "engine/content/resources/Type3GlyphElements.h"
#include "engine/fonts/resources/Font_Factory.h"
#include "engine/fonts/resources/Font_Resource_Type0.h"
#include "engine/fonts/resources/Font_Resource_Type1.h"

namespace Zelk {
namespace {

bool IsRole(ResourceClass role)
{
    return role >= ResourceClass::GraphicsState && role < ResourceClass::Count;
}

struct Registry
{
    // Runs inside the initialisation of the static in TheRegistry, so nothing called from here may
    // use ResourceClasses: entering that initialisation again from the same thread is undefined.
    Registry()
    {
        // The returned list lives until the loop ends and belongs to it alone, so its makers can
        // be moved out. For a role listed twice, the later maker stays.
        for (auto& [role, maker] : ContentResourceClasses())
            if (IsRole(role))
                makers[static_cast<size_t>(role)] = std::move(maker);
        fonts = EngineFontFactory();
        // A decoder installed before (a test's) stays.
        if (!HasImageDataDecoder())
            SetImageDataDecoder(EngineImageDataDecoder());
        // Type 3 glyphs are loaded as content, unless a loader is installed already.
        if (!GetType3GlyphLoader())
            RegisterType3GlyphLoader(EngineType3GlyphLoader());
        if (!GetType3ResourcesMaker())
            RegisterType3ResourcesMaker(EngineType3ResourcesMaker());
    }

    std::mutex mutex;
    // Indexed by the role's enum value, which is why Count has to stay the last enumerator.
    std::array<ResourceMaker, static_cast<size_t>(ResourceClass::Count)> makers;
    FontFactory fonts;
};

Registry& TheRegistry()
{
    // Threads that arrive during the first call wait until the constructor is done, so it needs no
    // lock of its own.
    static Registry registry;
    return registry;
}

} // namespace

void ResourceClasses::Register(ResourceClass role, ResourceMaker maker)
{
    if (!IsRole(role))
        return;
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.makers[static_cast<size_t>(role)] = std::move(maker);
}

ResourceMaker ResourceClasses::GetMaker(ResourceClass role)
{
    if (!IsRole(role))
        return nullptr;
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    return registry.makers[static_cast<size_t>(role)];
}

std::shared_ptr<Resource> ResourceClasses::Make(ResourceClass role)
{
    // Called outside the lock: a maker may itself register or make.
    const ResourceMaker maker = GetMaker(role);
    return maker ? maker() : nullptr;
}

void ResourceClasses::RegisterFontFactory(FontFactory factory)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.fonts = std::move(factory);
}

FontFactory ResourceClasses::GetFontFactory()
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    return registry.fonts;
}

FontFactory EngineFontFactory()
{
    FontFactory factory;
    factory.fromDictionary = [](ResourceContext& context, CFree_Type* freeType, PDFObject& font) {
        return CreateFontResource(context, freeType, font);
    };
    factory.standard = [](int32_t id, ResourceContext& context, CFree_Type* freeType, const CAString& name) {
        return std::shared_ptr<FontResource>(CreateStandardFontResource(id, context, freeType, name));
    };
    factory.fromFile = [](CFree_Type* freeType, const CAString& path, int32_t id) {
        return std::shared_ptr<FontResource>(CreateFontResourceFromFile(freeType, path, id));
    };
    factory.nameFromFile = [](const CAString& path, CFree_Type* freeType) {
        return FontNameFromFile(path, freeType);
    };
    return factory;
}

void RegisterEngineResourceClasses()
{
    // Calling for the reference is enough: the first call builds the registry, later ones change
    // nothing.
    TheRegistry();
}

} // namespace Zelk
