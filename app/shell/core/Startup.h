#pragma once

// The decisions of the program's start-up that need no window: which role this process plays,
// where the main window goes, whether the getting-started presentation runs, and which text an
// engine warning shows. The GUI carries them out.
#include <chrono>
#include <cstdint>
#include <span>

#include "app/shell/core/CommandLineInfoEx.h"
#include "app/shell/core/InstanceLock.h"

namespace Zelk::App {

enum class StartupRole
{
    Resave,        // "cc": re-save the file without a window and end; no lock, no settings
    NewInstance,   // "newInstance": an independent instance; no lock, no "Handler"
    FirstInstance, // the one instance: holds the lock, writes "Handler" once its window exists
    HandedOff,     // another instance runs and has taken the file (if any): end with exit 0
    Print,         // "p" or "pt": print the file in this process and end; no lock, no hand-off
};

// How long a second start tries to reach the running instance's window (which listens only a moment
// after the instance took the lock), and how often.
inline constexpr std::chrono::milliseconds kHandOffWait{10000};
inline constexpr std::chrono::milliseconds kHandOffRetryPeriod{50};

// Takes the lock unless "cc", a print switch or "newInstance" was given. A lock held by another process makes
// this a second start, which forwards its file before it returns; a lock that cannot be made at all counts as
// no other instance. A file the running instance did not take (its window refused it, or none answered
// within kHandOffWait) makes this start an independent instance that opens it: the role is then
// NewInstance and info has newInstance set.
StartupRole DecideStartup(CommandLineInfoEx& info, InstanceLock& lock);

struct WindowPlacement
{
    bool maximised = true;
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// "FullScreen" 1: maximised; else "Width" and "Height" both nonzero: that rectangle; else
// maximised.
WindowPlacement PlacementFromSettings(int32_t left, int32_t top, int32_t width, int32_t height,
                                      int32_t fullScreen);
// A screen's usable area (without the desktop's panels), in screen coordinates.
struct ScreenArea
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The placement as the screens now allow it: a maximised one, one that lies wholly on a screen, or
// one with no screen known is kept. Otherwise the rectangle goes onto the screen it overlaps most
// (the first screen when it overlaps none, as when the screen that held it is gone), made no larger
// than that screen and moved no further than needed to lie wholly on it.
WindowPlacement FitPlacementOnScreen(const WindowPlacement& placement, std::span<const ScreenArea> screens);
// Reads the placement from the section "Settings" (each value 0 when absent) and writes
// "FullScreen" 0, so that the next start is maximised only when the frame stores 1 again.
WindowPlacement ReadWindowPlacement();

// The show commands of a window as the placement rule knows them.
enum ShowCommand : int32_t
{
    kShowNormal = 1,
    kShowMinimized = 2,
    kShowMaximized = 3,
    kShowMinimize = 6,
};

// What closing the main window stores: "FullScreen" 1 when the show command is minimised,
// maximised or minimise (never 0: the next start resets it), then "Left", "Top", "Width" and
// "Height" of the outer rectangle in screen coordinates whatever the show command.
void WriteWindowPlacement(int32_t showCommand, int32_t left, int32_t top, int32_t width, int32_t height);

// Whether start-up runs the getting-started presentation: not for a new instance; otherwise when
// "show getting started" is absent or 1.
bool ShouldShowGettingStarted(const CommandLineInfoEx& info);

// The UI text id of an engine warning: the engine's message number plus 65536. The warning box
// shows that text; an empty text shows nothing.
uint32_t EngineWarningTextId(int32_t messageId);

} // namespace Zelk::App
