// zelkpdf-preview [--into WINDOW] FILE: shows a PDF file's preview as the desktop shell does. It
// finds the previewer as the shell does (the ".pdf" binding names the class, whose AppID names the
// surrogate), hosts it through the surrogate in this process, and calls it in the shell's order:
// Initialize(FILE), SetSite, SetWindow, DoPreview; SetRect on every size change of the window; at
// the end Unload, SetSite(null), Release and FreeSurrogate. --into: an existing X11 window (the
// preview ends when it is destroyed); otherwise a window of its own, 800 x 600, that ends the
// preview when closed. SIGTERM and SIGINT end it too.
// zelkpdf-preview --register | --unregister: the previewer and the surrogate for the current user,
// and the application folder (this program's) when none is stored.
// Exit status 0; 1 with one line on standard error when the previewer is not registered or the
// display cannot be opened; 2 for wrong arguments.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "platform/codepage/CodePage.h"
#include "platform/com/ClassLayer.h"
#include "platform/process/Process.h"
#include "platform/registry/RegistryFunctions.h"
#include "shell/preview/PDFTavrel.h"
#include "shell/surrogate/PreviewSurrogate.h"

using namespace Zelk;
using namespace Zelk::Com;
using namespace Zelk::Shell;
namespace fs = std::filesystem;

namespace {

constexpr std::u16string_view kSettingsKey = u"Software\\Zelk PDF\\Settings";
// The braces hold IID_IPreviewHandler in lower case. DllRegisterServer in the class library writes
// the class under the same key, so the two constants must stay equal.
constexpr std::u16string_view kBindingKey =
    u"Software\\Classes\\.pdf\\shellex\\{8895b1c6-b41f-4c1c-a562-0d564250836f}";

int Usage()
{
    std::fputs("usage: zelkpdf-preview [--into WINDOW] FILE\n"
               "       zelkpdf-preview --register | --unregister\n",
               stderr);
    return 2;
}

int Fail(const std::string& reason)
{
    std::fprintf(stderr, "zelkpdf-preview: %s\n", reason.c_str());
    return 1;
}

// The link names the running binary itself, however it was started. If it cannot be read, the
// error code keeps this from throwing and the folder is empty.
fs::path OwnFolder()
{
    std::error_code error;
    return fs::read_symlink("/proc/self/exe", error).parent_path();
}

// Loads the class library just long enough to call one entry by name. Both registration entries
// take no arguments and return an HRESULT, so one function type fits them. A library that does not
// load and an entry that is not found become ordinary failure codes.
HRESULT CallModule(const char* entry)
{
    const std::string library = ClassLibraryFolder() + "/libquillet.so";
    void* module = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return HResultFromWin32(ERROR_MOD_NOT_FOUND);
    const auto function = reinterpret_cast<DllRegisterServerFunction>(::dlsym(module, entry));
    const HRESULT result = function ? function() : HResultFromWin32(ERROR_PROC_NOT_FOUND);
    ::dlclose(module);
    // The result is a plain number, so it outlives the library that was just closed.
    return result;
}

// Runs the surrogate program from this program's folder and waits up to 30 s. The result is -1
// when it cannot be started, does not end in time or is ended by a signal, so callers need only
// compare with 0.
int RunBrisset(const char* word)
{
    const pid_t child = Platform::SpawnProcess({(OwnFolder() / "brisset").string(), word});
    const std::optional<int> status =
        child > 0 ? Platform::WaitForExit(child, std::chrono::seconds(30)) : std::nullopt;
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

int Register(bool install)
{
    if (install) {
        if (const HRESULT registered = CallModule("DllRegisterServer"); FAILED(registered))
            return Fail("the previewer cannot be registered: " + ErrorText(registered));
        if (RunBrisset("-RegServer") != 0)
            return Fail("the surrogate cannot be registered");
        // The stored folder is written only when it is absent or empty, so registering again
        // leaves an existing choice alone.
        std::u16string folder;
        if (!Platform::ReadRegistryString(Platform::HKEY_CURRENT_USER, kSettingsKey, u"", folder) ||
            folder.empty())
            Platform::WriteRegistryString(Platform::HKEY_CURRENT_USER, kSettingsKey, u"",
                                          Platform::AnsiToWide(OwnFolder().string()));
        return 0;
    }
    // Removal goes through both steps whatever the first one returns, and ends with 0. The stored
    // application folder stays.
    CallModule("DllUnregisterServer");
    RunBrisset("-UnregServer");
    return 0;
}

// The previewer's class, found as the shell finds it; nothing when it is not registered with the
// surrogate.
std::optional<CLSID> RegisteredPreviewer()
{
    std::u16string text;
    if (!Platform::ReadRegistryString(Platform::HKEY_CURRENT_USER, kBindingKey, u"", text))
        return std::nullopt;
    // The text is parsed to check it and to get the CLSID, but the key below is built from the
    // text as stored.
    const std::optional<CLSID> clsid = ParseGuid(std::u16string_view(text));
    std::u16string appId;
    std::u16string surrogate;
    // The tests depend on their order: the first read fills appId, which the second needs for its
    // key. The value of DllSurrogate is not used here; its presence is what counts.
    if (!clsid ||
        !Platform::ReadRegistryString(Platform::HKEY_CURRENT_USER, u"Software\\Classes\\CLSID\\" + text,
                                      u"AppID", appId) ||
        !Platform::ReadRegistryString(Platform::HKEY_CURRENT_USER, u"Software\\Classes\\AppID\\" + appId,
                                      u"DllSurrogate", surrogate))
        return std::nullopt;
    return clsid;
}

// The shell's frame, the previewer's site.
class Frame final : public IUnknown
{
public:
    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid != IID_IUnknown) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = this;
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return ++m_count; }
    // Counts but does not delete, because the frame lives on the stack of Preview. Its references
    // must therefore be gone before that scope ends.
    uint32_t Release() override { return --m_count; }

private:
    std::atomic<uint32_t> m_count{0};
};

int Preview(const fs::path& file, std::optional<Window> into)
{
    const std::optional<CLSID> clsid = RegisteredPreviewer();
    if (!clsid)
        return Fail("the previewer is not registered (run zelkpdf-preview --register)");
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return Fail("cannot open the display");

    // SIGTERM and SIGINT arrive as readable data, beside the display's events.
    sigset_t ending;
    // The signals are blocked before the surrogate's thread starts, because a new thread inherits
    // the mask. With one thread left unblocked, a signal could take its default action there and
    // end the process without the cleanup below.
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    const int signals = signalfd(-1, &ending, SFD_CLOEXEC);

    // The surrogate serves on a thread of its own while this one handles events. Its idle bound of
    // 24 * 365 = 8760 hours leaves the ending to FreeSurrogate in practice. The lambda refers to
    // clsid in this frame, so each return from here on must wait for the thread first.
    auto surrogate = std::async(std::launch::async, [&] {
        return RunSurrogate(*clsid, std::chrono::hours(24 * 365), std::chrono::milliseconds(0));
    });
    // Creating the previewer needs the registered surrogate. The second condition ends the wait
    // when RunSurrogate returns early with a failure, which would otherwise keep this loop going
    // forever.
    while (!RegisteredSurrogate() &&
           surrogate.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
    }

    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    Window window = 0;
    int width = 800;
    int height = 600;
    if (into) {
        window = *into;
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, window, &attributes)) {
            XCloseDisplay(display);
            if (const ComPtr<ISurrogate> running = RegisteredSurrogate())
                running->FreeSurrogate();
            // FreeSurrogate has to come before this wait, or it would last for the whole idle
            // bound.
            surrogate.wait();
            return Fail("no window " + std::to_string(window));
        }
        width = attributes.width;
        height = attributes.height;
        // This mask brings both events the loop needs from a window: ConfigureNotify for its size
        // and DestroyNotify for its end.
        XSelectInput(display, window, StructureNotifyMask);
    } else {
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 800, 600, 0, 0,
                                     WhitePixel(display, DefaultScreen(display)));
        // The title is set twice: as the classic name, and as UTF-8 bytes in _NET_WM_NAME, which
        // current window managers prefer.
        const std::string title = file.filename().string() + " - Zelk PDF Preview";
        XStoreName(display, window, title.c_str());
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                        XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
        // With this protocol the window manager sends a ClientMessage when the user closes the
        // window, instead of cutting the connection, so the preview can be unloaded in order.
        XSetWMProtocols(display, window, &deleteWindow, 1);
        XSelectInput(display, window, StructureNotifyMask);
        XMapWindow(display, window);
    }
    // The server has to know the window before its number is handed to the previewer, since
    // requests still queued here are invisible to other connections.
    XSync(display, False);

    int status = 0;
    {
        // This scope releases the previewer before FreeSurrogate is called below.
        ComPtr<IUnknown> previewer;
        if (const HRESULT created =
                CoCreateInstance(*clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, previewer.PutVoid());
            FAILED(created)) {
            status = Fail("the previewer cannot be created: " + ErrorText(created));
        } else {
            Frame frame;
            // The path has to arrive before SetWindow, which starts the viewer with it. An
            // interface the object does not offer is skipped, here and below.
            if (const auto initialize = previewer.As<IInitializeWithFile>(IID_IInitializeWithFile))
                initialize->Initialize(Platform::AnsiToWide(file.string()), 0);
            const ComPtr<IObjectWithSite> sited = previewer.As<IObjectWithSite>(IID_IObjectWithSite);
            if (sited)
                sited->SetSite(&frame);
            const ComPtr<IPreviewHandler> handler = previewer.As<IPreviewHandler>(IID_IPreviewHandler);
            if (handler) {
                handler->SetWindow(static_cast<uint32_t>(window), {0, 0, width, height});
                handler->DoPreview();
            }
            pollfd ends[2] = {{ConnectionNumber(display), POLLIN, 0}, {signals, POLLIN, 0}};
            bool running = true;
            while (running) {
                // Xlib may already have read events into its own queue, where poll on the
                // connection cannot see them. The queue is therefore emptied before each poll;
                // XPending also sends out waiting requests.
                while (running && XPending(display)) {
                    XEvent event;
                    XNextEvent(display, &event);
                    if (event.type == ConfigureNotify && event.xconfigure.window == window && handler)
                        handler->SetRect({0, 0, event.xconfigure.width, event.xconfigure.height});
                    else if (event.type == DestroyNotify && event.xdestroywindow.window == window)
                        running = false;
                    else if (event.type == ClientMessage &&
                             static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow)
                        running = false;
                }
                if (!running)
                    break;
                // Waits without a time limit for the display or a signal. A readable signal
                // descriptor is enough to end the loop, so the signal is not read. An interrupted
                // poll returns -1 and the loop goes round again.
                if (::poll(ends, 2, -1) > 0 && (ends[1].revents & POLLIN))
                    running = false;
            }
            // The viewer is stopped while the window and the site are still there. The site is
            // then cleared, because frame is destroyed at the end of this block.
            if (handler)
                handler->Unload();
            if (sited)
                sited->SetSite(nullptr);
        }
    }
    if (const ComPtr<ISurrogate> running = RegisteredSurrogate())
        running->FreeSurrogate();
    surrogate.wait();
    // Only a window made here is destroyed; one given with --into belongs to its owner.
    if (!into)
        XDestroyWindow(display, window);
    XCloseDisplay(display);
    if (signals >= 0)
        ::close(signals);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 1 && (arguments[0] == "--register" || arguments[0] == "--unregister"))
        return Register(arguments[0] == "--register");
    std::optional<Window> into;
    size_t at = 0;
    if (arguments.size() == 3 && arguments[0] == "--into") {
        char* end = nullptr;
        // Base 0 accepts decimal and prefixed numbers: 0x3a00007 and 60817415 name the same
        // window. Trailing characters, as in 12ab, and the number 0 are refused.
        const unsigned long id = std::strtoul(arguments[1].c_str(), &end, 0);
        if (!end || *end || id == 0)
            return Usage();
        into = static_cast<Window>(id);
        at = 2;
    }
    // The file must be the last argument: at is 0 without --into and 2 with it, so the count has
    // to be 1 or 3. A name that begins with two dashes can be given as ./--name.
    if (arguments.size() != at + 1 || arguments[at].starts_with("--"))
        return Usage();
    // An absolute path stays valid for code that runs with another working directory.
    return Preview(fs::absolute(arguments[at]).lexically_normal(), into);
}
