#include "printserver/core/ServerLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/paths/Paths.h"
#include "platform/pipes/PipeNames.h"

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
    if (m_fd >= 0)
        return State::Acquired;
    const std::string path = LockPath();
    if (path.empty())
        return State::Unavailable;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return State::Unavailable;
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        return State::Unavailable;
    }
    int locked;
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked == 0) {
        m_fd = fd;
        return State::Acquired;
    }
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return held ? State::HeldElsewhere : State::Unavailable;
}

} // namespace Zelk::PrintServer
