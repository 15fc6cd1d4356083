#pragma once

// The application's per-user settings: sections under the profile root Software\Zelk PDF of the
// current user, integers stored as 32-bit values and strings as texts; reads fall back to the
// caller's default when a value is missing or of another type. The section "Settings" holds the
// values shared across the GUI (window placement, the single-instance hand-off).
#include <cstdint>
#include <string>
#include <string_view>

namespace Zelk::App {

inline constexpr std::u16string_view kProfileRoot = u"Software\\Zelk PDF";
inline constexpr std::u16string_view kSettingsSection = u"Settings";
// Software\Zelk PDF\Settings: the key the registry functions use for the shared values.
inline constexpr std::u16string_view kSettingsKey = u"Software\\Zelk PDF\\Settings";

// The key of a section: the profile root, "\" and the section name.
std::u16string ProfileSectionKey(std::u16string_view section);

int32_t GetProfileInt(std::u16string_view section, std::u16string_view entry, int32_t defaultValue);
bool WriteProfileInt(std::u16string_view section, std::u16string_view entry, int32_t value);
std::u16string GetProfileString(std::u16string_view section, std::u16string_view entry,
                                std::u16string_view defaultValue = {});
bool WriteProfileString(std::u16string_view section, std::u16string_view entry, std::u16string_view value);

} // namespace Zelk::App
