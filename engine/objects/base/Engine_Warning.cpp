#include "engine/objects/base/Engine_Warning.h"

#include <mutex>

namespace Zelk {
namespace {

std::mutex g_warningMutex;
EngineWarningHandler g_warningHandler;

} // namespace

void SetEngineWarningHandler(EngineWarningHandler handler)
{
    std::lock_guard lock(g_warningMutex);
    g_warningHandler = std::move(handler);
}

void ReportEngineWarning(int32_t messageId)
{
    // Call a copy outside the lock: the application may show a dialog from it.
    EngineWarningHandler handler;
    {
        std::lock_guard lock(g_warningMutex);
        handler = g_warningHandler;
    }
    if (handler)
        handler(messageId);
}

} // namespace Zelk
