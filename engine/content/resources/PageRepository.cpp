#include "engine/content/resources/PageRepository.h"

#include <optional>
#include <set>
#include <vector>

#include "engine/content/colour/ColorSpace.h"
#include "engine/content/resources/PropertyList.h"
#include "engine/content/resources/Repository.h"
#include "engine/content/text/TextAttributes.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/base/FindOrBuild.h"

namespace Zelk {
namespace {

struct KindNames
{
    const char* key;    // the kind's key in a /Resources dictionary
    const char* prefix; // the prefix of new names; null for none
};

constexpr KindNames kKindNames[PageRepository::kKindCount] = {
    {"ExtGState", "Gs"}, {"ColorSpace", "Cs"}, {"Pattern", "P"},        {"Shading", "Sh"},
    {"XObject", "X"},    {"Font", "F"},        {"Properties", nullptr},
};

bool IsKind(int32_t kind)
{
    return kind >= 0 && kind < PageRepository::kKindCount;
}

// The object, or what the reference names in the repository's file; held keeps a fetched object
// alive while it is used.
PDFObject* Resolve(PDFObject* object, const Repository& repository, std::shared_ptr<PDFObject>& held)
{
    if (const auto* reference = ObjectCast<PDFObjectReference>(object)) {
        held = repository.LoadObject(*reference);
        return held.get();
    }
    return object;
}

} // namespace

PageRepository::PageRepository(Repository* repository, Uses uses) : m_repository(repository), m_uses(uses)
{
    const auto builtIn = [&](const char* family) {
        PDFObjectName name(family);
        return std::dynamic_pointer_cast<ColorSpace>(m_repository->GetResource(&name, ERK_ColorSpace, 0));
    };
    m_deviceGray = builtIn("DeviceGray");
    m_deviceCMYK = builtIn("DeviceCMYK");
    m_deviceRGB = builtIn("DeviceRGB");
    m_pattern = builtIn("Pattern");
}

PageRepository::~PageRepository()
{
    // The chain of parents follows the nesting of the file's content (forms within forms), which
    // has no bound: the parents that only this chain holds are let go one by one, each after its
    // own parent was taken from it, instead of each destructor ending its parent's.
    std::shared_ptr<PageRepository> parent = std::move(m_parent);
    while (parent && parent.use_count() == 1)
        parent = std::move(parent->m_parent);
}

bool PageRepository::SetParent(std::shared_ptr<PageRepository> parent)
{
    Locker lock(m_repository->GetLock());
    for (const PageRepository* ancestor = parent.get(); ancestor; ancestor = ancestor->m_parent.get())
        if (ancestor == this)
            return false;
    m_parent = std::move(parent);
    return true;
}

void PageRepository::Load(PDFObject* object)
{
    Locker lock(m_repository->GetLock());
    std::shared_ptr<PDFObject> held;
    const auto* dictionary = ObjectCast<PDFObjectDictionary>(Resolve(object, *m_repository, held));
    m_resources = dictionary ? std::shared_ptr<PDFObjectDictionary>(CloneAs(*dictionary)) : nullptr;
    m_directFonts.clear();
}

void PageRepository::Clear()
{
    Locker lock(m_repository->GetLock());
    for (NameTable& table : m_names)
        table.clear();
    for (std::set<CAString>& kept : m_keptAsRead)
        kept.clear();
    m_directFonts.clear();
}

void PageRepository::DropReadCopy()
{
    Locker lock(m_repository->GetLock());
    m_resources.reset();
    m_directFonts.clear();
}

bool PageRepository::HasReadCopy() const
{
    Locker lock(m_repository->GetLock());
    return m_resources != nullptr;
}

std::vector<CAString> PageRepository::GetNamesOfKind(int32_t kind)
{
    std::set<CAString> names;
    if (!IsKind(kind))
        return {};
    Locker lock(m_repository->GetLock());
    for (const auto& [name, resource] : m_names[static_cast<size_t>(kind)])
        names.insert(name);
    if (m_resources) {
        std::shared_ptr<PDFObject> held;
        const auto* entries = ObjectCast<PDFObjectDictionary>(
            Resolve(m_resources->Get(kKindNames[static_cast<size_t>(kind)].key), *m_repository, held));
        if (entries)
            for (const auto& [name, value] : *entries)
                names.insert(name);
    }
    return {names.begin(), names.end()};
}

PageRepository::NameTable* PageRepository::TableOf(int32_t kind)
{
    return IsKind(kind) ? &m_names[static_cast<size_t>(kind)] : nullptr;
}

bool PageRepository::CountsUse(int32_t kind) const
{
    switch (m_uses) {
    case Uses::Counted:
        return true;
    case Uses::Held:
        // The kinds that keep what they decode or render: pictures, form and pattern bitmaps.
        return kind == ERK_XObject || kind == ERK_Pattern || kind == ERK_Shading;
    case Uses::Page:
        // Fonts are left loaded once read: the pages of a document mostly share theirs, and
        // reading a font program again for every page costs far more than the font keeps.
        return kind != ERK_Font;
    case Uses::Uncounted:
        break;
    }
    return false;
}

bool PageRepository::CountsUses(int32_t kind) const
{
    Locker lock(m_repository->GetLock());
    for (const PageRepository* dictionary = this; dictionary; dictionary = dictionary->m_parent.get())
        if (dictionary->CountsUse(kind))
            return true;
    return false;
}

std::shared_ptr<Resource> PageRepository::BuiltInSpace(const CAString& name) const
{
    if (name.EqualsText("DeviceGray"))
        return m_deviceGray;
    if (name.EqualsText("DeviceRGB"))
        return m_deviceRGB;
    if (name.EqualsText("DeviceCMYK"))
        return m_deviceCMYK;
    if (name.EqualsText("Pattern"))
        return m_pattern;
    return nullptr;
}

std::shared_ptr<Resource> PageRepository::GetResource(const CAString& name, int32_t kind)
{
    NameTable* table = TableOf(kind);
    if (!table)
        return nullptr;
    // The built-in spaces are set once, when the dictionary is made.
    if (kind == ERK_ColorSpace)
        if (std::shared_ptr<Resource> space = BuiltInSpace(name))
            return space;
    CriticalSection& lock = m_repository->GetLock();
    // Whether the table had an entry for the name: one without a resource answers empty.
    bool entered = false;
    // The resource found in the table, whose use is counted once the lock is let go.
    std::shared_ptr<Resource> found;
    // A page's dictionary: whether the resource found is one whose use it takes (again), and a use
    // counted by building that it holds already (a name asked for again after Clear).
    bool take = false;
    std::shared_ptr<Resource> surplus;
    std::shared_ptr<Resource> resource = FindOrBuild(
        &lock,
        [&]() -> std::optional<std::shared_ptr<Resource>> {
            auto entry = table->find(name);
            if (entry == table->end())
                return std::nullopt;
            entered = true;
            found = entry->second;
            if (found && m_uses == Uses::Page && CountsUse(kind))
                take = m_holding.try_emplace(found.get(), found).second;
            return entry->second;
        },
        [&] { return LoadNamed(name, kind); },
        [&](std::optional<std::shared_ptr<Resource>> built) -> std::shared_ptr<Resource> {
            if (!built)
                return nullptr;
            (*table)[name] = *built;
            // Only a reference gives the font a reference of its own to be written as.
            if (*built && kind == ERK_Font && !(*built)->GetReference())
                m_directFonts[name] = *built;
            if (*built && m_uses == Uses::Held && CountsUse(kind))
                m_held.push_back(*built);
            if (*built && m_uses == Uses::Page && CountsUse(kind) &&
                !m_holding.try_emplace(built->get(), *built).second)
                surplus = *built;
            return *built;
        },
        // Another thread entered the name first: the use counted for this thread's resource goes
        // back, and the one entered (counted below) is the answer.
        [&](std::optional<std::shared_ptr<Resource>> built) {
            if (built && *built && CountsUse(kind))
                m_repository->Release(*built);
        });
    // Counted outside the lock, which loading an unloaded resource again must not be under.
    if (surplus)
        m_repository->Release(surplus);
    if (found && (m_uses == Uses::Counted || take))
        TakeUse(found, take);
    if (resource || entered)
        return resource;
    std::shared_ptr<PageRepository> parent;
    {
        Locker held(lock);
        parent = m_parent;
    }
    return parent ? parent->GetResource(name, kind) : nullptr;
}

std::optional<std::shared_ptr<Resource>> PageRepository::LoadNamed(const CAString& name, int32_t kind)
{
    // Held: a resource being built may load another dictionary into this one.
    std::shared_ptr<PDFObjectDictionary> resources;
    {
        Locker held(m_repository->GetLock());
        resources = m_resources;
    }
    // Properties are only ever named, never read as resources.
    if (!resources || kind == ERK_Properties)
        return std::nullopt;
    std::shared_ptr<PDFObject> held;
    const auto* category =
        ObjectCast<PDFObjectDictionary>(Resolve(resources->Get(kKindNames[kind].key), *m_repository, held));
    PDFObject* entry = category ? category->Get(name) : nullptr;
    if (!entry)
        return std::nullopt;
    if (!CountsUse(kind))
        return m_repository->LoadResource(entry, kind, 0);
    return m_repository->GetResource(entry, kind, 0);
}

CAString PageRepository::FindName(const Resource* resource) const
{
    if (!resource || !IsKind(resource->GetKind()))
        return CAString();
    Locker lock(m_repository->GetLock());
    if (resource->GetKind() == ERK_ColorSpace) {
        if (resource == m_deviceGray.get())
            return "DeviceGray";
        if (resource == m_deviceRGB.get())
            return "DeviceRGB";
        if (resource == m_deviceCMYK.get())
            return "DeviceCMYK";
        if (resource == m_pattern.get())
            return "Pattern";
    }
    for (const auto& [name, held] : m_names[static_cast<size_t>(resource->GetKind())])
        if (held.get() == resource)
            return name;
    return CAString();
}

CAString PageRepository::GetName(const std::shared_ptr<Resource>& resource)
{
    if (!resource)
        return CAString();
    Locker lock(m_repository->GetLock());
    CAString name = FindName(resource.get());
    const int32_t kind = resource->GetKind();
    if (!name.IsEmpty() || !IsKind(kind) || !kKindNames[kind].prefix)
        return name;
    NameTable& table = m_names[static_cast<size_t>(kind)];
    const std::set<CAString>& kept = m_keptAsRead[static_cast<size_t>(kind)];
    // The table and the kept names are finite, so counting up ends.
    for (uint64_t number = table.size();; ++number) {
        name = CAString(kKindNames[kind].prefix) + CAString::ConstructFromUInt64(number);
        if (table.count(name) == 0 && kept.count(name) == 0)
            break;
    }
    table[name] = resource;
    return name;
}

bool PageRepository::KeepAsRead(const CAString& name, int32_t kind)
{
    if (!IsKind(kind) || kind == ERK_Properties || name.IsEmpty())
        return false;
    Locker lock(m_repository->GetLock());
    const NameTable& table = m_names[static_cast<size_t>(kind)];
    const auto entered = table.find(name);
    std::shared_ptr<PDFObject> held;
    if ((entered == table.end() || !entered->second) && ReadEntry(name, kind, held)) {
        m_keptAsRead[static_cast<size_t>(kind)].insert(name);
        return true;
    }
    return false;
}

const PDFObject* PageRepository::ReadEntry(const CAString& name, int32_t kind,
                                           std::shared_ptr<PDFObject>& held) const
{
    if (!m_resources)
        return nullptr;
    const auto* names =
        ObjectCast<PDFObjectDictionary>(Resolve(m_resources->Get(kKindNames[kind].key), *m_repository, held));
    return names ? names->Get(name) : nullptr;
}

std::shared_ptr<Resource> PageRepository::GetPropertyList(const CAString& name)
{
    std::shared_ptr<PDFObjectDictionary> resources;
    std::shared_ptr<PageRepository> parent;
    {
        Locker lock(m_repository->GetLock());
        const NameTable& table = m_names[ERK_Properties];
        if (const auto entry = table.find(name); entry != table.end() && entry->second)
            return entry->second;
        resources = m_resources;
        parent = m_parent;
    }
    std::shared_ptr<PDFObject> held;
    const auto* category =
        resources
            ? ObjectCast<PDFObjectDictionary>(Resolve(resources->Get("Properties"), *m_repository, held))
            : nullptr;
    PDFObject* entry = category ? category->Get(name) : nullptr;
    if (!entry)
        return parent ? parent->GetPropertyList(name) : nullptr;
    auto list = std::make_shared<PropertyList>();
    list->Load(*entry, *m_repository);
    Locker lock(m_repository->GetLock());
    std::shared_ptr<Resource>& slot = m_names[ERK_Properties][name];
    if (!slot)
        slot = std::move(list);
    return slot;
}

CAString PageRepository::NamePropertyList(const std::shared_ptr<Resource>& list, const CAString& preferred)
{
    if (!list)
        return preferred;
    Locker lock(m_repository->GetLock());
    CAString name = FindName(list.get());
    if (!name.IsEmpty())
        return name;
    NameTable& table = m_names[ERK_Properties];
    name = preferred;
    // The table holds a finite number of names, so counting up ends.
    for (uint64_t number = 0; name.IsEmpty() || table.count(name) != 0; ++number)
        name = CAString("MC") + CAString::ConstructFromUInt64(number);
    table[name] = list;
    return name;
}

std::shared_ptr<Resource> PageRepository::PutResource(const CAString& name,
                                                      std::shared_ptr<Resource> resource)
{
    NameTable* table = resource ? TableOf(resource->GetKind()) : nullptr;
    if (!table)
        return nullptr;
    Locker lock(m_repository->GetLock());
    std::shared_ptr<Resource>& slot = (*table)[name];
    std::swap(slot, resource);
    return resource;
}

void PageRepository::CopyFont(const CAString& name, PageRepository& target)
{
    if (std::shared_ptr<Resource> font = GetResource(name, ERK_Font))
        target.PutResource(name, std::move(font));
}

CZelk_Font PageRepository::GetFont(const TextAttributes& attributes)
{
    Locker lock(m_repository->GetLock());
    const CAString& fontName = attributes.secondName.IsEmpty() ? attributes.fontName : attributes.secondName;
    CAString name;
    std::shared_ptr<Resource> font = attributes.style != 0 ? FindFontById(attributes.style, ERK_Font, name)
                                                           : FindFontByName(fontName, ERK_Font, name);
    if (!font) {
        PDFObjectName request(fontName);
        font = m_repository->GetResource(&request, ERK_Font, attributes.style);
        if (!font)
            return CZelk_Font();
        name = GetName(font);
    }
    return CZelk_Font::ConstructFromResource(name, std::dynamic_pointer_cast<FontResource>(font));
}

std::shared_ptr<Resource> PageRepository::FindFontById(int32_t id, int32_t kind, CAString& name)
{
    const NameTable* table = TableOf(kind);
    if (!table)
        return nullptr;
    Locker lock(m_repository->GetLock());
    for (const auto& [key, resource] : *table) {
        if (resource && resource->GetId() == id) {
            name = key;
            return resource;
        }
    }
    return m_parent ? m_parent->FindFontById(id, kind, name) : nullptr;
}

std::shared_ptr<Resource> PageRepository::FindFontByName(const CAString& fontName, int32_t kind,
                                                         CAString& name)
{
    const NameTable* table = TableOf(kind);
    if (!table)
        return nullptr;
    Locker lock(m_repository->GetLock());
    for (const auto& [key, resource] : *table) {
        const auto* font = dynamic_cast<const FontResource*>(resource.get());
        if (font && font->GetDisplayName() == fontName) {
            name = key;
            return resource;
        }
    }
    return m_parent ? m_parent->FindFontByName(fontName, kind, name) : nullptr;
}

void PageRepository::TakeUse(const std::shared_ptr<Resource>& resource, bool holding)
{
    try {
        m_repository->AddUser(resource);
    } catch (...) {
        // A resource that could not load again counts no use, so none is held.
        if (holding) {
            Locker lock(m_repository->GetLock());
            m_holding.erase(resource.get());
        }
        throw;
    }
}

void PageRepository::ReleaseKind(int32_t kind)
{
    const NameTable* table = TableOf(kind);
    if (!table)
        return;
    if (m_uses == Uses::Page) {
        std::vector<std::shared_ptr<Resource>> held;
        {
            Locker lock(m_repository->GetLock());
            for (auto entry = m_holding.begin(); entry != m_holding.end();) {
                if (entry->second->GetKind() == kind) {
                    held.push_back(std::move(entry->second));
                    entry = m_holding.erase(entry);
                } else {
                    ++entry;
                }
            }
        }
        for (const std::shared_ptr<Resource>& resource : held)
            m_repository->Release(resource);
        return;
    }
    if (m_uses != Uses::Counted)
        return;
    // Taken out under the lock and given back after it: unloading a resource must neither meet a
    // table it is changing nor hold the document's lock (a resource's state lock comes first).
    std::vector<std::shared_ptr<Resource>> resources;
    {
        Locker lock(m_repository->GetLock());
        for (const auto& [name, resource] : *table)
            if (resource)
                resources.push_back(resource);
    }
    for (const std::shared_ptr<Resource>& resource : resources)
        m_repository->Release(resource);
}

void PageRepository::ReleaseAll()
{
    for (int32_t kind = 0; kind < kKindCount; ++kind)
        ReleaseKind(kind);
}

void PageRepository::ReleaseXObject(const CAString& name)
{
    if (m_uses != Uses::Counted && m_uses != Uses::Page)
        return;
    std::shared_ptr<Resource> resource;
    {
        Locker lock(m_repository->GetLock());
        const NameTable& table = m_names[ERK_XObject];
        if (auto found = table.find(name); found != table.end())
            resource = found->second;
        // A page's dictionary gives back the use it holds, once.
        if (resource && m_uses == Uses::Page && m_holding.erase(resource.get()) == 0)
            resource.reset();
    }
    if (resource)
        m_repository->Release(resource);
}

void PageRepository::HoldKind(int32_t kind)
{
    const NameTable* table = TableOf(kind);
    if (!table || m_uses != Uses::Page)
        return;
    std::vector<std::shared_ptr<Resource>> taken;
    {
        Locker lock(m_repository->GetLock());
        for (const auto& [name, resource] : *table)
            if (resource && CountsUse(kind) && m_holding.try_emplace(resource.get(), resource).second)
                taken.push_back(resource);
    }
    // Counted outside the lock, as in GetResource; on a failure the uses not yet taken are not
    // held either.
    for (size_t i = 0; i < taken.size(); ++i) {
        try {
            TakeUse(taken[i], true);
        } catch (...) {
            Locker lock(m_repository->GetLock());
            for (size_t rest = i + 1; rest < taken.size(); ++rest)
                m_holding.erase(taken[rest].get());
            throw;
        }
    }
}

void PageRepository::ReleaseHeld()
{
    // Taken out under the lock and given back after it, as in ReleaseKind.
    std::vector<std::shared_ptr<Resource>> held;
    {
        Locker lock(m_repository->GetLock());
        held.swap(m_held);
        for (auto& [key, resource] : m_holding)
            held.push_back(std::move(resource));
        m_holding.clear();
    }
    for (const std::shared_ptr<Resource>& resource : held)
        m_repository->Release(resource);
}

void PageRepository::ClearFontNames()
{
    Locker lock(m_repository->GetLock());
    m_names[ERK_Font].clear();
}

std::unique_ptr<PDFObjectDictionary> PageRepository::Save()
{
    Locker lock(m_repository->GetLock());
    auto saved = std::make_unique<PDFObjectDictionary>();
    for (int32_t kind = 0; kind < kKindCount; ++kind) {
        const NameTable& table = m_names[static_cast<size_t>(kind)];
        const std::set<CAString>& kept = m_keptAsRead[static_cast<size_t>(kind)];
        if (table.empty() && kept.empty())
            continue;
        auto named = std::make_unique<PDFObjectDictionary>();
        for (const auto& [name, resource] : table) {
            if (!resource)
                continue;
            if (kind == ERK_Font)
                if (std::unique_ptr<PDFObject> read = DirectFontAsRead(name, *resource)) {
                    named->Set(name, std::move(read));
                    continue;
                }
            if (std::unique_ptr<PDFObject> object = resource->Save(*m_repository))
                named->Set(name, std::move(object));
        }
        // A name the tables gave a resource meanwhile is written as that resource.
        for (const CAString& name : kept) {
            std::shared_ptr<PDFObject> held;
            const PDFObject* read = named->Get(name) ? nullptr : ReadEntry(name, kind, held);
            if (read)
                named->Set(name, read->Clone());
        }
        saved->Set(CAString(kKindNames[kind].key), std::move(named));
    }
    if (saved->Count() == 0)
        return nullptr;
    return saved;
}

std::unique_ptr<PDFObject> PageRepository::DirectFontAsRead(const CAString& name, const Resource& font) const
{
    const auto entered = m_directFonts.find(name);
    if (entered == m_directFonts.end() || entered->second.lock().get() != &font)
        return nullptr;
    std::shared_ptr<PDFObject> held;
    const PDFObject* read = ReadEntry(name, ERK_Font, held);
    return read && read->GetType() == EPOT_Dictionary ? read->Clone() : nullptr;
}

std::unique_ptr<PDFObjectDictionary> PageRepository::SaveOverRead()
{
    std::unique_ptr<PDFObjectDictionary> written = Save();
    std::shared_ptr<PDFObjectDictionary> read;
    {
        Locker lock(m_repository->GetLock());
        read = m_resources;
    }
    if (!read)
        return written;
    auto saved = CloneAs(*read);
    if (!written)
        return saved->Count() == 0 ? nullptr : std::move(saved);
    for (const auto& [key, value] : *written) {
        const auto* names = ObjectCast<PDFObjectDictionary>(value.get());
        std::shared_ptr<PDFObject> held;
        const auto* readNames =
            ObjectCast<PDFObjectDictionary>(Resolve(saved->Get(key), *m_repository, held));
        if (!names || !readNames) {
            saved->Set(key, *value);
            continue;
        }
        // The kind's names as read, those the tables wrote replacing theirs.
        auto merged = CloneAs(*readNames);
        for (const auto& [name, object] : *names)
            if (object)
                merged->Set(name, *object);
        saved->Set(key, std::move(merged));
    }
    return saved;
}

void PageRepository::EnterEveryName()
{
    std::shared_ptr<PDFObjectDictionary> read;
    {
        Locker lock(m_repository->GetLock());
        read = m_resources;
    }
    if (!read)
        return;
    for (int32_t kind = 0; kind < kKindCount; ++kind) {
        // Fonts stay as read: a font's writer builds its dictionary from what the engine made of
        // it (a standard font without Encoding comes back with WinAnsiEncoding), which is only
        // sound for fonts the content itself named.
        if (kind == ERK_Properties || kind == ERK_Font)
            continue;
        std::shared_ptr<PDFObject> held;
        const auto* names =
            ObjectCast<PDFObjectDictionary>(Resolve(read->Get(kKindNames[kind].key), *m_repository, held));
        if (!names)
            continue;
        for (const auto& [name, value] : *names) {
            try {
                GetResource(name, kind);
            } catch (const CZelk_Exception&) {
                // Left as read: SaveOverRead keeps the entry of the copy.
            }
        }
    }
}

} // namespace Zelk
