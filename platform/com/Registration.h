#pragma once

// Registration of classes in the user's registry (HKCU "Software\Classes"; the machine-wide root is
// read-only here), with the contents each class library's registration script gives:
//   <ProgID>.1                 default: description; CLSID: {clsid}
//   <ProgID>                   default: description; CLSID: {clsid}; CurVer: <ProgID>.1
//   CLSID\{clsid}              replaced whole: default description; ProgID; VersionIndependentProgID;
//                              Programmable (empty); InprocServer32 (default the library,
//                              ThreadingModel "Apartment") or LocalServer32 (the program); value
//                              AppID; TypeLib
//   AppID\{appid}              default: the name
//   AppID\<module file name>   value AppID: {appid}
// The CLSID and AppID parents are never removed, nor is the AppID key itself.
#include <optional>
#include <string>

#include "platform/com/Errors.h"
#include "platform/com/Guid.h"

namespace Zelk::Com {

struct ClassScript
{
    CLSID clsid;
    std::u16string description;              // "PDFSettings Class"
    std::u16string progId;                   // versioned: "Velmora.PDFSettings.1"
    std::u16string versionIndependentProgId; // "Velmora.PDFSettings"
    std::optional<Guid> appId;               // the value AppID of the class key, when the class has one
    std::u16string typeLib; // the TypeLib key's text (a library GUID, or "{}"); none when empty
    std::string serverPath; // the library (in-process) or the program (local server)
    bool localServer = false;
};

struct AppIdScript
{
    Guid appId;
    std::u16string name;       // "Velmora"
    std::u16string moduleName; // the module's file name: "velmora.so"
};

// Each S_OK when everything was written (or removed), E_FAIL when the registry refused a change.
HRESULT RegisterClassScript(const ClassScript& script);
// Removes the class key and both ProgIDs.
HRESULT UnregisterClassScript(const ClassScript& script);
HRESULT RegisterAppIdScript(const AppIdScript& script);
// Removes the module's key; the AppID key stays.
HRESULT UnregisterAppIdScript(const AppIdScript& script);

// What DllRegisterServer and DllUnregisterServer of a library of one class do: the module's
// AppID and the class, written or removed; the first failure is the answer.
HRESULT RegisterModule(const AppIdScript& appId, const ClassScript& script);
HRESULT UnregisterModule(const AppIdScript& appId, const ClassScript& script);

} // namespace Zelk::Com
