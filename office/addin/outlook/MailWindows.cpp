/*
 * Two kinds of event sink put a toolbar on Outlook's mail windows. The watch connects one sink to
 * the collection of windows; for each new window that is not a word processor mail, that sink
 * makes a handler, which owns the toolbar and listens to that window. From then on the handler
 * depends on its window alone, so stopping the watch only ends the arrival of new toolbars. The
 * sinks turn a ComError into an HRESULT, since Outlook calls them through COM.
 */
#include "office/addin/outlook/MailWindows.h"

#include <atomic>

#include "office/addin/HandlerLog.h"
#include "office/addin/Settings.h"
#include "office/addin/Toolbar.h"

namespace Zelk::Addin {

using namespace Office;

namespace {

// One mail window's toolbar and its events. Once advised it is held by the window's connection
// point alone: it goes when the window closes.
class WindowHandler final : public IInspectorEvents
{
public:
    WindowHandler(std::unique_ptr<Toolbar> toolbar, ComPtr<IConnectionPoint> point)
        : m_toolbar(std::move(toolbar)), m_point(std::move(point))
    {
    }
    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object)
            return Com::E_POINTER;
        *object = nullptr;
        if (iid != Com::IID_IUnknown && iid != Com::IID_IDispatch && iid != IID_IInspectorEvents)
            return Com::E_NOINTERFACE;
        *object = static_cast<IInspectorEvents*>(this);
        AddRef();
        return Com::S_OK;
    }
    uint32_t AddRef() override { return ++m_references; }
    uint32_t Release() override { return Com::ReleaseReference(this, m_references); }

    // The connection point now holds this handler while the handler holds the point. Close breaks
    // that cycle by moving m_point out; without it neither would be released.
    void Connect()
    {
        Check(m_point->Advise(static_cast<IInspectorEvents*>(this), &m_cookie), IID_IConnectionPoint);
    }
    Toolbar& Bar() { return *m_toolbar; }

    HRESULT Activate() override { return Com::S_OK; }
    HRESULT Deactivate() override { return Com::S_OK; }
    HRESULT Close() override
    {
        // The window's reference goes with Unadvise; the caller still holds one for this call.
        const ComPtr<IConnectionPoint> point = std::move(m_point);
        // A second Close finds the point already moved away and does nothing.
        if (!point)
            return Com::S_OK;
        try {
            Check(point->Unadvise(m_cookie), IID_IConnectionPoint);
            m_toolbar->TakeDown();
            return Com::S_OK;
        } catch (const ComError& error) {
            return error.Result();
        }
    }

private:
    // Starts at 1 for the reference that the creating ComPtr takes over.
    std::atomic<uint32_t> m_references{1};
    std::unique_ptr<Toolbar> m_toolbar;
    ComPtr<IConnectionPoint> m_point;
    // Advise fills this in, and Unadvise needs it to end the same connection.
    uint32_t m_cookie = 0;
};

} // namespace

class NewWindowSink final : public IInspectorsEvents
{
public:
    NewWindowSink(const AddinBuild& build, App::ResourceModule resources, ComPtr<IDispatch> application)
        : m_build(build), m_resources(resources), m_application(std::move(application))
    {
    }
    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object)
            return Com::E_POINTER;
        *object = nullptr;
        if (iid != Com::IID_IUnknown && iid != Com::IID_IDispatch && iid != IID_IInspectorsEvents)
            return Com::E_NOINTERFACE;
        *object = static_cast<IInspectorsEvents*>(this);
        AddRef();
        return Com::S_OK;
    }
    uint32_t AddRef() override { return ++m_references; }
    uint32_t Release() override { return Com::ReleaseReference(this, m_references); }

    HRESULT NewInspector(IInspector* window) override
    {
        try {
            if (!window)
                return Com::S_OK;
            bool wordMail = false;
            Check(window->get_IsWordMail(&wordMail), IID_IInspector);
            if (wordMail)
                return Com::S_OK;
            const auto bars = Property(*window, &IInspector::get_CommandBars, IID_IInspector);
            const auto handler = ComPtr<WindowHandler>(
                std::make_unique<WindowHandler>(
                    std::make_unique<Toolbar>(m_build, m_resources, m_application, bars),
                    Query<IConnectionPoint>(window, IID_IConnectionPoint))
                    .release());
            // Connecting comes first: if Create throws, the handler still outlives this call, and
            // the window's Close takes the toolbar down.
            handler->Connect();
            handler->Bar().Create(GetPDFSettings());
            return Com::S_OK;
        } catch (const ComError& error) {
            LogHandlerError("OnNewInspector", error.Result());
            return error.Result();
        }
    }

private:
    std::atomic<uint32_t> m_references{1};
    // Held by reference, so the build must outlive the sink.
    const AddinBuild& m_build;
    App::ResourceModule m_resources;
    ComPtr<IDispatch> m_application;
};

MailWindowWatch::MailWindowWatch(const AddinBuild& build, App::ResourceModule resources,
                                 ComPtr<IDispatch> application)
{
    const auto outlook = Query<IOutlookApplication>(application.Get(), IID_IOutlookApplication);
    ComPtr<IInspectors> windows;
    Check(outlook->get_Inspectors(windows.Put()), IID_IOutlookApplication);
    m_point = Query<IConnectionPoint>(windows.Get(), IID_IConnectionPoint);
    m_sink = ComPtr<NewWindowSink>(
        std::make_unique<NewWindowSink>(build, resources, std::move(application)).release());
    // When this throws, the destructor does not run, because construction never finished; the
    // members release the point and the sink themselves.
    Check(m_point->Advise(static_cast<IInspectorsEvents*>(m_sink.Get()), &m_cookie), IID_IConnectionPoint);
    m_connected = true;
}

MailWindowWatch::~MailWindowWatch()
{
    // A destructor must not let an exception out, so a failed disconnection ends here.
    try {
        Stop();
    } catch (const ComError&) {
    }
}

void MailWindowWatch::Stop()
{
    if (!m_connected)
        return;
    // Cleared before the call, so a failing Unadvise is reported once and not tried again by the
    // destructor.
    m_connected = false;
    Check(m_point->Unadvise(m_cookie), IID_IConnectionPoint);
}

} // namespace Zelk::Addin
