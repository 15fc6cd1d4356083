/*
 * Asks the kernel for the other end's credentials and compares its user with this process's
 * effective one; credentials that cannot be read count as a mismatch.
 */
#include "platform/pipes/PeerUser.h"

#include <sys/socket.h>
#include <unistd.h>

namespace Zelk::Pipes {

std::optional<uid_t> PeerUserId(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

bool IsOwnUser(int fd)
{
    const std::optional<uid_t> user = PeerUserId(fd);
    return user && *user == ::geteuid();
}

} // namespace Zelk::Pipes
