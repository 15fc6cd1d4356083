/*
 * Packs the command ids into one binary registry value and unpacks them again. Shifts fix the byte
 * order on both sides, so the reader and the writer must change together.
 */
#include "app/commands/core/services/CustomTabCommands.h"

#include "app/shell/core/Profile.h"
#include "app/shell/core/RegistryFunctions.h"

namespace Zelk::App {

std::vector<uint32_t> ReadCustomTabCommands()
{
    std::vector<uint8_t> bytes;
    // A length such as 6 rejects the whole value instead of dropping the odd tail, which also
    // keeps bytes[at + 3] in range below.
    if (!ReadRegistryBinary(HKEY_CURRENT_USER, kSettingsKey, kCustomTabValue, bytes) || bytes.size() % 4 != 0)
        return {};
    std::vector<uint32_t> ids;
    ids.reserve(bytes.size() / 4);
    for (size_t at = 0; at < bytes.size(); at += 4) {
        ids.push_back(uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
                      uint32_t{bytes[at + 3]} << 24);
    }
    return ids;
}

bool WriteCustomTabCommands(std::span<const uint32_t> ids)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(ids.size() * 4);
    for (uint32_t id : ids) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(id >> shift));
    }
    return WriteRegistryBinary(HKEY_CURRENT_USER, kSettingsKey, kCustomTabValue, bytes);
}

} // namespace Zelk::App
