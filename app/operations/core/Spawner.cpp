#include "app/operations/core/Spawner.h"

namespace Zelk::App {

bool ProcessSpawner::Spawn(const std::vector<std::string>& arguments)
{
    const pid_t child = SpawnProcess(arguments);
    if (child < 0)
        return false;
    // The desktop's opener usually ends at once; its end is collected so that no zombie stays.
    Platform::ReapInBackground(child);
    return true;
}

} // namespace Zelk::App
