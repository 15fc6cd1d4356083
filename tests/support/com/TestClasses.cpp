// testclasses.so: two small classes the class layer's tests register, create and aggregate.
#include "tests/support/com/TestClasses.h"

#include <algorithm>

#include "platform/com/ClassFactory.h"
#include "platform/com/ClassLayer.h"
#include "platform/com/Registration.h"

using namespace Zelk::Com;
using ZelkTest::ITestValue;

namespace {

// Builds two classes that answer the same interface but differ in who owns their identity: Solo
// counts its own references, while Part passes its interface's reference calls to a controlling
// unknown. DllGetClassObject picks the factory by class id, and the factory was given the matching
// Create function. Registering and unregistering both describe a class through Script, so the two
// work from the same ids and names.
HRESULT Reversed(std::u16string_view text, std::u16string* result)
{
    std::u16string reversed(InputText(text));
    std::reverse(reversed.begin(), reversed.end());
    return OutputText(result, reversed);
}

// Refuses aggregation: its own unknown is its only one.
class Solo final : public ITestValue
{
public:
    static HRESULT Create(IUnknown* outer, const IID& iid, void** object)
    {
        if (const HRESULT allowed = CheckAggregation(outer, iid, false); FAILED(allowed))
            return allowed;
        ComPtr<Solo> solo(new Solo());
        return solo->QueryInterface(iid, object);
    }

    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid != IID_IUnknown && iid != IID_IDispatch && iid != ZelkTest::IID_ITestValue) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<ITestValue*>(this);
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return ++m_references; }
    uint32_t Release() override { return ReleaseReference(this, m_references); }
    HRESULT get_Value(int32_t* value) override
    {
        if (!value)
            return E_POINTER;
        *value = 7;
        return S_OK;
    }
    HRESULT Echo(std::u16string_view text, std::u16string* result) override { return Reversed(text, result); }

private:
    Solo() = default;
    std::atomic<uint32_t> m_references{1};
    ModuleReference m_module;
};

// May be aggregated: its interfaces answer for the outer object, its inner unknown for itself.
class Part final : public ITestValue
{
public:
    static HRESULT Create(IUnknown* outer, const IID& iid, void** object)
    {
        if (const HRESULT allowed = CheckAggregation(outer, iid, true); FAILED(allowed))
            return allowed;
        Part* part = new Part(outer);
        // Asks the inner unknown, not the part itself, because the part would pass the question on
        // to the outer object. For IID_IUnknown the inner count goes from 1 to 2 and the Release
        // below brings it back to 1, the caller's reference. A refused interface takes it from 1
        // to 0.
        const HRESULT result = part->m_inner.QueryInterface(iid, object);
        part->m_inner.Release();
        return result;
    }

    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        // With an outer object this reaches the outer's own QueryInterface. Without one the
        // controller is m_inner, which answers directly and does not call back here, so the
        // forwarding ends.
        return m_controller->QueryInterface(iid, object);
    }
    uint32_t AddRef() override { return m_controller->AddRef(); }
    uint32_t Release() override { return m_controller->Release(); }
    HRESULT get_Value(int32_t* value) override
    {
        if (!value)
            return E_POINTER;
        *value = 8;
        return S_OK;
    }
    HRESULT Echo(std::u16string_view text, std::u16string* result) override { return Reversed(text, result); }

private:
    class Inner final : public IUnknown
    {
    public:
        explicit Inner(Part& part) : m_part(part) {}
        HRESULT QueryInterface(const IID& iid, void** object) override
        {
            if (!object)
                return E_POINTER;
            if (iid == IID_IUnknown) {
                *object = static_cast<IUnknown*>(this);
                AddRef();
                return S_OK;
            }
            // The pointer handed out is the part's interface, so the reference is taken through
            // the part: it counts on the outer object when there is one, and on this inner count
            // otherwise. Calling the inner AddRef here would unbalance the caller's later Release,
            // which goes to the controller.
            if (iid == IID_IDispatch || iid == ZelkTest::IID_ITestValue) {
                *object = static_cast<ITestValue*>(&m_part);
                m_part.AddRef();
                return S_OK;
            }
            *object = nullptr;
            return E_NOINTERFACE;
        }
        uint32_t AddRef() override { return ++m_references; }
        // The inner unknown is a member of the part and was not allocated by itself, so the whole
        // part is handed over here rather than this.
        uint32_t Release() override { return ReleaseReference(&m_part, m_references); }

    private:
        Part& m_part;
        std::atomic<uint32_t> m_references{1};
    };

    // The outer pointer is kept without an AddRef, as aggregation requires: the outer object holds
    // the inner unknown, and a reference back would keep both alive for good. With no outer, the
    // part is its own controller through m_inner.
    explicit Part(IUnknown* outer) : m_inner(*this), m_controller(outer ? outer : &m_inner) {}

    Inner m_inner;
    IUnknown* m_controller;
    ModuleReference m_module;
};

constinit ClassFactory g_soloFactory(&Solo::Create);
constinit ClassFactory g_partFactory(&Part::Create);

const AppIdScript kAppId{ZelkTest::kTestAppId, u"ZelkTestClasses", u"testclasses.so"};

ClassScript Script(const CLSID& clsid, std::u16string_view name)
{
    ClassScript script;
    script.clsid = clsid;
    script.description = std::u16string(name) + u" Class";
    script.progId = u"ZelkTest." + std::u16string(name) + u".1";
    script.versionIndependentProgId = u"ZelkTest." + std::u16string(name);
    script.appId = ZelkTest::kTestAppId;
    script.typeLib = FormatGuidText(ZelkTest::kTestTypeLib);
    // The address of a function in this library tells which module's path is wanted.
    script.serverPath = ModulePathOf(reinterpret_cast<const void*>(&Reversed));
    return script;
}

} // namespace

extern "C" {

HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (clsid == ZelkTest::kSoloClass)
        return g_soloFactory.QueryInterface(iid, object);
    if (clsid == ZelkTest::kPartClass)
        return g_partFactory.QueryInterface(iid, object);
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT DllCanUnloadNow()
{
    return CanUnloadModule();
}

HRESULT DllRegisterServer()
{
    HRESULT result = RegisterAppIdScript(kAppId);
    for (const auto& [clsid, name] :
         {std::pair{ZelkTest::kSoloClass, u"Solo"}, std::pair{ZelkTest::kPartClass, u"Part"}}) {
        // After a failure the remaining classes are skipped, so the first failing step's code is
        // the one returned.
        if (SUCCEEDED(result))
            result = RegisterClassScript(Script(clsid, name));
    }
    return result;
}

HRESULT DllUnregisterServer()
{
    HRESULT result = S_OK;
    for (const auto& [clsid, name] :
         {std::pair{ZelkTest::kSoloClass, u"Solo"}, std::pair{ZelkTest::kPartClass, u"Part"}}) {
        // Unlike registration, this goes on after a failure, so that one class that cannot be
        // removed does not leave the others behind. The latest failure is returned: if Solo fails
        // and the later steps succeed, the answer is Solo's code.
        if (const HRESULT removed = UnregisterClassScript(Script(clsid, name)); FAILED(removed))
            result = removed;
    }
    if (const HRESULT removed = UnregisterAppIdScript(kAppId); FAILED(removed))
        result = removed;
    return result;
}

} // extern "C"
