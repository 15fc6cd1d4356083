// liblumeth.so: the class library of PDFReader, the browser's viewer control for PDF pages.
// Registration keeps the PDF handler found before (the ".pdf" type's default value and the MIME
// type's CLSID) unless it is already this control's, then registers the control as the handler of
// application/pdf and as a full-page control of ".pdf"; unregistration gives the kept handler back
// once the control's registration is gone.
#include <string>

#include "platform/codepage/CodePage.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ClassLayer.h"
#include "platform/com/Registration.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryFunctions.h"
#include "shell/axviewer/PDFReader.h"

using namespace Zelk::Com;
using namespace Zelk::Shell;
using namespace Zelk::Platform;

namespace {

HRESULT CreateDefault(IUnknown* outer, const IID& iid, void** object)
{
    return CreatePDFReader(outer, iid, object);
}

constinit ClassFactory g_factory(&CreateDefault);

const AppIdScript kAppId{kLumethAppId, u"Lumeth", u"Lumeth.DLL"};

constexpr std::u16string_view kPdfKey = u"Software\\Classes\\.pdf";
constexpr std::u16string_view kMimeKey = u"Software\\Classes\\Mime\\Database\\Content Type\\application/pdf";
constexpr std::u16string_view kSavedPdfKey = u"Software\\Zelk PDF\\DataForRestoration\\ActiveX\\.pdf";
constexpr std::u16string_view kSavedClsidKey =
    u"Software\\Zelk PDF\\DataForRestoration\\ActiveX\\PrevRegisteredCLSID";
constexpr size_t kSavedTextLimit = 260;

ClassScript Script()
{
    ClassScript script;
    script.clsid = CLSID_PDFReader;
    script.description = u"Zelk PDF Reader";
    script.progId = std::u16string(kPDFReaderProgId);
    script.versionIndependentProgId = std::u16string(kPDFReaderIndependentProgId);
    script.appId = kLumethAppId;
    script.typeLib = FormatGuidText(kLumethTypeLib);
    script.serverPath = ModulePathOf(reinterpret_cast<const void*>(&CreateDefault));
    return script;
}

// Whether a handler's text names this control (its class or one of its ProgIDs).
bool NamesThisControl(const std::u16string& text)
{
    const std::optional<Guid> guid = ParseGuid(std::u16string_view(text));
    return (guid && *guid == CLSID_PDFReader) || text == kPDFReaderProgId ||
           text == kPDFReaderIndependentProgId;
}

// Keeps the value as the saved one when it is a text of at most 260 characters that is not this
// control's own registration.
void Save(std::u16string_view key, std::u16string_view name, std::u16string_view savedKey,
          std::u16string_view savedName)
{
    std::u16string text;
    if (!ReadRegistryString(HKEY_CURRENT_USER, key, name, text) || text.size() > kSavedTextLimit ||
        NamesThisControl(text))
        return;
    WriteRegistryString(HKEY_CURRENT_USER, savedKey, savedName, text);
}

// Puts the saved value back into the key when the key exists (it is not made).
void Restore(std::u16string_view savedKey, std::u16string_view savedName, std::u16string_view key,
             std::u16string_view name)
{
    std::u16string text;
    if (!ReadRegistryString(HKEY_CURRENT_USER, savedKey, savedName, text) || text.size() > kSavedTextLimit ||
        !RegistryKeyExists(RegistryRoot::CurrentUser, key))
        return;
    WriteRegistryString(HKEY_CURRENT_USER, key, name, text);
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid,
                                                                 void** object)
{
    return GetSingleClassObject(CLSID_PDFReader, g_factory, clsid, iid, object);
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow()
{
    return CanUnloadModule();
}

__attribute__((visibility("default"))) HRESULT DllRegisterServer()
{
    Save(kPdfKey, u"", kSavedPdfKey, u"");
    Save(kMimeKey, u"CLSID", kSavedClsidKey, u"CLSID");

    const ClassScript script = Script();
    if (const HRESULT registered = RegisterModule(kAppId, script); FAILED(registered))
        return registered;
    const std::u16string clsid = FormatGuidText(CLSID_PDFReader);
    const std::u16string classKey = u"Software\\Classes\\CLSID\\" + clsid;
    const std::u16string library = AnsiToWide(script.serverPath);
    const bool written =
        CreateRegistryKey(RegistryRoot::CurrentUser, classKey + u"\\Control") &&
        CreateRegistryKey(RegistryRoot::CurrentUser, classKey + u"\\EnableFullPage\\.pdf") &&
        WriteRegistryString(HKEY_CURRENT_USER, classKey + u"\\ToolboxBitmap32", u"", library + u", 102") &&
        WriteRegistryString(HKEY_CURRENT_USER, classKey + u"\\MiscStatus", u"", u"0") &&
        WriteRegistryString(HKEY_CURRENT_USER, classKey + u"\\MiscStatus\\1", u"", u"131473") &&
        WriteRegistryString(HKEY_CURRENT_USER, classKey + u"\\Version", u"", u"1.0") &&
        CreateRegistryKey(RegistryRoot::CurrentUser,
                          classKey + u"\\Implemented Categories\\{7DD95801-9882-11CF-9FA9-00AA006C42C4}") &&
        CreateRegistryKey(RegistryRoot::CurrentUser,
                          classKey + u"\\Implemented Categories\\{7DD95802-9882-11CF-9FA9-00AA006C42C4}") &&
        WriteRegistryString(HKEY_CURRENT_USER, kPdfKey, u"Content Type", u"application/pdf") &&
        WriteRegistryString(HKEY_CURRENT_USER, kMimeKey, u"CLSID", clsid) &&
        WriteRegistryString(HKEY_CURRENT_USER, kMimeKey, u"Extension", u".pdf");
    return written ? S_OK : E_FAIL;
}

__attribute__((visibility("default"))) HRESULT DllUnregisterServer()
{
    if (const HRESULT unregistered = UnregisterModule(kAppId, Script()); FAILED(unregistered))
        return unregistered;
    RemoveRegistryValue(RegistryRoot::CurrentUser, kMimeKey, u"CLSID");
    Restore(kSavedPdfKey, u"", kPdfKey, u"");
    Restore(kSavedClsidKey, u"CLSID", kMimeKey, u"CLSID");
    return S_OK;
}

} // extern "C"
