// libvosslek.so: the browser plug-in that shows PDF documents, with its entry points by name.
#include "shell/npapi/PdfPlugin.h"

using namespace Zelk::Shell;

extern "C" {

__attribute__((visibility("default"))) NPError NP_GetEntryPoints(NPPluginFuncs* functions)
{
    return PluginGetEntryPoints(functions);
}

__attribute__((visibility("default"))) NPError NP_Initialize(NPNetscapeFuncs* browser)
{
    return PluginInitialize(browser);
}

__attribute__((visibility("default"))) NPError NP_Shutdown()
{
    return PluginShutdown();
}

__attribute__((visibility("default"))) const char* NP_GetMIMEDescription()
{
    return kPluginMimeDescription;
}

__attribute__((visibility("default"))) NPError NP_GetValue(void* future, int variable, void* value)
{
    return PluginGetValue(future, variable, value);
}

} // extern "C"
