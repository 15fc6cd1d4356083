#pragma once

// What the objects that stand in for an Office application are built on: the reference count and
// QueryInterface of a class implementing one or more interfaces, making such an object, and
// handing a reference out through an out-parameter.
#include <atomic>
#include <memory>
#include <utility>

#include "office/automation/Automation.h"

namespace Zelk::Office {

// The IUnknown members of Derived, which implements Interfaces (each one of IUnknown's) and
// answers Find(iid) with the interface pointer of that identity or null.
template <typename Derived, typename... Interfaces> class Object : public Interfaces...
{
public:
    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object)
            return Com::E_POINTER;
        *object = static_cast<Derived*>(this)->Find(iid);
        if (!*object)
            return Com::E_NOINTERFACE;
        AddRef();
        return Com::S_OK;
    }
    uint32_t AddRef() override { return ++m_references; }
    uint32_t Release() override { return Com::ReleaseReference(static_cast<Derived*>(this), m_references); }

private:
    std::atomic<uint32_t> m_references{1};
};

// A new object; the pointer holds its one reference.
template <typename T, typename... Args> ComPtr<T> MakeObject(Args&&... args)
{
    return ComPtr<T>(std::make_unique<T>(std::forward<Args>(args)...).release());
}

// Hands a reference of the object (or null) out through an out-parameter.
template <typename Out, typename T> HRESULT GiveOut(Out** out, const ComPtr<T>& object)
{
    if (!out)
        return Com::E_POINTER;
    *out = object.Get();
    if (*out)
        (*out)->AddRef();
    return Com::S_OK;
}

} // namespace Zelk::Office
