#pragma once

// The execution log "Execution.log" in the engine's data folder: one line per entry, the
// time of day, a tab, the text, CR LF. Opened once at engine start-up (emptied first when it
// has reached 1,000,000 bytes) and closed at shut-down; nothing is logged while it is closed,
// nor once a run has written its share. The file is its owner's alone (mode 0600).
// The log never raises: a failed open or write is reported as false and otherwise ignored.
#include <cstdint>
#include <string_view>

#include "engine/objects/base/AString.h"

namespace Zelk {

inline constexpr const char* kExecutionLogName = "Execution.log";
inline constexpr int64_t kExecutionLogSizeLimit = 1000000;
// Most bytes one run writes into the log, from its opening on; entries beyond are dropped.
inline constexpr int64_t kExecutionLogRunCap = 4 * kExecutionLogSizeLimit;

// Opens "Execution.log" in the folder and writes the separator entry. True when already open.
bool OpenExecutionLog(std::string_view folder);
// Appends one entry; false when the log is closed or the write fails. Each entry lands whole.
bool WriteExecutionLog(const CAString& text);
void CloseExecutionLog();
bool IsExecutionLogOpen();

// The local time of day as "HH:MM:SS".
CAString FormatLogTime();
// The absolute value in decimal, padded with "0" to two digits.
CAString FormatTwoDigits(int32_t value);

} // namespace Zelk
