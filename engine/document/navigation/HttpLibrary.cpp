/*
 * Loads libcurl at run time and hands out a table of its functions. One process-wide state,
 * guarded by a mutex, holds the library handle, the table and whether curl's global state is set
 * up. StartHttpLibrary opens the library once, starts it if needed and registers StopHttpLibrary
 * as a shutdown step; stopping ends the global state but keeps the library loaded.
 */
#include "engine/document/navigation/HttpLibrary.h"

#include <dlfcn.h>

#include <mutex>

#include "engine/objects/startup/LibrarySymbol.h"
#include "engine/objects/startup/PDFZelk.h"

namespace Zelk {
namespace {

constexpr const char* kLibraryName = "libcurl.so.4";

struct HttpState
{
    std::mutex mutex;
    // Never closed: a library that was started once stays mapped for the process's life, so a
    // function pointer taken before a stop never dangles.
    void* library = nullptr;
    HttpFunctions functions{};
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_global_cleanup) globalCleanup = nullptr;
    bool started = false;
    // Whether the engine's shutdown stops the library: asked for at the first start.
    bool stopsAtShutdown = false;
};

HttpState& State()
{
    static HttpState state;
    return state;
}

bool Open(HttpState& state)
{
    if (state.library)
        return true;
    // RTLD_NOW makes unresolved symbols fail here and not during a later call; RTLD_LOCAL keeps
    // curl's symbols out of the lookup of libraries loaded afterwards.
    void* library = ::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return false;
    // Resolved into locals first, so the shared state is filled completely or not at all, and a
    // failed attempt can be repeated.
    HttpFunctions functions{};
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_global_cleanup) globalCleanup = nullptr;
    const bool complete = ResolveLibrarySymbol(library, "curl_global_init", globalInit) &&
                          ResolveLibrarySymbol(library, "curl_global_cleanup", globalCleanup) &&
                          ResolveLibrarySymbol(library, "curl_easy_init", functions.easyInit) &&
                          ResolveLibrarySymbol(library, "curl_easy_setopt", functions.easySetopt) &&
                          ResolveLibrarySymbol(library, "curl_easy_perform", functions.easyPerform) &&
                          ResolveLibrarySymbol(library, "curl_easy_cleanup", functions.easyCleanup) &&
                          ResolveLibrarySymbol(library, "curl_slist_append", functions.slistAppend) &&
                          ResolveLibrarySymbol(library, "curl_slist_free_all", functions.slistFreeAll);
    if (!complete) {
        ::dlclose(library);
        return false;
    }
    state.library = library;
    state.functions = functions;
    state.globalInit = globalInit;
    state.globalCleanup = globalCleanup;
    return true;
}

} // namespace

const HttpFunctions* StartHttpLibrary()
{
    HttpState& state = State();
    std::lock_guard lock(state.mutex);
    if (!Open(state))
        return nullptr;
    // A failed start leaves the flag false with the library still open, so the next call tries
    // only the start again.
    if (!state.started)
        state.started = state.globalInit(CURL_GLOBAL_ALL) == CURLE_OK;
    // The flag survives a stop, so starting again does not register the step twice.
    if (state.started && !state.stopsAtShutdown) {
        PDFZelk::AddShutdownStep(StopHttpLibrary);
        state.stopsAtShutdown = true;
    }
    return state.started ? &state.functions : nullptr;
}

// The mutex covers starting and stopping, not the calls made through the table, so no transfer may
// be running when this is called.
void StopHttpLibrary()
{
    HttpState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.started)
        state.globalCleanup();
    state.started = false;
}

} // namespace Zelk
