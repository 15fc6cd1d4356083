// libhembric.so: the class library of PDFHelperBHO. Registration adds the class and its entry in
// the user's list of browser helper objects (not loaded by the file manager); unregistration
// removes both.
#include "platform/com/ClassFactory.h"
#include "platform/com/ClassLayer.h"
#include "platform/com/Registration.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryFunctions.h"
#include "shell/iebho/PDFHelperBHO.h"

using namespace Zelk::Com;
using namespace Zelk::Shell;

namespace {

// Set up at compile time, so it is ready before any code of the library runs. This one factory
// serves every DllGetClassObject call.
constinit ClassFactory g_factory(&CreatePDFHelperBHO);

const AppIdScript kAppId{kHembricAppId, u"Zelk PDF Helper", u"Hembric.DLL"};

ClassScript Script()
{
    ClassScript script;
    script.clsid = CLSID_PDFHelperBHO;
    script.description = u"PDF Tavrel Helper";
    script.progId = std::u16string(kPDFHelperBHOProgId);
    script.versionIndependentProgId = std::u16string(kPDFHelperBHOIndependentProgId);
    script.appId = kHembricAppId;
    script.typeLib = FormatGuidText(kHembricTypeLib);
    // The address of a function in this library identifies the module, so the registered path
    // follows the place the library was loaded from.
    script.serverPath = ModulePathOf(reinterpret_cast<const void*>(&CreatePDFHelperBHO));
    return script;
}

std::u16string HelperKey()
{
    return std::u16string(kHelperListKey) + u"\\" + FormatGuidText(CLSID_PDFHelperBHO);
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid,
                                                                 void** object)
{
    return GetSingleClassObject(CLSID_PDFHelperBHO, g_factory, clsid, iid, object);
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow()
{
    return CanUnloadModule();
}

__attribute__((visibility("default"))) HRESULT DllRegisterServer()
{
    // The class goes first: if that fails, no list entry is written that would point to an
    // unregistered class.
    if (const HRESULT registered = RegisterModule(kAppId, Script()); FAILED(registered))
        return registered;
    using namespace Zelk::Platform;
    // The second value is tried only after the first was written. A failure here answers E_FAIL,
    // while the class registration above stays in place.
    return WriteRegistryString(HKEY_CURRENT_USER, HelperKey(), u"", u"Zelk PDF Helper") &&
                   WriteRegistryDword(HKEY_CURRENT_USER, HelperKey(), u"NoExplorer", 1)
               ? S_OK
               : E_FAIL;
}

__attribute__((visibility("default"))) HRESULT DllUnregisterServer()
{
    // The result is kept rather than returned, so the class is unregistered even when the list
    // entry could not be removed. A failure of UnregisterModule takes precedence; if only the list
    // entry failed, the answer is E_FAIL.
    const bool unlisted =
        Zelk::Platform::RemoveRegistryKey(Zelk::Platform::RegistryRoot::CurrentUser, HelperKey());
    const HRESULT unregistered = UnregisterModule(kAppId, Script());
    return FAILED(unregistered) ? unregistered : unlisted ? S_OK : E_FAIL;
}

} // extern "C"
