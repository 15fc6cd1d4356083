#include "app/shell/core/InstanceHandOff.h"

#include "app/shell/core/Profile.h"
#include "app/shell/core/RegistryFunctions.h"
#include "app/shell/core/WindowMessages.h"
#include "engine/objects/base/UString.h"

namespace Zelk::App {

bool RegisterRunningInstance(uint32_t handle)
{
    return WriteRegistryDword(HKEY_CURRENT_USER, kSettingsKey, kHandlerValue, handle);
}

std::optional<int32_t> ForwardToRunningInstance(const CommandLineInfoEx& info)
{
    if (info.ShellCommand() != CommandLineInfo::Shell::FileOpen)
        return std::nullopt;
    uint32_t handle = 0;
    ReadRegistryDword(HKEY_CURRENT_USER, kSettingsKey, kHandlerValue, handle);
    // A stale handle (the instance ended since) has no listener and is caught here, before
    // anything is written.
    WindowConnection window;
    if (handle == 0 || !window.Connect(handle))
        return std::nullopt;
    if (!WriteRegistryString(HKEY_CURRENT_USER, kSettingsKey, kFileValue,
                             CUString::FromUtf8(info.FileName()).Str()))
        return std::nullopt;
    return window.Send(kOpenStoredFileMessage, 0);
}

bool ReadStoredFile(std::u16string& path)
{
    return ReadRegistryString(HKEY_CURRENT_USER, kSettingsKey, kFileValue, path);
}

} // namespace Zelk::App
