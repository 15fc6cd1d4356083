#pragma once

// A document lock that records how deeply any thread held it: a depth of 1 means every piece of
// work done under it took it once, not inside another hold (no object parsed, no resource built
// while a look-up held the lock). The depth is kept per thread for all such locks together: a
// test watches one.
#include <algorithm>
#include <atomic>

#include "engine/objects/base/CriticalSection.h"

namespace ZelkTest {

class WatchedLock : public Zelk::CriticalSection
{
public:
    bool Enter() override
    {
        CriticalSection::Enter();
        const int depth = ++t_depth;
        int seen = m_deepest.load();
        while (depth > seen && !m_deepest.compare_exchange_weak(seen, depth)) {
        }
        return true;
    }
    bool Leave() override
    {
        --t_depth;
        return CriticalSection::Leave();
    }

    // Whether the calling thread holds the lock.
    bool HeldByThisThread() const { return t_depth > 0; }
    // The deepest nesting of Enter calls by one thread since the last Reset.
    int Deepest() const { return m_deepest.load(); }
    void Reset() { m_deepest = 0; }

private:
    static inline thread_local int t_depth = 0;
    std::atomic<int> m_deepest{0};
};

} // namespace ZelkTest
