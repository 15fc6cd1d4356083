/*
 * Connects a helper object to the browser that hosts it. The host hands over a site through
 * SetSite; the helper asks it for the browser, has the browser show the toolbar band, and then
 * registers its event sink at the browser's connection point. A null site takes the sink off again
 * and lets the browser go. The sink only tells known event ids from unknown ones.
 */
#include "shell/iebho/PDFHelperBHO.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>

#include "platform/com/ClassFactory.h"

namespace Zelk::Shell {

namespace {

using Com::ComPtr;
using Com::IID;
using Com::IUnknown;

// The browser's events, each answered and doing nothing.
class EventSink final : public Com::IDispatch
{
public:
    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object)
            return Com::E_POINTER;
        if (iid != Com::IID_IUnknown && iid != Com::IID_IDispatch && iid != DIID_DWebBrowserEvents2) {
            *object = nullptr;
            return Com::E_NOINTERFACE;
        }
        *object = static_cast<Com::IDispatch*>(this);
        AddRef();
        return Com::S_OK;
    }
    uint32_t AddRef() override { return ++m_count; }
    uint32_t Release() override { return Com::ReleaseReference(this, m_count); }
    HRESULT Invoke(int32_t dispatchId, const IID&, uint32_t, uint16_t, void*, void*, void*,
                   uint32_t*) override
    {
        return IsHandledBrowserEvent(dispatchId) ? Com::S_OK : DISP_E_MEMBERNOTFOUND;
    }

private:
    std::atomic<uint32_t> m_count{0};
};

class PDFHelperBHO final : public IPDFHelperBHO, public IObjectWithSite
{
public:
    // The new sink counts 0 references, so AddRef accounts for the one that m_sink holds; without
    // it, the first outside Release would destroy the sink.
    PDFHelperBHO() : m_sink(std::make_unique<EventSink>().release()) { m_sink->AddRef(); }

    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object)
            return Com::E_POINTER;
        // Both bases lead to IUnknown, so one must be picked, and it must stay the same one: COM
        // compares IUnknown pointers to tell whether two interfaces belong to one object.
        if (iid == Com::IID_IUnknown || iid == IID_IObjectWithSite)
            *object = static_cast<IObjectWithSite*>(this);
        else if (iid == IID_IPDFHelperBHO || iid == Com::IID_IDispatch)
            *object = static_cast<IPDFHelperBHO*>(this);
        else {
            *object = nullptr;
            return Com::E_NOINTERFACE;
        }
        AddRef();
        return Com::S_OK;
    }
    uint32_t AddRef() override { return ++m_count; }
    uint32_t Release() override { return Com::ReleaseReference(this, m_count); }

    HRESULT SetSite(IUnknown* site) override
    {
        if (site) {
            m_browser.Reset();
            if (Com::SUCCEEDED(site->QueryInterface(IID_IWebBrowser2, m_browser.PutVoid())) && m_browser)
                ShowBandAndConnect();
        } else {
            // Must come before the reset, because Disconnect reaches the connection point through
            // m_browser.
            Disconnect();
            m_browser.Reset();
        }
        // Taken before m_site lets go of its old pointer, so that setting the same site again
        // cannot drop its last reference in between.
        if (site)
            site->AddRef();
        m_site = ComPtr<IUnknown>(site);
        return Com::S_OK;
    }
    HRESULT GetSite(const IID& iid, void** site) override
    {
        if (!site)
            return Com::E_POINTER;
        *site = nullptr;
        // QueryInterface gives the caller a reference of its own, which the caller has to release.
        return m_site ? m_site->QueryInterface(iid, site) : Com::E_FAIL;
    }

private:
    void ShowBandAndConnect()
    {
        // The band comes first: when the browser refuses to show it, the method returns without
        // reaching Advise.
        if (Com::FAILED(m_browser->ShowBrowserBar(Variant::Text(u"{6FAE82A0-3B9F-4474-BC45-F9878517DF62}"),
                                                  Variant::Boolean(true), Variant{}))) {
            m_connected = false;
            return;
        }
        // One sink per helper: a second site keeps the connection it has.
        if (m_connected)
            return;
        ComPtr<IConnectionPoint> point;
        const ComPtr<IConnectionPointContainer> container =
            m_browser.As<IConnectionPointContainer>(IID_IConnectionPointContainer);
        uint32_t cookie = kNotConnected;
        // Each test relies on the one before it, so the order matters. The cookie reaches m_cookie
        // only after Advise has succeeded.
        if (!container || Com::FAILED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, point.Put())) ||
            !point || Com::FAILED(point->Advise(m_sink.Get(), &cookie))) {
            m_connected = false;
            return;
        }
        m_cookie = cookie;
        m_connected = true;
    }

    void Disconnect()
    {
        if (!m_connected || !m_browser)
            return;
        // Cleared before Unadvise, so that a call coming back in here during it returns at once.
        m_connected = false;
        ComPtr<IConnectionPoint> point;
        if (const ComPtr<IConnectionPointContainer> container =
                m_browser.As<IConnectionPointContainer>(IID_IConnectionPointContainer);
            container &&
            Com::SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, point.Put())) && point)
            point->Unadvise(m_cookie);
        m_cookie = kNotConnected;
    }

    Com::ModuleReference m_module;
    std::atomic<uint32_t> m_count{0};
    ComPtr<Com::IDispatch> m_sink;
    ComPtr<IUnknown> m_site;
    ComPtr<IWebBrowser2> m_browser;
    // Read only while m_connected is true; otherwise it names no connection.
    uint32_t m_cookie = kNotConnected;
    bool m_connected = false;
};

} // namespace

bool IsHandledBrowserEvent(int32_t dispatchId)
{
    // Example: 104 is found and Invoke answers S_OK; 107 is not and gets DISP_E_MEMBERNOTFOUND.
    // Keep the array's size equal to the number of ids: a larger size would fill up with zeros and
    // make id 0 count as handled.
    constexpr std::array<int32_t, 15> kHandled = {104, 105, 106, 113, 250, 252, 253, 262,
                                                  263, 264, 265, 266, 267, 270, 273};
    return std::find(kHandled.begin(), kHandled.end(), dispatchId) != kHandled.end();
}

HRESULT CreatePDFHelperBHO(IUnknown* outer, const IID& iid, void** object)
{
    return Com::CreateUnaggregated<PDFHelperBHO, IObjectWithSite>(outer, iid, object);
}

} // namespace Zelk::Shell
