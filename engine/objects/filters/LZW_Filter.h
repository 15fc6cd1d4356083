#pragma once

// The LZW filter's decoder: variable-width codes of 9 to 12 bits, most significant bit first,
// 256 clearing the table and 257 ending the data. EarlyChange 1 (the default) widens the codes
// one entry before the table needs the extra bit, 0 when it does. The filter lives for one
// decoding call; its code table is a fixed array inside it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/objects/filters/DecodeLimit.h"

namespace Zelk {

class CLZW_Filter
{
public:
    explicit CLZW_Filter(int32_t earlyChange = 1) : m_earlyChange(earlyChange) {}

    // Decodes the whole input, replacing `out`. The end of the input or code 257 ends the data.
    // False for a code beyond the next table entry (what came before it is of no use then) or
    // when the output would pass maxOutput.
    bool Decode(std::span<const uint8_t> data, std::string& out, size_t maxOutput = GetMaxDecodedSize());

private:
    static constexpr int32_t kTableSize = 4097;

    struct Entry
    {
        int32_t length = 0;
        int32_t prefix = -1;
        uint8_t last = 0;
        uint8_t first = 0;
    };

    void Clear();
    int32_t ReadCode(std::span<const uint8_t> data);
    // Appends the bytes of a table entry; false when that would pass maxOutput.
    bool AppendSequence(int32_t code, std::string& out, size_t maxOutput) const;

    int32_t m_earlyChange;
    std::array<Entry, kTableSize> m_table{};
    int32_t m_nextCode = 258;
    int32_t m_codeWidth = 9;
    int32_t m_previousCode = -1;
    uint32_t m_bitBuffer = 0;
    int32_t m_bitCount = 0;
    size_t m_position = 0;
};

} // namespace Zelk
