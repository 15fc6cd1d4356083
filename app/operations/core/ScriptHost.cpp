/*
 * Hands documents the host set with SetDocumentScriptHost, or the shared logging host while none
 * is set; setting null brings the logging host back.
 */
#include "app/operations/core/ScriptHost.h"

#include "engine/objects/base/Execution_Log.h"

namespace Zelk::App {

LoggingScriptHost& LoggingScriptHost::Shared()
{
    static LoggingScriptHost host;
    return host;
}

namespace {
// Borrowed: nothing here deletes it, so it must outlive its use.
ScriptHost* g_documentHost = nullptr;
}

ScriptHost& GetDocumentScriptHost()
{
    return g_documentHost ? *g_documentHost : LoggingScriptHost::Shared();
}

void SetDocumentScriptHost(ScriptHost* host)
{
    g_documentHost = host;
}

void LoggingScriptHost::CreateContext(DocumentCore&, DocumentView*)
{
    WriteExecutionLog(CAString("Scripts: no script engine; the document's scripts do not run"));
}

} // namespace Zelk::App
