#pragma once

// The PDF plug-in of libvosslek.so: the browser streams a document to an instance, which writes
// it into the user's download cache and, once the stream has ended whole, shows the file through
// a viewer client in the instance's window.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "shell/npapi/NpapiTypes.h"
#include "shell/viewerclient/DownloadCache.h"
#include "shell/viewerclient/ViewerStarter.h"

namespace Zelk::Shell {

// The table sizes of this platform's layout, up to the last entry each side uses.
inline constexpr uint16_t kPluginFuncsSize = sizeof(NPPluginFuncs);
inline constexpr uint16_t kBrowserFuncsSize = sizeof(NPNetscapeFuncs);
static_assert(kPluginFuncsSize == 120 && kBrowserFuncsSize == 392);

inline constexpr const char* kPluginMimeDescription = "application/pdf:pdf:Vosslek";
inline constexpr const char* kPluginName = "Vosslek";
inline constexpr const char* kPluginDescription = "Previewer of pdf documents.";
// A stream past this size is not kept.
inline constexpr uint64_t kPluginStreamLimit = uint64_t(1) << 30;

// The plug-in's entry points.
NPError PluginGetEntryPoints(NPPluginFuncs* functions);
NPError PluginInitialize(NPNetscapeFuncs* browser);
NPError PluginShutdown();
NPError PluginGetValue(void* future, int variable, void* value);

// How the instances get the starters of their viewer clients (the direct starter unless replaced).
using PluginStarterFactory = std::function<std::unique_ptr<ViewerStarter>()>;
void SetPluginStarterFactory(PluginStarterFactory factory);

} // namespace Zelk::Shell
