/*
 * Finds the class object for a class id and makes objects through it, inside this process.
 * CoGetClassObject asks the table of served class objects first; failing that, it takes a library
 * path from the user's registration or the built-in table, loads the library and calls its
 * DllGetClassObject. CoCreateInstance gets the factory that way and has it make the object. Two
 * mutexes guard the shared state: one the loaded libraries, the other the served objects, the
 * cookie counter and the surrogate.
 */
#include "platform/com/ClassLayer.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include "platform/codepage/CodePage.h"
#include "platform/registry/RegistryFunctions.h"

namespace Zelk::Com {
namespace {

namespace fs = std::filesystem;

struct BuiltInClass
{
    Guid clsid;
    std::u16string_view progId; // versioned; the version-independent one is this without ".1"
    const char* library;
};

// The classes an installed product registers for every user.
constexpr BuiltInClass kBuiltInClasses[] = {
    {MakeGuid("{1E4DA66E-D5D9-4334-9913-253723C456CC}"), u"Velmora.PDFSettings.1", "velmora.so"},
    {MakeGuid("{8F73A6AF-A8D8-4CC5-8C37-C363B076F8ED}"), u"Quaddix.PDFUtilities.1", "quaddix.so"},
    {MakeGuid("{6E5CCEC2-2BE5-42F8-9EF6-76E69946DE38}"), u"Skellan.PDFSkellan.1", "libskellan.so"},
    {MakeGuid("{6FAE82A0-3B9F-4474-BC45-F9878517DF62}"), u"Pravik.PDFIEConverter.1", "libpravik.so"},
    {MakeGuid("{ECD20AC0-9494-4810-A70E-D31C03BDE9CC}"), u"Hembric.PDFHelperBHO.1", "libhembric.so"},
};

const std::u16string kClassesKey = u"Software\\Classes\\";

std::optional<std::u16string> ReadDefault(const std::u16string& key)
{
    std::u16string text;
    if (!Platform::ReadRegistryString(Platform::HKEY_CURRENT_USER, key, u"", text))
        return std::nullopt;
    return text;
}

// The library of the class: the user's registration first, then the built-in table; nothing when
// the class is unknown.
std::optional<std::string> ClassLibrary(const CLSID& clsid)
{
    const std::u16string classKey = kClassesKey + u"CLSID\\" + FormatGuidText(clsid);
    // An entry that exists but is empty means no library: the built-in table is consulted only
    // when the read itself fails.
    if (const std::optional<std::u16string> path = ReadDefault(classKey + u"\\InprocServer32"))
        return path->empty() ? std::nullopt : std::optional(Platform::WideToAnsi(*path));
    std::string builtIn = BuiltInClassLibrary(clsid);
    return builtIn.empty() ? std::nullopt : std::optional(std::move(builtIn));
}

// Libraries stay loaded for the process's life: an object of theirs may outlive every reference
// the caller knows of.
std::mutex g_librariesLock;
std::map<std::string, void*> g_libraries;

// The class objects this process serves, by cookie, and its surrogate.
struct ServedClass
{
    CLSID clsid;
    ComPtr<IUnknown> object;
    uint32_t context;
};
std::mutex g_servedLock;
std::map<uint32_t, ServedClass> g_served;
uint32_t g_nextCookie = 1;
ComPtr<ISurrogate> g_surrogate;

// The served class object of the class for the context, with a reference; null when none.
ComPtr<IUnknown> ServedClassObject(const CLSID& clsid, uint32_t context)
{
    const std::lock_guard hold(g_servedLock);
    // Cookies count up, so the earliest registration still in the table wins when a class is
    // registered twice. One shared context bit is enough for a match.
    for (const auto& [cookie, served] : g_served) {
        if (served.clsid == clsid && (served.context & context) != 0)
            return served.object;
    }
    return {};
}

HRESULT LoadEntry(const std::string& path, DllGetClassObjectFunction& entry)
{
    // Held through dlopen, so two threads asking for the same path do not both load it.
    std::lock_guard hold(g_librariesLock);
    // The index makes a null entry for a new path, and the reference stores the handle straight
    // into it. A failed load takes the entry out again, so the next call tries afresh.
    void*& handle = g_libraries[path];
    if (!handle)
        handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        g_libraries.erase(path);
        return HResultFromWin32(ERROR_MOD_NOT_FOUND);
    }
    // Looked up through this library's own handle, as each class library exports the same name.
    // Without the export the call fails, but the library stays loaded.
    entry = reinterpret_cast<DllGetClassObjectFunction>(::dlsym(handle, "DllGetClassObject"));
    return entry ? S_OK : HResultFromWin32(ERROR_PROC_NOT_FOUND);
}

} // namespace

HRESULT CoGetClassObject(const CLSID& clsid, uint32_t context, const IID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // A class object the process serves comes first: there is no other process to ask.
    if (const ComPtr<IUnknown> served = ServedClassObject(clsid, context))
        return served->QueryInterface(iid, object);
    // A library can serve only callers that accept an in-process server; for other contexts just
    // the served objects count.
    if ((context & CLSCTX_INPROC_SERVER) == 0)
        return REGDB_E_CLASSNOTREG;
    const std::optional<std::string> library = ClassLibrary(clsid);
    if (!library)
        return REGDB_E_CLASSNOTREG;
    DllGetClassObjectFunction entry = nullptr;
    if (const HRESULT loaded = LoadEntry(*library, entry); FAILED(loaded))
        return loaded;
    return entry(clsid, iid, object);
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, uint32_t context, const IID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    ComPtr<IClassFactory> factory;
    if (const HRESULT found = CoGetClassObject(clsid, context, IID_IClassFactory, factory.PutVoid());
        FAILED(found))
        return found;
    // Covers a class object that reports success without giving a factory.
    if (!factory)
        return CLASS_E_CLASSNOTAVAILABLE;
    return factory->CreateInstance(outer, iid, object);
}

HRESULT CLSIDFromProgID(std::u16string_view progId, CLSID* clsid)
{
    if (!clsid)
        return E_POINTER;
    *clsid = Guid{};
    // An empty name or one with a NUL is not looked up in the registry. A missing entry, or text
    // that is not a GUID, falls through to the built-in table instead of failing.
    if (!progId.empty() && progId.find(u'\0') == std::u16string_view::npos) {
        const std::u16string key = kClassesKey + std::u16string(progId) + u"\\CLSID";
        if (const std::optional<std::u16string> text = ReadDefault(key)) {
            if (const std::optional<Guid> guid = ParseGuid(std::u16string_view(*text))) {
                *clsid = *guid;
                return S_OK;
            }
        }
    }
    for (const BuiltInClass& builtIn : kBuiltInClasses) {
        // Drops the two characters ".1", so "Name.Class.1" is also found as "Name.Class".
        const std::u16string_view independent = builtIn.progId.substr(0, builtIn.progId.size() - 2);
        if (progId == builtIn.progId || progId == independent) {
            *clsid = builtIn.clsid;
            return S_OK;
        }
    }
    return CO_E_CLASSSTRING;
}

HRESULT CoRegisterClassObject(const CLSID& clsid, IUnknown* object, uint32_t context, uint32_t,
                              uint32_t* cookie)
{
    if (!object || !cookie)
        return E_INVALIDARG;
    object->AddRef();
    const std::lock_guard hold(g_servedLock);
    *cookie = g_nextCookie++;
    g_served[*cookie] = ServedClass{clsid, ComPtr<IUnknown>(object), context};
    return S_OK;
}

HRESULT CoRevokeClassObject(uint32_t cookie)
{
    ComPtr<IUnknown> object;
    {
        const std::lock_guard hold(g_servedLock);
        const auto found = g_served.find(cookie);
        if (found == g_served.end())
            return CO_E_OBJNOTREG;
        object = std::move(found->second.object);
        g_served.erase(found);
    }
    // Released outside the lock: the object may revoke others as it goes.
    return S_OK;
}

HRESULT CoRegisterSurrogate(ISurrogate* surrogate)
{
    if (!surrogate)
        return E_INVALIDARG;
    const std::lock_guard hold(g_servedLock);
    // One surrogate at a time: a second is refused until ForgetSurrogate clears the first.
    if (g_surrogate)
        return CO_E_ALREADYINITIALIZED;
    surrogate->AddRef();
    g_surrogate = ComPtr<ISurrogate>(surrogate);
    return S_OK;
}

ComPtr<ISurrogate> RegisteredSurrogate()
{
    const std::lock_guard hold(g_servedLock);
    return g_surrogate;
}

void ForgetSurrogate()
{
    // Declared before the lock and so destroyed after it: a final release runs with the mutex
    // free, and the surrogate may call back into this layer.
    ComPtr<ISurrogate> surrogate;
    const std::lock_guard hold(g_servedLock);
    surrogate = std::move(g_surrogate);
}

HRESULT ClassLibraryCanUnloadNow(const CLSID& clsid)
{
    const std::optional<std::string> library = ClassLibrary(clsid);
    if (!library)
        return S_OK;
    // Another module of the process (a class library with its own copy of this layer) may be the
    // one that loaded it: the loader is asked, not this layer's table.
    void* handle = ::dlopen(library->c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    // RTLD_NOLOAD loads nothing: a null handle means the library is not in the process, so nothing
    // holds it back.
    if (!handle)
        return S_OK;
    // The handle counts as one more reference to the library, which dlclose gives back once the
    // answer is in. A library without the export counts as free to unload.
    const auto canUnload = reinterpret_cast<DllCanUnloadNowFunction>(::dlsym(handle, "DllCanUnloadNow"));
    const HRESULT answer = canUnload ? canUnload() : S_OK;
    ::dlclose(handle);
    return answer;
}

std::string ClassLibraryFolder()
{
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error || program.empty())
        return {};
    // For /opt/x/bin/app this gives /opt/x/lib/zelk-pdf: the first parent_path drops the program's
    // name, the second its folder.
    return (program.parent_path().parent_path() / "lib" / "zelk-pdf").lexically_normal().string();
}

std::string BuiltInClassLibrary(const CLSID& clsid)
{
    for (const BuiltInClass& builtIn : kBuiltInClasses) {
        if (builtIn.clsid == clsid) {
            const std::string folder = ClassLibraryFolder();
            return folder.empty() ? std::string() : folder + "/" + builtIn.library;
        }
    }
    return {};
}

std::string ModulePathOf(const void* address)
{
    Dl_info info{};
    if (::dladdr(address, &info) == 0 || !info.dli_fname || !info.dli_fname[0])
        return {};
    std::error_code error;
    const fs::path path = fs::canonical(info.dli_fname, error);
    // canonical resolves links and needs the file to exist; when it fails, the loader's own name
    // for the module is returned, which may be relative.
    return error ? std::string(info.dli_fname) : path.string();
}

} // namespace Zelk::Com
