// libpravik.so: the class library of PDFIEConverter, the browser's "Zelk PDF" toolbar band.
// Registration adds the class and the band to the user's list of toolbars; unregistration
// removes both.
#include <cstdint>

#include "platform/com/ClassFactory.h"
#include "platform/com/ClassLayer.h"
#include "platform/com/Registration.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryFunctions.h"
#include "shell/ietoolbar/PDFIEConverter.h"

using namespace Zelk::Com;
using namespace Zelk::Shell;

namespace {

// constinit makes the compiler reject any start-up code for the factory, so it is ready before
// other static objects are constructed.
constinit ClassFactory g_factory(&CreatePDFIEConverter);

const AppIdScript kAppId{kPravikAppId, u"Pravik", u"Pravik.DLL"};

// Registration and unregistration both build their description here, so what is removed matches
// what was added.
ClassScript Script()
{
    ClassScript script;
    script.clsid = CLSID_PDFIEConverter;
    script.description = u"Zelk PDF Toolbar";
    script.progId = std::u16string(kPDFIEConverterProgId);
    script.versionIndependentProgId = std::u16string(kPDFIEConverterIndependentProgId);
    script.appId = kPravikAppId;
    script.typeLib = FormatGuidText(kPravikTypeLib);
    // The address of a function inside this library identifies the module, so the registered path
    // follows where the library was loaded from.
    script.serverPath = ModulePathOf(reinterpret_cast<const void*>(&CreatePDFIEConverter));
    return script;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid,
                                                                 void** object)
{
    return GetSingleClassObject(CLSID_PDFIEConverter, g_factory, clsid, iid, object);
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow()
{
    return CanUnloadModule();
}

__attribute__((visibility("default"))) HRESULT DllRegisterServer()
{
    // The class is registered before it is listed. If that fails the toolbar list is left
    // untouched.
    if (const HRESULT registered = RegisterModule(kAppId, Script()); FAILED(registered))
        return registered;
    // The entry is named by the class id, and its data is a single zero byte.
    const uint8_t listed[] = {0};
    return Zelk::Platform::WriteRegistryBinary(Zelk::Platform::HKEY_CURRENT_USER, kToolbarListKey,
                                               FormatGuidText(CLSID_PDFIEConverter), listed)
               ? S_OK
               : E_FAIL;
}

__attribute__((visibility("default"))) HRESULT DllUnregisterServer()
{
    // This result is only remembered, so the class is unregistered even when the list entry could
    // not be removed.
    const bool unlisted = Zelk::Platform::RemoveRegistryValue(
        Zelk::Platform::RegistryRoot::CurrentUser, kToolbarListKey, FormatGuidText(CLSID_PDFIEConverter));
    const HRESULT unregistered = UnregisterModule(kAppId, Script());
    // A failed unregistration decides the result first; with that done, a failed list removal
    // still gives E_FAIL.
    return FAILED(unregistered) ? unregistered : unlisted ? S_OK : E_FAIL;
}

} // extern "C"
