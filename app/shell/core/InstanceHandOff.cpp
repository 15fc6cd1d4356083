/*
 * Lets a later start find the running instance and pass it a file. The window handle is kept in
 * two places, the registry value and the lock file, and forwarding tries them in that order.
 */
#include "app/shell/core/InstanceHandOff.h"

#include "app/shell/core/InstanceLock.h"
#include "app/shell/core/Profile.h"
#include "app/shell/core/RegistryFunctions.h"
#include "app/shell/core/WindowMessages.h"

namespace Zelk::App {

bool RegisterRunningInstance(uint32_t handle)
{
    // Done ahead of the ||, which would skip this store whenever the registry write succeeded.
    const bool published = PublishInstanceHandle(handle);
    return WriteRegistryDword(HKEY_CURRENT_USER, kSettingsKey, kHandlerValue, handle) || published;
}

std::optional<int32_t> ForwardToRunningInstance(const CommandLineInfoEx& info)
{
    if (info.ShellCommand() != CommandLineInfo::Shell::FileOpen || info.FileName().empty())
        return std::nullopt;
    uint32_t stored = 0;
    ReadRegistryDword(HKEY_CURRENT_USER, kSettingsKey, kHandlerValue, stored);
    const uint32_t published = ReadPublishedInstanceHandle();
    // A stale handle (the instance ended since) has no listener and is caught by the connection.
    for (const uint32_t handle : {stored, published != stored ? published : 0}) {
        WindowConnection window;
        if (handle == 0 || !window.Connect(handle))
            continue;
        // The first window that connects decides: even an empty answer is returned without trying
        // the other handle.
        return window.Send(kOpenStoredFileMessage, info.FileName());
    }
    return std::nullopt;
}

bool ReadStoredFile(std::u16string& path)
{
    return ReadRegistryString(HKEY_CURRENT_USER, kSettingsKey, kFileValue, path);
}

} // namespace Zelk::App
