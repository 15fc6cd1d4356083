/*
 * Builds a key-dependent permutation of the 256 byte values, then walks it to make a keystream
 * that is XORed into the data.
 */
#include "engine/objects/security/RC4.h"

#include <utility>

namespace Zelk {

bool RC4_Init(RC4_State& state, std::span<const uint8_t> key)
{
    if (key.empty())
        return false;
    if (key.size() > 256)
        key = key.first(256);
    for (int n = 0; n < 256; ++n)
        state.s[n] = static_cast<uint8_t>(n);
    uint8_t j = 0;
    // The key repeats over the 256 steps: with 5 bytes, n = 7 uses key[2]. The casts keep j modulo
    // 256.
    for (size_t n = 0; n < 256; ++n) {
        j = static_cast<uint8_t>(j + state.s[n] + key[n % key.size()]);
        std::swap(state.s[n], state.s[j]);
    }
    state.i = 0;
    state.j = 0;
    return true;
}

void RC4_Crypt(RC4_State& state, std::span<uint8_t> data)
{
    uint8_t i = state.i;
    uint8_t j = state.j;
    auto& s = state.s;
    for (uint8_t& byte : data) {
        i = static_cast<uint8_t>(i + 1);
        j = static_cast<uint8_t>(j + s[i]);
        std::swap(s[i], s[j]);
        byte ^= s[static_cast<uint8_t>(s[i] + s[j])];
    }
    // Without this the next call would resume from stale indices over an already changed
    // permutation.
    state.i = i;
    state.j = j;
}

bool RC4_Process(std::span<const uint8_t> key, std::span<uint8_t> data)
{
    RC4_State state;
    if (!RC4_Init(state, key))
        return false;
    RC4_Crypt(state, data);
    return true;
}

} // namespace Zelk
