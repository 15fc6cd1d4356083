#pragma once

// The command ids of the ribbon's Custom tab, kept in the user's settings (the binary value
// "Custom Tab" under Software\Zelk PDF\Settings) as 32-bit little-endian numbers in order.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace Zelk::App {

inline constexpr std::u16string_view kCustomTabValue = u"Custom Tab";

// The stored ids in order; none when the value is missing, empty or not a whole number of ids.
std::vector<uint32_t> ReadCustomTabCommands();
// Stores the ids, 4 bytes each (an empty list as a value of length 0); whether the write succeeded.
bool WriteCustomTabCommands(std::span<const uint32_t> ids);

} // namespace Zelk::App
