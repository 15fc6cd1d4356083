#include "engine/objects/resources/Resource.h"

#include "engine/objects/base/CriticalSection.h"
#include "engine/objects/base/Exceptions.h"

namespace Zelk {

namespace {

// State locks the thread holds through queries: a query inside a query never loads anything, for
// the document's lock must be taken before a state lock, never while one is held.
thread_local int t_heldStateLocks = 0;

} // namespace

ResourceStateLock::ResourceStateLock(std::recursive_mutex& mutex) : m_lock(mutex)
{
    ++t_heldStateLocks;
}

ResourceStateLock::~ResourceStateLock()
{
    if (m_lock.owns_lock())
        --t_heldStateLocks;
}

ResourceStateLock::ResourceStateLock(ResourceStateLock&& other) noexcept : m_lock(std::move(other.m_lock)) {}

bool ResourceStateLock::IsHeldByThisThread()
{
    return t_heldStateLocks > 0;
}

Resource::~Resource() = default;

void Resource::SetReference(const PDFObjectReference& reference)
{
    m_reference =
        std::make_unique<PDFObjectReference>(reference.GetObjectNumber(), reference.GetGeneration());
}

void Resource::Load(PDFObject& object, ResourceContext& context)
{
    const ResourceStateLock lock(m_stateMutex);
    if (m_loaded)
        return;
    m_loadedFrom = &context;
    if (const auto* reference = ObjectCast<PDFObjectReference>(&object)) {
        // A copy first: the reference given may be this resource's own, which SetReference
        // replaces.
        const PDFObjectReference copy(reference->GetObjectNumber(), reference->GetGeneration());
        // The reference is kept when it names the same object: other threads may be reading it
        // (GetReference) while the resource is loaded again.
        if (!m_reference || m_reference->GetObjectNumber() != copy.GetObjectNumber() ||
            m_reference->GetGeneration() != copy.GetGeneration())
            SetReference(copy);
        // The file's cache owns the object; holding it keeps it alive while it is read.
        const std::shared_ptr<PDFObject> target = context.LoadObject(copy);
        DoLoad(*target, context);
    } else {
        DoLoad(object, context);
    }
    m_loaded = true;
}

void Resource::LoadAgain(ResourceContext& context)
{
    const ResourceStateLock lock(m_stateMutex);
    if (m_loaded || !m_reference)
        return;
    PDFObjectReference reference(m_reference->GetObjectNumber(), m_reference->GetGeneration());
    Load(reference, context);
}

void Resource::LoadAgainNow()
{
    const ResourceStateLock lock(m_stateMutex);
    if (!m_loaded || !m_reference || !m_loadedFrom)
        return;
    const PDFObjectReference reference(m_reference->GetObjectNumber(), m_reference->GetGeneration());
    DoUnload();
    m_loaded = false;
    Reload(*m_loadedFrom, reference);
}

std::unique_ptr<PDFObject> Resource::Save(ResourceContext& context)
{
    std::unique_ptr<PDFObject> saved = DoSave(context);
    if (const auto* reference = ObjectCast<PDFObjectReference>(saved.get()))
        SetReference(*reference);
    return saved;
}

void Resource::Unload()
{
    const ResourceStateLock lock(m_stateMutex);
    if (!m_loaded || !m_reference)
        return;
    DoUnload();
    m_loaded = false;
}

void Resource::UnloadUnless(const std::function<bool()>& inUse)
{
    const ResourceStateLock lock(m_stateMutex);
    if (!m_loaded || !m_reference || inUse())
        return;
    DoUnload();
    m_loaded = false;
}

std::unique_ptr<PDFObject> Resource::CloneReference() const
{
    if (!m_reference)
        return nullptr;
    return std::make_unique<PDFObjectReference>(m_reference->GetObjectNumber(), m_reference->GetGeneration());
}

ResourceStateLock Resource::LockLoaded() const
{
    // A query inside a query never loads: the thread holds a state lock already, and loading
    // takes the document's lock, which must not be taken while another resource's state is held.
    const bool nested = ResourceStateLock::IsHeldByThisThread();
    ResourceStateLock lock(m_stateMutex);
    if (nested || m_loaded || !m_reference || !m_loadedFrom)
        return lock;
    // Loaded again under the lock the query goes on holding, so that no unloading comes between
    // the loading and the query (Load takes the same recursive lock).
    const PDFObjectReference reference(m_reference->GetObjectNumber(), m_reference->GetGeneration());
    const_cast<Resource*>(this)->Reload(*m_loadedFrom, reference);
    return lock;
}

void Resource::Reload(ResourceContext& context, const PDFObjectReference& reference)
{
    // Without the document's lock: the state lock comes first (see Load).
    try {
        PDFObjectReference copy(reference.GetObjectNumber(), reference.GetGeneration());
        Load(copy, context);
    } catch (const CZelk_Exception&) {
        // The query answers as for a resource that never loaded.
    }
}

} // namespace Zelk
