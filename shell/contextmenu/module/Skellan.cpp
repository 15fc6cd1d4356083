// libskellan.so: the class library of PDFSkellan, the file managers' context-menu extension.
// Registration adds the class, the handler for every file type and the approval value, all for
// the current user; unregistration removes them again. A loaded library is replaced in place by
// installing a new file, so the library never moves its own file.
#include "platform/com/ClassFactory.h"
#include "platform/com/ClassLayer.h"
#include "platform/com/Registration.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryFunctions.h"
#include "shell/contextmenu/PDFSkellan.h"

using namespace Zelk::Com;
using namespace Zelk::Shell;

namespace {

constinit ClassFactory g_factory(&CreatePDFSkellan);

const AppIdScript kAppId{kSkellanAppId, u"Skellan", u"Skellan.DLL"};

constexpr std::u16string_view kHandlerKey = u"Software\\Classes\\*\\ShellEx\\ContextMenuHandlers\\NorbecExt";
constexpr std::u16string_view kApprovedKey =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";
constexpr std::u16string_view kApproval = u"PDF Context Menu Extension";

ClassScript Script()
{
    ClassScript script;
    script.clsid = CLSID_PDFSkellan;
    script.description = u"PDFSkellan Class";
    script.progId = std::u16string(kPDFSkellanProgId);
    script.versionIndependentProgId = std::u16string(kPDFSkellanIndependentProgId);
    script.appId = kSkellanAppId;
    script.typeLib = FormatGuidText(kSkellanTypeLib);
    script.serverPath = ModulePathOf(reinterpret_cast<const void*>(&CreatePDFSkellan));
    return script;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid,
                                                                 void** object)
{
    return GetSingleClassObject(CLSID_PDFSkellan, g_factory, clsid, iid, object);
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow()
{
    return CanUnloadModule();
}

__attribute__((visibility("default"))) HRESULT DllRegisterServer()
{
    if (const HRESULT registered = RegisterModule(kAppId, Script()); FAILED(registered))
        return registered;
    const std::u16string clsid = FormatGuidText(CLSID_PDFSkellan);
    using namespace Zelk::Platform;
    if (!WriteRegistryString(HKEY_CURRENT_USER, kHandlerKey, u"", clsid) ||
        !WriteRegistryString(HKEY_CURRENT_USER, kApprovedKey, clsid, kApproval))
        return E_FAIL;
    return S_OK;
}

__attribute__((visibility("default"))) HRESULT DllUnregisterServer()
{
    using namespace Zelk::Platform;
    const bool handler = RemoveRegistryKey(RegistryRoot::CurrentUser, kHandlerKey);
    const bool approval =
        RemoveRegistryValue(RegistryRoot::CurrentUser, kApprovedKey, FormatGuidText(CLSID_PDFSkellan));
    const HRESULT unregistered = UnregisterModule(kAppId, Script());
    return FAILED(unregistered) ? unregistered : handler && approval ? S_OK : E_FAIL;
}

} // extern "C"
