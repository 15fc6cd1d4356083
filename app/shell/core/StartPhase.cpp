/*
 * Times the steps of the start and holds back work until the first page is painted. Each trace
 * step measures from the one before and queues its line until the execution log is open.
 * EndStartPhase joins the two halves: it records the last step, then runs the held work. Both
 * states are function-local statics, created at first use.
 */
#include "app/shell/core/StartPhase.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/objects/base/Execution_Log.h"

namespace Zelk::App {

namespace {

double BootMilliseconds()
{
    // This clock counts from boot, as the start time in /proc does, so the two can be subtracted.
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

// When the process started, in the same clock (to the kernel's tick, 10 ms here).
double ProcessStartMilliseconds()
{
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command's name, which ends with the last ')'; the start is field 22.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return BootMilliseconds();
    // Skips the parenthesis and the space after it, landing on field 3; the loop then steps over
    // 19 fields to reach field 22.
    const char* cursor = text.c_str() + close + 2;
    for (int field = 3; field < 22 && *cursor; ++field) {
        while (*cursor && *cursor != ' ')
            ++cursor;
        if (*cursor)
            ++cursor;
    }
    const double ticks = std::strtod(cursor, nullptr);
    // With 100 ticks a second, 12345 ticks give 123450 ms.
    return ticks * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

struct TraceState
{
    bool enabled = false;
    double processStart = 0;
    double previous = 0;
    std::vector<std::string> waiting;
};

TraceState& State()
{
    // The variable is read once, at the first call; set but empty counts as off.
    static TraceState state = [] {
        TraceState made;
        const char* value = std::getenv(kStartTraceVariable);
        made.enabled = value && *value;
        if (made.enabled) {
            made.processStart = ProcessStartMilliseconds();
            made.previous = made.processStart;
        }
        return made;
    }();
    return state;
}

} // namespace

void TraceStartStep(std::string_view step)
{
    TraceState& state = State();
    if (!state.enabled)
        return;
    const double now = BootMilliseconds();
    char line[200];
    std::snprintf(line, sizeof line, "Start: %.*s took %.1f ms, at %.1f ms", static_cast<int>(step.size()),
                  step.data(), now - state.previous, now - state.processStart);
    state.previous = now;
    // Queued even when the log is open, so that older waiting lines are written first.
    state.waiting.emplace_back(line);
    if (!IsExecutionLogOpen())
        return;
    for (const std::string& waiting : state.waiting)
        WriteExecutionLog(CAString(waiting.c_str()));
    state.waiting.clear();
}

namespace {

struct PhaseState
{
    bool over = false;
    std::vector<std::function<void()>> waiting;
};

PhaseState& Phase()
{
    static PhaseState phase;
    return phase;
}

} // namespace

void AfterFirstPaint(std::function<void()> work)
{
    if (Phase().over) {
        work();
        return;
    }
    Phase().waiting.push_back(std::move(work));
}

void EndStartPhase()
{
    PhaseState& phase = Phase();
    if (phase.over)
        return;
    // Set before the work runs, so that work which calls AfterFirstPaint runs its request at once
    // instead of queueing it where nothing would run it.
    phase.over = true;
    TraceStartStep("first page painted");
    // Work may ask for more work; each runs once.
    for (std::function<void()>& work : std::exchange(phase.waiting, {}))
        work();
}

bool IsStartPhaseOver()
{
    return Phase().over;
}

} // namespace Zelk::App
