#pragma once

// Helpers shared by the filter tests: fixture files and bytes written as hex digits.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>

#include "engine/objects/filters/ASCII_Codecs.h"
#include "engine/objects/base/Bytes.h"
#include "tests/support/TestPaths.h"

namespace FilterTest {

// The bytes of a file under tests/engine/objects/fixtures; empty when it cannot be read.
inline std::string ReadFixture(std::string_view relativePath)
{
    std::ifstream file(std::string(ZELK_TEST_SOURCE_DIR) + "/engine/objects/fixtures/" +
                           std::string(relativePath),
                       std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Bytes written as hex digits, blanks ignored ("FF 61" gives two bytes).
inline std::string Hex(std::string_view digits)
{
    std::string out;
    Zelk::DecodeASCIIHex(Zelk::AsBytes(digits), out);
    return out;
}

} // namespace FilterTest
