#pragma once

// Where a control pipe lives on this system: a Unix socket "pipe-<name>" in the user's private
// runtime folder. The name comes from a command line as the other program gives it (a Windows pipe
// name, "\\.\pipe\" and the name); only a plain name is taken, so that a name can never lead the
// socket out of the folder or onto another file.
#include <optional>
#include <string>
#include <string_view>

namespace Zelk::Pipes {

inline constexpr size_t kMaxPipeNameLength = 100;

// The plain name: the given name without a leading "\\.\pipe\" (in any case). Nothing unless what
// remains is 1 to 100 characters of A-Z, a-z, 0-9, ".", "_", "{", "}" and "-", without "..".
std::optional<std::string> PlainPipeName(std::string_view name);

// The socket of the plain name in the folder; empty when the folder is empty or the path would
// not fit a socket address.
std::string PipeSocketPath(std::string_view folder, std::string_view plainName);
// The same for any kind of socket: "<folder>/<prefix>-<plain name>" ("pipe", "event").
std::string SocketPathIn(std::string_view folder, std::string_view prefix, std::string_view plainName);

// The user's private runtime folder of the program, where every socket lives (mode 0700; see
// PrivateTempRoot), created when absent; empty when no safe folder can be had.
std::string RuntimeFolder();
// The socket "<prefix>-<plain name>" in the runtime folder for a name as a caller gives it; empty
// when the name is not plain or no runtime folder can be had.
std::string RuntimeSocketPath(std::string_view prefix, std::string_view name);

} // namespace Zelk::Pipes
