#include "engine/objects/io/Span_Input_Buffer.h"

#include <algorithm>

namespace Zelk {

CSpan_Input_Buffer::CSpan_Input_Buffer(std::span<const char> data, int64_t startOffset)
    : CInput_Buffer(startOffset, kDefaultBlockSize), m_data(data), m_blockStart(startOffset)
{
    ReadNext();
}

bool CSpan_Input_Buffer::LoadBlock(int64_t start, int64_t length)
{
    const auto size = static_cast<int64_t>(m_data.size());
    m_blockStart = start;
    m_size = 0;
    if (start < 0 || length <= 0 || start >= size)
        return false;
    m_size = std::min({length, m_blockSize, size - start});
    m_block.assign(m_data.data() + start, static_cast<size_t>(m_size));
    return true;
}

bool CSpan_Input_Buffer::ReadNext()
{
    const int64_t position = m_blockStart + m_index;
    m_index = 0;
    return LoadBlock(position, m_blockSize);
}

bool CSpan_Input_Buffer::ReadPrev()
{
    // The new block ends with the byte at the current position.
    const int64_t position = m_blockStart + m_index;
    if (position >= 0 && position < static_cast<int64_t>(m_data.size())) {
        const int64_t start = std::max<int64_t>(0, position + 1 - m_blockSize);
        if (LoadBlock(start, position + 1 - start) && position - start < m_size) {
            m_index = position - start;
            return true;
        }
    }
    m_blockStart = position;
    m_index = 0;
    m_size = 0;
    return false;
}

void CSpan_Input_Buffer::PopMark()
{
    int64_t target = m_positions[0];
    if (m_markCount > 0)
        target = m_positions[m_markCount--];
    if (m_size > 0 && target >= m_blockStart && target < m_blockStart + m_size) {
        m_index = target - m_blockStart;
        return;
    }
    m_index = 0;
    LoadBlock(target, m_blockSize);
}

bool CSpan_Input_Buffer::IsExhausted() const
{
    return !HasByteAtIndex() && Tell() >= static_cast<int64_t>(m_data.size());
}

} // namespace Zelk
