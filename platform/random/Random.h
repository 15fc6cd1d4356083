#pragma once

// Unpredictable bytes from the operating system's generator (getrandom). Everything that
// must not be guessable -- AES initialisation vectors, password salts -- takes its bytes
// from here, never from a seeded library generator.
#include <cstdint>
#include <span>

namespace Zelk::Platform {

// Fills the whole span with random bytes of the full range 0 to 255. Blocks only until the
// kernel's generator is seeded (early boot). False, with the span's content unspecified,
// when the system cannot give random bytes; callers must then fail rather than go on.
bool FillRandomBytes(std::span<uint8_t> out);

} // namespace Zelk::Platform
