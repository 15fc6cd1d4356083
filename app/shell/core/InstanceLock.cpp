#include "app/shell/core/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/paths/Paths.h"
#include "platform/pipes/PipeNames.h"

namespace Zelk::App {

std::string InstanceRuntimeFolder()
{
    return Pipes::RuntimeFolder();
}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

InstanceLock::State InstanceLock::Acquire()
{
    if (m_fd >= 0)
        return State::Acquired;
    const std::string folder = InstanceRuntimeFolder();
    if (folder.empty())
        return State::Unavailable;
    const std::string path = Platform::JoinPath(folder, "Zelk PDF.lock");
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

} // namespace Zelk::App
