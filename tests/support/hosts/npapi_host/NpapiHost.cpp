// npapi_host MODULE URL [--chunk BYTES] [--reason N] [--size WxH] [--resize WxH]... [--stay SECONDS]
// plays a browser that shows a PDF page through a plug-in: it loads the module, checks that it
// claims application/pdf, takes its entry points, makes one full-page instance in an X11 window of
// its own, downloads URL itself (libcurl) and streams it to the instance in chunks, ends the stream
// with the reason (default done), resizes its window as asked, stays (SIGTERM or SIGINT end the
// stay early), then destroys the instance and unloads the module. One transcript line per call.
#include <X11/Xlib.h>
#include <curl/curl.h>
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shell/npapi/NpapiTypes.h"

namespace {

void Line(const std::string& text)
{
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

bool ParseSize(const std::string& text, unsigned& width, unsigned& height)
{
    return std::sscanf(text.c_str(), "%ux%u", &width, &height) == 2 && width > 0 && height > 0;
}

// libcurl's write callback, appending each block to the string passed as sink. Returning less than
// it was given makes libcurl end the transfer with a write error, which happens once the total
// would pass 1 GiB. That limit also keeps every stream offset within the int32_t that the write
// call takes.
size_t Collect(char* data, size_t size, size_t count, void* sink)
{
    auto& bytes = *static_cast<std::string*>(sink);
    if (bytes.size() + size * count > (size_t(1) << 30))
        return 0;
    bytes.append(data, size * count);
    return size * count;
}

int Usage()
{
    std::fputs("usage: npapi_host MODULE URL [--chunk BYTES] [--reason N] [--size WxH] [--resize WxH]... "
               "[--stay SECONDS]\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string module = argv[1];
    const std::string url = argv[2];
    size_t chunk = 16384;
    NPReason reason = NPRES_DONE;
    unsigned width = 800, height = 600;
    std::vector<std::pair<unsigned, unsigned>> resizes;
    double stay = 0;
    // Every option here needs a value, so a last word without one gives the usage text, as do
    // unknown options and rejected sizes.
    for (int index = 3; index < argc; ++index) {
        const std::string option = argv[index];
        const char* value = index + 1 < argc ? argv[index + 1] : nullptr;
        unsigned w = 0, h = 0;
        if (!value)
            return Usage();
        // At least 1, because the write loop advances by this amount and would never end with 0.
        // Text that is not a number also comes out of strtoul as 0 and so becomes 1.
        if (option == "--chunk")
            chunk = std::max<size_t>(1, std::strtoul(value, nullptr, 10));
        else if (option == "--reason")
            reason = static_cast<NPReason>(std::atoi(value));
        else if (option == "--size" && ParseSize(value, w, h))
            width = w, height = h;
        else if (option == "--resize" && ParseSize(value, w, h))
            resizes.emplace_back(w, h);
        else if (option == "--stay")
            stay = std::atof(value);
        else
            return Usage();
        ++index;
    }

    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    // Done before the plug-in is loaded, so threads that it or libcurl start inherit the blocked
    // signals, and the descriptor is left to report them during the stay.
    sigprocmask(SIG_BLOCK, &ending, nullptr);
    const int signals = signalfd(-1, &ending, SFD_CLOEXEC);

    void* library = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "npapi_host: %s\n", ::dlerror());
        return 1;
    }
    using Description = const char* (*)();
    using GetEntryPoints = NPError (*)(NPPluginFuncs*);
    using Initialize = NPError (*)(NPNetscapeFuncs*);
    using Shutdown = NPError (*)();
    const auto describe = reinterpret_cast<Description>(::dlsym(library, "NP_GetMIMEDescription"));
    const char* types = describe ? describe() : "";
    Line(std::string("NP_GetMIMEDescription -> ") + (types ? types : ""));
    // The description is a list of type:extensions:name entries separated by semicolons, so the
    // type has to stand at the very start or right after a semicolon. The colon, the last of the
    // 16 characters compared, keeps a longer type name from matching.
    if (!types ||
        (std::strncmp(types, "application/pdf:", 16) != 0 && !std::strstr(types, ";application/pdf:"))) {
        std::fputs("npapi_host: the module does not show application/pdf\n", stderr);
        return 1;
    }
    NPPluginFuncs functions{};
    // The size is set before the call so that the plug-in can tell how large a table it is
    // filling. All later NPP calls go through this table.
    functions.size = sizeof functions;
    Line("NP_GetEntryPoints -> " +
         std::to_string(reinterpret_cast<GetEntryPoints>(::dlsym(library, "NP_GetEntryPoints"))(&functions)));
    // Apart from size and version the table is zero, so the plug-in is offered no browser
    // functions and has to manage without them.
    NPNetscapeFuncs browser{};
    browser.size = sizeof browser;
    browser.version = 27;
    Line("NP_Initialize -> " +
         std::to_string(reinterpret_cast<Initialize>(::dlsym(library, "NP_Initialize"))(&browser)));

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("npapi_host: cannot open the display\n", stderr);
        return 1;
    }
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0,
                                              WhitePixel(display, DefaultScreen(display)));
    XStoreName(display, window, "npapi_host");
    XMapWindow(display, window);
    XSync(display, False);
    Line("window " + std::to_string(window));

    NPP_t instance{};
    // A writable array, as the interface takes the type as a non-const char pointer.
    char mime[] = "application/pdf";
    Line("NPP_New -> " +
         std::to_string(functions.newp(mime, &instance, NP_FULL, 0, nullptr, nullptr, nullptr)));
    NPWindow description{};
    // On X11 this field carries the window id itself, widened to pointer size, not the address of
    // a variable holding it.
    description.window = reinterpret_cast<void*>(static_cast<uintptr_t>(window));
    description.width = width;
    description.height = height;
    Line("NPP_SetWindow " + std::to_string(width) + "x" + std::to_string(height) + " -> " +
         std::to_string(functions.setwindow(&instance, &description)));

    std::string bytes;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &bytes);
    // An HTTP status of 400 or above then counts as a failed download instead of delivering the
    // server's error page as if it were the document.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
    const CURLcode fetched = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    Line("download -> " + std::string(curl_easy_strerror(fetched)) + ", " + std::to_string(bytes.size()) +
         " bytes");

    // The download is complete by now, so the stream can state its full length. url points into
    // main's string, which outlives the stream.
    NPStream stream{};
    stream.url = url.c_str();
    stream.end = static_cast<uint32_t>(bytes.size());
    uint16_t type = NP_NORMAL;
    Line("NPP_NewStream -> " + std::to_string(functions.newstream(&instance, mime, &stream, 0, &type)));
    size_t writes = 0;
    // With 40000 bytes and the default chunk of 16384, the writes start at 0, 16384 and 32768, the
    // last one 7232 long, and the count printed is 3. An empty download makes no write, yet the
    // stream is still opened and ended.
    for (size_t at = 0; at < bytes.size(); at += chunk) {
        functions.writeready(&instance, &stream);
        const int32_t length = static_cast<int32_t>(std::min(chunk, bytes.size() - at));
        if (functions.write(&instance, &stream, static_cast<int32_t>(at), length, bytes.data() + at) !=
            length)
            Line("NPP_Write took less");
        ++writes;
    }
    Line("NPP_Write x" + std::to_string(writes));
    // The reason is the one from the command line, independent of how the download went, so a
    // broken-off stream can be played with complete data.
    Line("NPP_DestroyStream " + std::to_string(reason) + " -> " +
         std::to_string(functions.destroystream(&instance, &stream, reason)));

    // description is reused, so each call names the same window and changes only the size. The
    // sync lets the server apply the size before the plug-in is told.
    for (const auto& [w, h] : resizes) {
        XResizeWindow(display, window, w, h);
        XSync(display, False);
        description.width = w;
        description.height = h;
        Line("NPP_SetWindow " + std::to_string(w) + "x" + std::to_string(h) + " -> " +
             std::to_string(functions.setwindow(&instance, &description)));
    }
    if (stay > 0) {
        pollfd end{signals, POLLIN, 0};
        ::poll(&end, 1, static_cast<int>(stay * 1000));
    }
    // The instance goes first, while its window and the module's general state still exist.
    Line("NPP_Destroy -> " + std::to_string(functions.destroy(&instance, nullptr)));
    // Shutdown follows the last instance and has to come before dlclose, which may unmap the
    // module's code.
    Line("NP_Shutdown -> " + std::to_string(reinterpret_cast<Shutdown>(::dlsym(library, "NP_Shutdown"))()));
    ::dlclose(library);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return 0;
}
