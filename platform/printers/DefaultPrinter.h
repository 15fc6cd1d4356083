#pragma once

// The Windows default printer here: the user's CUPS default, as the scheduler and the user's
// lpoptions file give it. Setting it writes the user's lpoptions (~/.cups/lpoptions), never the
// scheduler's own configuration.
#include <cstdint>
#include <string>
#include <string_view>

namespace Zelk::Platform {

// The queue the user prints to by default; empty when there is none (or no scheduler answers).
std::string DefaultPrinterQueue();
// Makes the queue the user's default. 0, or a Win32 code: ERROR_INVALID_PRINTER_NAME when the
// scheduler has no such queue, ERROR_ACCESS_DENIED when the choice cannot be stored.
uint32_t SetDefaultPrinterQueue(std::string_view queue);

} // namespace Zelk::Platform
