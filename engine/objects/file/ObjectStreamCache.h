#pragma once

// The object streams of one file whose data is in memory: each one's decoded bytes with its
// table of members (number -> offset), read once however many members are asked for, or the
// fact that it could not be decoded. The cache owns the entries and lends them as shared
// pointers, so that an entry stays alive while its members are read even when a nested read
// pushes it out. It keeps the few streams used last, within a bound on their bytes; a reader
// that visits the streams in no order (a save, following references) may let it keep any number
// of them within that bound for a while.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/objects/base/CacheBudgets.h"

namespace Zelk {

class ObjectStreamCache
{
public:
    // Streams kept at most (unless lifted), and their decoded bytes at most; the stream used last
    // is kept whatever its size, so that reading its members never decodes it again.
    static constexpr size_t kMaxStreams = kBudgetObjectStreams;
    static constexpr size_t kMaxBytes = kBudgetObjectStreamBytes;

    struct Entry
    {
        bool decoded = false;  // false: the stream could not be read or decoded
        std::string data;      // the decoded bytes
        int64_t first = 0;     // where the first member starts in data (First)
        // (number, offset after First), sorted by number; the first pair of a number counts.
        std::vector<std::pair<uint32_t, uint32_t>> members;

        // The member's offset after First; false when the stream does not list the number.
        bool FindMember(uint32_t number, int64_t& offset) const;
        size_t Bytes() const { return data.size() + members.size() * sizeof(members[0]); }
    };

    // The entry of the stream, or null when none is held; marks it used last.
    std::shared_ptr<const Entry> Find(uint32_t streamNumber);
    // Holds the entry for the stream (used last), dropping the least recently used ones past
    // the bounds.
    std::shared_ptr<const Entry> Insert(uint32_t streamNumber, Entry entry);
    void Clear();
    // Lifts the bound on the number of streams (the bound on bytes stays) or sets it back to
    // kMaxStreams, dropping the least recently used streams past it.
    void KeepAnyNumber(bool any);

private:
    struct Held
    {
        std::shared_ptr<const Entry> entry;
        std::list<uint32_t>::iterator use;
    };

    std::unordered_map<uint32_t, Held> m_held;
    std::list<uint32_t> m_uses; // most recent first
    size_t m_bytes = 0;
    size_t m_maxStreams = kMaxStreams;

    void DropPastBounds();
};

} // namespace Zelk
