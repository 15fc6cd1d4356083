#pragma once

// The two text filters of PDF streams: ASCIIHex (two hexadecimal digits per byte) and ASCII85
// (five base-85 digits per four bytes). The decoders also serve hex strings and the hex codes
// of CMaps; the encoders write hex strings, name escapes and saved stream data. Each call works
// on one whole byte range and replaces the content of `out`.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/objects/filters/DecodeLimit.h"

namespace Zelk {

// The value of a hexadecimal digit (0-9, A-F, a-f), or -1 for any other byte.
int HexDigitValue(int c);

// Decodes hexadecimal text into out (replacing its content). A null text of length 0 gives
// nothing and succeeds; a final ">" is dropped, and a text that is null or empty after that
// fails. White space is skipped, a lone last digit gets a zero partner, a ">" inside the text
// ends it, and other bytes are ignored. Output that would pass maxOutput fails. The lexer's hex
// strings and the CMaps' hex codes are decoded here as well.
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
