/*
 * Implements a COM-style control that shows a PDF through a viewer client inside an X11 child
 * window. Load downloads the document and keeps its cache path, Activate creates the window, and
 * the first OnSize with a path starts the viewer; later calls resize it. Load and Activate must
 * therefore come before that OnSize, because the viewer is given the window and path as they are
 * then. OnDestroy stops the viewer for good, while the window and the display connection last
 * until the object is destroyed.
 */
#include "shell/axviewer/PDFReader.h"

#include <X11/Xlib.h>

#include <atomic>
#include <mutex>

#include "platform/codepage/CodePage.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ClassLayer.h"
#include "shell/viewerclient/SettingsServerStarter.h"
#include "shell/viewerclient/ViewerClient.h"

namespace Zelk::Shell {

namespace {

using Com::ComPtr;
using Com::IID;
using Com::IUnknown;

class PDFReader final : public IPDFReader,
                        public Com::IOleWindow,
                        public IPersistPropertyBag,
                        public IControlActivation
{
public:
    PDFReader(ReaderSettingsSource settings, DownloadLimits limits)
        : m_settings(std::move(settings)), m_limits(limits)
    {
    }
    // Tears down in order of dependence: the viewer that was given the window, then the window,
    // then the connection the window was made on.
    ~PDFReader() override
    {
        if (m_viewer)
            m_viewer->Stop();
        m_viewer.reset();
        if (m_display) {
            if (m_window)
                XDestroyWindow(m_display, m_window);
            XCloseDisplay(m_display);
        }
    }

    // Each interface is a separate base with its own address, so the cast decides which pointer
    // the caller gets. IUnknown and IDispatch share the IPDFReader pointer, which keeps the
    // object's identity the same for every caller asking for IUnknown. The reference added on
    // success is the caller's to release.
    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object)
            return Com::E_POINTER;
        if (iid == IID_IPDFReader || iid == Com::IID_IDispatch || iid == Com::IID_IUnknown)
            *object = static_cast<IPDFReader*>(this);
        else if (iid == Com::IID_IOleWindow)
            *object = static_cast<Com::IOleWindow*>(this);
        else if (iid == IID_IPersistPropertyBag || iid == IID_IPersist)
            *object = static_cast<IPersistPropertyBag*>(this);
        else if (iid == IID_IControlActivation)
            *object = static_cast<IControlActivation*>(this);
        else {
            *object = nullptr;
            return Com::E_NOINTERFACE;
        }
        AddRef();
        return Com::S_OK;
    }
    uint32_t AddRef() override { return ++m_count; }
    uint32_t Release() override { return Com::ReleaseReference(this, m_count); }

    // IOleWindow
    HRESULT GetWindow(uint32_t* window) override
    {
        if (!window)
            return Com::E_POINTER;
        *window = static_cast<uint32_t>(m_window);
        // Before Activate the caller gets window 0 together with E_FAIL.
        return m_window ? Com::S_OK : Com::E_FAIL;
    }
    HRESULT ContextSensitiveHelp(bool) override { return Com::E_NOTIMPL; }

    // IPersistPropertyBag
    HRESULT GetClassID(Com::CLSID* clsid) override
    {
        if (!clsid)
            return Com::E_POINTER;
        *clsid = CLSID_PDFReader;
        return Com::S_OK;
    }
    HRESULT InitNew() override { return Com::S_OK; }
    HRESULT Load(IPropertyBag* bag, IUnknown* errorLog) override
    {
        if (!bag)
            return Com::E_POINTER;
        Variant source;
        const HRESULT read = bag->Read(u"SRC", &source, errorLog);
        // Without a text SRC nothing is downloaded and the bag's own result is passed on, be it
        // success or failure.
        if (source.kind != Variant::Kind::Text)
            return read;
        std::filesystem::path file;
        const HRESULT downloaded = DownloadToCacheFile(Platform::WideToAnsi(source.text), file, m_limits);
        // A failed download leaves m_path as it was; after a first Load that is empty, and OnSize
        // then starts no viewer.
        if (Com::SUCCEEDED(downloaded))
            m_path = Platform::AnsiToWide(file.string());
        return downloaded;
    }
    HRESULT Save(IPropertyBag*, bool, bool) override { return Com::E_NOTIMPL; }

    // IControlActivation
    HRESULT Activate(uint32_t parent, int x, int y, int width, int height) override
    {
        // A repeated call keeps the existing window, with its parent and size.
        if (m_window)
            return Com::S_OK;
        m_display = m_display ? m_display : XOpenDisplay(nullptr);
        if (!m_display || !parent)
            return Com::E_FAIL;
        // X rejects a window with a zero side, and a negative int would turn into a huge unsigned
        // value, so both become 1.
        m_window = XCreateSimpleWindow(m_display, parent, x, y, static_cast<unsigned>(std::max(width, 1)),
                                       static_cast<unsigned>(std::max(height, 1)), 0, 0,
                                       WhitePixel(m_display, DefaultScreen(m_display)));
        XMapWindow(m_display, m_window);
        // Waits until the server has handled the creation, so the window id is valid for other
        // connections too.
        XSync(m_display, False);
        return Com::S_OK;
    }
    // The window's sides are raised to at least 1, but the viewer gets the numbers as they came:
    // OnSize(0, 300) makes the window 1 by 300 and calls Resize(0, 300).
    void OnSize(int width, int height) override
    {
        if (m_display && m_window) {
            XResizeWindow(m_display, m_window, static_cast<unsigned>(std::max(width, 1)),
                          static_cast<unsigned>(std::max(height, 1)));
            XSync(m_display, False);
        }
        if (m_viewer) {
            m_viewer->Resize(width, height);
            return;
        }
        // One viewer for the control's life, and none for a document that did not come.
        if (m_stopped || m_path.empty())
            return;
        m_viewer = std::make_unique<ViewerClient>(static_cast<uint32_t>(m_window), m_path,
                                                  std::make_unique<SettingsServerStarter>(Settings()));
        m_viewer->Start();
    }
    void OnDestroy() override
    {
        if (m_viewer)
            m_viewer->Stop();
        // Needed when no viewer had started yet: a later OnSize would otherwise create one. A
        // stopped viewer stays in m_viewer, so it also blocks a second.
        m_stopped = true;
    }

private:
    ReaderSettingsSource Settings() const { return m_settings ? m_settings : &ModuleReaderSettings; }

    Com::ModuleReference m_module;
    std::atomic<uint32_t> m_count{0};
    ReaderSettingsSource m_settings;
    DownloadLimits m_limits;
    std::u16string m_path;
    std::unique_ptr<ViewerClient> m_viewer;
    bool m_stopped = false;
    Display* m_display = nullptr;
    Window m_window = 0;
};

} // namespace

// Creates the settings object on the first call and hands out the same one afterwards. A failure
// is remembered as well: later calls return the same result without another attempt. The lock
// makes callers that arrive during the creation wait for its outcome.
HRESULT ModuleReaderSettings(ComPtr<Velmora::IPDFSettings>& settings)
{
    static std::mutex lock;
    static bool tried = false;
    static HRESULT created = Com::E_FAIL;
    static ComPtr<Velmora::IPDFSettings> link;
    const std::lock_guard hold(lock);
    if (!tried) {
        tried = true;
        // The settings class lets calls from several threads take turns, so the connection
        // threads of several controls share the one object.
        created = Com::CoCreateInstance(Velmora::CLSID_PDFSettings, nullptr, Com::CLSCTX_INPROC_SERVER,
                                        Velmora::IID_IPDFSettings, link.PutVoid());
        // Success without an object becomes an error, so a succeeded result means that settings is
        // set.
        if (Com::SUCCEEDED(created) && !link)
            created = Com::E_POINTER;
    }
    settings = link;
    return created;
}

// An empty settings source is accepted; the reader then falls back to ModuleReaderSettings.
HRESULT CreatePDFReader(IUnknown* outer, const IID& iid, void** object, ReaderSettingsSource settings,
                        DownloadLimits limits)
{
    return Com::CreateUnaggregated<PDFReader, IPDFReader>(outer, iid, object, std::move(settings), limits);
}

} // namespace Zelk::Shell
