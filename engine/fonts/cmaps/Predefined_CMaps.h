#pragma once

// The predefined CMaps of the process: each is parsed once, on first use, from the CMap folder
// in force, and then shared read-only by every font that names it (a large CMap costs tens of
// milliseconds to parse). The cache holds every CMap it parsed until the process ends.
#include <memory>
#include <string_view>

namespace Zelk {

class CCMap;

// The predefined CMap of the name, as CCMap(name) reads it from the current CMap folder; never
// null (a name without a file gives the empty CMap, which is shared as well).
std::shared_ptr<const CCMap> SharedPredefinedCMap(std::string_view name);

} // namespace Zelk
