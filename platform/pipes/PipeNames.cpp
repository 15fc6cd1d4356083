/*
 * Turns a pipe name given by a caller into the path of a Unix socket. PlainPipeName is the gate:
 * it strips the Windows prefix and refuses whatever could act as a path. SocketPathIn then builds
 * the path without checking the characters again, so names from outside must pass the gate first,
 * as RuntimeSocketPath makes them do.
 */
#include "platform/pipes/PipeNames.h"

#include <sys/un.h>

#include <algorithm>
#include <cctype>

#include "platform/paths/Paths.h"
#include "platform/tempdir/PrivateTempFolder.h"

namespace Zelk::Pipes {
namespace {

constexpr std::string_view kWindowsPrefix = "\\\\.\\pipe\\";

bool IsNameCharacter(char character)
{
    const auto byte = static_cast<unsigned char>(character);
    return std::isalnum(byte) || character == '.' || character == '_' || character == '{' ||
           character == '}' || character == '-';
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char left, char right) {
               return std::tolower(static_cast<unsigned char>(left)) ==
                      std::tolower(static_cast<unsigned char>(right));
           });
}

} // namespace

std::optional<std::string> PlainPipeName(std::string_view name)
{
    // Removed once only: "\\.\PIPE\{ab}" gives "{ab}", while a second prefix leaves backslashes,
    // which the character check refuses.
    if (StartsWithIgnoringCase(name, kWindowsPrefix))
        name.remove_prefix(kWindowsPrefix.size());
    if (name.empty() || name.size() > kMaxPipeNameLength || name.find("..") != std::string_view::npos ||
        !std::all_of(name.begin(), name.end(), IsNameCharacter))
        return std::nullopt;
    return std::string(name);
}

std::string PipeSocketPath(std::string_view folder, std::string_view plainName)
{
    return SocketPathIn(folder, "pipe", plainName);
}

std::string SocketPathIn(std::string_view folder, std::string_view prefix, std::string_view plainName)
{
    if (folder.empty() || plainName.empty())
        return {};
    std::string path = Platform::JoinPath(folder, std::string(prefix) + "-" + std::string(plainName));
    // Strictly less, because the address must also hold the terminating zero; an overlong path is
    // refused rather than cut to a different name.
    return path.size() < sizeof(sockaddr_un{}.sun_path) ? path : std::string();
}

std::string RuntimeFolder()
{
    return Platform::PrivateTempRoot("Zelk PDF");
}

std::string RuntimeSocketPath(std::string_view prefix, std::string_view name)
{
    // The name is checked before RuntimeFolder is asked, so a bad name creates no folder.
    const std::optional<std::string> plain = PlainPipeName(name);
    if (!plain)
        return {};
    const std::string folder = RuntimeFolder();
    return folder.empty() ? std::string() : SocketPathIn(folder, prefix, *plain);
}

} // namespace Zelk::Pipes
