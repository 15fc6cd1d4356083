#pragma once

// The start's phase: until the first page of the first document is on the screen, what the window
// does not show yet waits (AfterFirstPaint), and then runs in the order it was asked for. And the
// start's own timing: with ZELK_START_TRACE set, each step of the start writes one line to the
// execution log, "Start: STEP took N ms, at M ms" (M counted from the process's start, so that the
// loading of the libraries before main shows as the first step's "at"). Lines of steps taken before
// the log opens wait and go in with the first step after. Nothing is measured without the variable.
// UI thread.
#include <functional>
#include <string_view>

namespace Zelk::App {

inline constexpr const char* kStartTraceVariable = "ZELK_START_TRACE";

// Ends the step begun by the call before (or by the process's start) under the name given.
void TraceStartStep(std::string_view step);

// Runs the work when the start is over: now when it is, else at EndStartPhase.
void AfterFirstPaint(std::function<void()> work);
// Ends the start (the first page painted, or a start that paints none) and runs what waited, once.
void EndStartPhase();
bool IsStartPhaseOver();

} // namespace Zelk::App
