/*
 * Decides whether this process opens its own window, hands its file to a running instance or does
 * a separate job, and also restores and saves the window's placement. DecideStartup settles the
 * command line's special cases before it touches the lock. Placement values are read from the
 * settings, can be fitted to the screens present, and are written back for the next start.
 */
#include "app/shell/core/Startup.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/shell/core/InstanceHandOff.h"
#include "app/shell/core/Profile.h"
#include "app/shell/core/RegistryFunctions.h"
#include "app/shell/core/WindowMessages.h"

namespace Zelk::App {

StartupRole DecideStartup(CommandLineInfoEx& info, InstanceLock& lock)
{
    if (info.Cc())
        return StartupRole::Resave;
    // A print never reaches a window already open: it prints in its own process.
    if (info.IsPrint())
        return StartupRole::Print;
    if (info.NewInstance())
        return StartupRole::NewInstance;
    // The deadline is checked only after an unanswered attempt, so at least one request is tried
    // however short the wait.
    const auto deadline = std::chrono::steady_clock::now() + kHandOffWait;
    for (;;) {
        // The lock is tried again each round: the running instance may have ended meanwhile.
        if (lock.Acquire() != InstanceLock::State::HeldElsewhere)
            return StartupRole::FirstInstance;
        // Without a file to open there is nothing to forward, and this process is done.
        if (info.ShellCommand() != CommandLineInfo::Shell::FileOpen || info.FileName().empty())
            return StartupRole::HandedOff;
        // A path no request can carry opens here at once.
        if (info.FileName().size() > kMaxWindowRequestData) {
            // The flag also makes ShouldShowGettingStarted answer false for this process.
            info.SetNewInstance();
            return StartupRole::NewInstance;
        }
        // Zero means accepted, another number refused, and no value means no answer, which alone
        // leads to a retry.
        const std::optional<int32_t> answer = ForwardToRunningInstance(info);
        if (answer == 0)
            return StartupRole::HandedOff;
        // The window refused the file (it is closing), or none answered in time: the file opens
        // here rather than nowhere.
        if (answer || std::chrono::steady_clock::now() >= deadline) {
            info.SetNewInstance();
            return StartupRole::NewInstance;
        }
        // The running instance is still starting: its window listens soon.
        std::this_thread::sleep_for(kHandOffRetryPeriod);
    }
}

WindowPlacement PlacementFromSettings(int32_t left, int32_t top, int32_t width, int32_t height,
                                      int32_t fullScreen)
{
    // A missing size reads as 0 in ReadWindowPlacement, so a start without stored settings gets
    // the default placement.
    if (fullScreen == 1 || width == 0 || height == 0)
        return WindowPlacement{};
    return WindowPlacement{false, left, top, width, height};
}

WindowPlacement FitPlacementOnScreen(const WindowPlacement& placement, std::span<const ScreenArea> screens)
{
    if (placement.maximised || screens.empty())
        return placement;
    // In 64 bits: stored values are whatever the settings hold.
    const auto overlap = [&placement](const ScreenArea& screen) {
        const int64_t across = std::min<int64_t>(int64_t{placement.left} + placement.width,
                                                 int64_t{screen.left} + screen.width) -
                               std::max(placement.left, screen.left);
        const int64_t down = std::min<int64_t>(int64_t{placement.top} + placement.height,
                                               int64_t{screen.top} + screen.height) -
                             std::max(placement.top, screen.top);
        // Both lengths must be positive, since two negative ones would multiply to a false
        // overlap. A window at left 1800, 800 wide, on a screen from 0 to 1920 gives 120 across.
        return across > 0 && down > 0 ? across * down : int64_t{0};
    };
    // The first screen is the fallback when the window touches none, and it wins ties.
    const ScreenArea* best = &screens.front();
    for (const ScreenArea& screen : screens) {
        // A window wholly on one screen stays as it is; one straddling two moves onto the screen
        // holding more of it.
        if (overlap(screen) == int64_t{placement.width} * placement.height)
            return placement;
        if (overlap(screen) > overlap(*best))
            best = &screen;
    }
    WindowPlacement fitted = placement;
    // The size shrinks before the position is clamped, which keeps the clamp's upper limit from
    // falling below its lower one. With left 1800 and width 800 on a screen from 0 to 1920, the
    // limit is 1120 and the window moves there.
    fitted.width = std::min(placement.width, best->width);
    fitted.height = std::min(placement.height, best->height);
    fitted.left = std::clamp(placement.left, best->left, best->left + best->width - fitted.width);
    fitted.top = std::clamp(placement.top, best->top, best->top + best->height - fitted.height);
    return fitted;
}

WindowPlacement ReadWindowPlacement()
{
    const WindowPlacement placement = PlacementFromSettings(
        GetProfileInt(kSettingsSection, u"Left", 0), GetProfileInt(kSettingsSection, u"Top", 0),
        GetProfileInt(kSettingsSection, u"Width", 0), GetProfileInt(kSettingsSection, u"Height", 0),
        GetProfileInt(kSettingsSection, u"FullScreen", 0));
    // WriteWindowPlacement only ever sets this flag, so clearing it here is what lets a later
    // normal close restore the stored rectangle.
    WriteProfileInt(kSettingsSection, u"FullScreen", 0);
    return placement;
}

void WriteWindowPlacement(int32_t showCommand, int32_t left, int32_t top, int32_t width, int32_t height)
{
    // A minimised window is flagged too, so the next start takes the default placement instead of
    // the rectangle stored below.
    if (showCommand == kShowMinimized || showCommand == kShowMaximized || showCommand == kShowMinimize)
        WriteProfileInt(kSettingsSection, u"FullScreen", 1);
    WriteProfileInt(kSettingsSection, u"Left", left);
    WriteProfileInt(kSettingsSection, u"Top", top);
    WriteProfileInt(kSettingsSection, u"Width", width);
    WriteProfileInt(kSettingsSection, u"Height", height);
}

bool ShouldShowGettingStarted(const CommandLineInfoEx& info)
{
    if (info.NewInstance())
        return false;
    uint32_t show = 0;
    // A value that cannot be read counts as yes; a stored value other than 1 counts as no.
    return !ReadRegistryDword(HKEY_CURRENT_USER, kSettingsKey, u"show getting started", show) || show == 1;
}

uint32_t EngineWarningTextId(int32_t messageId)
{
    // The conversion comes first, so the sum wraps instead of overflowing: 5 gives 65541, and -1
    // gives 65535.
    return static_cast<uint32_t>(messageId) + 0x10000;
}

} // namespace Zelk::App
