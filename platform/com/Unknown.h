#pragma once

// The class layer's interfaces: reference-counted objects asked for their interfaces by identity
// (IUnknown), the owning pointer that releases them (ComPtr), class factories, the dispatch base,
// and the rules for texts and aggregation. There are no apartments here: calls on one object must
// still come one at a time unless its class says otherwise.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/com/Errors.h"
#include "platform/com/Guid.h"

namespace Zelk::Com {

inline constexpr IID IID_IUnknown = MakeGuid("{00000000-0000-0000-C000-000000000046}");
inline constexpr IID IID_IClassFactory = MakeGuid("{00000001-0000-0000-C000-000000000046}");
inline constexpr IID IID_IDispatch = MakeGuid("{00020400-0000-0000-C000-000000000046}");

class IUnknown
{
public:
    // The object's interface of the identity, with a reference for the caller; E_NOINTERFACE (and
    // a null result) when it has none, E_POINTER without a place for the result.
    virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
    virtual uint32_t AddRef() = 0;
    // Drops a reference; the object goes with the last one. The count left.
    virtual uint32_t Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

class IClassFactory : public IUnknown
{
public:
    // A new object (or the class's one object) asked for by interface. outer: the aggregating
    // object, or null.
    virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) = 0;
    virtual HRESULT LockServer(bool lock) = 0;
};

// The dispatch interface of the dual classes. There is no late binding here and no type library:
// callers call the class's own members, whose order the class keeps and whose dispatch ids it
// names as constants. These four members therefore answer "no type information".
class IDispatch : public IUnknown
{
public:
    virtual HRESULT GetTypeInfoCount(uint32_t* count)
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    virtual HRESULT GetTypeInfo(uint32_t, uint32_t, void** info)
    {
        if (info)
            *info = nullptr;
        return E_NOTIMPL;
    }
    virtual HRESULT GetIDsOfNames(const IID&, const char16_t* const*, uint32_t, uint32_t, int32_t*)
    {
        return E_NOTIMPL;
    }
    virtual HRESULT Invoke(int32_t, const IID&, uint32_t, uint16_t, void*, void*, void*, uint32_t*)
    {
        return E_NOTIMPL;
    }
};

// The reference count of an object: Release deletes the object with its last reference.
template <typename T> uint32_t ReleaseReference(T* object, std::atomic<uint32_t>& count)
{
    const uint32_t left = --count;
    if (left == 0)
        delete object;
    return left;
}

// A factory's answer to an outer object: a class that may be aggregated takes one only together
// with IID_IUnknown (the aggregate needs the inner object's own unknown); a class that refuses
// aggregation takes none. S_OK when creation may go on.
inline HRESULT CheckAggregation(const IUnknown* outer, const IID& iid, bool mayAggregate)
{
    if (!outer)
        return S_OK;
    return mayAggregate && iid == IID_IUnknown ? S_OK : CLASS_E_NOAGGREGATION;
}

// Texts in and out of the classes (the Windows form's BSTR). An input is a view of UTF-16: a null
// text is the empty text, and a text ends at its first NUL.
inline std::u16string_view InputText(std::u16string_view text)
{
    return text.substr(0, text.find(u'\0'));
}
inline std::u16string_view InputText(const char16_t* text)
{
    return text ? std::u16string_view(text) : std::u16string_view();
}
// An output goes to the caller's string; E_POINTER without one.
inline HRESULT OutputText(std::u16string* out, std::u16string_view text)
{
    if (!out)
        return E_POINTER;
    out->assign(text);
    return S_OK;
}

// Owns one reference to an interface and releases it when it goes.
template <typename T> class ComPtr
{
public:
    ComPtr() = default;
    // Takes over a reference the caller already holds.
    explicit ComPtr(T* adopted) : m_object(adopted) {}
    ComPtr(const ComPtr& other) : m_object(other.m_object)
    {
        if (m_object)
            m_object->AddRef();
    }
    ComPtr(ComPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~ComPtr() { Reset(); }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    void Reset()
    {
        if (m_object)
            std::exchange(m_object, nullptr)->Release();
    }
    // The place for an out-parameter: what was held is released first.
    T** Put()
    {
        Reset();
        return &m_object;
    }
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }
    // Gives the reference up to the caller.
    T* Detach() { return std::exchange(m_object, nullptr); }

    // The object's interface U, or an empty pointer.
    template <typename U> ComPtr<U> As(const IID& iid) const
    {
        ComPtr<U> other;
        if (m_object)
            m_object->QueryInterface(iid, other.PutVoid());
        return other;
    }

private:
    T* m_object = nullptr;
};

} // namespace Zelk::Com
