/*
 * Opens Tesseract with dlopen on the first request and resolves its C functions into one table
 * shared by the whole process. The outcome is kept either way: later calls get the same table, or
 * the same reason for its absence, without another attempt. A mutex guards the attempt, and the
 * table does not change after it, so callers use the returned pointer without locking.
 */
#include "engine/content/recognition/RecognitionLibrary.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "engine/objects/startup/LibrarySymbol.h"

namespace Zelk {
namespace {

constexpr const char* kLibraryName = "libtesseract.so.5";

struct RecognitionState
{
    std::mutex mutex;
    bool tried = false;
    // Never closed: the recognisers made from it live as long as their jobs, on any thread.
    void* library = nullptr;
    RecognitionFunctions functions{};
    std::string problem;
};

RecognitionState& State()
{
    // Built on the first call; C++ guarantees that threads arriving together see one
    // initialisation.
    static RecognitionState state;
    return state;
}

// Called with the mutex held. It sets either library and functions together or only problem.
void Open(RecognitionState& state)
{
    // RTLD_NOW makes unresolved functions fail here and not in the middle of a recognition;
    // RTLD_LOCAL keeps the library's symbols out of the lookups of others.
    void* library = ::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = ::dlerror();
        state.problem = std::string("The text recognition library ") + kLibraryName +
                        " could not be loaded: " + (reason ? reason : "not found");
        return;
    }
    // Filled locally, so a table with gaps never reaches the shared state.
    RecognitionFunctions f{};
    const char* missing = nullptr;
    // Remembers the first missing name and skips the lookups after it.
    auto need = [&](const char* name, auto& function) {
        if (!missing && !ResolveLibrarySymbol(library, name, function))
            missing = name;
    };
    need("TessBaseAPICreate", f.create);
    need("TessBaseAPIDelete", f.destroy);
    need("TessBaseAPIInit3", f.init);
    need("TessBaseAPIEnd", f.end);
    need("TessBaseAPISetPageSegMode", f.setPageSegMode);
    need("TessBaseAPISetImage", f.setImage);
    need("TessBaseAPISetSourceResolution", f.setSourceResolution);
    need("TessBaseAPIRecognize", f.recognize);
    need("TessBaseAPIClear", f.clear);
    need("TessBaseAPIGetIterator", f.getIterator);
    need("TessResultIteratorDelete", f.iteratorDelete);
    need("TessResultIteratorNext", f.iteratorNext);
    need("TessResultIteratorGetUTF8Text", f.iteratorText);
    need("TessDeleteText", f.deleteText);
    if (missing) {
        ::dlclose(library);
        state.problem = std::string("The text recognition library ") + kLibraryName + " lacks " + missing;
        return;
    }
    state.library = library;
    state.functions = f;
}

} // namespace

const RecognitionFunctions* LoadRecognitionLibrary(CAString* problem)
{
    RecognitionState& state = State();
    std::lock_guard lock(state.mutex);
    if (!state.tried) {
        // Set before the attempt, so a failure is not tried again either.
        state.tried = true;
        Open(state);
    }
    if (!state.library && problem)
        *problem = CAString(state.problem);
    return state.library ? &state.functions : nullptr;
}

} // namespace Zelk
