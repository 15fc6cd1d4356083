// setup_server REQUEST...: plays the setup program's side of the installer pipe for the tests. It
// makes the pipe's socket in the user's runtime folder, waits (at most 30 s) for tolvane, and
// sends each request as 8 bytes in one write:
//   query FLAGS, close FLAGS   kind 0 or 2 with the flags in hexadecimal (400: Firefox)
//   end                        kind 3; then reports whether tolvane closed its end
//   raw HEXBYTES               the bytes as given
//   split                      sends the next request in two writes
//   hangup                     closes the socket without kind 3
// After a query it reads the 8-byte answer (bound 5 s) and prints it in hex, kind then flags
// ("01000000 00040000"), or "no answer". After end it prints "closed" when tolvane closed its end
// without a further word, else "extra HEX" or "still open".
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "installer/core/CloseRequest.h"
#include "installer/core/SetupPipe.h"

using namespace Zelk::Installer;

namespace {

std::string Hex(const uint8_t* bytes, size_t count)
{
    std::string text;
    char digits[3];
    for (size_t i = 0; i < count; ++i) {
        if (i == 4)
            text.push_back(' ');
        std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
        text += digits;
    }
    return text;
}

// Reads up to count bytes, waiting at most the time for them; how many arrived (0 at the end of
// the stream, short at the time limit).
size_t ReadWithin(int fd, uint8_t* bytes, size_t count, std::chrono::milliseconds limit, bool& ended)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    size_t have = 0;
    ended = false;
    while (have < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd wait{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0)
            break;
        const ssize_t got = ::recv(fd, bytes + have, count - have, 0);
        if (got <= 0) {
            ended = true;
            break;
        }
        have += static_cast<size_t>(got);
    }
    return have;
}

bool SendRequest(int fd, const std::vector<uint8_t>& bytes, bool split)
{
    if (!split || bytes.size() < 2)
        return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    const size_t half = bytes.size() / 2;
    const bool first = ::send(fd, bytes.data(), half, MSG_NOSIGNAL) == static_cast<ssize_t>(half);
    // Long enough that the reader sees the first half alone.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return first && ::send(fd, bytes.data() + half, bytes.size() - half, MSG_NOSIGNAL) ==
                        static_cast<ssize_t>(bytes.size() - half);
}

bool ParseHexBytes(const std::string& text, std::vector<uint8_t>& bytes)
{
    if (text.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        char* end = nullptr;
        const std::string pair = text.substr(i, 2);
        const unsigned long value = std::strtoul(pair.c_str(), &end, 16);
        if (*end != '\0')
            return false;
        bytes.push_back(static_cast<uint8_t>(value));
    }
    return true;
}

int Listen(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // Made under a second name and renamed into place once it listens, so that a client that sees
    // the socket is never refused.
    const std::string making = path + ".new";
    sockaddr_un makingAddress = address;
    if (making.size() >= sizeof makingAddress.sun_path)
        return -1;
    std::memcpy(makingAddress.sun_path, making.c_str(), making.size() + 1);
    ::unlink(making.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&makingAddress), sizeof makingAddress) != 0 ||
        ::chmod(making.c_str(), 0600) != 0 || ::listen(fd, 4) != 0 ||
        ::rename(making.c_str(), path.c_str()) != 0) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(making.c_str());
        return -1;
    }
    return fd;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string path = SetupPipe::DefaultSocketPath();
    const int listener = Listen(path);
    if (listener < 0) {
        std::fprintf(stderr, "setup_server: cannot listen at %s\n", path.c_str());
        return 2;
    }
    std::printf("listening\n");
    std::fflush(stdout);
    pollfd wait{listener, POLLIN, 0};
    const int fd = ::poll(&wait, 1, 30000) == 1 ? ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
    ::close(listener);
    ::unlink(path.c_str());
    if (fd < 0) {
        std::fprintf(stderr, "setup_server: nobody connected\n");
        return 3;
    }
    bool split = false;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        const std::string value = i + 1 < argc ? argv[i + 1] : "";
        std::vector<uint8_t> bytes;
        if (word == "query" || word == "close") {
            ++i;
            const CloseRequestBytes request =
                EncodeCloseRequest({word == "query" ? kQueryRequest : kCloseApplications,
                                    static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 16))});
            bytes.assign(request.begin(), request.end());
        } else if (word == "end") {
            const CloseRequestBytes request = EncodeCloseRequest({kEndConversation, 0});
            bytes.assign(request.begin(), request.end());
        } else if (word == "raw") {
            ++i;
            if (!ParseHexBytes(value, bytes)) {
                std::fprintf(stderr, "setup_server: bad bytes %s\n", value.c_str());
                return 2;
            }
        } else if (word == "split") {
            split = true;
            continue;
        } else if (word == "hangup") {
            ::close(fd);
            std::printf("hung up\n");
            return 0;
        } else {
            std::fprintf(stderr, "setup_server: unknown request %s\n", word.c_str());
            return 2;
        }
        if (!SendRequest(fd, bytes, split))
            std::printf("send failed\n");
        split = false;
        bool ended = false;
        if (word == "query") {
            uint8_t answer[kCloseRequestSize];
            const size_t got = ReadWithin(fd, answer, sizeof answer, std::chrono::seconds(5), ended);
            std::printf("%s\n", got == sizeof answer ? Hex(answer, got).c_str() : "no answer");
        } else if (word == "end") {
            uint8_t extra[64];
            const size_t got = ReadWithin(fd, extra, sizeof extra, std::chrono::seconds(5), ended);
            std::printf("%s\n", got > 0 ? ("extra " + Hex(extra, got)).c_str()
                                : ended ? "closed"
                                        : "still open");
        }
        std::fflush(stdout);
    }
    ::close(fd);
    return 0;
}
