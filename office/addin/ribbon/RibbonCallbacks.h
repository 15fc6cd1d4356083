#pragma once

// The ribbon builds' side of the ribbon: the ribbon text Office asks for, and the callbacks the
// text names, found by name and called through the object's dispatch interface.
#include <string>

#include "app/shell/core/Resources.h"
#include "office/addin/AddinBuild.h"
#include "office/addin/ribbon/RibbonBuild.h"
#include "office/automation/Ribbon.h"

namespace Zelk::Addin {

struct RibbonContext
{
    const AddinBuild& build;
    const RibbonBuild& ribbon;
    App::ResourceModule resources;
    Com::IDispatch* application; // null before connection and after disconnection
};

// The main edition's text, its byte-order mark first: E_POINTER without a place for it,
// E_OUTOFMEMORY when the module has no such text.
Com::HRESULT GetCustomUI(const RibbonContext& context, std::u16string* text);
// The dispatch ids of the names; DISP_E_UNKNOWNNAME (the id -1) for a name the build has not.
Com::HRESULT GetCallbackIds(const RibbonContext& context, const char16_t* const* names, uint32_t count,
                            int32_t* ids);
// Calls the callback of the id with the arguments (the ribbon control first, then the pressed
// flag where the callback takes one); an out value goes to result. DISP_E_MEMBERNOTFOUND for an
// unknown id.
Com::HRESULT InvokeCallback(const RibbonContext& context, int32_t dispId,
                            const Office::DispatchParameters* parameters, Office::Variant* result);

} // namespace Zelk::Addin
