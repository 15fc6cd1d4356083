/*
 * Puts a small toolbar into a browser window and turns its buttons into print jobs. The browser
 * hands over its site through SetSite, which obtains the shared settings link, looks up the
 * browser object and builds two nested X11 windows inside the site's window. Button commands then
 * arrive through OnCommand and OnDropDown. A conversion writes the file name to the settings,
 * makes the PDF printer the default and lastly tells the browser to print. Without a browser or a
 * settings link the conversion does nothing. SetSite with null and the destructor both take the
 * windows down.
 */
#include "shell/ietoolbar/PDFIEConverter.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

#include "platform/com/ClassFactory.h"
#include "platform/com/ClassLayer.h"
#include "printcom/settings/IPDFSettings.h"

namespace Zelk::Shell {

namespace {

using Com::ComPtr;
using Com::IID;
using Com::IUnknown;
using Velmora::IPDFSettings;

constexpr int kButtonWidth = 16;
constexpr int kButtonHeight = 16;

// The library's settings link, made on first use; a failed creation is kept and given again.
HRESULT BandSettings(ComPtr<IPDFSettings>& settings)
{
    // The lock is held across the creation, so two bands sited at the same moment share one link
    // instead of making two.
    static std::mutex lock;
    static bool tried = false;
    static HRESULT created = Com::E_FAIL;
    static ComPtr<IPDFSettings> link;
    const std::lock_guard hold(lock);
    // The flag is set before the attempt, so a failure is not retried: later calls get the same
    // stored result for as long as these statics live.
    if (!tried) {
        tried = true;
        created = Com::CoCreateInstance(Velmora::CLSID_PDFSettings, nullptr, Com::CLSCTX_INPROC_SERVER,
                                        Velmora::IID_IPDFSettings, link.PutVoid());
        // A success without a pointer becomes a failure, so a caller that tests only the result
        // does not go on with an empty link.
        if (Com::SUCCEEDED(created) && !link)
            created = Com::E_POINTER;
    }
    settings = link;
    return created;
}

// X11 errors of the band's own requests are noted, not fatal (a site window may be gone).
std::atomic<int> g_lastXError{0};
// Xlib's default handler ends the process on a protocol error, so this one must be in place around
// requests that can fail. Only the latest code is kept, and Xlib ignores the returned value.
int NoteXError(Display*, XErrorEvent* event)
{
    g_lastXError = event->error_code;
    return 0;
}

// Four COM interfaces share one object and one reference count. The static_cast in QueryInterface
// matters because each base sits at its own address with its own function table.
class PDFIEConverter final : public IPDFIEConverter,
                             public IObjectWithSite,
                             public IDeskBand,
                             public IBandToolbar
{
public:
    ~PDFIEConverter() override { DestroyWindows(); }

    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object)
            return Com::E_POINTER;
        // COM compares objects by their IUnknown pointer, so this request must give the same base
        // each time. IObjectWithSite is the one picked, and changing it for one branch only would
        // break identity.
        if (iid == Com::IID_IUnknown || iid == IID_IObjectWithSite)
            *object = static_cast<IObjectWithSite*>(this);
        else if (iid == IID_IDeskBand || iid == IID_IDockingWindow || iid == IID_IOleWindow)
            *object = static_cast<IDeskBand*>(this);
        else if (iid == IID_IPDFIEConverter || iid == Com::IID_IDispatch)
            *object = static_cast<IPDFIEConverter*>(this);
        else if (iid == IID_IBandToolbar)
            *object = static_cast<IBandToolbar*>(this);
        else {
            *object = nullptr;
            return Com::E_NOINTERFACE;
        }
        AddRef();
        return Com::S_OK;
    }
    uint32_t AddRef() override { return ++m_count; }
    uint32_t Release() override { return Com::ReleaseReference(this, m_count); }

    // IObjectWithSite
    HRESULT SetSite(IUnknown* site) override
    {
        // A null site means the band is being removed. The windows go first, then the references
        // to the browser and the site; the settings link stays for a later site.
        if (!site) {
            DestroyWindows();
            m_browser.Reset();
            m_site.Reset();
            return Com::S_OK;
        }
        // This comes before any member of the old site changes, so a failed link leaves the former
        // site and its windows as they were.
        if (const HRESULT linked = BandSettings(m_settings); Com::FAILED(linked))
            return linked;
        // The band keeps the site after this call returns, so it needs a reference of its own.
        site->AddRef();
        m_site = ComPtr<IUnknown>(site);
        HRESULT result = Com::S_OK;
        // The browser object is reached as a service of the site. ConvertPage returns at once
        // while m_browser is empty.
        if (const ComPtr<IServiceProvider> services = m_site.As<IServiceProvider>(IID_IServiceProvider)) {
            m_browser.Reset();
            result = services->QueryService(SID_SWebBrowserApp, IID_IWebBrowser2, m_browser.PutVoid());
        }
        // A site without IOleWindow leaves this at 0, which CreateWindows refuses, so SetSite then
        // ends with E_FAIL.
        uint32_t siteWindow = 0;
        if (const ComPtr<IOleWindow> window = m_site.As<IOleWindow>(IID_IOleWindow))
            result = window->GetWindow(&siteWindow);
        if (!CreateWindows(siteWindow))
            return Com::E_FAIL;
        return result;
    }
    HRESULT GetSite(const IID& iid, void** site) override
    {
        if (!site)
            return Com::E_POINTER;
        *site = nullptr;
        return m_site ? m_site->QueryInterface(iid, site) : Com::E_FAIL;
    }

    // IOleWindow, IDockingWindow, IDeskBand
    HRESULT GetWindow(uint32_t* window) override
    {
        // The inner toolbar window is given out, not the band window around it. X11 ids fit in 32
        // bits although Window is a wider type on 64-bit systems. Before a site is set the answer
        // is 0 with S_OK.
        if (!window)
            return Com::E_INVALIDARG;
        *window = static_cast<uint32_t>(m_toolbar);
        return Com::S_OK;
    }
    HRESULT ContextSensitiveHelp(bool) override { return Com::S_OK; }
    HRESULT ShowDW(bool show) override
    {
        if (m_display && m_toolbar) {
            // Only the toolbar is mapped or unmapped; the band window stays mapped. XSync then
            // pushes the request out of Xlib's buffer at once.
            show ? XMapWindow(m_display, m_toolbar) : XUnmapWindow(m_display, m_toolbar);
            XSync(m_display, False);
        }
        return Com::S_OK;
    }
    HRESULT CloseDW(uint32_t) override { return Com::S_OK; }
    HRESULT ResizeBorderDW(const void*, IUnknown*, bool) override { return Com::E_NOTIMPL; }
    HRESULT GetBandInfo(uint32_t, uint32_t, DeskBandInfo* info) override
    {
        if (!info)
            return Com::E_INVALIDARG;
        // Only the fields named in the mask are filled. Minimum, maximum and actual size are all
        // 59 by 20, so the band has one fixed size; change them together.
        if (info->mask & DeskBandInfo::kMinSize)
            info->minX = 59, info->minY = 20;
        if (info->mask & DeskBandInfo::kMaxSize)
            info->maxX = 59, info->maxY = 20;
        if (info->mask & DeskBandInfo::kIntegral)
            info->integralX = 1, info->integralY = 1;
        if (info->mask & DeskBandInfo::kActual)
            info->actualX = 59, info->actualY = 20;
        if (info->mask & DeskBandInfo::kTitle)
            info->title = std::u16string(u"Zelk PDF").substr(0, 256);
        if (info->mask & DeskBandInfo::kMode)
            info->mode = 0;
        // The default background is used.
        info->mask &= ~DeskBandInfo::kBackgroundColour;
        return Com::S_OK;
    }

    // IBandToolbar
    std::vector<ToolbarButton> Buttons() override
    {
        return {{0, kConvertPageCommand, false},
                {1, kConvertPageAndMailCommand, false},
                {2, kOptionsCommand, true}};
    }
    void OnCommand(uint32_t command) override
    {
        // The options button is absent here because its menu needs a PopupMenuHost, which only
        // OnDropDown receives. Other commands are ignored.
        if (command == kConvertPageCommand)
            ConvertPage();
        else if (command == kConvertPageAndMailCommand)
            ConvertPageAndMail();
    }
    void OnDropDown(uint32_t command, PopupMenuHost& host) override
    {
        if (command == kOptionsCommand)
            ShowOptionsMenu(host);
    }
    uint32_t ToolbarWindow() override { return static_cast<uint32_t>(m_toolbar); }

private:
    // Builds the windows for a site and reports whether they exist. On a false return the display
    // is closed and both window ids are 0, so no half-built state is left.
    bool CreateWindows(uint32_t siteWindow)
    {
        DestroyWindows();
        if (!siteWindow)
            return false;
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            return false;
        // The error handler belongs to the whole process, not to this display, so the previous one
        // is kept and put back after the last request has been answered.
        const auto previous = XSetErrorHandler(&NoteXError);
        g_lastXError = 0;
        XWindowAttributes site{};
        // This request waits for the server's reply, so an error for a bad window id has already
        // reached NoteXError when the second test runs.
        const bool isWindow = XGetWindowAttributes(m_display, siteWindow, &site) != 0 && g_lastXError == 0;
        if (isWindow) {
            const unsigned long background = WhitePixel(m_display, DefaultScreen(m_display));
            // X11 refuses windows of zero width or height, hence the lower bound: a site of 0 by
            // 40 gives a band of 1 by 40.
            m_band = XCreateSimpleWindow(m_display, siteWindow, 0, 0,
                                         static_cast<unsigned>(std::max(site.width, 1)),
                                         static_cast<unsigned>(std::max(site.height, 1)), 0, 0, background);
            m_toolbar = XCreateSimpleWindow(m_display, m_band, 0, 0, 300, 100, 0, 0, background);
            XMapWindow(m_display, m_toolbar);
            XMapWindow(m_display, m_band);
            // Creation and mapping are only queued. Without this wait their errors would arrive
            // after the old handler is back and the check below would miss them.
            XSync(m_display, False);
        }
        XSetErrorHandler(previous);
        if (!isWindow || g_lastXError != 0) {
            DestroyWindows();
            return false;
        }
        return true;
    }

    // An open display is the sign that there is something to take down, so repeated calls return
    // at once.
    void DestroyWindows()
    {
        if (!m_display)
            return;
        const auto previous = XSetErrorHandler(&NoteXError);
        // The child goes before its parent. Destroying the band first would take the toolbar with
        // it and make the second request fail.
        if (m_toolbar)
            XDestroyWindow(m_display, m_toolbar);
        if (m_band)
            XDestroyWindow(m_display, m_band);
        // Errors for windows that vanished with the site must arrive while NoteXError is still
        // installed.
        XSync(m_display, False);
        XSetErrorHandler(previous);
        XCloseDisplay(m_display);
        m_display = nullptr;
        m_band = 0;
        m_toolbar = 0;
    }

    void ConvertPage()
    {
        // The steps below run in a fixed order and the first failure ends the conversion before
        // anything is printed.
        if (!m_browser || !m_settings)
            return;
        ComPtr<IUnknown> document;
        if (Com::FAILED(m_browser->get_Document(document.Put())) || !document)
            return;
        // The page name comes from the HTML interface, so a browser showing another kind of
        // document prints nothing.
        const ComPtr<IHTMLDocument2> html = document.As<IHTMLDocument2>(IID_IHTMLDocument2);
        if (!html)
            return;
        std::u16string name;
        if (Com::FAILED(html->get_nameProp(&name)))
            return;
        // A name with nothing left keeps the print server's own name rather than a hidden ".pdf".
        const std::u16string file = MakeOutputFileName(name);
        if (!file.empty() && Com::FAILED(m_settings->put_OutputFile(file)))
            return;
        // The print command below shows no dialog and goes to the default printer, so the default
        // has to be changed first.
        if (Com::FAILED(m_settings->SetPDFPrinterAsDefault()))
            return;
        m_browser->ExecWB(OLECMDID_PRINT, OLECMDEXECOPT_DONTPROMPTUSER);
    }

    void ConvertPageAndMail()
    {
        // The setting must be written before ConvertPage, whose last step already starts the
        // printing.
        if (m_settings)
            m_settings->put_SendMail(1);
        ConvertPage();
    }

    void ShowOptionsMenu(PopupMenuHost& host)
    {
        if (!m_settings)
            return;
        Velmora::ULONG open = 0;
        Velmora::ULONG choose = 0;
        // A setting that can't be read is shown as unchecked; the menu still opens.
        const bool openKnown = Com::SUCCEEDED(m_settings->get_OpenResultingPDF(&open));
        const bool chooseKnown = Com::SUCCEEDED(m_settings->get_ChooseFile(&choose));
        const std::vector<MenuEntry> entries = {
            {kOpenAfterConvertingCommand, u"Open after converting", openKnown && open != 0},
            {kChooseFileNameCommand, u"Chose the file name", chooseKnown && choose != 0}};
        // At the drop-down button's bottom-left corner, on the screen.
        int x = 2 * kButtonWidth;
        int y = kButtonHeight;
        // Turns the toolbar position (32, 16) into a screen position: with the toolbar at (100,
        // 200) the menu opens at (132, 216). Without a window the untranslated pair is used.
        if (m_display && m_toolbar) {
            Window child = 0;
            XTranslateCoordinates(m_display, m_toolbar, DefaultRootWindow(m_display), x, y, &x, &y, &child);
        }
        const uint32_t chosen = host.TrackPopup(entries, x, y);
        // The value is read again after the menu closes, since it may have changed meanwhile. Any
        // nonzero value flips to 0 and 0 flips to 1; if the read fails nothing is written.
        Velmora::ULONG value = 0;
        if (chosen == kOpenAfterConvertingCommand && Com::SUCCEEDED(m_settings->get_OpenResultingPDF(&value)))
            m_settings->put_OpenResultingPDF(value ? 0 : 1);
        else if (chosen == kChooseFileNameCommand && Com::SUCCEEDED(m_settings->get_ChooseFile(&value)))
            m_settings->put_ChooseFile(value ? 0 : 1);
    }

    Com::ModuleReference m_module;
    // Starts at zero, so the first AddRef brings it to 1.
    std::atomic<uint32_t> m_count{0};
    ComPtr<IUnknown> m_site;
    ComPtr<IWebBrowser2> m_browser;
    ComPtr<IPDFSettings> m_settings;
    Display* m_display = nullptr;
    // The band is a child of the site's window and the toolbar a child of the band. Both ids
    // belong to m_display and are reset to 0 with it.
    Window m_band = 0;
    Window m_toolbar = 0;
};

} // namespace

std::u16string MakeOutputFileName(std::u16string_view pageName)
{
    constexpr std::u16string_view kDropped = u"\"*/:<>?\\|";
    std::u16string name;
    // The cut comes before the filter, so dropped characters count towards the 260. "A/B: C" gives
    // "AB C.pdf", and a 300-unit name with 5 dropped units among its first 260 gives 255 units
    // plus the extension.
    for (const char16_t c : pageName.substr(0, 260)) {
        if (c < 0x20 || c == 0x7F || kDropped.find(c) != std::u16string_view::npos)
            continue;
        name += c;
    }
    return name.empty() ? name : name + u".pdf";
}

HRESULT CreatePDFIEConverter(IUnknown* outer, const IID& iid, void** object)
{
    return Com::CreateUnaggregated<PDFIEConverter, IObjectWithSite>(outer, iid, object);
}

} // namespace Zelk::Shell
