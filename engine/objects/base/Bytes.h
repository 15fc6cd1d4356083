#pragma once

// Views of byte strings as unsigned bytes, for the codecs and ciphers that work on uint8_t
// while the engine's strings hold char.
#include <cstdint>
#include <span>
#include <string_view>

namespace Zelk {

inline std::span<const uint8_t> AsBytes(std::string_view text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

inline std::string_view AsChars(std::span<const uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace Zelk
