// ie_band_host [--register MODULE]... [--no-events] PAGE.html --printout PAGE.pdf [ACTION]...
// plays the browser that shows a toolbar band: it creates every registered browser helper object
// and sites it on its browser; a helper's ShowBrowserBar creates the band from the class text,
// sites it in an X11 window of the host (the site answers the browser as a service) and shows it.
// It fires the page's load events, plays the actions, then leaves as the browser does. ExecWB's
// print sends PAGE.pdf (the page as printed) to the user's default print destination through lp.
// Actions: "press COMMAND", "dropdown COMMAND [pick ITEM|none]", "resite" (the helpers sited
// again). --no-events: the browser offers no event connection. One transcript line per call.
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/codepage/CodePage.h"
#include "platform/com/ClassLayer.h"
#include "platform/process/Process.h"
#include "platform/registry/Registry.h"
#include "shell/iebho/PDFHelperBHO.h"
#include "shell/ietoolbar/BrowserInterfaces.h"
#include "shell/ietoolbar/PDFIEConverter.h"

using namespace Zelk;
using namespace Zelk::Com;
using namespace Zelk::Shell;

namespace {

// Flushing every line keeps the transcript in step with output from the loaded modules and from
// lp, and keeps the lines already written if a module ends the process.
void Line(const std::string& text)
{
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

// The cast to an unsigned value prints a failure as its bit pattern rather than as a negative
// number, so the code in FindConnectionPoint reads 0x80040200. Ten characters and the terminator
// fit the buffer.
std::string Hex(HRESULT result)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<uint32_t>(result));
    return text;
}

std::string Utf8(std::u16string_view text)
{
    return Platform::WideToAnsi(text);
}

// An object of one interface (and IUnknown) with a plain reference count.
template <typename Interface> class Counted : public Interface
{
public:
    uint32_t AddRef() override { return ++m_count; }
    uint32_t Release() override { return ReleaseReference(this, m_count); }
    uint32_t References() const { return m_count; }

protected:
    // Starts at 0, not 1: the creator has to take the first reference itself, as Make does.
    std::atomic<uint32_t> m_count{0};
};

// unique_ptr lets go of the new object, which from then on lives by its count alone. The AddRef
// lifts that count from 0 to 1, the one reference the returned pointer stands for.
template <typename T, typename... Arguments> ComPtr<T> Make(Arguments&&... arguments)
{
    T* object = std::make_unique<T>(std::forward<Arguments>(arguments)...).release();
    object->AddRef();
    return ComPtr<T>(object);
}

class Document final : public Counted<IHTMLDocument2>
{
public:
    explicit Document(std::u16string title) : m_title(std::move(title)) {}
    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (iid != IID_IUnknown && iid != IID_IDispatch && iid != IID_IHTMLDocument2) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IHTMLDocument2*>(this);
        AddRef();
        return S_OK;
    }
    HRESULT get_nameProp(std::u16string* name) override
    {
        Line("get_nameProp -> \"" + Utf8(m_title) + "\"");
        return OutputText(name, m_title);
    }

private:
    std::u16string m_title;
};

class Host;

// Keeps the event sinks that helpers connect during siting, and calls them when main fires an
// event. Each stored pointer holds its sink alive until Unadvise erases it or the point itself
// goes.
class EventPoint final : public Counted<IConnectionPoint>
{
public:
    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (iid != IID_IUnknown && iid != IID_IConnectionPoint) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    // A sink is accepted only if it answers for the browser event interface. A null sink, a sink
    // without that interface and a null cookie all give E_POINTER, and nothing is stored.
    HRESULT Advise(IUnknown* sink, uint32_t* cookie) override
    {
        ComPtr<IDispatch> events;
        if (!sink || FAILED(sink->QueryInterface(DIID_DWebBrowserEvents2, events.PutVoid())) || !cookie) {
            Line("Advise -> " + Hex(E_POINTER));
            return E_POINTER;
        }
        *cookie = m_next++;
        // Cookies count up from 1 and are not handed out again after Unadvise, so an old cookie
        // cannot name a later connection.
        m_sinks[*cookie] = events;
        Line("Advise -> cookie " + std::to_string(*cookie));
        return S_OK;
    }
    HRESULT Unadvise(uint32_t cookie) override
    {
        // erase returns the number of entries removed, so a second Unadvise with the same cookie
        // reports E_INVALIDARG.
        const bool known = m_sinks.erase(cookie) == 1;
        Line("Unadvise " + std::to_string(cookie) + " -> " + Hex(known ? S_OK : E_INVALIDARG));
        return known ? S_OK : E_INVALIDARG;
    }
    // Calls the sinks in ascending cookie order, which is the order they connected in. Every
    // argument pointer is null, so a sink has to tell the event by its id alone. With no sink
    // connected the event leaves no line in the transcript.
    void Fire(int32_t id, const char* name)
    {
        for (auto& [cookie, sink] : m_sinks)
            Line(std::string("Invoke ") + std::to_string(id) + " " + name + " -> " +
                 Hex(sink->Invoke(id, IID_IUnknown, 0, 1, nullptr, nullptr, nullptr, nullptr)));
    }

private:
    uint32_t m_next = 1;
    std::map<uint32_t, ComPtr<IDispatch>> m_sinks;
};

// Both base interfaces bring their own IUnknown, so a pointer to this class has to be cast to one
// of them before it is passed as IUnknown or stored in a void pointer. IID_IUnknown is answered
// through IWebBrowser2 each time, which gives the object one identity.
class Browser final : public Counted<IWebBrowser2>, public IConnectionPointContainer
{
public:
    Browser(Host& host, std::u16string title, std::string printout, bool events)
        : m_host(host), m_document(Make<Document>(std::move(title))), m_printout(std::move(printout)),
          m_events(events), m_point(Make<EventPoint>())
    {
    }
    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IWebBrowser2)
            *object = static_cast<IWebBrowser2*>(this);
        else if (iid == IID_IConnectionPointContainer)
            *object = static_cast<IConnectionPointContainer*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    // One override here serves both bases, so references taken through either interface land in
    // the same count. The tally at the end of main depends on that.
    uint32_t AddRef() override { return Counted<IWebBrowser2>::AddRef(); }
    uint32_t Release() override { return Counted<IWebBrowser2>::Release(); }

    HRESULT get_Document(IUnknown** document) override
    {
        *document = m_document.Get();
        // The returned pointer carries its own reference, which the caller has to release.
        m_document->AddRef();
        Line("get_Document -> " + Hex(S_OK));
        return S_OK;
    }
    HRESULT ExecWB(uint32_t command, uint32_t option) override;
    HRESULT ShowBrowserBar(const Variant& clsid, const Variant& show, const Variant& size) override;
    HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) override
    {
        // Under --no-events this fails for every interface, so a helper gets no point to advise
        // and the later Fire calls reach nobody.
        const HRESULT result = m_events && iid == DIID_DWebBrowserEvents2 ? S_OK : MakeHResult(0x80040200);
        Line("FindConnectionPoint -> " + Hex(result));
        *point = nullptr;
        if (SUCCEEDED(result)) {
            *point = m_point.Get();
            m_point->AddRef();
        }
        return result;
    }
    EventPoint& Events() { return *m_point.Get(); }

private:
    // A plain reference: the Host has to outlive the browser, which main ensures by declaring it
    // first.
    Host& m_host;
    ComPtr<Document> m_document;
    std::string m_printout;
    bool m_events;
    ComPtr<EventPoint> m_point;
};

// The band's site: its window and, as a service, the browser.
class BandSite final : public Counted<IServiceProvider>, public IOleWindow
{
public:
    BandSite(Browser& browser, Window window) : m_browser(browser), m_window(window) {}
    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IServiceProvider)
            *object = static_cast<IServiceProvider*>(this);
        else if (iid == IID_IOleWindow)
            *object = static_cast<IOleWindow*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return Counted<IServiceProvider>::AddRef(); }
    uint32_t Release() override { return Counted<IServiceProvider>::Release(); }
    // The browser is the only service offered. The iid goes to the browser's own QueryInterface,
    // so the caller can ask for any interface the browser has and receives it with a reference
    // added.
    HRESULT QueryService(const Guid& service, const IID& iid, void** object) override
    {
        if (service != SID_SWebBrowserApp) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        return m_browser.QueryInterface(iid, object);
    }
    // X11 resource ids use at most 29 bits, so narrowing the Window to 32 bits loses nothing.
    HRESULT GetWindow(uint32_t* window) override
    {
        *window = static_cast<uint32_t>(m_window);
        return S_OK;
    }
    HRESULT ContextSensitiveHelp(bool) override { return S_OK; }

private:
    // Not counted, so the site itself never shows up in the browser references that main prints at
    // the end.
    Browser& m_browser;
    Window m_window;
};

// The popup menu of the options button, answered by the action's pick.
class Popup final : public PopupMenuHost
{
public:
    explicit Popup(uint32_t pick) : m_pick(pick) {}
    // Answers at once without drawing a menu. The entries are only written to the transcript, a
    // checked one with [x], and the pick is returned as given, without being looked up among them.
    uint32_t TrackPopup(const std::vector<MenuEntry>& entries, int x, int y) override
    {
        std::string line = "TrackPopup at " + std::to_string(x) + "," + std::to_string(y) + ":";
        for (const MenuEntry& entry : entries)
            line += std::string(" [") + (entry.checked ? "x" : " ") + "] " + Utf8(entry.text) + " (" +
                    std::to_string(entry.command) + ")";
        Line(line + " -> " + std::to_string(m_pick));
        return m_pick;
    }

private:
    uint32_t m_pick;
};

// Owns the window and the single band shown in it. The band is created by the first ShowBar that
// succeeds and stays until main resets it through Band.
class Host
{
public:
    explicit Host(Display* display) : m_display(display)
    {
        const int screen = DefaultScreen(display);
        m_window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 600, 40, 0, 0,
                                       WhitePixel(display, screen));
        XStoreName(display, m_window, "ie_band_host");
        XMapWindow(display, m_window);
        // Waits until the server has handled the requests, so the window already exists when a
        // band uses its id, even over another connection.
        XSync(display, False);
    }
    // Needs the display still open, so the host has to be gone before XCloseDisplay.
    ~Host() { XDestroyWindow(m_display, m_window); }

    // The first call creates the band, sites it, reads its size limits and shows it; once a band
    // is held, a further call only passes the show flag on. A class that is not text, or does not
    // parse as a GUID, gives E_INVALIDARG before anything is created.
    HRESULT ShowBar(const Variant& clsidText, bool show, Browser& browser)
    {
        const std::optional<Guid> clsid = clsidText.kind == Variant::Kind::Text
                                              ? ParseGuid(std::u16string_view(clsidText.text))
                                              : std::nullopt;
        if (!clsid)
            return E_INVALIDARG;
        if (m_band) {
            Line("ShowDW 1 -> " + Hex(m_band.As<IDeskBand>(IID_IDeskBand)->ShowDW(show)));
            return S_OK;
        }
        ComPtr<IObjectWithSite> band;
        const HRESULT created =
            CoCreateInstance(*clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IObjectWithSite, band.PutVoid());
        Line("CoCreateInstance band -> " + Hex(created));
        if (FAILED(created))
            return created;
        // The site has to exist before SetSite, because the band may ask it for the window and the
        // browser during that call.
        m_site = Make<BandSite>(browser, m_window);
        // BandSite has two IUnknown bases, so the cast picks the one its QueryInterface also gives
        // out.
        const HRESULT sited = band->SetSite(static_cast<IServiceProvider*>(m_site.Get()));
        Line("band SetSite -> " + Hex(sited));
        const ComPtr<IDeskBand> desk = band.As<IDeskBand>(IID_IDeskBand);
        // Zero stands for no window, so a band that leaves the value alone is reported as having
        // none. The line is written before the siting result is checked, so a failed siting shows
        // its window state too.
        uint32_t toolbar = 0;
        desk->GetWindow(&toolbar);
        Line(toolbar ? "band window: child of the site" +
                           std::string(IsChildOfSite(toolbar) ? "" : " (not found)")
                     : "band window: none");
        if (FAILED(sited))
            return sited;
        DeskBandInfo info;
        info.mask = 0x7F;
        // The whole structure is printed after the call, mask included, so the transcript shows
        // which fields the band left marked as valid.
        const HRESULT got = desk->GetBandInfo(0, 0, &info);
        Line("GetBandInfo -> " + Hex(got) + " min " + std::to_string(info.minX) + "x" +
             std::to_string(info.minY) + " max " + std::to_string(info.maxX) + "x" +
             std::to_string(info.maxY) + " integral " + std::to_string(info.integralX) + "x" +
             std::to_string(info.integralY) + " actual " + std::to_string(info.actualX) + "x" +
             std::to_string(info.actualY) + " title \"" + Utf8(info.title) + "\" mode " +
             std::to_string(info.mode) + " mask " + std::to_string(info.mask));
        Line("ShowDW 1 -> " + Hex(desk->ShowDW(show)));
        // Stored only after siting succeeded. After a failure Band stays empty, the actions find
        // no toolbar, and a later ShowBrowserBar tries to create the band again.
        m_band = band;
        return S_OK;
    }

    ComPtr<IObjectWithSite>& Band() { return m_band; }
    Display* GetDisplay() const { return m_display; }

private:
    // Climbs two levels: from the toolbar to its parent, then from there to the grandparent, which
    // must be the host's window. A toolbar placed directly in the host's window therefore gives
    // false.
    bool IsChildOfSite(uint32_t toolbar) const
    {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display, toolbar, &root, &parent, &children, &count))
            return false;
        // XQueryTree allocates the child list, which is not used here but has to be freed; it is
        // null for a window without children.
        if (children)
            XFree(children);
        Window grandparent = 0;
        if (!XQueryTree(m_display, parent, &root, &grandparent, &children, &count))
            return false;
        if (children)
            XFree(children);
        return grandparent == m_window;
    }

    Display* m_display;
    Window m_window = 0;
    ComPtr<IObjectWithSite> m_band;
    ComPtr<BandSite> m_site;
};

HRESULT Browser::ExecWB(uint32_t command, uint32_t option)
{
    if (command != OLECMDID_PRINT) {
        Line("ExecWB " + std::to_string(command) + " -> " + Hex(E_NOTIMPL));
        return E_NOTIMPL;
    }
    // A browser printing without a dialog prints on the default destination.
    const pid_t lp = Platform::SpawnProcess({"lp", "--", m_printout});
    // A failed start gives no positive process id and is not waited for. Otherwise the host blocks
    // for up to 30 seconds until lp ends.
    const std::optional<int> status =
        lp > 0 ? Platform::WaitForExit(lp, std::chrono::seconds(30)) : std::nullopt;
    // Only a normal exit with code 0 counts. A missing status, an end by signal or another exit
    // code turns into E_FAIL for the caller. Code 0 means that lp accepted the job, not that paper
    // came out.
    const bool printed = status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
    Line("ExecWB " + std::to_string(command) + " " + std::to_string(option) + " -> " +
         (printed ? "printed" : "not printed"));
    return printed ? S_OK : E_FAIL;
}

HRESULT Browser::ShowBrowserBar(const Variant& clsid, const Variant& show, const Variant& size)
{
    // Only a Boolean variant holding true shows the band; any other kind counts as false. The
    // transcript line below follows the lines ShowBar writes, since it waits for the result.
    const HRESULT result = m_host.ShowBar(clsid, show.kind == Variant::Kind::Boolean && show.boolean, *this);
    Line("ShowBrowserBar " + Utf8(clsid.text) + " " + (show.boolean ? "true" : "false") + " " +
         (size.kind == Variant::Kind::Empty ? "no size" : "size") + " -> " + Hex(result));
    return result;
}

// Takes the text between the first lower-case <title> tag and the next closing tag. An unreadable
// file, or a page without both tags, gives an empty title.
std::u16string PageTitle(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string html = bytes.str();
    const size_t open = html.find("<title>");
    const size_t close = html.find("</title>", open);
    if (open == std::string::npos || close == std::string::npos)
        return {};
    // 7 is the length of <title>: with the tag at 10 and the closing tag at 22, the title is the 5
    // characters from 17.
    std::string title = html.substr(open + 7, close - open - 7);
    // The ampersand has to come last. "&amp;lt;" then ends as "&lt;", the text the page shows;
    // decoded first, it would be turned on into "<".
    for (const auto& [entity, plain] :
         {std::pair{"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&#39;", "'"}, {"&amp;", "&"}}) {
        // The search goes on one character past the replacement, so a plain "&" just written is
        // not read again as the start of another entity.
        for (size_t at = title.find(entity); at != std::string::npos; at = title.find(entity, at + 1))
            title.replace(at, std::string_view(entity).size(), plain);
    }
    return Platform::AnsiToWide(title);
}

int Usage()
{
    std::fputs("usage: ie_band_host [--register MODULE]... [--no-events] PAGE.html --printout PAGE.pdf "
               "[press N | dropdown N [pick M|none] | resite]...\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::vector<std::string> modules;
    std::string page;
    std::string printout;
    bool events = true;
    size_t at = 0;
    // Reads options and the page until the first word that is neither; that word and all after it
    // are actions. For "a.html --printout a.pdf press 3" the loop stops at index 3 and leaves
    // "press" and "3". An option placed after the first action is thus taken as an action.
    for (; at < arguments.size(); ++at) {
        if (arguments[at] == "--register" && at + 1 < arguments.size())
            modules.push_back(arguments[++at]);
        else if (arguments[at] == "--no-events")
            events = false;
        else if (arguments[at] == "--printout" && at + 1 < arguments.size())
            printout = arguments[++at];
        else if (page.empty() && !arguments[at].starts_with("--"))
            page = arguments[at];
        else
            break;
    }
    if (page.empty() || printout.empty())
        return Usage();
    std::vector<std::string> actions(arguments.begin() + static_cast<ptrdiff_t>(at), arguments.end());

    // Registration comes before the helper list is read, so that what a module enters there
    // already counts in this run. The libraries stay loaded to the end.
    for (const std::string& module : modules) {
        void* library = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
        const auto registerServer =
            library ? reinterpret_cast<DllRegisterServerFunction>(::dlsym(library, "DllRegisterServer"))
                    : nullptr;
        // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is printed.
        // A module that does not load or lacks the function is reported as E_FAIL, and the run
        // goes on.
        Line("DllRegisterServer " + module.substr(module.rfind('/') + 1) + " -> " +
             Hex(registerServer ? registerServer() : E_FAIL));
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("ie_band_host: cannot open the display\n", stderr);
        return 1;
    }
    int status = 0;
    {
        // The inner block makes the host, the browser and the helpers go before the display is
        // closed. They go in reverse order of declaration, so the browser never outlives the host
        // it refers to.
        Host host(display);
        const ComPtr<Browser> browser = Make<Browser>(host, PageTitle(page), printout, events);
        std::vector<ComPtr<IObjectWithSite>> helpers;
        for (const std::u16string& name :
             Platform::RegistrySubkeys(Platform::RegistryRoot::CurrentUser, kHelperListKey)) {
            // A subkey whose name is not a GUID is passed over without a line.
            const std::optional<Guid> clsid = ParseGuid(std::u16string_view(name));
            if (!clsid)
                continue;
            ComPtr<IObjectWithSite> helper;
            Line("CoCreateInstance helper " + Utf8(name) + " -> " +
                 Hex(CoCreateInstance(*clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IObjectWithSite,
                                      helper.PutVoid())));
            if (helper)
                helpers.push_back(helper);
        }
        // Shared by the first siting and the "resite" action, which sites the helpers again
        // without a SetSite(nullptr) in between.
        const auto siteHelpers = [&] {
            for (const ComPtr<IObjectWithSite>& helper : helpers)
                Line("helper SetSite -> " + Hex(helper->SetSite(static_cast<IWebBrowser2*>(browser.Get()))));
        };
        // Siting comes before the events, because a helper can only connect its sink once it has
        // been given the browser.
        siteHelpers();
        browser->Events().Fire(250, "BeforeNavigate2");
        browser->Events().Fire(252, "NavigateComplete2");
        browser->Events().Fire(259, "DocumentComplete");

        for (size_t index = 0; index < actions.size(); ++index) {
            const std::string& action = actions[index];
            // The leading "0" keeps stoul from throwing on a word that is not a number: "0resite"
            // gives 0, "012" gives 12. Zero therefore means that no command follows.
            const uint32_t command =
                index + 1 < actions.size() ? static_cast<uint32_t>(std::stoul("0" + actions[index + 1])) : 0;
            // Looked up again for each action, since a helper may have the band created at any
            // time. Without a band the action is still written to the transcript but calls
            // nothing.
            const ComPtr<IBandToolbar> toolbar =
                host.Band() ? host.Band().As<IBandToolbar>(IID_IBandToolbar) : ComPtr<IBandToolbar>();
            if (action == "resite") {
                siteHelpers();
            } else if (action == "press" && command) {
                ++index;
                Line("press " + std::to_string(command));
                if (toolbar)
                    toolbar->OnCommand(command);
            } else if (action == "dropdown" && command) {
                ++index;
                uint32_t pick = 0;
                // For "dropdown 5 pick 7", index now stands on "5", "pick" is one further and "7"
                // two. Adding 2 moves to "7", and the loop's own step goes on to the next action.
                // Without a pick the menu answers 0, the same as "pick none".
                if (index + 2 < actions.size() && actions[index + 1] == "pick") {
                    pick = actions[index + 2] == "none"
                               ? 0
                               : static_cast<uint32_t>(std::stoul("0" + actions[index + 2]));
                    index += 2;
                }
                Line("dropdown " + std::to_string(command));
                Popup popup(pick);
                if (toolbar)
                    toolbar->OnDropDown(command, popup);
            } else {
                // An unknown word, or a press or dropdown without a number, does not stop the run:
                // the remaining actions are played, the page is left as usual, and the exit code
                // becomes 2.
                std::fprintf(stderr, "ie_band_host: unknown action %s\n", action.c_str());
                status = 2;
            }
        }

        // Fired while the helpers and the band are still sited, so their sinks can still reach the
        // browser.
        browser->Events().Fire(253, "OnQuit");
        if (host.Band()) {
            const ComPtr<IDeskBand> desk = host.Band().As<IDeskBand>(IID_IDeskBand);
            Line("ShowDW 0 -> " + Hex(desk->ShowDW(false)));
            Line("CloseDW -> " + Hex(desk->CloseDW(0)));
            // A null site tells the band to let go of the site and the browser. It has to come
            // before Reset, after which the host can no longer call the band.
            Line("band SetSite null -> " + Hex(host.Band()->SetSite(nullptr)));
            host.Band().Reset();
        }
        // Resetting each helper here, not at the end of the block, lets its references go before
        // the browser's count is printed.
        for (ComPtr<IObjectWithSite>& helper : helpers) {
            Line("helper SetSite null -> " + Hex(helper->SetSite(nullptr)));
            helper.Reset();
        }
        // Only the host's own reference to the browser is left when every object let it go.
        Line("browser references left: " + std::to_string(browser->References() - 1));
    }
    XCloseDisplay(display);
    return status;
}
