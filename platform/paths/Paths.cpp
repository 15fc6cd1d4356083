#include "platform/paths/Paths.h"

namespace Zelk::Platform {

std::string JoinPath(std::string_view folder, std::string_view name)
{
    if (folder.empty())
        return std::string(name);
    std::string out(folder);
    while (!name.empty() && name.front() == kPathSeparator)
        name.remove_prefix(1);
    if (out.back() != kPathSeparator)
        out.push_back(kPathSeparator);
    out.append(name);
    return out;
}

} // namespace Zelk::Platform
