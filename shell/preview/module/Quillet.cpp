// libquillet.so: the class library of PDFTavrel, the preview handler of PDF files. Registration
// writes the class (run in the surrogate through its AppID), the ".pdf" binding and the entry in
// the user's list of preview handlers; unregistration removes the class and the list's entry and
// leaves the binding.
#include "platform/com/ClassFactory.h"
#include "platform/com/ClassLayer.h"
#include "platform/com/Registration.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryFunctions.h"
#include "shell/preview/PDFTavrel.h"

using namespace Zelk::Com;
using namespace Zelk::Shell;

namespace {

// Fits CreatePDFTavrel to the three arguments a class factory passes. The starters are left at
// their empty default, so such objects use the direct starter.
HRESULT CreateDefault(IUnknown* outer, const IID& iid, void** object)
{
    return CreatePDFTavrel(outer, iid, object);
}

// constinit makes the compiler refuse an initializer that would have to run at load time, so the
// factory is ready before any entry can be called.
constinit ClassFactory g_factory(&CreateDefault);

const AppIdScript kAppId{kQuilletAppId, u"Quillet", u"Quillet.DLL"};

constexpr std::u16string_view kBindingKey =
    u"Software\\Classes\\.pdf\\shellex\\{8895b1c6-b41f-4c1c-a562-0d564250836f}";

// Registration and removal both build their script here, so that they name the same entries.
ClassScript Script()
{
    ClassScript script;
    script.clsid = CLSID_PDFTavrel;
    script.description = u"PDFTavrel Class";
    script.progId = std::u16string(kPDFTavrelProgId);
    script.versionIndependentProgId = std::u16string(kPDFTavrelIndependentProgId);
    // This is the surrogate's AppID, not the library's own in kAppId. It is the link that a lookup
    // follows from the class to its DllSurrogate value.
    script.appId = kBrissetAppId;
    script.typeLib = FormatGuidText(kQuilletTypeLib);
    script.serverPath = ModulePathOf(reinterpret_cast<const void*>(&CreateDefault));
    return script;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid,
                                                                 void** object)
{
    return GetSingleClassObject(CLSID_PDFTavrel, g_factory, clsid, iid, object);
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow()
{
    return CanUnloadModule();
}

__attribute__((visibility("default"))) HRESULT DllRegisterServer()
{
    // The class is registered first; the values below are then added to its key.
    if (const HRESULT registered = RegisterModule(kAppId, Script()); FAILED(registered))
        return registered;
    using namespace Zelk::Platform;
    const std::u16string clsid = FormatGuidText(CLSID_PDFTavrel);
    const std::u16string classKey = u"Software\\Classes\\CLSID\\" + clsid;
    // The chain stops at the first write that fails, and what was written before it stays. In the
    // list of handlers the CLSID is the value's name and the display name its data.
    const bool written =
        WriteRegistryDword(HKEY_CURRENT_USER, classKey, u"DisableLowILProcessIsolation", 0) &&
        WriteRegistryString(HKEY_CURRENT_USER, classKey, u"DisplayName", kPreviewerName) &&
        WriteRegistryString(HKEY_CURRENT_USER, kBindingKey, u"", clsid) &&
        WriteRegistryString(HKEY_CURRENT_USER, kPreviewHandlersKey, clsid, kPreviewerName);
    return written ? S_OK : E_FAIL;
}

__attribute__((visibility("default"))) HRESULT DllUnregisterServer()
{
    // The outcome is kept rather than returned at once, so the class is removed even when the
    // list's entry could not be.
    const bool unlisted = Zelk::Platform::RemoveRegistryValue(
        Zelk::Platform::RegistryRoot::CurrentUser, kPreviewHandlersKey, FormatGuidText(CLSID_PDFTavrel));
    const HRESULT unregistered = UnregisterModule(kAppId, Script());
    // A failure to remove the class takes precedence; otherwise a failed list removal is reported
    // as E_FAIL.
    return FAILED(unregistered) ? unregistered : unlisted ? S_OK : E_FAIL;
}

} // extern "C"
