#include "platform/random/Random.h"

#include <cerrno>
#include <sys/random.h>

namespace Zelk::Platform {

bool FillRandomBytes(std::span<uint8_t> out)
{
    size_t done = 0;
    while (done < out.size()) {
        // Requests above 256 bytes may come back short or be interrupted by a signal.
        ssize_t got = getrandom(out.data() + done, out.size() - done, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

} // namespace Zelk::Platform
