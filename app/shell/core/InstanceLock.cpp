/*
 * Uses one file in the runtime folder for two purposes: its lock marks the one running instance,
 * and its text, a decimal handle and a newline, names that instance's window. Acquire keeps the
 * locked descriptor until the destructor closes it. Publishing and reading open the file
 * separately and take no lock.
 */
#include "app/shell/core/InstanceLock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "platform/paths/Paths.h"
#include "platform/pipes/PipeNames.h"
#include "platform/tempdir/PrivateTempFolder.h"

namespace Zelk::App {

namespace {

std::string LockFilePath()
{
    const std::string folder = InstanceRuntimeFolder();
    return folder.empty() ? std::string() : Platform::JoinPath(folder, "Zelk PDF.lock");
}

} // namespace

std::string InstanceRuntimeFolder()
{
    return Pipes::RuntimeFolder();
}

bool PublishInstanceHandle(uint32_t handle)
{
    const std::string path = LockFilePath();
    // Without O_CREAT this fails when the file is absent, so Acquire must have made it first.
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // One write of a line: a reader sees the whole line or no line.
    const std::string line = std::to_string(handle) + "\n";
    // Emptied first, or a shorter handle would leave old digits behind: "7" over "12345" would
    // read "7", newline, "345".
    const bool written = ::ftruncate(fd, 0) == 0 &&
                         ::pwrite(fd, line.data(), line.size(), 0) == static_cast<ssize_t>(line.size());
    ::close(fd);
    return written;
}

uint32_t ReadPublishedInstanceHandle()
{
    const std::string path = LockFilePath();
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[16] = {};
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    ::close(fd);
    // A failed read, an empty file and a line without its newline all end here.
    if (got < 2 || text[got - 1] != '\n')
        return 0;
    uint32_t handle = 0;
    const auto [end, error] = std::from_chars(text, text + got - 1, handle);
    // The digits must fill the line: "42" gives 42, while "4x" or a number beyond 32 bits gives 0.
    return error == std::errc() && end == text + got - 1 ? handle : 0;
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
    const std::string path = LockFilePath();
    if (path.empty())
        return State::Unavailable;
    bool held = false;
    m_fd = Platform::LockUserFile(path, held);
    if (m_fd >= 0)
        return State::Acquired;
    return held ? State::HeldElsewhere : State::Unavailable;
}

} // namespace Zelk::App
