#include "app/shell/core/InstanceLock.h"

#include <unistd.h>

#include "platform/paths/Paths.h"
#include "platform/pipes/PipeNames.h"
#include "platform/tempdir/PrivateTempFolder.h"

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
    bool held = false;
    m_fd = Platform::LockUserFile(path, held);
    if (m_fd >= 0)
        return State::Acquired;
    return held ? State::HeldElsewhere : State::Unavailable;
}

} // namespace Zelk::App
