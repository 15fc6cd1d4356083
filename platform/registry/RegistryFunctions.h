#pragma once

// The registry functions of the program and its satellites: each reads, writes or deletes one
// thing in the registry stand-in and reports success as a boolean. No handle or state survives a call, so any
// thread may call them. Texts are UTF-16; a stored text (REG_SZ) carries its terminator.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/Registry.h"

namespace Zelk::Platform {

// Sets value to 0 first, then reads the value's bytes (at most 4) into it. False when the key or
// the value is missing or holds more than 4 bytes; value stays 0 then.
bool ReadRegistryDword(RegistryRoot root, std::u16string_view key, std::u16string_view name, uint32_t& value);

// The whole stored text up to its first terminator, however long. False, with text untouched,
// when the value is missing or empty (0 bytes).
bool ReadRegistryString(RegistryRoot root, std::u16string_view key, std::u16string_view name,
                        std::u16string& text);

// Copies the value's bytes into the front of buffer. False, with buffer untouched, when the value
// is missing or larger than the buffer.
bool ReadRegistryData(RegistryRoot root, std::u16string_view key, std::u16string_view name,
                      std::span<uint8_t> buffer);

// The value's bytes. False, with bytes untouched, when the value is missing or empty.
bool ReadRegistryBinary(RegistryRoot root, std::u16string_view key, std::u16string_view name,
                        std::vector<uint8_t>& bytes);

// A text of at most 511 characters and its terminator (1024 bytes), read as through a buffer of
// 512 characters: on success text is what stands before the first terminator; a longer value
// fails and text is left as it was.
bool ReadRegistryText(RegistryRoot root, std::u16string_view key, std::u16string_view name,
                      std::u16string& text);
inline constexpr size_t kRegistryTextCharacters = 512;

// Writes create the key when missing; true only when the value was stored.
bool WriteRegistryDword(RegistryRoot root, std::u16string_view key, std::u16string_view name, uint32_t value);
// Stores the text up to its first terminator, and the terminator: the empty text takes 2 bytes.
bool WriteRegistryString(RegistryRoot root, std::u16string_view key, std::u16string_view name,
                         std::u16string_view text);
bool WriteRegistryBinary(RegistryRoot root, std::u16string_view key, std::u16string_view name,
                         std::span<const uint8_t> bytes);

// The text of a stored REG_SZ value: its UTF-16LE characters up to the first terminator (an odd
// last byte is no character).
std::u16string RegistryText(std::span<const uint8_t> bytes);

// Deletes the key with everything below it. True when the key is gone afterwards, also when it
// never existed. A trailing "\" names the same key.
bool DeleteRegistryKey(RegistryRoot root, std::u16string_view key);

} // namespace Zelk::Platform
