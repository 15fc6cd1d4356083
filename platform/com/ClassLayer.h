#pragma once

// Creating objects of class libraries: the class is looked up by its identity in the user's
// registration (HKCU "Software\Classes\CLSID\{clsid}\InprocServer32"), else in the product's
// built-in table (the classes an installed product brings, beside it in <prefix>/lib/zelk-pdf);
// its library is loaded (and kept loaded for the process's life), asked for the class's factory
// through DllGetClassObject, and the factory makes the object. There are no apartments, no
// running-object table and no type libraries here: CoInitialize and CoUninitialize do nothing,
// and calls on one object must still come one at a time unless its class says otherwise.
#include <string>
#include <string_view>

#include "platform/com/Errors.h"
#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"

namespace Zelk::Com {

// The entry points a class library exports with C linkage.
extern "C" {
using DllGetClassObjectFunction = HRESULT (*)(const CLSID& clsid, const IID& iid, void** object);
using DllCanUnloadNowFunction = HRESULT (*)();
using DllRegisterServerFunction = HRESULT (*)();
using DllUnregisterServerFunction = HRESULT (*)();
}

inline constexpr uint32_t CLSCTX_INPROC_SERVER = 0x1;
inline constexpr uint32_t CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr uint32_t CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER;
// The text is no ProgID of a registered class.
inline constexpr HRESULT CO_E_CLASSSTRING = MakeHResult(0x800401F3);

inline HRESULT CoInitialize(void* = nullptr)
{
    return S_OK;
}
inline void CoUninitialize() {}

// A new object of the class, asked for by interface. REGDB_E_CLASSNOTREG for a class neither
// registered nor built in (or registered only as a program), 0x8007007E when its library cannot
// be loaded, 0x8007007F when the library has no DllGetClassObject; else the factory's answer.
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, uint32_t context, const IID& iid,
                         void** object);
// The class's factory (or another interface of the class object), from the same lookup.
HRESULT CoGetClassObject(const CLSID& clsid, uint32_t context, const IID& iid, void** object);
// The class of a ProgID, versioned or not, from the user's registration or the built-in table;
// CO_E_CLASSSTRING for an unknown one, E_POINTER without a place for the result.
HRESULT CLSIDFromProgID(std::u16string_view progId, CLSID* clsid);

// The classes a process serves itself (a local server, a surrogate): their class objects come
// before any library for a caller of the same process that asks with CLSCTX_LOCAL_SERVER (there
// is no marshalling to other processes). The flags (REGCLS_*) are kept for the callers' forms.
inline constexpr uint32_t REGCLS_MULTIPLEUSE = 1;
inline constexpr uint32_t REGCLS_SURROGATE = 8;
inline constexpr HRESULT CO_E_OBJNOTREG = MakeHResult(0x800401FB);
inline constexpr HRESULT CO_E_ALREADYINITIALIZED = MakeHResult(0x800401F1);
// The object is held until it is revoked; cookie: its registration.
HRESULT CoRegisterClassObject(const CLSID& clsid, IUnknown* object, uint32_t context, uint32_t flags,
                              uint32_t* cookie);
HRESULT CoRevokeClassObject(uint32_t cookie);

// A surrogate process: loads a class library's class for the process and lets it go.
inline constexpr IID IID_ISurrogate = MakeGuid("{00000022-0000-0000-C000-000000000046}");
class ISurrogate : public IUnknown
{
public:
    virtual HRESULT LoadDllServer(const CLSID& clsid) = 0;
    virtual HRESULT FreeSurrogate() = 0;
};
// One surrogate per process: CO_E_ALREADYINITIALIZED for a second one.
HRESULT CoRegisterSurrogate(ISurrogate* surrogate);
// The process's surrogate, with a reference; null when none.
ComPtr<ISurrogate> RegisteredSurrogate();
// Lets the process's surrogate go (when it has ended).
void ForgetSurrogate();

// What the loaded library of the class answers to DllCanUnloadNow: S_FALSE while it has live
// objects, locks or work of its own running; S_OK when it has none, when it is not loaded in the
// process (by whichever module loaded it) or exports no such entry.
HRESULT ClassLibraryCanUnloadNow(const CLSID& clsid);

// Where the product's class libraries live: "../lib/zelk-pdf" from the running executable's folder
// (the build tree has the same layout); empty when the executable's path is unknown.
std::string ClassLibraryFolder();
// The library of a built-in class, in ClassLibraryFolder; empty for any other class.
std::string BuiltInClassLibrary(const CLSID& clsid);
// The file of the loaded module (program or library) that holds the address; empty when none.
std::string ModulePathOf(const void* address);

} // namespace Zelk::Com
