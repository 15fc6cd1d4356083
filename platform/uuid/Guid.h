#pragma once

// New GUIDs (random, RFC 4122 version 4 where the system can) in their text form without
// braces: 36 characters, upper-case hexadecimal digits in groups of 8-4-4-4-12.
#include <string>

namespace Zelk::Platform {

std::string NewGuidText();

} // namespace Zelk::Platform
