#pragma once

// The bytes that the bitmaps drawing keeps for reuse (forms rendered at a scale, soft masks made
// from them) hold together in the process, against kBudgetCachedBitmapBytes: a file of a few
// hundred masks or forms would otherwise keep a page-sized bitmap for each. A cache asks for its
// bytes before it keeps a bitmap (and keeps none when they are not granted: the bitmap is used
// once and dropped) and gives them back when it drops it; a CachedBitmapHold does the giving back.
#include <cstddef>
#include <cstdint>
#include <utility>

namespace Zelk {

class CachedBitmapBudget
{
public:
    // Counts the bytes as held when they fit in what is left of the budget; false (nothing
    // counted) otherwise.
    static bool TryTake(size_t bytes);
    static void Give(size_t bytes);
    // What every cache holds now.
    static size_t Held();
};

// Bytes taken from the budget, given back when the hold ends (movable, not copyable).
class CachedBitmapHold
{
public:
    CachedBitmapHold() = default;
    // A hold of the bytes when the budget grants them; empty (Holds false) otherwise.
    static CachedBitmapHold Take(size_t bytes)
    {
        CachedBitmapHold hold;
        if (CachedBitmapBudget::TryTake(bytes)) {
            hold.m_bytes = bytes;
            hold.m_granted = true;
        }
        return hold;
    }
    CachedBitmapHold(CachedBitmapHold&& other) noexcept
        : m_bytes(std::exchange(other.m_bytes, 0)), m_granted(std::exchange(other.m_granted, false))
    {
    }
    CachedBitmapHold& operator=(CachedBitmapHold&& other) noexcept
    {
        if (this != &other) {
            Release();
            m_bytes = std::exchange(other.m_bytes, 0);
            m_granted = std::exchange(other.m_granted, false);
        }
        return *this;
    }
    CachedBitmapHold(const CachedBitmapHold&) = delete;
    CachedBitmapHold& operator=(const CachedBitmapHold&) = delete;
    ~CachedBitmapHold() { Release(); }

    bool Holds() const { return m_granted; }

private:
    void Release()
    {
        if (m_bytes != 0)
            CachedBitmapBudget::Give(std::exchange(m_bytes, 0));
    }

    size_t m_bytes = 0;
    bool m_granted = false;
};

} // namespace Zelk
