#pragma once

// The single-instance hand-off through the settings: the running instance stores its window
// handle in "Handler"; a second start with a file stores the path in "File", sends the
// open-stored-file message to that window and waits for it to be handled, then ends.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/shell/core/CommandLineInfoEx.h"

namespace Zelk::App {

inline constexpr std::u16string_view kHandlerValue = u"Handler";
inline constexpr std::u16string_view kFileValue = u"File";

// Stores this instance's window handle for later starts. False when it could not be stored.
bool RegisterRunningInstance(uint32_t handle);

// Hands the command line's file to the running instance: only for open-file, and only when
// "Handler" names a window of this user that answers; "File" is written only then. The result of
// the message when it was handled, else nothing. The caller ends in every case.
std::optional<int32_t> ForwardToRunningInstance(const CommandLineInfoEx& info);

// The path a second start stored, whole; false when there is none.
bool ReadStoredFile(std::u16string& path);

} // namespace Zelk::App
