#pragma once

// What the typing widgets share: the key codes they read (KeyboardInput's) and a typed character
// as text.
#include <cstdint>
#include <string>

#include "engine/objects/base/UString.h"

namespace Zelk::Gui::WidgetKeys {

constexpr int32_t kBack = 8;
constexpr int32_t kEnter = 13;
constexpr int32_t kEnd = 35;
constexpr int32_t kHome = 36;
constexpr int32_t kLeft = 37;
constexpr int32_t kUp = 38;
constexpr int32_t kRight = 39;
constexpr int32_t kDown = 40;
constexpr int32_t kDelete = 46;

// One character, in UTF-16 (a surrogate pair past the first plane).
inline CUString FromCodePoint(char32_t code)
{
    std::u16string units;
    if (code >= 0x10000) {
        const char32_t value = code - 0x10000;
        units.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
        units.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
    } else {
        units.push_back(static_cast<char16_t>(code));
    }
    return CUString(std::move(units));
}

} // namespace Zelk::Gui::WidgetKeys
