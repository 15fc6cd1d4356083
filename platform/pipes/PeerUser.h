#pragma once

// Who is at the other end of a local socket: the check every socket of the program's control
// pipes, events and window messages makes on both ends before it reads or answers a word.
namespace Zelk::Pipes {

// Whether the process at the other end of a connected Unix socket runs as this process's
// effective user (SO_PEERCRED).
bool IsOwnUser(int fd);

} // namespace Zelk::Pipes
