#pragma once

// What a class library builds its classes on: the library's count of live objects and server
// locks (DllCanUnloadNow answers from it) and a factory that makes one class's objects. A
// library keeps one factory per class for its whole life.
#include <atomic>
#include <memory>
#include <utility>

#include "platform/com/Unknown.h"

namespace Zelk::Com {

// Live objects and LockServer locks of this library (each library has its own). Hidden: an inline
// variable of default visibility is one object for the whole process (the loader unifies it across
// libraries), so that an object of one library held by another would keep both busy.
[[gnu::visibility("hidden")]] inline std::atomic<long> g_moduleLocks{0};

// Counts one live object of the library for as long as it lives (a member of each class).
struct ModuleReference
{
    ModuleReference() { ++g_moduleLocks; }
    ~ModuleReference() { --g_moduleLocks; }
    ModuleReference(const ModuleReference&) = delete;
    ModuleReference& operator=(const ModuleReference&) = delete;
};

// DllCanUnloadNow's answer: S_OK when no object and no lock is left. The class layer keeps
// libraries loaded all the same.
inline HRESULT CanUnloadModule()
{
    return g_moduleLocks == 0 ? S_OK : S_FALSE;
}

class ClassFactory final : public IClassFactory
{
public:
    // Makes an object: checks the outer object (CheckAggregation) and answers as CreateInstance.
    using Creator = HRESULT (*)(IUnknown* outer, const IID& iid, void** object);

    explicit constexpr ClassFactory(Creator create) : m_create(create) {}

    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid != IID_IUnknown && iid != IID_IClassFactory) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    // The factory lives as long as its library: references only keep the library busy.
    uint32_t AddRef() override { return static_cast<uint32_t>(++g_moduleLocks); }
    uint32_t Release() override { return static_cast<uint32_t>(--g_moduleLocks); }
    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        return m_create(outer, iid, object);
    }
    HRESULT LockServer(bool lock) override
    {
        lock ? ++g_moduleLocks : --g_moduleLocks;
        return S_OK;
    }

private:
    Creator m_create;
};

// What DllGetClassObject of a library of one class answers: its factory for that class id, nothing
// for any other.
inline HRESULT GetSingleClassObject(const CLSID& served, ClassFactory& factory, const CLSID& clsid,
                                    const IID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (clsid != served)
        return CLASS_E_CLASSNOTAVAILABLE;
    return factory.QueryInterface(iid, object);
}

// CreateInstance of a class that refuses aggregation: E_POINTER without the out-parameter (else
// it is cleared first), the refusal of an outer object, else the answer of a new object of the
// class (made from the arguments, reached through its Interface) to the interface asked for; the
// object goes when it answers nothing.
template <typename Class, typename Interface, typename... Args>
HRESULT CreateUnaggregated(IUnknown* outer, const IID& iid, void** object, Args&&... args)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (const HRESULT allowed = CheckAggregation(outer, iid, false); FAILED(allowed))
        return allowed;
    Interface* created = std::make_unique<Class>(std::forward<Args>(args)...).release();
    created->AddRef();
    const HRESULT answer = created->QueryInterface(iid, object);
    created->Release();
    return answer;
}

} // namespace Zelk::Com
