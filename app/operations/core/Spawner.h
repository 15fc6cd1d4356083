#pragma once

// Starting other programs: always with an argument vector through posix_spawnp, never through a
// shell, so that no name from a document is ever read as shell syntax. Spawner is what the
// actions use to hand a file or an address to the desktop; tests put a recorder in its place.
#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/process/Process.h"

namespace Zelk::App {

using Platform::SpawnProcess;

class Spawner
{
public:
    virtual ~Spawner() = default;
    // Starts the program without waiting for it; whether it started.
    virtual bool Spawn(const std::vector<std::string>& arguments) = 0;
};

// Starts the program and lets a background thread reap it when it ends.
class ProcessSpawner final : public Spawner
{
public:
    bool Spawn(const std::vector<std::string>& arguments) override;
};

} // namespace Zelk::App
