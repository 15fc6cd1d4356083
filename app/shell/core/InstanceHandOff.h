#pragma once

// The single-instance hand-off: the running instance stores its window handle in "Handler" (and
// in its lock file); a second start with a file sends the open message to that window with the
// file's path in the request itself, one request per file, and ends once the window has taken it.
// A file the window does not take is opened by the start itself as an instance of its own, so that
// no file a person opens is lost however many starts come at once.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/shell/core/CommandLineInfoEx.h"

namespace Zelk::App {

inline constexpr std::u16string_view kHandlerValue = u"Handler";
inline constexpr std::u16string_view kFileValue = u"File";

// Stores this instance's window handle for later starts. False when it could be stored nowhere.
bool RegisterRunningInstance(uint32_t handle);

// Hands the command line's file to the running instance: only for open-file, and only to a window
// of this user that answers ("Handler", else the handle of the lock file). The window's answer (0:
// it has queued the open), else nothing: no window could be reached, or it did not answer in time.
std::optional<int32_t> ForwardToRunningInstance(const CommandLineInfoEx& info);

// The path stored in "File", whole; false when there is none.
bool ReadStoredFile(std::u16string& path);

} // namespace Zelk::App
