// ie_fullpage_host [--register MODULE] URL [--size WxH] [--resize WxH]... [--stay SECONDS] plays
// the browser showing a PDF page with a viewer control: it finds the control of application/pdf
// through the MIME key's CLSID, creates it, loads it from a property bag holding SRC = URL, makes it
// active in its content window, tells it each size, stays (SIGTERM or SIGINT end the stay early),
// and leaves the page (OnDestroy, Release). One transcript line per call and result.
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/codepage/CodePage.h"
#include "platform/com/ClassLayer.h"
#include "platform/registry/RegistryFunctions.h"
#include "shell/axviewer/PDFReader.h"

using namespace Zelk;
using namespace Zelk::Com;
using namespace Zelk::Shell;

namespace {

void Line(const std::string& text)
{
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

std::string Hex(HRESULT result)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<uint32_t>(result));
    return text;
}

// Lives on main's stack, so the counting calls return a constant and never delete it. It is
// destroyed before the control is released, so a control has to take what it needs during Load and
// must not keep the pointer.
class Bag final : public IPropertyBag
{
public:
    explicit Bag(std::u16string source) : m_source(std::move(source)) {}
    HRESULT QueryInterface(const IID&, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    // Knows the single name SRC, compared exactly. For any other name the variant stays untouched
    // and the error tells the control that the property is absent.
    HRESULT Read(std::u16string_view name, Variant* value, IUnknown*) override
    {
        if (name != u"SRC")
            return E_INVALIDARG;
        *value = Variant::Text(m_source);
        return S_OK;
    }
    HRESULT Write(std::u16string_view, const Variant&) override { return E_NOTIMPL; }

private:
    std::u16string m_source;
};

// True only when both numbers were read and neither is 0, since X11 refuses a window without width
// or height. "800x" fails after width has been written, so callers pass scratch variables and copy
// them on success.
bool ParseSize(const char* text, unsigned& width, unsigned& height)
{
    return std::sscanf(text, "%ux%u", &width, &height) == 2 && width > 0 && height > 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string url;
    std::vector<std::string> modules;
    unsigned width = 800, height = 600;
    std::vector<std::pair<unsigned, unsigned>> resizes;
    double stay = 0;
    // Options consume the word after them through the ++index at the end, while the URL takes the
    // continue. A rejected size such as "--size 0x600" falls through to the usage text, as does a
    // second bare word.
    for (int index = 1; index < argc; ++index) {
        const std::string option = argv[index];
        const char* value = index + 1 < argc ? argv[index + 1] : nullptr;
        unsigned w = 0, h = 0;
        if (option == "--register" && value)
            modules.push_back(value);
        else if (option == "--size" && value && ParseSize(value, w, h))
            width = w, height = h;
        else if (option == "--resize" && value && ParseSize(value, w, h))
            resizes.emplace_back(w, h);
        else if (option == "--stay" && value)
            stay = std::atof(value);
        else if (url.empty() && !option.starts_with("--")) {
            url = option;
            continue;
        } else {
            std::fputs("usage: ie_fullpage_host [--register MODULE] URL [--size WxH] [--resize WxH]... "
                       "[--stay SECONDS]\n",
                       stderr);
            return 2;
        }
        ++index;
    }
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    // Blocked before any module is loaded, so threads started later inherit the mask and the
    // signals stay pending for the descriptor. One that arrives before the stay is not lost: it
    // ends the stay as soon as it begins.
    sigprocmask(SIG_BLOCK, &ending, nullptr);
    const int signals = signalfd(-1, &ending, SFD_CLOEXEC);

    for (const std::string& module : modules) {
        void* library = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
        const auto registerServer =
            library ? reinterpret_cast<DllRegisterServerFunction>(::dlsym(library, "DllRegisterServer"))
                    : nullptr;
        Line("DllRegisterServer -> " + Hex(registerServer ? registerServer() : E_FAIL));
    }
    std::u16string text;
    // Read after the modules registered themselves, so that a class they enter for this type is
    // found.
    Platform::ReadRegistryString(Platform::HKEY_CURRENT_USER,
                                 u"Software\\Classes\\Mime\\Database\\Content Type\\application/pdf",
                                 u"CLSID", text);
    const std::optional<Guid> clsid = ParseGuid(std::u16string_view(text));
    if (!clsid) {
        std::fputs("ie_fullpage_host: no control shows application/pdf\n", stderr);
        return 1;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("ie_fullpage_host: cannot open the display\n", stderr);
        return 1;
    }
    {
        // The control and its activation interface belong to this block, so both are released at
        // its closing brace, before the "Release" line and while the display is still open.
        ComPtr<IPersistPropertyBag> control;
        const HRESULT created = CoCreateInstance(*clsid, nullptr, CLSCTX_INPROC_SERVER,
                                                 IID_IPersistPropertyBag, control.PutVoid());
        Line("CoCreateInstance " + Platform::WideToAnsi(text) + " -> " + Hex(created));
        if (FAILED(created))
            return 1;
        Bag bag(Platform::AnsiToWide(url));
        Line("Load -> " + Hex(control->Load(&bag, nullptr)));

        const int screen = DefaultScreen(display);
        const Window frame = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width, height, 0,
                                                 0, WhitePixel(display, screen));
        XStoreName(display, frame, "ie_fullpage_host");
        const Window content =
            XCreateSimpleWindow(display, frame, 0, 0, width, height, 0, 0, WhitePixel(display, screen));
        // The child is mapped first but becomes visible only with its frame, so both appear
        // together.
        XMapWindow(display, content);
        XMapWindow(display, frame);
        // The server has to know the window before its id goes to the control, which may use a
        // connection of its own.
        XSync(display, False);
        Line("content window " + std::to_string(content));
        const ComPtr<IControlActivation> activation = control.As<IControlActivation>(IID_IControlActivation);
        Line("Activate -> " + Hex(activation->Activate(static_cast<uint32_t>(content), 0, 0,
                                                       static_cast<int>(width), static_cast<int>(height))));
        // The starting size is announced as well, so a control gets at least one OnSize even
        // without --resize.
        activation->OnSize(static_cast<int>(width), static_cast<int>(height));
        Line("OnSize " + std::to_string(width) + " " + std::to_string(height));
        for (const auto& [w, h] : resizes) {
            XResizeWindow(display, frame, w, h);
            // X11 does not resize a child along with its parent, so the content window needs its
            // own request. The sync makes the new size real before the control hears of it.
            XResizeWindow(display, content, w, h);
            XSync(display, False);
            activation->OnSize(static_cast<int>(w), static_cast<int>(h));
            Line("OnSize " + std::to_string(w) + " " + std::to_string(h));
        }
        if (stay > 0) {
            // poll takes milliseconds, so a stay of 2.5 waits 2500. Its result does not matter,
            // since time running out and a signal both lead to leaving the page.
            pollfd end{signals, POLLIN, 0};
            ::poll(&end, 1, static_cast<int>(stay * 1000));
        }
        // Comes before the windows go, so the control can still take its own things out of the
        // content window. Destroying the frame then destroys the content window with it.
        activation->OnDestroy();
        Line("OnDestroy");
        XDestroyWindow(display, frame);
    }
    Line("Release");
    XCloseDisplay(display);
    return 0;
}
