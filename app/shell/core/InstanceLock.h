#pragma once

// The single-instance lock: the file "Zelk PDF.lock" in the user's runtime folder, locked with
// flock by the one instance of the program for as long as it runs. The kernel drops the lock with
// the process, however it ends, so a crashed instance never blocks the next start.
#include <cstdint>
#include <string>

namespace Zelk::App {

// The user's private runtime folder of the program (mode 0700; under $XDG_RUNTIME_DIR, else
// $TMPDIR, else /tmp), created when absent; empty when no safe folder can be had. The lock file
// and the window sockets live here.
std::string InstanceRuntimeFolder();

// Writes the one instance's window handle into the lock file, beside its "Handler" value, so that
// a later start finds the window even when the settings cannot be read. False when it could not.
bool PublishInstanceHandle(uint32_t handle);
// The handle the lock file names; 0 when it names none.
uint32_t ReadPublishedInstanceHandle();

class InstanceLock
{
public:
    enum class State
    {
        Acquired,      // this process is the one instance
        HeldElsewhere, // another process of the user holds the lock
        Unavailable,   // no lock could be made: the process goes on as the one instance
    };

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Opens (creating, mode 0600) the lock file and tries to lock it without waiting. The lock
    // is kept until this object goes.
    State Acquire();

private:
    int m_fd = -1;
};

} // namespace Zelk::App
