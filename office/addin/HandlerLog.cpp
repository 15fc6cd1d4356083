/*
 * Writes handler failures to the log of the module this code is linked into, starting the logger
 * on demand.
 */
#include "office/addin/HandlerLog.h"

#include <filesystem>

#include "office/logger/Logger.h"
#include "platform/com/ClassLayer.h"

namespace Zelk::Addin {

void StartModuleLogger()
{
    // The function's own address identifies the add-in's module; the process's main file would be
    // the Office application.
    const std::string module =
        std::filesystem::path(Com::ModulePathOf(reinterpret_cast<const void*>(&StartModuleLogger)))
            .filename()
            .string();
    logger::LogManager::GetInstance(logger::GetLogFilePath(module));
}

void LogHandlerError(std::string_view source, Com::HRESULT result)
{
    StartModuleLogger();
    logger::LogManager::GetInstance(std::nullopt).Log(source, Com::ErrorText(result));
}

} // namespace Zelk::Addin
