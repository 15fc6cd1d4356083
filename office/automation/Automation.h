#pragma once

// What the Office applications' object model and the add-ins share besides the interfaces
// themselves: the small Variant their optional arguments travel in, the picture object a button
// shows, and the helpers that turn a failing member call into ComError (the class layer's failure of
// a call on another program's object).
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/ComError.h"
#include "platform/com/Unknown.h"

namespace Zelk::Office {

using Com::ComError;
using Com::ComPtr;
using Com::HRESULT;
using Com::IDispatch;
using Com::IID;
using Com::IUnknown;

// An argument that was left out.
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = Com::MakeHResult(0x80020004);
// The tri-state values of the Office library.
inline constexpr int32_t msoTrue = -1;
inline constexpr int32_t msoFalse = 0;

struct Variant
{
    enum class Kind : uint8_t
    {
        Empty,
        Error, // number holds the code; DISP_E_PARAMNOTFOUND is "omitted"
        Int16,
        Int32,
        Bool, // number holds -1 or 0
        Text,
        Interface,
    };

    Kind kind = Kind::Empty;
    int32_t number = 0;
    std::u16string text;
    ComPtr<IUnknown> object;

    static Variant Missing() { return {Kind::Error, DISP_E_PARAMNOTFOUND, {}, {}}; }
    static Variant Short(int16_t value) { return {Kind::Int16, value, {}, {}}; }
    static Variant Int(int32_t value) { return {Kind::Int32, value, {}, {}}; }
    static Variant Boolean(bool value) { return {Kind::Bool, value ? -1 : 0, {}, {}}; }
    static Variant Text(std::u16string value) { return {Kind::Text, 0, std::move(value), {}}; }
    // Holds a reference of its own.
    static Variant Object(IUnknown* value)
    {
        if (value)
            value->AddRef();
        return {Kind::Interface, 0, {}, ComPtr<IUnknown>(value)};
    }

    bool IsMissing() const { return kind == Kind::Error && number == DISP_E_PARAMNOTFOUND; }
    bool IsNumber() const { return kind == Kind::Int16 || kind == Kind::Int32 || kind == Kind::Bool; }
};

// Arguments all left out.
inline std::vector<Variant> MissingArguments(size_t count)
{
    return std::vector<Variant>(count, Variant::Missing());
}

// The leading arguments, then as many left out as make count in all.
inline std::vector<Variant> LeadingArguments(std::vector<Variant> leading, size_t count)
{
    if (leading.size() < count)
        leading.resize(count, Variant::Missing());
    return leading;
}

// Raises ComError for a failing result; hands a success back.
inline HRESULT Check(HRESULT result, const IID& iid)
{
    if (Com::FAILED(result))
        throw ComError(result, iid);
    return result;
}

// The interface of an object, or ComError(E_NOINTERFACE).
template <typename T> ComPtr<T> Query(IUnknown* object, const IID& iid)
{
    ComPtr<T> result;
    if (!object)
        throw ComError(Com::E_POINTER, iid);
    Check(object->QueryInterface(iid, result.PutVoid()), iid);
    if (!result)
        throw ComError(Com::E_NOINTERFACE, iid);
    return result;
}

// The object a property of the owner gives out, or ComError(E_POINTER) when it gives none.
template <typename T, typename Owner>
ComPtr<T> Property(Owner& owner, HRESULT (Owner::*get)(T**), const IID& iid)
{
    ComPtr<T> result;
    Check((owner.*get)(result.Put()), iid);
    if (!result)
        throw ComError(Com::E_POINTER, iid);
    return result;
}

// A picture: its pixels, rows top to bottom, `channels` bytes each (3: red, green, blue; 1: grey).
struct Image
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 0;
    std::vector<uint8_t> pixels;
};

inline constexpr IID IID_IPictureDisp = Com::MakeGuid("{87BBD83F-611D-47DD-BEBB-D617EDEFFB5B}");

// A picture object that owns its image.
class IPictureDisp : public IDispatch
{
public:
    virtual HRESULT get_Width(int32_t* width) = 0;
    virtual HRESULT get_Height(int32_t* height) = 0;
    // The image the picture owns; valid as long as the picture.
    virtual const Image& Pixels() const = 0;
};

namespace detail {
class PictureObject final : public IPictureDisp
{
public:
    explicit PictureObject(Image image) : m_image(std::move(image)) {}
    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object)
            return Com::E_POINTER;
        *object = nullptr;
        if (iid != Com::IID_IUnknown && iid != Com::IID_IDispatch && iid != IID_IPictureDisp)
            return Com::E_NOINTERFACE;
        *object = static_cast<IPictureDisp*>(this);
        AddRef();
        return Com::S_OK;
    }
    uint32_t AddRef() override { return ++m_references; }
    uint32_t Release() override { return Com::ReleaseReference(this, m_references); }
    HRESULT get_Width(int32_t* width) override
    {
        return width ? (*width = m_image.width, Com::S_OK) : Com::E_POINTER;
    }
    HRESULT get_Height(int32_t* height) override
    {
        return height ? (*height = m_image.height, Com::S_OK) : Com::E_POINTER;
    }
    const Image& Pixels() const override { return m_image; }

private:
    std::atomic<uint32_t> m_references{1};
    Image m_image;
};
} // namespace detail

// A new picture object owning the image.
inline ComPtr<IPictureDisp> CreatePicture(Image image)
{
    return ComPtr<IPictureDisp>(std::make_unique<detail::PictureObject>(std::move(image)).release());
}

} // namespace Zelk::Office
