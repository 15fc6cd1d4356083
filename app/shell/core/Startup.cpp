#include "app/shell/core/Startup.h"

#include "app/shell/core/InstanceHandOff.h"
#include "app/shell/core/Profile.h"
#include "app/shell/core/RegistryFunctions.h"

namespace Zelk::App {

StartupRole DecideStartup(const CommandLineInfoEx& info, InstanceLock& lock)
{
    if (info.Cc())
        return StartupRole::Resave;
    if (info.NewInstance())
        return StartupRole::NewInstance;
    if (lock.Acquire() != InstanceLock::State::HeldElsewhere)
        return StartupRole::FirstInstance;
    ForwardToRunningInstance(info);
    return StartupRole::HandedOff;
}

WindowPlacement PlacementFromSettings(int32_t left, int32_t top, int32_t width, int32_t height,
                                      int32_t fullScreen)
{
    if (fullScreen == 1 || width == 0 || height == 0)
        return WindowPlacement{};
    return WindowPlacement{false, left, top, width, height};
}

WindowPlacement ReadWindowPlacement()
{
    const WindowPlacement placement = PlacementFromSettings(
        GetProfileInt(kSettingsSection, u"Left", 0), GetProfileInt(kSettingsSection, u"Top", 0),
        GetProfileInt(kSettingsSection, u"Width", 0), GetProfileInt(kSettingsSection, u"Height", 0),
        GetProfileInt(kSettingsSection, u"FullScreen", 0));
    WriteProfileInt(kSettingsSection, u"FullScreen", 0);
    return placement;
}

void WriteWindowPlacement(int32_t showCommand, int32_t left, int32_t top, int32_t width, int32_t height)
{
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
    return !ReadRegistryDword(HKEY_CURRENT_USER, kSettingsKey, u"show getting started", show) || show == 1;
}

uint32_t EngineWarningTextId(int32_t messageId)
{
    return static_cast<uint32_t>(messageId) + 0x10000;
}

} // namespace Zelk::App
