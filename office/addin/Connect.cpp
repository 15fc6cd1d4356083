/*
 * Implements the COM object through which an Office application talks to an add-in build, and the
 * functions that create and register it. After creation the host calls OnConnection, which for
 * builds without a ribbon checks the version and then sets up a toolbar or a watch on mail
 * windows; OnBeginShutdown and OnDisconnection undo this. Ribbon builds get neither: the host asks
 * for the ribbon's text and then reaches the callbacks through the dispatch methods. The
 * AddinBuild row decides which path is taken.
 */
#include "office/addin/Connect.h"

#include <atomic>
#include <memory>
#include <string>

#include "office/addin/HandlerLog.h"
#include "office/addin/Settings.h"
#include "office/addin/Toolbar.h"
#include "office/addin/outlook/MailWindows.h"
#include "office/addin/ribbon/RibbonCallbacks.h"
#include "office/automation/Applications.h"
#include "office/automation/Extensibility.h"
#include "office/automation/Ribbon.h"
#include "platform/codepage/CodePage.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/Registration.h"
#include "platform/registry/RegistryFunctions.h"

namespace Zelk::Addin {
namespace {

using namespace Office;

// The application's command bars, through the application's own interface.
ComPtr<ICommandBars> CommandBarsOf(Application application, IDispatch* object)
{
    ComPtr<ICommandBars> bars;
    switch (application) {
    case Application::Word:
        Check(Query<IWordApplication>(object, IID_IWordApplication)->get_CommandBars(bars.Put()),
              IID_IWordApplication);
        break;
    case Application::Excel:
        Check(Query<IExcelApplication>(object, IID_IExcelApplication)->get_CommandBars(bars.Put()),
              IID_IExcelApplication);
        break;
    case Application::PowerPoint:
        Check(Query<IPowerPointApplication>(object, IID_IPowerPointApplication)->get_CommandBars(bars.Put()),
              IID_IPowerPointApplication);
        break;
    case Application::Publisher:
        Check(Query<IPublisherApplication>(object, IID_IPublisherApplication)->get_CommandBars(bars.Put()),
              IID_IPublisherApplication);
        break;
    case Application::Outlook:
        // The Outlook rows use a mail window toolbar or a ribbon, so OnConnection does not come
        // here for them. An Outlook row switched to a command bar would fail to connect with this
        // error.
        throw ComError(Com::E_NOINTERFACE, IID_IOutlookApplication);
    }
    // The getter can report success and still leave the pointer empty; callers rely on getting
    // either real command bars or an exception.
    if (!bars)
        throw ComError(Com::E_POINTER, IID_ICommandBars);
    return bars;
}

// The application's version text.
std::u16string VersionOf(Application application, IDispatch* object)
{
    std::u16string version;
    switch (application) {
    case Application::Word:
        Check(Query<IWordApplication>(object, IID_IWordApplication)->get_Version(&version),
              IID_IWordApplication);
        break;
    case Application::Excel:
        // Excel's getter alone takes a further argument before the text.
        Check(Query<IExcelApplication>(object, IID_IExcelApplication)->get_Version(0, &version),
              IID_IExcelApplication);
        break;
    case Application::PowerPoint:
        Check(Query<IPowerPointApplication>(object, IID_IPowerPointApplication)->get_Version(&version),
              IID_IPowerPointApplication);
        break;
    case Application::Publisher:
        Check(Query<IPublisherApplication>(object, IID_IPublisherApplication)->get_Version(&version),
              IID_IPublisherApplication);
        break;
    case Application::Outlook:
        Check(Query<IOutlookApplication>(object, IID_IOutlookApplication)->get_Version(&version),
              IID_IOutlookApplication);
        break;
    }
    return version;
}

// The ribbon builds' object also gives Office its ribbon, and its dispatch interface is the
// callbacks' (the build's callback interface).
class Connect final : public IDTExtensibility2, public IRibbonExtensibility
{
public:
    // The build is held by reference, so it must outlive the object, as the static rows of the
    // table do. A null m_ribbon is what marks a build without ribbon callbacks in the methods
    // below.
    Connect(const AddinBuild& build, App::ResourceModule resources)
        : m_build(build), m_ribbon(RibbonBuildOf(build)), m_resources(resources)
    {
    }

    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object)
            return Com::E_POINTER;
        *object = nullptr;
        // COM tells objects apart by their IUnknown pointer, so that request must get the same
        // base every time. The callback interface shares this pointer because its calls arrive
        // through Invoke. The casts matter: the two bases lie at different addresses, and a void
        // pointer would not be adjusted later.
        if (iid == Com::IID_IUnknown || iid == Com::IID_IDispatch || iid == IID_IDTExtensibility2 ||
            (m_ribbon && iid == m_ribbon->callbackInterface))
            *object = static_cast<IDTExtensibility2*>(this);
        else if (m_ribbon && iid == IID_IRibbonExtensibility)
            *object = static_cast<IRibbonExtensibility*>(this);
        else
            return Com::E_NOINTERFACE;
        // This reference belongs to the caller, who gives it back with Release.
        AddRef();
        return Com::S_OK;
    }

    HRESULT GetCustomUI(std::u16string_view, std::u16string* text) override
    {
        // Context() dereferences m_ribbon, so the test has to come first, here and in the two
        // dispatch methods.
        return m_ribbon ? Addin::GetCustomUI(Context(), text) : Com::E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(const IID&, const char16_t* const* names, uint32_t count, uint32_t,
                          int32_t* ids) override
    {
        return m_ribbon ? GetCallbackIds(Context(), names, count, ids) : Com::E_NOTIMPL;
    }
    HRESULT Invoke(int32_t dispId, const IID&, uint32_t, uint16_t, void* parameters, void* result, void*,
                   uint32_t*) override
    {
        if (!m_ribbon)
            return Com::E_NOTIMPL;
        return InvokeCallback(Context(), dispId, static_cast<const DispatchParameters*>(parameters),
                              static_cast<Variant*>(result));
    }
    uint32_t AddRef() override { return ++m_references; }
    uint32_t Release() override { return Com::ReleaseReference(this, m_references); }

    // The version is settled before any user interface is made, so a refused application is left
    // unchanged. A ComError from any step becomes the returned result.
    HRESULT OnConnection(IDispatch* application, int32_t, IDispatch*, std::vector<Variant>*) override
    {
        try {
            m_application = Query<IDispatch>(application, Com::IID_IDispatch);
            if (m_build.userInterface != Interface::Ribbon) {
                const std::string version = Platform::WideToAnsi(VersionOf(m_build.application, application));
                // The Word 2003 row requires "11" by the last point: "11.0" is cut to "11" and
                // passes, "12.0" is cut to "12" and is refused. The refusal returns directly, so
                // it does not reach the logging in the handler below.
                if (MajorVersion(version, m_build.versionRule) != m_build.requiredVersion) {
                    // A refused connection must not go on holding a reference to the host.
                    m_application.Reset();
                    return Com::E_FAIL;
                }
            }
            Velmora::IPDFSettings& settings = GetPDFSettings();
            if (m_build.userInterface == Interface::MailWindowToolbar)
                m_windows = std::make_unique<MailWindowWatch>(m_build, m_resources, m_application);
            if (m_build.HasCommandBar()) {
                // The command bars are fetched before the toolbar is constructed, so if that
                // throws, m_toolbar stays empty.
                m_toolbar = std::make_unique<Toolbar>(m_build, m_resources, m_application,
                                                      CommandBarsOf(m_build.application, application));
                // The toolbar is already stored when Create runs, so if Create throws,
                // OnDisconnection or the destructor still disposes of it.
                m_toolbar->Create(settings);
            }
            return Com::S_OK;
        } catch (const ComError& error) {
            if (m_build.LogsHandlerErrors())
                LogHandlerError("OnConnection", error.Result());
            return error.Result();
        }
    }

    // The watch and the toolbar were given the application, so they go before the reference to it.
    // Whatever OnBeginShutdown has already released is simply empty here.
    HRESULT OnDisconnection(int32_t, std::vector<Variant>*) override
    {
        m_windows.reset();
        m_toolbar.reset();
        m_application.Reset();
        return Com::S_OK;
    }
    HRESULT OnAddInsUpdate(std::vector<Variant>*) override { return Com::S_OK; }
    HRESULT OnStartupComplete(std::vector<Variant>*) override { return Com::S_OK; }

    HRESULT OnBeginShutdown(std::vector<Variant>*) override
    {
        try {
            // The toolbar is taken down but its object is kept until OnDisconnection, and so is
            // the application reference of a command bar build.
            if (m_toolbar)
                m_toolbar->TakeDown();
            // Windows that have their toolbar keep it until they close.
            if (m_windows) {
                // The watch is stopped while it and the application reference are still alive;
                // only then are both dropped.
                m_windows->Stop();
                m_windows.reset();
                m_application.Reset();
            }
            return Com::S_OK;
        } catch (const ComError& error) {
            // No check of LogsHandlerErrors is needed: a ribbon build has neither toolbar nor
            // watch, so it does nothing above that could throw.
            LogHandlerError("OnBeginShutdown", error.Result());
            return error.Result();
        }
    }

private:
    // Call only when m_ribbon is set. The application pointer is borrowed and is null before
    // OnConnection, so a context should serve one call and not be stored.
    RibbonContext Context() const
    {
        return RibbonContext{m_build, *m_ribbon, m_resources, m_application.Get()};
    }

    // Starts at one for the pointer that CreateConnect holds while it asks for the interface.
    std::atomic<uint32_t> m_references{1};
    Com::ModuleReference m_module;
    const AddinBuild& m_build;
    const RibbonBuild* m_ribbon;
    App::ResourceModule m_resources;
    // Members are destroyed in reverse order, so standing before the toolbar and the watch keeps
    // the application until both are gone, as in OnDisconnection.
    ComPtr<IDispatch> m_application;
    // At most one of this and m_windows is set, since a build has a single kind of user interface.
    std::unique_ptr<Toolbar> m_toolbar;
    std::unique_ptr<MailWindowWatch> m_windows;
};

// Registration and removal both build their script here, so that removal names the same entries
// that registration wrote.
Com::ClassScript ScriptOf(const AddinBuild& build, const std::string& modulePath)
{
    Com::ClassScript script;
    script.clsid = build.clsid;
    script.description = u"Connect Class";
    // The two ProgIDs differ by the ending: "NorbecExcelPlugIn2003.Connect.1" here, the same
    // without ".1" below.
    script.progId = build.VersionedProgId();
    script.versionIndependentProgId = build.ProgId();
    script.typeLib = Com::FormatGuidText(build.typeLib);
    script.serverPath = modulePath;
    return script;
}

} // namespace

HRESULT CreateConnect(const AddinBuild& build, App::ResourceModule resources, Com::IUnknown* outer,
                      const Com::IID& iid, void** object)
{
    if (!object)
        return Com::E_POINTER;
    *object = nullptr;
    if (const HRESULT allowed = Com::CheckAggregation(outer, iid, false); Com::FAILED(allowed))
        return allowed;
    StartModuleLogger();
    // On success QueryInterface has added the caller's own reference before this local pointer
    // lets go of its own, so the object survives the return.
    const ComPtr<Connect> connect(std::make_unique<Connect>(build, resources).release());
    return connect->QueryInterface(iid, object);
}

HRESULT RegisterAddin(const AddinBuild& build, const std::string& modulePath)
{
    // This result is the one returned; the add-in values below are written whatever it is.
    const HRESULT result = Com::RegisterClassScript(ScriptOf(build, modulePath));
    // Office reads add-ins of the current user too; the machine's root cannot be written here.
    const std::u16string key = build.AddinsKey();
    Platform::WriteRegistryString(Platform::HKEY_CURRENT_USER, key, u"Description", build.description);
    Platform::WriteRegistryString(Platform::HKEY_CURRENT_USER, key, u"FriendlyName", build.friendlyName);
    // Office reads this as flags: 1 (connected) plus 2 (load at startup) makes 3, so the add-in
    // loads whenever the application starts.
    Platform::WriteRegistryDword(Platform::HKEY_CURRENT_USER, key, u"LoadBehavior", 3);
    return result;
}

HRESULT UnregisterAddin(const AddinBuild& build, const std::string& modulePath)
{
    const HRESULT result = Com::UnregisterClassScript(ScriptOf(build, modulePath));
    // Deleting the key removes the three values written at registration together, along with
    // anything else stored directly in it.
    Platform::DeleteRegistryKey(Platform::HKEY_CURRENT_USER, build.AddinsKey());
    return result;
}

} // namespace Zelk::Addin
