#include "engine/fonts/cmaps/Predefined_CMaps.h"

#include <map>
#include <mutex>
#include <string>

#include "engine/fonts/cmaps/CMap.h"
#include "engine/fonts/cmaps/CMap_Folder.h"

namespace Zelk {

std::shared_ptr<const CCMap> SharedPredefinedCMap(std::string_view name)
{
    static std::mutex mutex;
    // Keyed by folder and name: a test or an installation may point at another folder later.
    static std::map<std::string, std::shared_ptr<const CCMap>> parsed;
    std::string key = GetCMapFolder();
    key.push_back('\0');
    key.append(name);
    {
        std::lock_guard lock(mutex);
        if (auto found = parsed.find(key); found != parsed.end())
            return found->second;
    }
    // Parsed outside the lock, so that one large CMap does not hold up fonts naming others; when
    // two threads parse the same name at once, the first one's result is the one kept.
    auto cmap = std::make_shared<const CCMap>(name);
    std::lock_guard lock(mutex);
    return parsed.emplace(std::move(key), std::move(cmap)).first->second;
}

} // namespace Zelk
