/*
 * Writes and removes the registry keys that describe a class and its module, all below the user's
 * Classes key. Each script function makes its own ScriptWriter, sends it every step in order and
 * returns the one result it has collected. Nothing is rolled back: after E_FAIL some of the keys
 * may be changed and others not. The module functions combine the AppID script with the class
 * script.
 */
#include "platform/com/Registration.h"

#include "platform/codepage/CodePage.h"
#include "platform/registry/RegistryFunctions.h"

namespace Zelk::Com {
namespace {

using Platform::HKEY_CURRENT_USER;

const std::u16string kClasses = u"Software\\Classes\\";

// Collects the writes of one script: the first refusal makes the script fail.
class ScriptWriter
{
public:
    void Text(const std::u16string& key, std::u16string_view name, std::u16string_view text)
    {
        // The call stands left of m_ok so that it runs even after an earlier refusal; the other
        // way round, the first failure would skip all later steps. Remove and EmptyKey keep the
        // same order.
        m_ok = Platform::WriteRegistryString(HKEY_CURRENT_USER, kClasses + key, name, text) && m_ok;
    }
    void Remove(const std::u16string& key)
    {
        m_ok = Platform::DeleteRegistryKey(HKEY_CURRENT_USER, kClasses + key) && m_ok;
    }
    void EmptyKey(const std::u16string& key)
    {
        m_ok = Platform::CreateRegistryKey(HKEY_CURRENT_USER, kClasses + key) && m_ok;
    }
    HRESULT Result() const { return m_ok ? S_OK : E_FAIL; }

private:
    bool m_ok = true;
};

} // namespace

HRESULT RegisterClassScript(const ClassScript& script)
{
    const std::u16string clsid = FormatGuidText(script.clsid);
    const std::u16string classKey = u"CLSID\\" + clsid;
    ScriptWriter writer;
    writer.Text(script.progId, u"", script.description);
    writer.Text(script.progId + u"\\CLSID", u"", clsid);
    writer.Text(script.versionIndependentProgId, u"", script.description);
    writer.Text(script.versionIndependentProgId + u"\\CLSID", u"", clsid);
    writer.Text(script.versionIndependentProgId + u"\\CurVer", u"", script.progId);
    // The class key is replaced whole.
    writer.Remove(classKey);
    // Must follow the removal, which would otherwise take these values with it. The removal also
    // clears what this script may not write again, such as an earlier LocalServer32 or AppID.
    writer.Text(classKey, u"", script.description);
    writer.Text(classKey + u"\\ProgID", u"", script.progId);
    writer.Text(classKey + u"\\VersionIndependentProgID", u"", script.versionIndependentProgId);
    writer.EmptyKey(classKey + u"\\Programmable");
    // Only one kind of server key is written, and the threading model only for a library.
    if (script.localServer) {
        writer.Text(classKey + u"\\LocalServer32", u"", Platform::AnsiToWide(script.serverPath));
    } else {
        writer.Text(classKey + u"\\InprocServer32", u"", Platform::AnsiToWide(script.serverPath));
        writer.Text(classKey + u"\\InprocServer32", u"ThreadingModel", u"Apartment");
    }
    if (script.appId)
        writer.Text(classKey, u"AppID", FormatGuidText(*script.appId));
    if (!script.typeLib.empty())
        writer.Text(classKey + u"\\TypeLib", u"", script.typeLib);
    return writer.Result();
}

HRESULT UnregisterClassScript(const ClassScript& script)
{
    ScriptWriter writer;
    writer.Remove(u"CLSID\\" + FormatGuidText(script.clsid));
    // Both ProgIDs must be non-empty, since the key to remove is named by appending them to
    // kClasses.
    writer.Remove(script.progId);
    writer.Remove(script.versionIndependentProgId);
    return writer.Result();
}

HRESULT RegisterAppIdScript(const AppIdScript& script)
{
    const std::u16string appId = FormatGuidText(script.appId);
    ScriptWriter writer;
    writer.Text(u"AppID\\" + appId, u"", script.name);
    writer.Text(u"AppID\\" + script.moduleName, u"AppID", appId);
    return writer.Result();
}

HRESULT UnregisterAppIdScript(const AppIdScript& script)
{
    ScriptWriter writer;
    writer.Remove(u"AppID\\" + script.moduleName);
    return writer.Result();
}

HRESULT RegisterModule(const AppIdScript& appId, const ClassScript& script)
{
    const HRESULT result = RegisterAppIdScript(appId);
    // The class is written only once the AppID script has succeeded.
    return SUCCEEDED(result) ? RegisterClassScript(script) : result;
}

HRESULT UnregisterModule(const AppIdScript& appId, const ClassScript& script)
{
    HRESULT result = UnregisterClassScript(script);
    // Runs whatever the class removal gave, so a refusal there does not keep the module's key from
    // being removed. A success here leaves the earlier failure in place.
    if (const HRESULT removed = UnregisterAppIdScript(appId); FAILED(removed))
        result = removed;
    return result;
}

} // namespace Zelk::Com
