/*
 * Runs PostScript or PDF input through Ghostscript's library and reports success or one line of
 * error text. Load must succeed first: it opens the library and fills the table of entry points
 * that Convert calls through. Convert then builds the arguments from the screen facts and the two
 * file names, starts an interpreter of its own, and gathers what it prints in a local buffer. That
 * buffer is searched for an error line only when the run's codes say it failed.
 */
#include "printserver/core/GhostscriptConverter.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <ghostscript/iapi.h>

#include <cstdlib>
#include <mutex>

#include "platform/paths/WindowsForms.h"
#include "printserver/core/OutputName.h"

namespace Zelk::PrintServer {
namespace {

// Ghostscript's codes: quit ends the run normally, info is a notice.
constexpr int kQuit = -101;
constexpr int kInfo = -110;
constexpr size_t kOutputLimit = 64 * 1024;

// What Ghostscript prints during one conversion, up to a bound.
struct Output
{
    std::string text;
    void Add(const char* bytes, int length)
    {
        // The piece that crosses the bound is cut to fit: with 65530 bytes held and 10 more
        // arriving, 6 are kept.
        if (length > 0 && text.size() < kOutputLimit)
            text.append(bytes, std::min(static_cast<size_t>(length), kOutputLimit - text.size()));
    }
    std::string ErrorLine() const
    {
        // Widens the first "Error:" to its whole line. The line may be the first of the text, with
        // no newline before it, or the last, with none after it; both cases are handled below.
        const size_t at = text.find("Error:");
        if (at == std::string::npos)
            return {};
        const size_t start = text.rfind('\n', at);
        const size_t from = start == std::string::npos ? 0 : start + 1;
        const size_t end = text.find('\n', at);
        return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
    }
};

int GSDLLCALL NoInput(void*, char*, int)
{
    // Zero means end of input, so the interpreter does not wait on the server's own standard
    // input.
    return 0;
}

int GSDLLCALL Collect(void* handle, const char* bytes, int length)
{
    static_cast<Output*>(handle)->Add(bytes, length);
    // Reports the full length even when Add dropped bytes at the bound; a smaller count would tell
    // Ghostscript that its output was not fully written.
    return length;
}

} // namespace

struct GhostscriptConverter::EntryPoints
{
    PFN_gsapi_new_instance newInstance = nullptr;
    PFN_gsapi_init_with_args initWithArgs = nullptr;
    PFN_gsapi_run_string runString = nullptr;
    PFN_gsapi_exit exit = nullptr;
    PFN_gsapi_delete_instance deleteInstance = nullptr;
    PFN_gsapi_set_stdio setStdio = nullptr; // optional
};

ScreenFacts QueryScreen()
{
    ScreenFacts facts;
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return facts;
    Display* display = XOpenDisplay(name);
    if (!display)
        return facts;
    const int screen = DefaultScreen(display);
    facts.depth = DefaultDepth(display, screen);
    const int millimetres = DisplayHeightMM(display, screen);
    // Converts pixels over millimetres to dots per inch, rounded: 1080 pixels on 286 mm give 95.9,
    // hence 96. A display that reports no height keeps the default and avoids a division by zero.
    if (millimetres > 0)
        facts.verticalDpi = static_cast<int>(DisplayHeight(display, screen) * 25.4 / millimetres + 0.5);
    XCloseDisplay(display);
    return facts;
}

std::vector<std::string> GhostscriptArguments(const ScreenFacts& screen, std::string_view output,
                                              std::string_view input)
{
    // The input comes last because Ghostscript works through its arguments in order, and the
    // device, paper size and output file must be set before it runs the document.
    return {"-dDisplayFormat=" + std::to_string(DisplayFormatForDepth(screen.depth)),
            "-dDisplayResolution=" + std::to_string(screen.verticalDpi),
            "-sDEVICE=pdfwrite",
            "-r600",
            "-dBATCH",
            "-dNOPAUSE",
            "-dSAFER",
            "-sPAPERSIZE=letter",
            "-sOutputFile=" + std::string(output),
            std::string(input)};
}

GhostscriptConverter::GhostscriptConverter() : m_entry(std::make_unique<EntryPoints>()) {}

GhostscriptConverter::~GhostscriptConverter()
{
    // The library stays loaded: Ghostscript keeps process-wide state that is not meant to be
    // unloaded, and the process loads it once.
}

bool GhostscriptConverter::Load()
{
    if (m_loaded)
        return true;
    const char* configured = std::getenv(std::string(kGhostscriptVariable).c_str());
    const std::string file =
        configured && *configured ? std::string(configured) : std::string(Platform::kGhostscriptLibrary);
    // RTLD_NOW makes unresolved symbols fail here and not in the middle of a conversion. The
    // handle is kept when an entry point turns out to be missing, so a later call looks in the
    // same library again; only a failed dlopen is repeated.
    if (!m_library)
        m_library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_library) {
        const char* why = ::dlerror();
        m_loadError = "Ghostscript cannot be loaded from \"" + file + "\": " + (why ? why : "unknown error");
        return false;
    }
    auto resolve = [&](const char* name) { return ::dlsym(m_library, name); };
    m_entry->newInstance = reinterpret_cast<PFN_gsapi_new_instance>(resolve("gsapi_new_instance"));
    m_entry->initWithArgs = reinterpret_cast<PFN_gsapi_init_with_args>(resolve("gsapi_init_with_args"));
    m_entry->runString = reinterpret_cast<PFN_gsapi_run_string>(resolve("gsapi_run_string"));
    m_entry->exit = reinterpret_cast<PFN_gsapi_exit>(resolve("gsapi_exit"));
    m_entry->deleteInstance = reinterpret_cast<PFN_gsapi_delete_instance>(resolve("gsapi_delete_instance"));
    m_entry->setStdio = reinterpret_cast<PFN_gsapi_set_stdio>(resolve("gsapi_set_stdio"));
    // setStdio is left out of this test; Convert checks it before use.
    if (!m_entry->newInstance || !m_entry->initWithArgs || !m_entry->runString || !m_entry->exit ||
        !m_entry->deleteInstance) {
        m_loadError = "\"" + file + "\" lacks an entry point of Ghostscript's interface";
        return false;
    }
    m_loaded = true;
    m_loadError.clear();
    return true;
}

GhostscriptConverter::Result
GhostscriptConverter::Convert(const ScreenFacts& screen, const std::string& output, const std::string& input)
{
    if (!m_loaded)
        return {false, m_loadError.empty() ? "Ghostscript is not loaded" : m_loadError};
    // The output reaches the callbacks through the instance's caller handle.
    Output printed;
    void* instance = nullptr;
    if (m_entry->newInstance(&instance, &printed) < 0 || !instance)
        return {false, "Ghostscript's interpreter cannot be started"};
    // Without this entry point nothing reaches printed, and a failure is then described by its
    // code alone.
    if (m_entry->setStdio)
        m_entry->setStdio(instance, NoInput, Collect, Collect);

    std::vector<std::string> arguments = GhostscriptArguments(screen, output, input);
    std::vector<char*> argv;
    // argv points into the strings of arguments, so that vector must stay unchanged while
    // Ghostscript reads it. The closing null is not part of the count passed on.
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    Result result;
    const int init = m_entry->initWithArgs(instance, static_cast<int>(arguments.size()), argv.data());
    int code = init;
    if (init == 0) {
        int exitCode = 0;
        code = m_entry->runString(instance, "systemdict /start get exec\n", 0, &exitCode);
    }
    // Ghostscript wants exit before delete, also after a failed init. Both run before printed goes
    // out of scope, since the instance holds a pointer to it.
    const int exitResult = m_entry->exit(instance);
    m_entry->deleteInstance(instance);
    if (init == 0) {
        // The exit code replaces a clean result, and replaces a quit only when it is nonzero. So
        // -101 from the run and 0 from exit stay -101, a success, while 0 and then -100 become
        // -100, a failure. Any other code from the run stands.
        if (code == 0 || (code == kQuit && exitResult != 0))
            code = exitResult;
        result.succeeded = code == 0 || code == kQuit || code == kInfo;
    }
    if (!result.succeeded) {
        result.error = printed.ErrorLine();
        if (result.error.empty())
            result.error = "Ghostscript ended with code " + std::to_string(code);
    }
    return result;
}

} // namespace Zelk::PrintServer
