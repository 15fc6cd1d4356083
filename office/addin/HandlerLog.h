#pragma once

// The one line a handler of an add-in writes when it catches a failure: its own name as the
// source and the failure's system text as the message, through the module's logger.
#include <string_view>

#include "platform/com/Errors.h"

namespace Zelk::Addin {

// Starts the module's logger with its log file (the module's file name ending in ".log", in the
// user's log folder); later calls do nothing.
void StartModuleLogger();
void LogHandlerError(std::string_view source, Com::HRESULT result);

} // namespace Zelk::Addin
