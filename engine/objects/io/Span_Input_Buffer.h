#pragma once

// CSpan_Input_Buffer: reads bytes that someone else holds in memory (borrowed: they must
// outlive the buffer), a block at a time like a file buffer, so that reading a small part of
// large data never copies all of it.
#include <cstdint>
#include <span>

#include "engine/objects/io/Input_Buffer.h"

namespace Zelk {

class CSpan_Input_Buffer : public CBlock_Input_Buffer
{
public:
    // Reads data from startOffset on, in blocks of 4096 bytes.
    CSpan_Input_Buffer(std::span<const char> data, int64_t startOffset);

private:
    bool LoadBlock(int64_t start, int64_t length) override;
    int64_t SourceSize() const override { return static_cast<int64_t>(m_data.size()); }

    std::span<const char> m_data;
};

} // namespace Zelk
