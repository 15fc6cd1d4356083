#pragma once

// The two text filters of PDF streams: ASCIIHex (two hexadecimal digits per byte) and ASCII85
// (five base-85 digits per four bytes). The decoders also serve hex strings and the hex codes
// of CMaps; the encoders write hex strings, name escapes and saved stream data. Each call works
// on one whole byte range and replaces the content of `out`.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/objects/DecodeLimit.h"

namespace Zelk {

// Decodes hex text: white space and bytes that are not hex digits are skipped, ">" ends the
// text, a lone final digit is completed with 0. Empty text gives nothing and true; text that is
// empty once a final ">" is dropped gives false, as does output that would pass maxOutput.
bool DecodeASCIIHex(std::span<const uint8_t> text, std::string& out, size_t maxOutput = GetMaxDecodedSize());

// Two lower-case hex digits per byte, nothing else. False for no data.
bool EncodeASCIIHex(std::span<const uint8_t> data, std::string& out);

// Decodes base-85 text, with or without its "<~" and "~>" frame. False for a byte outside the
// alphabet, "z" inside a group, a final group of one digit, or output that would pass maxOutput.
// Groups worth more than 2^32 - 1 wrap. Empty text gives nothing and true.
bool DecodeASCII85(std::span<const uint8_t> text, std::string& out, size_t maxOutput = GetMaxDecodedSize());

// Five digits per four bytes ("z" for four zeros), a short final group as its first n + 1
// digits, then "~>"; no "<~", no line breaks. False for no data.
bool EncodeASCII85(std::span<const uint8_t> data, std::string& out);

} // namespace Zelk
