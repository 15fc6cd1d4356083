#include "engine/content/resources/Repository.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

#include "engine/content/colour/ColorSpace.h"
#include "engine/content/graphicsstate/Graphics_State.h"
#include "engine/content/graphicsstate/Pattern.h"
#include "engine/content/resources/OptionalContent.h"
#include "engine/content/shading/Shading.h"
#include "engine/content/xobjects/XObject.h"
#include "engine/fonts/glyphs/Free_Type.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "engine/fonts/resources/Font_Resource_Type3.h"
#include "engine/objects/base/FindOrBuild.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/PDFObjectStream.h"

namespace Zelk {

// ---- ResourceRepository ----

template <class T> std::shared_ptr<T> ResourceRepository<T>::Get(PDFObject* object, int32_t id)
{
    if (!object)
        return nullptr;
    if (const auto* reference = ObjectCast<PDFObjectReference>(object))
        return GetByReference(reference->GetObjectNumber());
    // Nobody else can reach a resource of a direct object: it is built without the lock.
    return Create(*object, id);
}

template <class T> std::shared_ptr<T> ResourceRepository<T>::GetByReference(uint32_t objectNumber)
{
    std::shared_ptr<T> resource = LoadByReference(objectNumber);
    if (resource)
        AddUser(resource.get());
    return resource;
}

namespace {

// The images being decoded by reference, so that a thread asking for one that another thread is
// decoding waits for that decode instead of making a second one beside it (pages drawn on
// several threads share their images). A thread waits a bounded time only: one that holds a lock
// the decoding thread needs (the document's, a resource's) must not wait for ever; past the
// bound it decodes its own copy, as every thread did before.
class DecodesUnderWay
{
public:
    enum class Turn
    {
        Build,    // the caller decodes, and calls Finish when done
        Look,     // the decode the caller waited for has ended: look in the cache again
        Alongside // the caller decodes without waiting further (not its own decode to finish)
    };

    Turn StartOrWait(const void* owner, uint32_t number)
    {
        std::unique_lock lock(m_mutex);
        const Key key{owner, number};
        const auto found = m_building.find(key);
        if (found == m_building.end()) {
            m_building.emplace(key, std::this_thread::get_id());
            return Turn::Build;
        }
        // The same thread back at the same image (a mask that names its own image) goes on.
        if (found->second == std::this_thread::get_id())
            return Turn::Alongside;
        const bool ended = m_ended.wait_for(lock, kWaitBound, [&] { return !m_building.contains(key); });
        return ended ? Turn::Look : Turn::Alongside;
    }

    void Finish(const void* owner, uint32_t number)
    {
        {
            std::lock_guard lock(m_mutex);
            m_building.erase(Key{owner, number});
        }
        m_ended.notify_all();
    }

private:
    static constexpr std::chrono::seconds kWaitBound{10};
    using Key = std::pair<const void*, uint32_t>;

    std::mutex m_mutex;
    std::condition_variable m_ended;
    std::map<Key, std::thread::id> m_building;
};

DecodesUnderWay& Decodes()
{
    static DecodesUnderWay decodes;
    return decodes;
}

// Whether the object is an image stream, whose resource is a decoded picture.
bool IsImageStream(const PDFObject* object)
{
    const auto* stream = ObjectCast<PDFObjectStream>(object);
    const auto* subtype = stream ? ObjectCast<PDFObjectName>(stream->Get("Subtype")) : nullptr;
    return subtype && subtype->GetName().EqualsText("Image");
}

} // namespace

template <class T> std::shared_ptr<T> ResourceRepository<T>::LoadByReference(uint32_t objectNumber)
{
    // Built outside the document's lock, which every object load of every thread takes: one
    // slow resource (a font program opened by FreeType) must not stall the others.
    auto build = [&] {
        return FindOrBuild(
            &m_owner.GetLock(),
            [&]() -> std::optional<std::shared_ptr<T>> {
                if (auto found = m_cache.find(objectNumber); found != m_cache.end() && found->second.resource)
                    return found->second.resource;
                return std::nullopt;
            },
            [&] {
                const std::shared_ptr<PDFObject> object =
                    m_owner.LoadObject(PDFObjectReference(objectNumber, 0));
                return Create(*object, 0);
            },
            [&](std::shared_ptr<T> resource) {
                if (!resource || IsShared(*resource))
                    return resource;
                // The reference names the object as the file holds it, so that a resource written
                // back by its reference points at that object whatever generation it has.
                resource->SetReference(PDFObjectReference(objectNumber, m_owner.GetGeneration(objectNumber)));
                Register(objectNumber, resource);
                return resource;
            });
    };
    if constexpr (std::is_same_v<T, XObject>) {
        // An image's decode is the one cost worth waiting for: two threads never decode one
        // image at once (pages drawn side by side share their images).
        for (bool checked = false;; checked = true) {
            {
                Locker lock(m_owner.GetLock());
                if (auto found = m_cache.find(objectNumber); found != m_cache.end() && found->second.resource)
                    return found->second.resource;
            }
            if (!checked && !IsImageStream(m_owner.LoadObject(PDFObjectReference(objectNumber, 0)).get()))
                break;
            const DecodesUnderWay::Turn turn = Decodes().StartOrWait(this, objectNumber);
            if (turn == DecodesUnderWay::Turn::Look)
                continue;
            if (turn == DecodesUnderWay::Turn::Alongside)
                break;
            struct Finished
            {
                const void* owner;
                uint32_t number;
                ~Finished() { Decodes().Finish(owner, number); }
            } finished{this, objectNumber};
            return build();
        }
    }
    return build();
}

template <class T> bool ResourceRepository<T>::Register(uint32_t objectNumber, std::shared_ptr<T> resource)
{
    if (!resource)
        return false;
    Locker lock(m_owner.GetLock());
    m_cache[objectNumber] = Entry{0, std::move(resource)};
    return true;
}

template <class T> void ResourceRepository<T>::AddUser(const Resource* resource)
{
    std::shared_ptr<T> held;
    {
        Locker lock(m_owner.GetLock());
        Entry* entry = FindEntry(resource);
        if (!entry)
            return;
        // Counted first, so that a release by another thread meanwhile does not unload it.
        ++entry->useCount;
        // Held while loading: loading may replace the entry (a writer registering the number).
        held = entry->resource;
    }
    // Loaded outside the document's lock: a resource's state lock is taken before that lock.
    // Whether it is loaded is asked under the state lock, not here: a release by another thread
    // may be unloading it at this moment, having seen the count at 0 before this use was counted.
    try {
        held->LoadAgain(m_owner);
    } catch (...) {
        // The use is counted once the resource is usable: a failed load counts none.
        Locker lock(m_owner.GetLock());
        if (Entry* entry = FindEntry(resource); entry && entry->useCount > 0)
            --entry->useCount;
        throw;
    }
}

template <class T> void ResourceRepository<T>::Release(const Resource* resource)
{
    std::shared_ptr<T> held;
    {
        Locker lock(m_owner.GetLock());
        Entry* entry = FindEntry(resource);
        if (!entry || entry->useCount <= 0)
            return;
        if (--entry->useCount == 0)
            held = entry->resource;
    }
    // Unloaded outside the document's lock (the state lock comes first), unless another thread
    // counted a use of it again in between.
    if (held)
        held->UnloadUnless([&] { return GetUseCount(held.get()) > 0; });
}

template <class T> int32_t ResourceRepository<T>::GetUseCount(const Resource* resource) const
{
    Locker lock(m_owner.GetLock());
    for (const auto& [number, entry] : m_cache)
        if (entry.resource.get() == resource)
            return entry.useCount;
    return -1;
}

template <class T>
typename ResourceRepository<T>::Entry* ResourceRepository<T>::FindEntry(const Resource* resource)
{
    if (!resource)
        return nullptr;
    for (auto& [number, entry] : m_cache)
        if (entry.resource.get() == resource)
            return &entry;
    return nullptr;
}

template class ResourceRepository<CGraphics_State>;
template class ResourceRepository<ColorSpace>;
template class ResourceRepository<CPattern>;
template class ResourceRepository<Shading>;
template class ResourceRepository<XObject>;
template class ResourceRepository<FontResource>;

// ---- Repository ----

namespace {

CriticalSection* LockOf(CPDF_File* file, CriticalSection& own)
{
    return file && file->GetLock() ? file->GetLock() : &own;
}

} // namespace

Repository::Repository(CPDF_File* file)
    : m_file(file), m_lock(LockOf(file, m_ownLock)), m_colorSpaces(*this), m_graphicsStates(*this),
      m_fonts(*this), m_xObjects(*this), m_shadings(*this), m_patterns(*this)
{
}

std::shared_ptr<PDFObject> Repository::LoadObject(const PDFObjectReference& reference) const
{
    if (!m_file)
        return CPDF_File::SharedNull();
    return m_file->LoadObjByRef(reference);
}

bool Repository::IsOptionalContentHidden(const PDFObject* value) const
{
    return m_optional && m_file && value && m_optional->IsHidden(value, *m_file);
}

uint32_t Repository::GetGeneration(uint32_t objectNumber) const
{
    Locker lock(GetLock());
    if (!m_file || !m_file->GetObjectCache())
        return 0;
    const std::shared_ptr<PDFObjectIndirect> held = m_file->GetObjectCache()->Find(objectNumber);
    return held ? held->GetReference().GetGeneration() : 0;
}

template <class Action> auto Repository::ForKind(int32_t kind, Action action)
{
    switch (kind) {
    case ERK_GraphicsState:
        return action(m_graphicsStates);
    case ERK_ColorSpace:
        return action(m_colorSpaces);
    case ERK_Pattern:
        return action(m_patterns);
    case ERK_Shading:
        return action(m_shadings);
    case ERK_XObject:
        return action(m_xObjects);
    case ERK_Font:
        return action(m_fonts);
    default:
        return decltype(action(m_fonts))();
    }
}

Repository::~Repository()
{
    // Forms and patterns carry content that may hold, through fonts and other content, the
    // resource itself (a tiling cell showing a Type 3 font whose glyph paints with that pattern):
    // they let go of their content, so that such a cycle does not outlive the document. Other
    // resources stay loaded for whoever still holds them.
    for (int32_t kind : {ERK_Pattern, ERK_XObject})
        ForKind(kind, [](auto& repository) {
            for (const auto& [number, entry] : repository.GetCache())
                if (entry.resource)
                    entry.resource->Unload();
        });
    // So do Type 3 fonts, whose glyphs may show text in the font itself, through the font's own
    // resources or the page's; those of direct dictionaries as well as the cached ones.
    for (const auto& [number, entry] : m_fonts.GetCache())
        if (entry.resource && entry.resource->GetFontKind() == FontKind::Type3)
            entry.resource->Unload();
    for (const std::weak_ptr<Resource>& direct : m_directType3Fonts)
        if (const auto font = std::dynamic_pointer_cast<CFont_Resource_Type3>(direct.lock()))
            font->LetGoOfGlyphs();
}

std::shared_ptr<Resource> Repository::NoteDirectFont(PDFObject* object, std::shared_ptr<Resource> resource)
{
    const auto* font = dynamic_cast<const FontResource*>(resource.get());
    if (!font || !object || object->GetType() == EPOT_Reference || font->GetFontKind() != FontKind::Type3)
        return resource;
    std::lock_guard lock(m_directFontsLock);
    // Swept when the list has doubled since the last sweep, so it keeps in step with the fonts
    // alive at little cost.
    if (m_directType3Fonts.size() >= 16 && (m_directType3Fonts.size() & (m_directType3Fonts.size() - 1)) == 0)
        std::erase_if(m_directType3Fonts, [](const std::weak_ptr<Resource>& font) { return font.expired(); });
    m_directType3Fonts.push_back(resource);
    return resource;
}

std::shared_ptr<Resource> Repository::GetResource(PDFObject* object, int32_t kind, int32_t id)
{
    if (!object)
        return nullptr;
    std::shared_ptr<Resource> resource = ForKind(
        kind, [&](auto& repository) -> std::shared_ptr<Resource> { return repository.Get(object, id); });
    return kind == ERK_Font ? NoteDirectFont(object, std::move(resource)) : resource;
}

std::shared_ptr<Resource> Repository::LoadResource(PDFObject* object, int32_t kind, int32_t id)
{
    if (!object)
        return nullptr;
    return ForKind(kind, [&](auto& repository) -> std::shared_ptr<Resource> {
        if (const auto* reference = ObjectCast<PDFObjectReference>(object))
            return repository.LoadByReference(reference->GetObjectNumber());
        std::shared_ptr<Resource> direct = repository.Get(object, id);
        return kind == ERK_Font ? NoteDirectFont(object, std::move(direct)) : direct;
    });
}

bool Repository::Register(uint32_t objectNumber, std::shared_ptr<Resource> resource)
{
    if (!resource)
        return false;
    return ForKind(resource->GetKind(), [&](auto& repository) {
        using Type = typename std::remove_reference_t<decltype(repository)>::ResourceType;
        std::shared_ptr<Type> typed = std::dynamic_pointer_cast<Type>(resource);
        return typed && repository.Register(objectNumber, std::move(typed));
    });
}

void Repository::AddUser(const std::shared_ptr<Resource>& resource)
{
    if (resource)
        ForKind(resource->GetKind(), [&](auto& repository) { repository.AddUser(resource.get()); });
}

void Repository::Release(const std::shared_ptr<Resource>& resource)
{
    if (resource)
        ForKind(resource->GetKind(), [&](auto& repository) { repository.Release(resource.get()); });
}

int32_t Repository::GetUseCount(const std::shared_ptr<Resource>& resource)
{
    if (!resource || !IsCachedResourceKind(resource->GetKind()))
        return -1;
    return ForKind(resource->GetKind(),
                   [&](auto& repository) { return repository.GetUseCount(resource.get()); });
}

std::vector<FontListEntry> Repository::ListFonts()
{
    Locker lock(GetLock());
    std::vector<FontListEntry> fonts;
    for (const auto& [number, entry] : m_fonts.GetCache()) {
        const FontResource& font = *entry.resource;
        fonts.push_back(
            FontListEntry{font.GetDisplayName(), font.GetFontKind(), font.GetId(), font.GetDescriptorFlag()});
    }
    std::stable_sort(fonts.begin(), fonts.end(),
                     [](const FontListEntry& a, const FontListEntry& b) { return a.name < b.name; });
    return fonts;
}

int32_t Repository::NextFontId()
{
    Locker lock(GetLock());
    return m_nextFontId--;
}

} // namespace Zelk
