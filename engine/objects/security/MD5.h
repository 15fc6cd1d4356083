#pragma once

// The MD5 digest of RFC 1321, in one call over a whole buffer. The security handler hashes
// passwords, O, P and ID into file keys and file keys into per-object keys with it.
#include <array>
#include <cstdint>
#include <span>

namespace Zelk {

inline constexpr size_t kMD5DigestSize = 16;

// The digest of the input into output. The output may overlap the input (even be the same
// buffer): the whole input is read before the first output byte is written.
void MD5_Digest(std::span<const uint8_t> input, std::span<uint8_t, kMD5DigestSize> output);

// The digest of the input as a value.
std::array<uint8_t, kMD5DigestSize> MD5_Digest(std::span<const uint8_t> input);

} // namespace Zelk
