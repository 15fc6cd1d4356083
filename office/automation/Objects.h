#pragma once

// What the objects that stand in for an Office application are built on: the reference count and
// QueryInterface of a class implementing one or more interfaces (one object of Word, Excel and
// PowerPoint at once, answering as its kind), making such an object, handing a reference out
// through an out-parameter, and a fixed count of items.
#include <atomic>
#include <memory>
#include <utility>

#include "office/automation/Applications.h"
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

// The interface of an object implementing just one: itself for IUnknown, IDispatch and the
// interface's identity, null for anything else.
template <typename Interface> void* FindSingle(Interface* self, const IID& iid, const IID& own)
{
    return iid == Com::IID_IUnknown || iid == Com::IID_IDispatch || iid == own ? self : nullptr;
}

// Which application an object standing in for Word's, Excel's and PowerPoint's answers as.
enum class ApplicationKind
{
    Word,
    Excel,
    PowerPoint,
};

// The interface of an object that implements one object of the three applications (Word, Excel
// and PowerPoint being the template's order): IUnknown and IDispatch through Word's, the kind's
// own interface by its identity, null for anything else.
template <typename Word, typename Excel, typename PowerPoint, typename Self>
void* FindOfKind(Self* self, ApplicationKind kind, const IID& iid, const IID& wordIid, const IID& excelIid,
                 const IID& powerPointIid)
{
    Word* word = self;
    if (iid == Com::IID_IUnknown || iid == Com::IID_IDispatch)
        return static_cast<IDispatch*>(word);
    switch (kind) {
    case ApplicationKind::Word:
        return iid == wordIid ? word : nullptr;
    case ApplicationKind::Excel:
        return iid == excelIid ? static_cast<Excel*>(self) : nullptr;
    case ApplicationKind::PowerPoint:
        return iid == powerPointIid ? static_cast<PowerPoint*>(self) : nullptr;
    }
    return nullptr;
}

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

// A count of items that does not change: a presentation's slides as a stand-in knows them.
class FixedCount final : public Object<FixedCount, IItemCount>
{
public:
    explicit FixedCount(int32_t count) : m_count(count) {}
    void* Find(const IID& iid) { return FindSingle<IItemCount>(this, iid, IID_IItemCount); }
    HRESULT get_Count(int32_t* value) override
    {
        return value ? (*value = m_count, Com::S_OK) : Com::E_POINTER;
    }

private:
    int32_t m_count;
};

} // namespace Zelk::Office
