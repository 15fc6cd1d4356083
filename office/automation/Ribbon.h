#pragma once

// The ribbon of Office 2007 as add-ins give it: Office asks the add-in for its ribbon text, then
// finds the callbacks the text names through the add-in's dispatch interface (GetIDsOfNames) and
// calls them (Invoke) with the ribbon control first.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "office/automation/Automation.h"

namespace Zelk::Office {

inline constexpr IID IID_IRibbonExtensibility = Com::MakeGuid("{10D92268-604E-4F10-BFDE-8CFDEDF93744}");
inline constexpr IID IID_IRibbonControl = Com::MakeGuid("{4F47C7C5-5334-4248-92E1-876EA7CCB1CE}");

// Dispatch results.
inline constexpr HRESULT DISP_E_UNKNOWNNAME = Com::MakeHResult(0x80020006);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = Com::MakeHResult(0x80020003);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = Com::MakeHResult(0x8002000E);
inline constexpr uint16_t DISPATCH_METHOD = 1;
inline constexpr int16_t VARIANT_TRUE = -1;
inline constexpr int16_t VARIANT_FALSE = 0;

class IRibbonExtensibility : public IDispatch
{
public:
    // The ribbon text, UTF-16 with its byte-order mark first.
    virtual HRESULT GetCustomUI(std::u16string_view ribbonId, std::u16string* text) = 0;
};

// The control a callback is called for.
class IRibbonControl : public IDispatch
{
public:
    virtual HRESULT get_Id(std::u16string* id) = 0;
};

// What Invoke takes as its parameters (the void* of IDispatch::Invoke): the arguments in the
// member's order (the ribbon control first, then a pressed flag when the member takes one).
struct DispatchParameters
{
    std::vector<Variant> arguments;
};

} // namespace Zelk::Office
