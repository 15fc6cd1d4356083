/*
 * Carries out a preview by collecting a path, then a window, and handing both to a ViewerClient
 * that does the showing. The host must call Initialize before SetWindow, because SetWindow passes
 * the stored path to the client as it makes it. From then on SetRect forwards sizes to that
 * client, and Unload, which the destructor calls too, stops and drops it. CreatePDFTavrel is the
 * way in for other code, since the class itself is local to this unit.
 */
#include "shell/preview/PDFTavrel.h"

#include <atomic>
#include <string>

#include "platform/com/ClassFactory.h"
#include "shell/viewerclient/ViewerClient.h"

namespace Zelk::Shell {

namespace {

using Com::ComPtr;
using Com::IID;
using Com::IUnknown;

class PDFTavrel final : public IPDFTavrel,
                        public Com::IObjectWithSite,
                        public Com::IOleWindow,
                        public IPreviewHandler,
                        public IInitializeWithStream,
                        public IInitializeWithFile
{
public:
    explicit PDFTavrel(ViewerStarterFactory starters) : m_starters(std::move(starters)) {}
    // A client the host never unloaded is stopped with the object.
    ~PDFTavrel() override { Unload(); }

    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object)
            return Com::E_POINTER;
        // Each cast selects the base whose vtable matches the requested id. IUnknown is answered
        // through IPDFTavrel every time, so comparing IUnknown pointers tells whether two
        // interfaces belong to one object.
        if (iid == IID_IPDFTavrel || iid == Com::IID_IDispatch)
            *object = static_cast<IPDFTavrel*>(this);
        else if (iid == Com::IID_IObjectWithSite)
            *object = static_cast<Com::IObjectWithSite*>(this);
        else if (iid == Com::IID_IOleWindow)
            *object = static_cast<Com::IOleWindow*>(this);
        else if (iid == IID_IPreviewHandler)
            *object = static_cast<IPreviewHandler*>(this);
        else if (iid == IID_IInitializeWithStream)
            *object = static_cast<IInitializeWithStream*>(this);
        else if (iid == IID_IInitializeWithFile)
            *object = static_cast<IInitializeWithFile*>(this);
        else if (iid == Com::IID_IUnknown)
            *object = static_cast<IPDFTavrel*>(this);
        else {
            *object = nullptr;
            return Com::E_NOINTERFACE;
        }
        AddRef();
        return Com::S_OK;
    }
    uint32_t AddRef() override { return ++m_count; }
    uint32_t Release() override { return Com::ReleaseReference(this, m_count); }

    // IInitializeWithFile, IInitializeWithStream
    HRESULT Initialize(std::u16string_view path, uint32_t) override
    {
        m_path = std::u16string(Com::InputText(path));
        return Com::S_OK;
    }
    // Only a path can be previewed, so a host that offers a stream is refused and has to use the
    // file overload.
    HRESULT Initialize(IUnknown*, uint32_t) override { return Com::E_NOTIMPL; }

    // IPreviewHandler
    HRESULT SetWindow(uint32_t window, const PreviewRect&) override
    {
        // While a client exists, further windows are ignored with S_OK. After Unload the next call
        // makes a fresh client from the stored path.
        if (!m_client) {
            m_client = std::make_unique<ViewerClient>(window, m_path, MakeStarter());
            m_client->Start();
        }
        return Com::S_OK;
    }
    HRESULT SetRect(const PreviewRect& rect) override
    {
        // Only the size is passed on: {10, 20, 810, 620} becomes Resize(800, 600). Without a
        // client the call does nothing.
        if (m_client)
            m_client->Resize(rect.right - rect.left, rect.bottom - rect.top);
        return Com::S_OK;
    }
    HRESULT DoPreview() override { return Com::S_OK; }
    HRESULT Unload() override
    {
        if (m_client) {
            // Emptying the pointer after Stop makes a second Unload harmless, such as the
            // destructor's after the host's own.
            m_client->Stop();
            m_client.reset();
        }
        return Com::S_OK;
    }
    HRESULT SetFocus() override { return Com::S_OK; }
    HRESULT QueryFocus(uint32_t* window) override
    {
        if (window)
            *window = 0;
        return Com::S_OK;
    }
    HRESULT TranslateAccelerator(const void*) override { return Com::S_OK; }

    // IOleWindow
    HRESULT GetWindow(uint32_t* window) override
    {
        if (window)
            *window = 0;
        return Com::S_OK;
    }
    HRESULT ContextSensitiveHelp(bool) override { return Com::E_NOTIMPL; }

    // IObjectWithSite
    HRESULT SetSite(IUnknown* site) override
    {
        // The new site gains its reference before the assignment drops the old one, so setting the
        // same site again cannot release it in between.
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
        return m_site ? m_site->QueryInterface(iid, site) : Com::E_FAIL;
    }

private:
    std::unique_ptr<ViewerStarter> MakeStarter() const
    {
        return m_starters ? m_starters() : std::make_unique<DirectViewerStarter>();
    }

    Com::ModuleReference m_module;
    // Starts at zero, so whoever creates the object must take the first reference.
    std::atomic<uint32_t> m_count{0};
    ViewerStarterFactory m_starters;
    ComPtr<IUnknown> m_site;
    std::u16string m_path;
    std::unique_ptr<ViewerClient> m_client;
};

} // namespace

HRESULT CreatePDFTavrel(IUnknown* outer, const IID& iid, void** object, ViewerStarterFactory starters)
{
    return Com::CreateUnaggregated<PDFTavrel, IPDFTavrel>(outer, iid, object, std::move(starters));
}

} // namespace Zelk::Shell
