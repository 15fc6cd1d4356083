#pragma once

// Resource: the base of everything a content stream uses by name (graphics states, colour
// spaces, patterns, shadings, XObjects, fonts). A resource loads itself from its PDF object on
// demand, writes itself back, and can drop what it loaded and load it again later from the
// indirect object it came from. It owns a copy of that object's reference; resources themselves
// are always held through shared pointers (the document's Repository, the resource dictionaries
// and the content elements that use them each hold one).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "engine/objects/resources/ResourceContext.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

// The kind of a resource. Properties (marked-content property lists) exist only as names in a
// resource dictionary: no resource class has that kind.
enum ResourceKind : int32_t
{
    ERK_GraphicsState = 0,
    ERK_ColorSpace = 1,
    ERK_Pattern = 2,
    ERK_Shading = 3,
    ERK_XObject = 4,
    ERK_Font = 5,
    ERK_Properties = 6,
};

// The kinds that the Repository caches and its factories build (0 to 5).
constexpr bool IsCachedResourceKind(int32_t kind)
{
    return kind >= ERK_GraphicsState && kind <= ERK_Font;
}

// The state lock of one resource as a query holds it (see Resource::LockLoaded), for a scope.
class ResourceStateLock
{
public:
    explicit ResourceStateLock(std::recursive_mutex& mutex);
    ~ResourceStateLock();
    ResourceStateLock(ResourceStateLock&& other) noexcept;
    ResourceStateLock(const ResourceStateLock&) = delete;
    ResourceStateLock& operator=(const ResourceStateLock&) = delete;
    ResourceStateLock& operator=(ResourceStateLock&&) = delete;

    // Whether the calling thread holds the state lock of any resource.
    static bool IsHeldByThisThread();

private:
    std::unique_lock<std::recursive_mutex> m_lock;
};

class Resource
{
public:
    // Not loaded, no reference. id is a font's identity among the fonts of a document, 0 for
    // every other kind.
    Resource(int32_t kind, int32_t id) : m_kind(kind), m_id(id) {}
    virtual ~Resource();
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    int32_t GetKind() const { return m_kind; }
    int32_t GetId() const { return m_id; }
    bool IsLoaded() const { return m_loaded.load(); }
    // The indirect object the resource comes from (lent); null when it has none.
    const PDFObjectReference* GetReference() const { return m_reference.get(); }
    // The resource's reference becomes a copy of the given one.
    void SetReference(const PDFObjectReference& reference);

    // Nothing when already loaded. A reference becomes the resource's reference and is resolved
    // through the context's file (a number the file lacks gives the null object); DoLoad then
    // reads the object. Loaded afterwards; an exception from DoLoad leaves the resource not
    // loaded and passes to the caller. Loading and unloading hold the resource's state lock.
    // Locks: the state lock is taken before the document's lock, never while the thread holds
    // the document's lock (loading reads objects through the file, which takes that lock), so
    // a cached resource is loaded and unloaded outside the document's lock.
    virtual void Load(PDFObject& object, ResourceContext& context);
    // Load from the resource's own reference, when it has one and is not loaded. The test and the
    // loading both hold the state lock, as unloading does: an unloading under way finishes first
    // and the resource is then loaded again, so whoever counted a use gets a loaded resource.
    void LoadAgain(ResourceContext& context);
    // What DoSave gives, owned by the caller (null for nothing to write). When that is a
    // reference, the resource's reference becomes a copy of it.
    virtual std::unique_ptr<PDFObject> Save(ResourceContext& context);
    // Frees the loaded data, but only of a loaded resource that has a reference to be loaded
    // from again; a resource made from a direct object stays loaded until it is destroyed.
    virtual void Unload();
    // Unload, unless inUse, asked under the state lock, says that someone took the resource
    // again: a use counted after the caller let go of the document's lock keeps it loaded.
    void UnloadUnless(const std::function<bool()>& inUse);

protected:
    // Reads the resource from a direct object (never a reference). Raises the engine's
    // exceptions for an object the class cannot use.
    virtual void DoLoad(PDFObject& object, ResourceContext& context) = 0;
    // The object to write for the resource, owned by the caller, or null. A resource with a
    // reference hands over a copy of it; one made from a direct object returns a direct object
    // or a reference to an object it has just added to the file.
    virtual std::unique_ptr<PDFObject> DoSave(ResourceContext& context) = 0;
    // Frees what DoLoad read.
    virtual void DoUnload() = 0;

    // Frees what the resource holds and loads it again from its reference through the context it
    // was last loaded from, for a query under LockLoaded that finds what is held unfit for it (a
    // picture held smaller than it is drawn). Nothing without a reference or context, or when
    // not loaded; errors leave the resource unloaded, as Reload does.
    void LoadAgainNow();

    // A copy of the resource's reference, for DoSave; null without one.
    std::unique_ptr<PDFObject> CloneReference() const;
    // The resource no longer stands for the object it was read from (its owner changed what it
    // holds): it has no reference, so that it is neither loaded again from that object nor
    // written as that object, until its next save gives it one.
    void ClearReference() { m_reference.reset(); }

    // Holds the resource's state for a query that reads or fills what the resource loaded, so
    // that threads sharing the resource never see it half filled or unloaded under them. A
    // resource that was unloaded (its use count fell to 0 while someone still held it) is first
    // loaded again, through the context it was loaded from (outside the document's lock, see
    // Load); if that fails the query sees the resource unloaded.
    ResourceStateLock LockLoaded() const;

private:
    // Loads the resource again from its reference; errors leave it unloaded.
    void Reload(ResourceContext& context, const PDFObjectReference& reference);

    mutable std::recursive_mutex m_stateMutex;
    std::atomic<bool> m_loaded{false};
    // The context the resource was last loaded through (borrowed: the document's repository
    // outlives the queries on its resources), for loading it again.
    ResourceContext* m_loadedFrom = nullptr;
    std::unique_ptr<PDFObjectReference> m_reference;
    int32_t m_kind;
    int32_t m_id;
};

} // namespace Zelk
