#pragma once

// What the object model's writers share: bytes into an output buffer, and the written forms
// of names and hex bytes that dictionaries and streams also use for their keys.
#include <string_view>

namespace Zelk {

class OutputBuffer;

// Appends the bytes to the output.
void WriteText(OutputBuffer& out, std::string_view bytes);
// "/" and the name's bytes, with bytes outside 0x21..0x7E and # / ( ) < > [ ] as "#xx".
void WriteName(OutputBuffer& out, std::string_view name);
// Each byte as two lower-case hexadecimal digits.
void WriteHexBytes(OutputBuffer& out, std::string_view bytes);

} // namespace Zelk
