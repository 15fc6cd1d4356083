/*
 * Keeps each setting for later drawing; keys and matrix raise a flag, whereas the remap table's
 * only sign is being non-empty.
 */
#include "engine/content/images/ImageAttributes.h"

namespace Zelk {

void ImageAttributes::SetColorKeys(uint32_t low, uint32_t high)
{
    m_keyLow = low;
    m_keyHigh = high;
    m_hasColorKeys = true;
}

void ImageAttributes::SetColorMatrix(const ColorMatrix& matrix)
{
    m_matrix = matrix;
    m_hasMatrix = true;
}

void ImageAttributes::SetRemapTable(std::vector<Remap> table)
{
    m_remap = std::move(table);
}

} // namespace Zelk
