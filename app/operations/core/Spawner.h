#pragma once

// Starting other programs: always with an argument vector through posix_spawnp, never through a
// shell, so that no name from a document is ever read as shell syntax. Spawner is what the
// actions use to hand a file or an address to the desktop; tests put a recorder in its place.
#include <sys/types.h>

#include <string>
#include <vector>

namespace Zelk::App {

// Starts arguments[0] (looked up on PATH) with the arguments, its standard input and outputs on
// /dev/null; the child's process id, or -1 when it could not be started. ownGroup: the child leads
// a process group of its own (its id), so that it can be ended with everything it started.
pid_t SpawnProcess(const std::vector<std::string>& arguments, bool ownGroup = false);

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
