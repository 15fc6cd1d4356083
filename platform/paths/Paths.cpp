/*
 * Builds path and URL strings from their text alone, without looking at the disk.
 */
#include "platform/paths/Paths.h"

#include <cctype>

namespace Zelk::Platform {

std::string JoinPath(std::string_view folder, std::string_view name)
{
    if (folder.empty())
        return std::string(name);
    std::string out(folder);
    // Leading separators of the name go first, so "/a/" and "/b" give "/a/b".
    while (!name.empty() && name.front() == kPathSeparator)
        name.remove_prefix(1);
    if (out.back() != kPathSeparator)
        out.push_back(kPathSeparator);
    out.append(name);
    return out;
}

std::string FileUrl(std::string_view path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char c : path) {
        // The unsigned value keeps isalnum defined and the shift non-negative for bytes above
        // 0x7F: a space becomes "%20", "é" in UTF-8 "%C3%A9".
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            url += c;
        } else {
            url += '%';
            url += kHex[byte >> 4];
            url += kHex[byte & 0xF];
        }
    }
    return url;
}

} // namespace Zelk::Platform
