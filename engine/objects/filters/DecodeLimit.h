#pragma once

// The process-wide bound on the decoded size of one stream. Every decoder checks it while it
// produces data, so that a few hundred bytes of chained RunLength, LZW or Flate data (a
// decompression bomb) fail cleanly instead of exhausting memory. The default, 1 GiB, is far
// above any real page content or image; stream data lengths are 32-bit, so the bound never
// exceeds 2^31 - 1.
#include <atomic>
#include <cstddef>
#include <string>

namespace Zelk {

inline constexpr size_t kDefaultMaxDecodedSize = size_t{1} << 30;

// The bound in force (bytes).
size_t GetMaxDecodedSize();

// Sets the bound; 0 restores the default and values above 2^31 - 1 are lowered to it.
void SetMaxDecodedSize(size_t bytes);

// Grows out's capacity so that it takes needed bytes, doubling as usual but never past
// maxOutput: a string that doubles near the bound would hold almost twice what it may.
void ReserveWithin(std::string& out, size_t needed, size_t maxOutput);

// What the decodes of one document hold at once, bounded by the decoded-size bound: the input
// of a filter, what it made so far and its working rows all count, and so do those of decodes
// running beside it or nested in it (a JBIG2 stream whose globals are decoded first). The
// owner (the open file) outlives its decodes; a decode made without one has a budget of its own.
class DecodeBudget
{
public:
    // The bytes a decode may still take.
    size_t Available() const;

    // Counts bytes as held by a decode for the holder's lifetime.
    class Hold
    {
    public:
        Hold(DecodeBudget& budget, size_t bytes) : m_budget(budget), m_bytes(bytes)
        {
            m_budget.m_held.fetch_add(bytes, std::memory_order_relaxed);
        }
        ~Hold() { m_budget.m_held.fetch_sub(m_bytes, std::memory_order_relaxed); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        DecodeBudget& m_budget;
        size_t m_bytes;
    };

private:
    std::atomic<size_t> m_held{0};
};

} // namespace Zelk
