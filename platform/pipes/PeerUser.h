#pragma once

// Who is at the other end of a local socket: the check every socket of the program's control
// pipes, events and window messages makes on both ends before it reads or answers a word.
#include <sys/types.h>

#include <optional>

namespace Zelk::Pipes {

// The effective user of the process at the other end of a connected Unix socket (SO_PEERCRED):
// for a client, the user the server listened as; nothing when it cannot be read.
std::optional<uid_t> PeerUserId(int fd);

// Whether the process at the other end of a connected Unix socket runs as this process's
// effective user.
bool IsOwnUser(int fd);

} // namespace Zelk::Pipes
