/*
 * Hosts one COM class for its clients, and writes or removes the registry entries of the
 * surrogate. RunSurrogate installs a PreviewSurrogate, whose LoadDllServer registers a
 * PreviewerFactory for the wanted class; creation requests reach that factory, which makes the
 * object in this process. A monitor thread ends the run once FreeSurrogate has posted the quit or
 * the process has been idle long enough. They share one SurrogateState per process, so runs may
 * follow one another but must not overlap.
 */
#include "shell/surrogate/PreviewSurrogate.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/codepage/CodePage.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/Registration.h"
#include "platform/registry/RegistryFunctions.h"

namespace Zelk::Shell {

namespace {

using Com::ComPtr;
using Com::IID;
using Com::IUnknown;

std::string Lower(std::string_view text)
{
    std::string lower(text);
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for bytes above 127.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// The process's quit message and the surrogate's activity, which the idle monitor watches.
struct SurrogateState
{
    std::mutex lock;
    std::condition_variable changed;
    bool quit = false;
    // Atomic because LockServer changes it and Busy reads it without holding a lock.
    std::atomic<long> serverLocks{0};

    void Serve(const Com::CLSID& clsid)
    {
        const std::lock_guard hold(servedLock);
        served = clsid;
    }

    void PostQuit()
    {
        // Setting quit under the lock keeps the notification from falling between the monitor's
        // test of quit and its wait.
        const std::lock_guard hold(lock);
        quit = true;
        changed.notify_all();
    }
    // Someone uses the process: a LockServer lock, or a live object of the served class.
    bool Busy()
    {
        // The class is copied under its own lock, which is released before the library is asked,
        // so that call never runs with servedLock held. S_FALSE is the library's answer that it is
        // still in use.
        Com::CLSID clsid;
        {
            const std::lock_guard hold(servedLock);
            clsid = served;
        }
        return serverLocks > 0 || Com::ClassLibraryCanUnloadNow(clsid) == Com::S_FALSE;
    }

private:
    std::mutex servedLock;
    Com::CLSID served;
};

SurrogateState& State()
{
    // Created once, at the first call, even if several threads make it together.
    static SurrogateState state;
    return state;
}

class PreviewerFactory final : public IPreviewerFactory, public Com::IClassFactory
{
public:
    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object)
            return Com::E_POINTER;
        // Both IUnknown and IDispatch go through the IPreviewerFactory base, which gives the
        // object one fixed identity. IClassFactory needs its own cast because it is a separate
        // base.
        if (iid == Com::IID_IUnknown || iid == IID_IPreviewerFactory || iid == Com::IID_IDispatch)
            *object = static_cast<IPreviewerFactory*>(this);
        else if (iid == Com::IID_IClassFactory)
            *object = static_cast<Com::IClassFactory*>(this);
        else {
            *object = nullptr;
            return Com::E_NOINTERFACE;
        }
        AddRef();
        return Com::S_OK;
    }
    uint32_t AddRef() override { return ++m_count; }
    uint32_t Release() override { return Com::ReleaseReference(this, m_count); }
    HRESULT SetCurrentCLSID(const Com::CLSID& clsid) override
    {
        m_current = clsid;
        return Com::S_OK;
    }
    // An object of the current class, in this process.
    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override
    {
        // The in-process context matters: this factory is itself registered as the local server of
        // the same class, so asking for a local server could lead back here.
        return Com::CoCreateInstance(m_current, outer, Com::CLSCTX_INPROC_SERVER, iid, object);
    }
    HRESULT LockServer(bool lock) override
    {
        // Each lock has to be matched by an unlock, because Busy reports the process as used while
        // the count is above zero.
        lock ? ++State().serverLocks : --State().serverLocks;
        return Com::S_OK;
    }

private:
    std::atomic<uint32_t> m_count{0};
    Com::CLSID m_current;
};

class PreviewSurrogate final : public Com::IDispatch, public Com::ISurrogate
{
public:
    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object)
            return Com::E_POINTER;
        if (iid == Com::IID_IUnknown || iid == IID_IPreviewSurrogate || iid == Com::IID_IDispatch)
            *object = static_cast<Com::IDispatch*>(this);
        else if (iid == Com::IID_ISurrogate)
            *object = static_cast<Com::ISurrogate*>(this);
        else {
            *object = nullptr;
            return Com::E_NOINTERFACE;
        }
        AddRef();
        return Com::S_OK;
    }
    uint32_t AddRef() override { return ++m_count; }
    uint32_t Release() override { return Com::ReleaseReference(this, m_count); }

    HRESULT LoadDllServer(const Com::CLSID& clsid) override
    {
        // The old registration goes before its factory is dropped, so a repeated call leaves just
        // the new class registered.
        Revoke();
        m_factory.Reset();
        PreviewerFactory* created = std::make_unique<PreviewerFactory>().release();
        created->AddRef();
        m_factory = ComPtr<IPreviewerFactory>(created);
        // The class is set before the factory is registered, since a client may call
        // CreateInstance as soon as it can be found.
        m_factory->SetCurrentCLSID(clsid);
        State().Serve(clsid);
        return Com::CoRegisterClassObject(clsid, m_factory.Get(), Com::CLSCTX_LOCAL_SERVER,
                                          Com::REGCLS_SURROGATE, &m_cookie);
    }
    HRESULT FreeSurrogate() override
    {
        // Revoking comes first, so that no new client finds the factory while the process is
        // ending. A repeated call is harmless: the cookie is then 0 and the factory pointer empty.
        // RunSurrogate relies on this when it calls here after a client did.
        Revoke();
        m_factory.Reset();
        State().PostQuit();
        return Com::S_OK;
    }

private:
    void Revoke()
    {
        if (m_cookie) {
            Com::CoRevokeClassObject(m_cookie);
            m_cookie = 0;
        }
    }

    std::atomic<uint32_t> m_count{0};
    ComPtr<IPreviewerFactory> m_factory;
    uint32_t m_cookie = 0;
};

template <typename T> ComPtr<T> Make()
{
    // The count of a new object is zero, so the reference that the returned pointer holds is added
    // by hand.
    T* object = std::make_unique<T>().release();
    object->AddRef();
    return ComPtr<T>(object);
}

// The entries are derived from the name: PreviewerFactory gives the description "PreviewerFactory
// Class", the ProgID PDFTavrelPreviewer.PreviewerFactory.1 and the same without ".1" as the
// version independent one.
Com::ClassScript ClassScriptOf(const Com::CLSID& clsid, std::u16string_view name, const std::string& program)
{
    Com::ClassScript script;
    script.clsid = clsid;
    script.description = std::u16string(name) + u" Class";
    script.versionIndependentProgId = u"PDFTavrelPreviewer." + std::u16string(name);
    script.progId = script.versionIndependentProgId + u".1";
    script.appId = kSurrogateAppId;
    script.typeLib = Com::FormatGuidText(kSurrogateTypeLib);
    script.serverPath = program;
    script.localServer = true;
    return script;
}

const Com::AppIdScript kAppIdScript{kSurrogateAppId, u"Brisset", u"Brisset.EXE"};

} // namespace

SurrogateCommand ParseSurrogateCommandLine(std::string_view line)
{
    SurrogateCommand command;
    // Tries the word after each dash or slash, in any letter case, and the first known one wins,
    // even over a CLSID. For "-RegServer" at is 0, end is npos and the word is the rest of the
    // line. The dashes inside a CLSID are tried as well, but hexadecimal groups match neither
    // word.
    for (size_t at = line.find_first_of("-/"); at != std::string_view::npos;
         at = line.find_first_of("-/", at + 1)) {
        const size_t end = line.find_first_of(" \t-/", at + 1);
        const std::string word =
            Lower(line.substr(at + 1, end == std::string_view::npos ? end : end - at - 1));
        if (word == "regserver") {
            command.action = SurrogateCommand::Action::Register;
            return command;
        }
        if (word == "unregserver") {
            command.action = SurrogateCommand::Action::Unregister;
            return command;
        }
    }
    // The braces belong to the text that is parsed: with open at 0 and close at 37, 38 characters
    // are taken. When there is no valid CLSID, the command keeps its initial one.
    const size_t open = line.find('{');
    const size_t close = line.find('}');
    if (open != std::string_view::npos && close != std::string_view::npos && open < close) {
        if (const std::optional<Com::Guid> guid = Com::ParseGuid(line.substr(open, close - open + 1)))
            command.clsid = *guid;
    }
    return command;
}

HRESULT RegisterSurrogate(const std::string& program)
{
    if (const HRESULT registered = Com::RegisterAppIdScript(kAppIdScript); Com::FAILED(registered))
        return registered;
    // A class counts as hosted by a surrogate when its AppID has this value, which zelkpdf-preview
    // checks before it starts.
    if (!Platform::WriteRegistryString(Platform::HKEY_CURRENT_USER,
                                       u"Software\\Classes\\AppID\\" + Com::FormatGuidText(kSurrogateAppId),
                                       u"DllSurrogate", Platform::AnsiToWide(program)))
        return Com::E_FAIL;
    // The classes follow the AppID they refer to. A failure returns at once and leaves the earlier
    // entries in place.
    for (const auto& [clsid, name] : {std::pair{CLSID_PreviewerFactory, u"PreviewerFactory"},
                                      {CLSID_PreviewSurrogate, u"PreviewSurrogate"}}) {
        if (const HRESULT registered = Com::RegisterClassScript(ClassScriptOf(clsid, name, program));
            Com::FAILED(registered))
            return registered;
    }
    return Com::S_OK;
}

HRESULT UnregisterSurrogate()
{
    // Removal runs the other way round: the classes go first and the AppID they refer to last.
    for (const auto& [clsid, name] : {std::pair{CLSID_PreviewerFactory, u"PreviewerFactory"},
                                      {CLSID_PreviewSurrogate, u"PreviewSurrogate"}}) {
        if (const HRESULT removed = Com::UnregisterClassScript(ClassScriptOf(clsid, name, {}));
            Com::FAILED(removed))
            return removed;
    }
    return Com::UnregisterAppIdScript(kAppIdScript);
}

int RunSurrogate(const Com::CLSID& clsid, std::chrono::milliseconds idle, std::chrono::milliseconds exitPause)
{
    SurrogateState& state = State();
    {
        // The state outlives a run, so a quit left from an earlier one would end this one at once.
        // It is cleared before anything is registered, so that a client's FreeSurrogate cannot be
        // wiped out.
        const std::lock_guard hold(state.lock);
        state.quit = false;
    }
    const ComPtr<PreviewerFactory> factoryClass = Make<PreviewerFactory>();
    const ComPtr<PreviewSurrogate> surrogateClass = Make<PreviewSurrogate>();
    // The class objects of the two classes: each makes the process's one object of its kind.
    uint32_t cookies[2] = {0, 0};
    // The class inherits IUnknown through two bases, so the cast has to choose one. It is the same
    // base that QueryInterface returns for IUnknown.
    Com::CoRegisterClassObject(CLSID_PreviewerFactory, static_cast<IPreviewerFactory*>(factoryClass.Get()),
                               Com::CLSCTX_LOCAL_SERVER, Com::REGCLS_MULTIPLEUSE, &cookies[0]);
    Com::CoRegisterClassObject(CLSID_PreviewSurrogate, static_cast<Com::IDispatch*>(surrogateClass.Get()),
                               Com::CLSCTX_LOCAL_SERVER, Com::REGCLS_MULTIPLEUSE, &cookies[1]);
    const ComPtr<PreviewSurrogate> surrogate = Make<PreviewSurrogate>();
    const HRESULT registered = Com::CoRegisterSurrogate(surrogate.Get());
    if (Com::SUCCEEDED(registered))
        surrogate->LoadDllServer(clsid);
    // Nothing else is running yet at this point, so undoing the two registrations is enough.
    if (Com::FAILED(registered)) {
        Com::CoRevokeClassObject(cookies[0]);
        Com::CoRevokeClassObject(cookies[1]);
        return registered;
    }

    // The loop: until FreeSurrogate, or until nobody has used the process for the idle bound.
    std::thread monitor([&state, idle] {
        // The quiet time counts from the start, so a process nobody calls still lives for the full
        // idle bound.
        auto quietSince = std::chrono::steady_clock::now();
        std::unique_lock hold(state.lock);
        while (!state.quit) {
            // A quit wakes the wait at once, but the end of the last object does not signal, so
            // use is checked about every 100 ms.
            state.changed.wait_for(hold, std::chrono::milliseconds(100));
            // Busy calls into the class library, so the lock is released meanwhile and PostQuit
            // need not wait for it.
            hold.unlock();
            const bool busy = state.Busy();
            hold.lock();
            // With a bound of 5 s and the last use seen at 2.0 s, the first check at 7.0 s or
            // later ends the run.
            const auto now = std::chrono::steady_clock::now();
            if (busy)
                quietSince = now;
            else if (now - quietSince >= idle)
                state.quit = true;
        }
        state.changed.notify_all();
    });
    // The calling thread stays here for as long as the class is served.
    monitor.join();

    Com::ForgetSurrogate();
    // After an idle end nobody has revoked the factory yet, so it is done here; after a client's
    // FreeSurrogate this changes nothing.
    surrogate->FreeSurrogate();
    HRESULT revoked = Com::CoRevokeClassObject(cookies[0]);
    // Both are revoked in any case, and the first failure is the one returned: the second result
    // replaces the first only if that succeeded.
    if (const HRESULT second = Com::CoRevokeClassObject(cookies[1]); Com::SUCCEEDED(revoked))
        revoked = second;
    std::this_thread::sleep_for(exitPause);
    return revoked;
}

} // namespace Zelk::Shell
