#pragma once

// Helpers shared by the filter tests: fixture files and byte views of strings.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>

namespace FilterTest {

// The bytes of a file under tests/engine/objects/fixtures; empty when it cannot be read.
inline std::string ReadFixture(std::string_view relativePath)
{
    std::ifstream file(std::string(ZELK_TEST_SOURCE_DIR) + "/engine/objects/fixtures/" + std::string(relativePath),
                       std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline std::span<const uint8_t> Bytes(std::string_view text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Bytes written as hex digits, blanks ignored ("FF 61" gives two bytes).
inline std::string Hex(std::string_view digits)
{
    std::string out;
    int high = -1;
    for (char c : digits) {
        int value = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (value < 0)
            continue;
        if (high < 0) {
            high = value;
        } else {
            out.push_back(static_cast<char>(high << 4 | value));
            high = -1;
        }
    }
    return out;
}

} // namespace FilterTest
