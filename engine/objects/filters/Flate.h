#pragma once

// zlib (RFC 1950) compression and decompression of whole buffers: the Flate side of the
// stream filters and of stream saving. Decompression is bounded: it stops with an error
// once the output would pass the given limit, so that a small bomb cannot exhaust memory.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/objects/base/Bytes.h"

namespace Zelk {

class CInput_Buffer;
class OutputBuffer;

enum class FlateStatus
{
    Ok,          // the whole input was a complete zlib stream
    Truncated,   // the stream ended early (what was decoded so far is in the output)
    Corrupt,     // the data is not a valid zlib stream past some point (output keeps the good part)
    TooLarge,    // the output would pass the limit
};

// Compresses the bytes at the zlib level (0 to 9; 6 is what saved streams use).
std::string FlateEncode(std::span<const uint8_t> data, int level = 6);

// Compresses everything the input has left, block by block, into the output at the zlib level;
// neither side is held in memory whole. False when zlib cannot start.
bool FlateEncodeStream(CInput_Buffer& in, OutputBuffer& out, int level = 6);

// Decompresses into out (replacing its content), never producing more than maxOutput bytes.
FlateStatus FlateDecode(std::span<const uint8_t> data, std::string& out, size_t maxOutput);

// Decompresses what the input yields, block by block, onto the output, never writing more than
// maxOutput bytes; neither side is held in memory whole. Reading stops at the end of the zlib
// stream, so the input may run on past it.
FlateStatus FlateDecodeStream(CInput_Buffer& in, OutputBuffer& out, size_t maxOutput);

} // namespace Zelk
