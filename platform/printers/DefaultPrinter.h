#pragma once

// The Windows default printer here: the user's CUPS default, as the scheduler and the user's
// lpoptions file give it. Setting it writes the user's lpoptions (~/.cups/lpoptions), never the
// scheduler's own configuration. Every call asks the scheduler CUPS_SERVER (or the client
// configuration) names at the time of the call, over a connection of its own.
#include <cstdint>
#include <string>
#include <string_view>

namespace Zelk::Platform {

// How long a call waits for the scheduler to take the connection.
inline constexpr int kSchedulerConnectMilliseconds = 1500;

// The queue the user prints to by default; empty when there is none (or no scheduler answers).
std::string DefaultPrinterQueue();
// The same with the failure told apart: 0 and the queue (empty: there is no default), or
// RPC_S_SERVER_UNAVAILABLE when the scheduler cannot be reached.
uint32_t ReadDefaultPrinterQueue(std::string& queue);
// Makes the queue the user's default. 0, or a Win32 code: RPC_S_SERVER_UNAVAILABLE when the
// scheduler cannot be reached, ERROR_INVALID_PRINTER_NAME when it has no such queue, the code of
// the file error when the choice cannot be stored. Nothing changes on an error.
uint32_t SetDefaultPrinterQueue(std::string_view queue);
// Removes the user's own choice, so that the scheduler's default (or none) applies again; codes
// as SetDefaultPrinterQueue's.
uint32_t ClearDefaultPrinterQueue();

// Hands the file (a PDF or PostScript file the scheduler prints as it is) to the user's default
// queue under the title, as lp does; the printing itself is not waited for. 0 and the job's id, or
// RPC_S_SERVER_UNAVAILABLE, ERROR_INVALID_PRINTER_NAME when there is no default queue (or it went
// away), ERROR_GEN_FAILURE when the scheduler refused the job otherwise.
uint32_t PrintToDefaultPrinter(const std::string& file, const std::string& title, int& jobId);

} // namespace Zelk::Platform
