#pragma once

// The stream codecs of the compressor. Each works on a whole byte range and reports failure
// by its result; the caller owns what it gets back.
#include <cstdint>
#include <span>
#include <string>

namespace Zelk {

// The value of a hexadecimal digit (0-9, A-F, a-f), or -1 for any other byte.
int HexDigitValue(int c);

// ASCIIHex: decodes hexadecimal text into out (replacing its content). A null text of length
// 0 gives nothing and succeeds; a final ">" is dropped, and a text that is null or empty after
// that fails. White space is skipped, a lone last digit gets a zero partner, a ">" inside the
// text ends it, and other bytes are ignored. The lexer's hex strings and the CMaps' hex codes
// are decoded here as well.
bool DecodeASCIIHex(std::span<const uint8_t> text, std::string& out);

} // namespace Zelk
