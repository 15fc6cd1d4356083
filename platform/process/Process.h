#pragma once

// Starting other programs and waiting for them: always with an argument vector through
// posix_spawnp, never through a shell, so that no name from a document or a request is ever read
// as shell syntax. Every wait is bounded; a child nobody waits for is collected in the background,
// so that none is left a zombie.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zelk::Platform {

// Starts arguments[0] (looked up on PATH) with the arguments, its standard input and outputs on
// /dev/null; the child's process id, or -1 when it could not be started. ownGroup: the child leads
// a process group of its own (its id), so that it can be ended with everything it started.
pid_t SpawnProcess(const std::vector<std::string>& arguments, bool ownGroup = false);

// Waits at most limit for the child to end; its wait status (as waitpid gives it). At the limit
// the child is killed (with its group when it leads one) and collected, and nothing is returned;
// nothing also when the child cannot be waited for (not ours, or collected already). A stop flag,
// when given, ends the wait as the limit does once it is set.
std::optional<int> WaitForExit(pid_t child, std::chrono::milliseconds limit,
                               const std::atomic<bool>* stop = nullptr);

// The absolute path of the program (a plain name) in the first folder of PATH that holds it as an
// executable file; empty when there is none.
std::string FindProgramOnPath(std::string_view program);

// Collects the child in the background when it ends, for a caller that does not wait for it.
void ReapInBackground(pid_t child);

} // namespace Zelk::Platform
