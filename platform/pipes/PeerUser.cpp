#include "platform/pipes/PeerUser.h"

#include <sys/socket.h>
#include <unistd.h>

namespace Zelk::Pipes {

bool IsOwnUser(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           size == sizeof credentials && credentials.uid == ::geteuid();
}

} // namespace Zelk::Pipes
