#include "app/operations/core/ScriptHost.h"

#include "engine/objects/base/Execution_Log.h"

namespace Zelk::App {

LoggingScriptHost& LoggingScriptHost::Shared()
{
    static LoggingScriptHost host;
    return host;
}

void LoggingScriptHost::CreateContext(DocumentCore&, DocumentView*)
{
    WriteExecutionLog(CAString("Scripts: no script engine; the document's scripts do not run"));
}

} // namespace Zelk::App
