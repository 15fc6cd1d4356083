#pragma once

// The lock of what an element builds on first use and keeps for later draws (a path's drawing
// paths, a text run's outlines). Such caches are made for few elements, so an element carries no
// mutex of its own: a small set of locks is shared, each by the elements whose addresses pick it.
// Held only around the cache itself, never while taking another lock.
#include <cstdint>
#include <iterator>
#include <mutex>

namespace Zelk {

inline std::mutex& ElementCacheLock(const void* element)
{
    static std::mutex locks[16];
    // Elements are larger than 64 bytes: neighbours in memory land on different locks.
    return locks[(reinterpret_cast<uintptr_t>(element) >> 6) % std::size(locks)];
}

} // namespace Zelk
