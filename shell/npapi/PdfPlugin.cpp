/*
 * Receives documents from a browser as streams and shows them in the plug-in's window.
 * PluginGetEntryPoints fills the browser's table with the functions below, and the browser then
 * drives each instance through them. NewStream opens a cache file, Write appends to it, and
 * DestroyStream either removes it or commits it and starts a viewer. The per-instance state lives
 * in one map keyed by the browser's handle, and a single lock guards it. Instances and the whole
 * module are taken out of the shared state under that lock but destroyed after it is released.
 */
#include "shell/npapi/PdfPlugin.h"

#include <unistd.h>

#include <map>
#include <mutex>
#include <utility>

#include "platform/codepage/CodePage.h"
#include "shell/viewerclient/DownloadCache.h"
#include "shell/viewerclient/ViewerClient.h"

namespace Zelk::Shell {

namespace {

namespace fs = std::filesystem;

// One instance of the plug-in (one document in one page).
struct InstanceRecord
{
    // Empty until DestroyStream has committed a first document, so SetWindow must test it before
    // resizing.
    std::unique_ptr<ViewerClient> viewer;
    uint32_t window = 0;
    fs::path partFile; // the file being written
    // -1 means that no file is open, which also makes Write discard the data it gets.
    int file = -1;
    uint64_t written = 0;
    bool overflow = false;

    // Cleans up an instance dropped in the middle of a stream: the descriptor is closed, the
    // unfinished file removed and the viewer stopped. A committed document is not touched, because
    // DestroyStream has emptied partFile by then.
    ~InstanceRecord()
    {
        CloseFile();
        if (!partFile.empty()) {
            std::error_code error;
            fs::remove(partFile, error);
        }
        if (viewer)
            viewer->Stop();
    }
    // Resetting to -1 keeps a second call from closing a descriptor number that the system has
    // since given to another file.
    void CloseFile()
    {
        if (file >= 0)
            ::close(file);
        file = -1;
    }
};

struct PluginModule
{
    std::map<NPP, std::unique_ptr<InstanceRecord>> records;
};

// Guards the module, the records in it and the starter factory. It is not recursive, so code
// running under it must not call the entry points again.
std::mutex g_lock;
std::unique_ptr<PluginModule> g_module;
PluginStarterFactory g_starters;

// The caller must hold g_lock. The module is made on demand, so it also comes back after
// PluginShutdown.
PluginModule& Module()
{
    if (!g_module)
        g_module = std::make_unique<PluginModule>();
    return *g_module;
}

// The caller must hold g_lock and must not use the pointer after releasing it, as DestroyInstance
// may then free the record. Unlike Module, this lookup creates nothing.
InstanceRecord* Record(NPP instance)
{
    if (!g_module)
        return nullptr;
    const auto found = g_module->records.find(instance);
    return found == g_module->records.end() ? nullptr : found->second.get();
}

NPError NewInstance(NPMIMEType, NPP instance, uint16_t, int16_t, char**, char**, NPSavedData*)
{
    if (!instance)
        return NPERR_INVALID_INSTANCE_ERROR;
    const std::lock_guard hold(g_lock);
    // A handle given again after its instance was destroyed gets a fresh record.
    Module().records[instance] = std::make_unique<InstanceRecord>();
    return NPERR_NO_ERROR;
}

NPError DestroyInstance(NPP instance, NPSavedData**)
{
    if (!instance)
        return NPERR_INVALID_INSTANCE_ERROR;
    // Declared outside the locked block so that stopping the viewer and removing a file happen
    // without g_lock, and other instances need not wait.
    std::unique_ptr<InstanceRecord> record;
    {
        const std::lock_guard hold(g_lock);
        if (g_module) {
            const auto found = g_module->records.find(instance);
            if (found != g_module->records.end()) {
                record = std::move(found->second);
                g_module->records.erase(found);
            }
        }
    }
    return NPERR_NO_ERROR; // the record goes here, its viewer stopped
}

NPError SetWindow(NPP instance, NPWindow* window)
{
    if (!instance)
        return NPERR_INVALID_INSTANCE_ERROR;
    const std::lock_guard hold(g_lock);
    InstanceRecord* record = Record(instance);
    if (!record || !window)
        return NPERR_NO_ERROR;
    // The pointer field carries an X11 window id as a number and is never followed. DestroyStream
    // passes this id to the viewer when it makes one, so it has to be set before the stream ends.
    record->window = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window->window));
    // The embedded window fills the plug-in window, its parent.
    if (record->viewer)
        record->viewer->Resize(static_cast<int>(window->width), static_cast<int>(window->height));
    return NPERR_NO_ERROR;
}

NPError NewStream(NPP instance, NPMIMEType, NPStream* stream, NPBool, uint16_t*)
{
    if (!instance)
        return NPERR_INVALID_INSTANCE_ERROR;
    const std::lock_guard hold(g_lock);
    InstanceRecord* record = Record(instance);
    if (!record || !stream)
        return NPERR_NO_ERROR;
    // An instance keeps one stream at a time: a new one closes and removes whatever unfinished
    // file the last one left.
    record->CloseFile();
    if (!record->partFile.empty()) {
        std::error_code error;
        fs::remove(record->partFile, error);
    }
    // The address's bytes are UTF-8 here; the name comes from its hash, never from the server.
    auto [part, file] = CreateCacheFile(stream->url ? stream->url : "");
    record->partFile = part;
    record->file = file;
    record->written = 0;
    record->overflow = false;
    return NPERR_NO_ERROR;
}

int32_t WriteReady(NPP, NPStream*)
{
    // Write takes blocks of any length, so the same large count is given on each call and the
    // browser is never held back.
    return 0x0FFFFFFF;
}

int32_t Write(NPP instance, NPStream*, int32_t, int32_t length, void* buffer)
{
    if (!instance)
        return NPERR_INVALID_INSTANCE_ERROR;
    const std::lock_guard hold(g_lock);
    InstanceRecord* record = Record(instance);
    if (record && record->file >= 0 && buffer && length > 0) {
        // A stream of exactly 1073741824 bytes is still kept. With 1073741000 bytes written, a
        // block of 1000 makes 1073742000 and sets overflow. Closing the file makes later blocks
        // fall through, and DestroyStream removes the part.
        if (record->written + static_cast<uint64_t>(length) > kPluginStreamLimit) {
            // Past the bound the stream is not kept.
            record->overflow = true;
            record->CloseFile();
        } else {
            const char* bytes = static_cast<const char*>(buffer);
            // The system may accept fewer bytes than asked, so the loop goes on from where the
            // last write stopped.
            for (int32_t done = 0; done < length;) {
                const ssize_t wrote = ::write(record->file, bytes + done, static_cast<size_t>(length - done));
                if (wrote <= 0)
                    break;
                done += static_cast<int32_t>(wrote);
            }
            record->written += static_cast<uint64_t>(length);
        }
    }
    // The full length is reported even for discarded data, since a smaller count would make the
    // browser offer the rest again.
    return length;
}

NPError DestroyStream(NPP instance, NPStream*, NPReason reason)
{
    if (!instance)
        return NPERR_INVALID_INSTANCE_ERROR;
    const std::lock_guard hold(g_lock);
    InstanceRecord* record = Record(instance);
    if (!record)
        return NPERR_NO_ERROR;
    // Must be read before CloseFile, which resets the descriptor and would make the stream look as
    // if it had never been open.
    const bool wasOpen = record->file >= 0;
    record->CloseFile();
    // Takes the path out of the record, so neither the next NewStream nor the destructor removes a
    // file that is committed below.
    const fs::path part = std::exchange(record->partFile, {});
    if (part.empty())
        return NPERR_NO_ERROR;
    std::error_code error;
    // Only a whole document is kept and shown.
    if (reason != NPRES_DONE || record->overflow || !wasOpen) {
        fs::remove(part, error);
        return NPERR_NO_ERROR;
    }
    const fs::path committed = CommitCacheFile(part);
    if (committed.empty())
        return NPERR_NO_ERROR;
    if (!record->viewer) {
        // The factory is called with g_lock held, so it must not call SetPluginStarterFactory or
        // another entry point that takes the lock.
        std::unique_ptr<ViewerStarter> starter =
            g_starters ? g_starters() : std::make_unique<DirectViewerStarter>();
        record->viewer = std::make_unique<ViewerClient>(
            record->window, Platform::AnsiToWide(committed.string()), std::move(starter), true);
        record->viewer->Start();
    }
    return NPERR_NO_ERROR;
}

void StreamAsFile(NPP, NPStream*, const char*) {}
void Print(NPP, void*) {}
int16_t HandleEvent(NPP, void*)
{
    return 0;
}
void UrlNotify(NPP, const char*, NPReason, void*) {}

NPError GetInstanceValue(NPP instance, int, void*)
{
    return instance ? NPERR_NO_ERROR : NPERR_INVALID_INSTANCE_ERROR;
}
NPError SetInstanceValue(NPP instance, int, void*)
{
    return instance ? NPERR_NO_ERROR : NPERR_INVALID_INSTANCE_ERROR;
}

} // namespace

NPError PluginGetEntryPoints(NPPluginFuncs* functions)
{
    {
        // The module is made here and in PluginInitialize, so the browser may call the two in
        // either order.
        const std::lock_guard hold(g_lock);
        Module();
    }
    // The caller sets the size before the call. A table shorter than 120 bytes is refused, because
    // the assignments below would write past its end; a longer one is accepted.
    if (!functions || functions->size < kPluginFuncsSize)
        return NPERR_INVALID_FUNCTABLE_ERROR;
    functions->version = 22;
    functions->newp = &NewInstance;
    functions->destroy = &DestroyInstance;
    functions->setwindow = &SetWindow;
    functions->newstream = &NewStream;
    functions->destroystream = &DestroyStream;
    functions->asfile = &StreamAsFile;
    functions->writeready = &WriteReady;
    functions->write = &Write;
    functions->print = &Print;
    functions->event = &HandleEvent;
    functions->urlnotify = &UrlNotify;
    functions->javaClass = nullptr;
    functions->getvalue = &GetInstanceValue;
    functions->setvalue = &SetInstanceValue;
    return NPERR_NO_ERROR;
}

NPError PluginInitialize(NPNetscapeFuncs* browser)
{
    {
        const std::lock_guard hold(g_lock);
        Module();
    }
    if (!browser)
        return NPERR_INVALID_FUNCTABLE_ERROR;
    // The high byte is the major version and only 0 is accepted: 0x0017 passes and 0x0100 is
    // refused. Minor versions make no difference.
    if ((browser->version >> 8) != 0)
        return NPERR_INCOMPATIBLE_VERSION_ERROR;
    if (browser->size < kBrowserFuncsSize)
        return NPERR_INVALID_FUNCTABLE_ERROR;
    return NPERR_NO_ERROR;
}

NPError PluginShutdown()
{
    // Moved out under the lock and destroyed after it, as in DestroyInstance, because ending the
    // remaining records stops their viewers.
    std::unique_ptr<PluginModule> module;
    {
        const std::lock_guard hold(g_lock);
        module = std::move(g_module);
    }
    return NPERR_NO_ERROR; // the records left go with the module
}

NPError PluginGetValue(void*, int variable, void* value)
{
    if (!value)
        return NPERR_INVALID_FUNCTABLE_ERROR;
    // The value is the address of a string pointer. It receives a constant string that the caller
    // must not free.
    if (variable == NPPVpluginNameString)
        *static_cast<const char**>(value) = kPluginName;
    else if (variable == NPPVpluginDescriptionString)
        *static_cast<const char**>(value) = kPluginDescription;
    else
        return NPERR_INVALID_FUNCTABLE_ERROR;
    return NPERR_NO_ERROR;
}

void SetPluginStarterFactory(PluginStarterFactory factory)
{
    // The new factory counts for viewers made from now on; running ones keep their starter. An
    // empty factory brings back the direct starter.
    const std::lock_guard hold(g_lock);
    g_starters = std::move(factory);
}

} // namespace Zelk::Shell
