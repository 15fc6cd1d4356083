// One Office add-in module: the exports of a library of one class, the Connect class of the build
// this module is compiled for (ZELK_ADDIN_DELIVERABLE), and the module's pictures.
#include "app/shell/core/Resources.h"
#include "office/addin/AddinBuild.h"
#include "office/addin/Connect.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ClassLayer.h"

namespace Zelk::Addin {
// The module's resource table, made from its picture folder when it is built.
App::ResourceModule GetModuleResources();
} // namespace Zelk::Addin

using namespace Zelk;
using namespace Zelk::Com;

namespace {

const Addin::AddinBuild& ThisBuild()
{
    static const Addin::AddinBuild& build = *Addin::FindAddinBuild(ZELK_ADDIN_DELIVERABLE);
    return build;
}

HRESULT CreateConnect(IUnknown* outer, const IID& iid, void** object)
{
    return Addin::CreateConnect(ThisBuild(), Addin::GetModuleResources(), outer, iid, object);
}

constinit ClassFactory g_factory(&CreateConnect);

std::string ThisModule()
{
    return ModulePathOf(reinterpret_cast<const void*>(&CreateConnect));
}

} // namespace

#define ZELK_EXPORT extern "C" __attribute__((visibility("default")))

ZELK_EXPORT HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** object)
{
    return GetSingleClassObject(ThisBuild().clsid, g_factory, clsid, iid, object);
}

ZELK_EXPORT HRESULT DllCanUnloadNow()
{
    return CanUnloadModule();
}

ZELK_EXPORT HRESULT DllRegisterServer()
{
    return Addin::RegisterAddin(ThisBuild(), ThisModule());
}

ZELK_EXPORT HRESULT DllUnregisterServer()
{
    return Addin::UnregisterAddin(ThisBuild(), ThisModule());
}
