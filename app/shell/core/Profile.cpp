/*
 * Reads and writes the per-user settings through the registry functions, building the full key
 * from the section name on every call. Integers pass through an unsigned 32-bit form in both
 * directions, so a negative number survives the round trip.
 */
#include "app/shell/core/Profile.h"

#include "app/shell/core/RegistryFunctions.h"

namespace Zelk::App {

std::u16string ProfileSectionKey(std::u16string_view section)
{
    std::u16string key(kProfileRoot);
    key.push_back(u'\\');
    key.append(section);
    return key;
}

int32_t GetProfileInt(std::u16string_view section, std::u16string_view entry, int32_t defaultValue)
{
    const auto stored = Platform::QueryRegistryValue(HKEY_CURRENT_USER, ProfileSectionKey(section), entry);
    // The size is checked as well as the type, because four bytes are indexed below.
    if (!stored || stored->type != Platform::REG_DWORD || stored->data.size() != 4)
        return defaultValue;
    const auto& d = stored->data;
    // Lowest byte first: F6 FF FF FF gives 0xFFFFFFF6, which is -10. The top byte is made unsigned
    // before the shift, since 0x80 or more would not fit a signed int.
    const uint32_t value = d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<uint32_t>(d[3]) << 24);
    // Window positions left of or above the main screen are negative.
    return static_cast<int32_t>(value);
}

bool WriteProfileInt(std::u16string_view section, std::u16string_view entry, int32_t value)
{
    return WriteRegistryDword(HKEY_CURRENT_USER, ProfileSectionKey(section), entry,
                              static_cast<uint32_t>(value));
}

std::u16string GetProfileString(std::u16string_view section, std::u16string_view entry,
                                std::u16string_view defaultValue)
{
    const auto stored = Platform::QueryRegistryValue(HKEY_CURRENT_USER, ProfileSectionKey(section), entry);
    if (!stored || stored->type != Platform::REG_SZ)
        return std::u16string(defaultValue);
    // A text that is present is returned even when it is empty; the default does not replace it.
    return RegistryText(stored->data);
}

bool WriteProfileString(std::u16string_view section, std::u16string_view entry, std::u16string_view value)
{
    return WriteRegistryString(HKEY_CURRENT_USER, ProfileSectionKey(section), entry, value);
}

} // namespace Zelk::App
