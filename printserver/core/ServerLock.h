#pragma once

// One print server per user: the file "drennick.lock" in the user's runtime folder, locked with
// flock by the running server for as long as it runs. The kernel drops the lock with the process,
// however it ends, so a crashed server never blocks the next start.
#include <string>

namespace Zelk::PrintServer {

class ServerLock
{
public:
    enum class State
    {
        Acquired,      // this process is the user's print server
        HeldElsewhere, // another process of the user serves already
        Unavailable,   // no lock could be made (no runtime folder, a file not the user's)
    };

    ServerLock() = default;
    ~ServerLock();
    ServerLock(const ServerLock&) = delete;
    ServerLock& operator=(const ServerLock&) = delete;

    // Opens (creating, mode 0600) the lock file and locks it without waiting; kept until this
    // object goes.
    State Acquire();
    static std::string LockPath();

private:
    int m_fd = -1;
};

} // namespace Zelk::PrintServer
