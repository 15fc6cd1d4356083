/*
 * Makes the process the user's only print server by holding a lock on one file. The descriptor is
 * the lock: it is kept from a successful Acquire until the destructor closes it, and the file
 * itself stays behind.
 */
#include "printserver/core/ServerLock.h"

#include <unistd.h>

#include "platform/paths/Paths.h"
#include "platform/pipes/PipeNames.h"
#include "platform/tempdir/PrivateTempFolder.h"

namespace Zelk::PrintServer {

ServerLock::~ServerLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string ServerLock::LockPath()
{
    const std::string folder = Pipes::RuntimeFolder();
    return folder.empty() ? std::string() : Platform::JoinPath(folder, "drennick.lock");
}

ServerLock::State ServerLock::Acquire()
{
    // A second call must not open the file again: flock treats a new descriptor as a rival, even
    // within the same process.
    if (m_fd >= 0)
        return State::Acquired;
    const std::string path = LockPath();
    if (path.empty())
        return State::Unavailable;
    bool held = false;
    m_fd = Platform::LockUserFile(path, held);
    if (m_fd >= 0)
        return State::Acquired;
    return held ? State::HeldElsewhere : State::Unavailable;
}

} // namespace Zelk::PrintServer
