#include "engine/objects/io/Span_Input_Buffer.h"

#include <algorithm>

namespace Zelk {

CSpan_Input_Buffer::CSpan_Input_Buffer(std::span<const char> data, int64_t startOffset)
    : CBlock_Input_Buffer(startOffset, kDefaultBlockSize), m_data(data)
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

} // namespace Zelk
