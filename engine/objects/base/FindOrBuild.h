#pragma once

// FindOrBuild: the way a shared cache is filled when building what it holds is slow (parsing an
// object, opening a font program, decoding an object stream). Only the look-up and the publishing
// hold the cache's lock, so that one slow build never stalls the other threads that use the lock;
// when two threads build the same thing at once, the one published first wins and both get it.
#include <optional>
#include <utility>

#include "engine/objects/base/CriticalSection.h"

namespace Zelk {

// find() looks the value up and gives an empty optional when the cache lacks it; it runs under
// the lock (which may be null: one thread only), before the build and again after it. build()
// makes the value without the lock. publish(built) enters it under the lock and gives what the
// caller gets. When the second look-up finds a value another thread published meanwhile,
// discard(built) runs without the lock (to give back what the build took) and that value is
// returned. A thread that already holds the lock builds under it, which is correct but serial.
template <class Find, class Build, class Publish, class Discard>
auto FindOrBuild(CriticalSection* lock, Find find, Build build, Publish publish, Discard discard)
{
    {
        OptionalLocker held(lock);
        if (auto found = find())
            return std::move(*found);
    }
    auto built = build();
    decltype(find()) winner;
    {
        OptionalLocker held(lock);
        winner = find();
        if (!winner)
            return publish(std::move(built));
    }
    discard(std::move(built));
    return std::move(*winner);
}

// FindOrBuild for builds that hold nothing that must be given back: a losing build is dropped.
template <class Find, class Build, class Publish>
auto FindOrBuild(CriticalSection* lock, Find find, Build build, Publish publish)
{
    return FindOrBuild(lock, std::move(find), std::move(build), std::move(publish), [](auto&&) {});
}

} // namespace Zelk
