#pragma once

// Paths on this platform are UTF-8 byte strings with "/" as the separator. Every place that
// puts a path together from a folder and a name goes through JoinPath, so that the
// design's "Folder\Name" forms map to one spelling.
#include <string>
#include <string_view>

namespace Zelk::Platform {

inline constexpr char kPathSeparator = '/';

// Folder and name joined by exactly one separator; an empty folder gives the name alone.
std::string JoinPath(std::string_view folder, std::string_view name);

// An absolute path as a file URL: every byte but the unreserved ones and "/" percent-encoded.
std::string FileUrl(std::string_view path);

} // namespace Zelk::Platform
