/*
 * Pure interfaces for building toolbars, where results come back through out-parameters and
 * success or failure through the HRESULT. A caller goes from the bars to one bar, then to its
 * controls, and adds buttons or popups there; a popup leads to another controls collection, so
 * menus nest. New controls arrive as the base control type and need a Query for the button or
 * popup interface. Clicks travel the other way, from the button to a sink registered through
 * Advise.
 */
#pragma once

// The command bars of an Office application as add-ins use them: the collection of bars, a bar,
// its controls, buttons and popups, and the Click event of a button, which a sink receives once
// advised on the button's connection point.
#include <cstdint>
#include <string>
#include <string_view>

#include "office/automation/Automation.h"

namespace Zelk::Office {

// Query takes the C++ type and the identity separately and stores the result untyped, so the two
// must name the same interface; the compiler does not catch a mismatch.
inline constexpr IID IID_ICommandBars = Com::MakeGuid("{F0CB8A0F-01E0-46BE-A6F2-45B4392FFEB6}");
inline constexpr IID IID_ICommandBar = Com::MakeGuid("{E3EBEF3D-6629-4E8E-A43E-F974AA940A79}");
inline constexpr IID IID_ICommandBarControls = Com::MakeGuid("{EA185671-CA52-405A-9C17-2522A2CC1B23}");
inline constexpr IID IID_ICommandBarControl = Com::MakeGuid("{D23CC4A6-96DE-4859-A36E-F087C78F635A}");
inline constexpr IID IID_ICommandBarButton = Com::MakeGuid("{AE8A1C5F-6FCF-423C-8508-F6A2EFA3DE01}");
inline constexpr IID IID_ICommandBarPopup = Com::MakeGuid("{13C21335-E9B2-47D3-B79E-DFBFFE18629F}");
inline constexpr IID IID_ICommandBarButtonEvents = Com::MakeGuid("{28693CDC-E8E8-4E25-A3AB-BD2D27AAD806}");
inline constexpr IID IID_IConnectionPoint = Com::MakeGuid("{BBE0F5D4-26E8-43D3-82A0-1351CF0F8A72}");

// Control types and positions.
inline constexpr int32_t msoControlButton = 1;
inline constexpr int32_t msoControlPopup = 10;
inline constexpr int32_t msoBarTop = 1;
inline constexpr int32_t msoButtonIcon = 1;
// Down is -1, like msoTrue, so a comparison with 1 would miss a pressed button.
inline constexpr int32_t msoButtonDown = -1;
inline constexpr int32_t msoButtonUp = 0;

class ICommandBarButton;
// Needed ahead of its definition because a popup hands out the same kind of collection that holds
// it.
class ICommandBarControls;

class ICommandBarControl : public IDispatch
{
public:
    virtual HRESULT put_BeginGroup(bool value) = 0;
    // The view does not own its characters, so an implementation that keeps the caption must copy
    // them.
    virtual HRESULT put_Caption(std::u16string_view value) = 0;
    virtual HRESULT get_Tag(std::u16string* value) = 0;
    virtual HRESULT put_Tag(std::u16string_view value) = 0;
    virtual HRESULT Delete(const Variant& temporary) = 0;
};

class ICommandBarButton : public ICommandBarControl
{
public:
    virtual HRESULT get_State(int32_t* value) = 0;
    virtual HRESULT put_State(int32_t value) = 0;
    virtual HRESULT put_Style(int32_t value) = 0;
    virtual HRESULT put_Picture(IPictureDisp* value) = 0;
    virtual HRESULT put_Mask(IPictureDisp* value) = 0;
};

class ICommandBarPopup : public ICommandBarControl
{
public:
    virtual HRESULT get_Controls(ICommandBarControls** value) = 0;
};

class ICommandBarControls : public IDispatch
{
public:
    virtual HRESULT get_Count(int32_t* value) = 0;
    // 1-based.
    virtual HRESULT get_Item(const Variant& index, ICommandBarControl** value) = 0;
    // C++ callers must pass all five arguments. A plain popup is Variant::Int(10) followed by four
    // Variant::Missing().
    virtual HRESULT Add(const Variant& type, const Variant& id, const Variant& parameter,
                        const Variant& before, const Variant& temporary, ICommandBarControl** value) = 0;
};

class ICommandBar : public IDispatch
{
public:
    virtual HRESULT get_Name(std::u16string* value) = 0;
    virtual HRESULT get_Controls(ICommandBarControls** value) = 0;
    virtual HRESULT put_Visible(bool value) = 0;
};

class ICommandBars : public IDispatch
{
public:
    virtual HRESULT get_Count(int32_t* value) = 0;
    // 1-based.
    virtual HRESULT get_Item(const Variant& index, ICommandBar** value) = 0;
    virtual HRESULT Add(const Variant& name, const Variant& position, const Variant& menuBar,
                        const Variant& temporary, ICommandBar** value) = 0;
};

// What a button tells its advised sinks.
class ICommandBarButtonEvents : public IDispatch
{
public:
    // The control is a borrowed pointer; a sink that keeps it after the call needs its own
    // reference.
    virtual HRESULT Click(ICommandBarButton* control, bool* cancelDefault) = 0;
};

// Where sinks are advised (a button's events).
class IConnectionPoint : public IUnknown
{
public:
    // Keep the cookie, since Unadvise identifies the sink by nothing else.
    virtual HRESULT Advise(IUnknown* sink, uint32_t* cookie) = 0;
    virtual HRESULT Unadvise(uint32_t cookie) = 0;
};

} // namespace Zelk::Office
