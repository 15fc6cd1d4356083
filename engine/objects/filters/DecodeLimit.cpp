#include "engine/objects/filters/DecodeLimit.h"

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

} // namespace Zelk
