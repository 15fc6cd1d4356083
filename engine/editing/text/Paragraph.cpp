#include "engine/editing/text/Paragraph.h"

#include <algorithm>

namespace Zelk {

int32_t Paragraph::GetLineFirstWord(int32_t word) const
{
    const auto next = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), word);
    return next == m_lineStarts.begin() ? 0 : *(next - 1);
}

int32_t Paragraph::GetLineLastWord(int32_t word) const
{
    const auto next = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), word);
    return next == m_lineStarts.end() ? GetWordCount() - 1 : *next - 1;
}

} // namespace Zelk
