// quaddix.so: the class library of PDFUtilities. Exports the class's factory and its registration
// with C linkage; the class itself lives in the utilities library linked in.
#include "platform/com/ClassFactory.h"
#include "platform/com/ClassLayer.h"
#include "platform/com/Registration.h"
#include "printcom/utilities/IPDFUtilities.h"
#include "printcom/utilities/PDFUtilities.h"

using namespace Zelk::Com;
using namespace Zelk::Quaddix;

namespace {

HRESULT CreateDefault(IUnknown* outer, const IID& iid, void** object)
{
    return CreatePDFUtilities(outer, iid, object);
}

constinit ClassFactory g_factory(&CreateDefault);

const AppIdScript kAppId{kQuaddixAppId, u"Quaddix", u"quaddix.so"};

ClassScript Script()
{
    ClassScript script;
    script.clsid = CLSID_PDFUtilities;
    script.description = u"PDFUtilities Class";
    script.progId = std::u16string(kPDFUtilitiesProgId);
    script.versionIndependentProgId = std::u16string(kPDFUtilitiesIndependentProgId);
    script.appId = kQuaddixAppId;
    script.typeLib = FormatGuidText(kQuaddixTypeLib);
    script.serverPath = ModulePathOf(reinterpret_cast<const void*>(&CreateDefault));
    return script;
}

} // namespace

extern "C" {

HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** object)
{
    return GetSingleClassObject(CLSID_PDFUtilities, g_factory, clsid, iid, object);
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
