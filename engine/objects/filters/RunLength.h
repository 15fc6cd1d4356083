#pragma once

// The RunLength filter: a length byte 0-127 copies the next 1-128 bytes, 129-255 repeats the
// next byte 257 - n times, 128 ends the data. Whole-range calls that replace `out`.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/objects/filters/DecodeLimit.h"

namespace Zelk {

// False when nothing decodes (also for data that starts with 128) or when the output would pass
// maxOutput. A run cut short by the end of the data gives the bytes that are there.
bool DecodeRunLength(std::span<const uint8_t> data, std::string& out, size_t maxOutput = GetMaxDecodedSize());

// Repeats of two or more equal bytes become repeat runs, everything else literal runs of at
// most 128 bytes, closed by 128. False for no data.
bool EncodeRunLength(std::span<const uint8_t> data, std::string& out);

} // namespace Zelk
