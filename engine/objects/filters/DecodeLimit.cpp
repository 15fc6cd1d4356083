/*
 * Keeps the decoded-size limit in one atomic that a budget reads afresh on each query, so a
 * changed limit also counts for budgets already in use.
 */
#include "engine/objects/filters/DecodeLimit.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>

namespace Zelk {

namespace {

constexpr size_t kLargestStreamLength = static_cast<size_t>(std::numeric_limits<int32_t>::max());

std::atomic<size_t> g_maxDecodedSize{kDefaultMaxDecodedSize};

} // namespace

size_t GetMaxDecodedSize()
{
    return g_maxDecodedSize.load(std::memory_order_relaxed);
}

void SetMaxDecodedSize(size_t bytes)
{
    if (bytes == 0)
        bytes = kDefaultMaxDecodedSize;
    if (bytes > kLargestStreamLength)
        bytes = kLargestStreamLength;
    g_maxDecodedSize.store(bytes, std::memory_order_relaxed);
}

void ReserveWithin(std::string& out, size_t needed, size_t maxOutput)
{
    if (needed <= out.capacity())
        return;
    // With capacity 600, needed 700 and maxOutput 1000, doubling gives 1200, which is cut to 1000.
    out.reserve(std::max(needed, std::min(out.capacity() * 2, maxOutput)));
}

size_t DecodeBudget::Available() const
{
    const size_t cap = GetMaxDecodedSize();
    const size_t held = m_held.load(std::memory_order_relaxed);
    // Hold adds without checking the limit, so held can exceed it; the comparison keeps the
    // unsigned subtraction from wrapping.
    return held < cap ? cap - held : 0;
}

} // namespace Zelk
