// velmora.so: the class library of PDFSettings. Exports the class's factory and its registration
// with C linkage; the class itself lives in the settings library linked in.
#include "platform/com/ClassFactory.h"
#include "platform/com/ClassLayer.h"
#include "platform/com/Registration.h"
#include "printcom/settings/IPDFSettings.h"
#include "printcom/settings/PDFSettings.h"

using namespace Zelk::Com;
using namespace Zelk::Velmora;

namespace {

HRESULT CreateDefault(IUnknown* outer, const IID& iid, void** object)
{
    return CreatePDFSettings(outer, iid, object);
}

constinit ClassFactory g_factory(&CreateDefault);

const AppIdScript kAppId{kVelmoraAppId, u"Velmora", u"velmora.so"};

ClassScript Script()
{
    ClassScript script;
    script.clsid = CLSID_PDFSettings;
    script.description = u"PDFSettings Class";
    script.progId = std::u16string(kPDFSettingsProgId);
    script.versionIndependentProgId = std::u16string(kPDFSettingsIndependentProgId);
    script.appId = kVelmoraAppId;
    script.typeLib = FormatGuidText(kVelmoraTypeLib);
    script.serverPath = ModulePathOf(reinterpret_cast<const void*>(&CreateDefault));
    return script;
}

} // namespace

extern "C" {

HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** object)
{
    return GetSingleClassObject(CLSID_PDFSettings, g_factory, clsid, iid, object);
}

HRESULT DllCanUnloadNow()
{
    return CanUnloadModule();
}

HRESULT DllRegisterServer()
{
    return RegisterModule(kAppId, Script());
}

HRESULT DllUnregisterServer()
{
    return UnregisterModule(kAppId, Script());
}

} // extern "C"
