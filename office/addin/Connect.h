#pragma once

// The add-in's creatable class: what Office loads, connects, tells of its start-up and shut-down
// and disconnects. One per module; the module's build row says what it does.
#include "app/shell/core/Resources.h"
#include "office/addin/AddinBuild.h"
#include "platform/com/Errors.h"
#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"

namespace Zelk::Addin {

// A new Connect object of the build, asked for by interface; starts the module's logger first.
Com::HRESULT CreateConnect(const AddinBuild& build, App::ResourceModule resources, Com::IUnknown* outer,
                           const Com::IID& iid, void** object);

// DllRegisterServer and DllUnregisterServer of the build's module (its file at modulePath): the
// class keys through the class layer, then the application's add-in key under the current user
// (its failures are not reported); unregistering removes both.
Com::HRESULT RegisterAddin(const AddinBuild& build, const std::string& modulePath);
Com::HRESULT UnregisterAddin(const AddinBuild& build, const std::string& modulePath);

} // namespace Zelk::Addin
