#pragma once

// The RC4 stream cipher, as the standard security handler uses it for strings, streams and
// the O and U password values. Encryption and decryption are one operation. The state lives
// with the caller (usually on its stack) for as long as it works under one key.
#include <array>
#include <cstdint>
#include <span>

namespace Zelk {

struct RC4_State
{
    std::array<uint8_t, 256> s{};
    uint8_t i = 0;
    uint8_t j = 0;
};

// The key schedule. A key of 1 to 256 bytes; longer keys use their first 256 bytes. An empty
// key is refused (false, state untouched): the schedule would divide by its length.
bool RC4_Init(RC4_State& state, std::span<const uint8_t> key);

// XORs the next keystream bytes into the data, in place; continues where the last call ended.
void RC4_Crypt(RC4_State& state, std::span<uint8_t> data);

// The data run through RC4 under a fresh schedule of the key: a convenience for the many
// one-shot uses. False when the key is empty.
bool RC4_Process(std::span<const uint8_t> key, std::span<uint8_t> data);

} // namespace Zelk
