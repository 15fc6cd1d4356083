/*
 * Turns LZW codes back into bytes. Decode resets the state, then takes one code at a time from
 * ReadCode, adds a table entry built from the previous code and this one, and has AppendSequence
 * write out the code's bytes. Entries are chains linked through prefix, and the code width grows
 * with the table.
 */
#include "engine/objects/filters/LZW_Filter.h"

namespace Zelk {

// Old entries stay in the table: Decode refuses codes above m_nextCode, so each is overwritten
// before a code can reach it. The bit position is kept, since a clear comes in mid-stream.
void CLZW_Filter::Clear()
{
    m_nextCode = 258;
    m_codeWidth = 9;
    m_previousCode = -1;
}

int32_t CLZW_Filter::ReadCode(std::span<const uint8_t> data)
{
    while (m_bitCount < m_codeWidth) {
        if (m_position >= data.size())
            return -1;
        m_bitBuffer = m_bitBuffer << 8 | data[m_position++];
        m_bitCount += 8;
    }
    m_bitCount -= m_codeWidth;
    // Bits already used remain above the current code and are masked off.
    return static_cast<int32_t>(m_bitBuffer >> m_bitCount) & ((1 << m_codeWidth) - 1);
}

bool CLZW_Filter::AppendSequence(int32_t code, std::string& out, size_t maxOutput) const
{
    const auto length = static_cast<size_t>(m_table[code].length);
    if (out.size() + length > maxOutput)
        return false;
    ReserveWithin(out, out.size() + length, maxOutput);
    out.resize(out.size() + length);
    char* cursor = out.data() + out.size();
    // The chain runs from the last byte to the first, hence the backward writing.
    for (int32_t at = code; at >= 0; at = m_table[at].prefix)
        *--cursor = static_cast<char>(m_table[at].last);
    return true;
}

bool CLZW_Filter::Decode(std::span<const uint8_t> data, std::string& out, size_t maxOutput)
{
    out.clear();
    for (int32_t i = 0; i < 256; ++i)
        m_table[i] = {1, -1, static_cast<uint8_t>(i), static_cast<uint8_t>(i)};
    Clear();
    m_bitBuffer = 0;
    m_bitCount = 0;
    m_position = 0;

    for (;;) {
        const int32_t code = ReadCode(data);
        if (code < 0 || code == 257)
            return true;
        if (code == 256) {
            Clear();
            continue;
        }
        if (m_nextCode >= kTableSize)
            Clear();
        if (m_previousCode < 0) {
            // The first code after a clear names a single byte and adds no entry.
            if (code >= 256 || !AppendSequence(code, out, maxOutput))
                return false;
            m_previousCode = code;
            continue;
        }
        if (code > m_nextCode)
            return false;
        // The new entry is the previous sequence plus the first byte of this one; for a code
        // equal to the next code that first byte is the previous sequence's own first byte.
        const Entry& previous = m_table[m_previousCode];
        // After code 65, code 258 names the entry being made: 65 65. It must be stored before
        // AppendSequence reads it.
        const uint8_t firstByte = code == m_nextCode ? previous.first : m_table[code].first;
        m_table[m_nextCode] = {previous.length + 1, m_previousCode, firstByte, previous.first};
        ++m_nextCode;
        // With m_earlyChange 1, storing entry 510 makes m_nextCode 511, so the next code is read
        // with 10 bits.
        const int64_t switchPoint = int64_t{m_nextCode} + m_earlyChange;
        if (switchPoint == 512)
            m_codeWidth = 10;
        else if (switchPoint == 1024)
            m_codeWidth = 11;
        else if (switchPoint == 2048)
            m_codeWidth = 12;
        if (!AppendSequence(code, out, maxOutput))
            return false;
        m_previousCode = code;
    }
}

} // namespace Zelk
