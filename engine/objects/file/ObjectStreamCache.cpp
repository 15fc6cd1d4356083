/*
 * Keeps a least-recently-used cache in two linked structures: a map finds an entry by stream
 * number, and a list orders the numbers by use. Each map record holds the iterator of its list
 * node, so both structures and the byte total must change together. Insert and KeepAnyNumber
 * finish with DropPastBounds, which evicts from the back of the list.
 */
#include "engine/objects/file/ObjectStreamCache.h"

#include <algorithm>
#include <cstdint>

namespace Zelk {

bool ObjectStreamCache::Entry::FindMember(uint32_t number, int64_t& offset) const
{
    auto found = std::lower_bound(members.begin(), members.end(), number,
                                  [](const auto& member, uint32_t wanted) { return member.first < wanted; });
    if (found == members.end() || found->first != number)
        return false;
    offset = found->second;
    return true;
}

std::shared_ptr<const ObjectStreamCache::Entry> ObjectStreamCache::Find(uint32_t streamNumber)
{
    auto found = m_held.find(streamNumber);
    if (found == m_held.end())
        return nullptr;
    // Splicing moves the node without invalidating its iterator, so the stored use stays correct.
    m_uses.splice(m_uses.begin(), m_uses, found->second.use);
    return found->second.entry;
}

std::shared_ptr<const ObjectStreamCache::Entry> ObjectStreamCache::Insert(uint32_t streamNumber, Entry entry)
{
    // Without this removal, a replaced stream would leave a second list node and its old bytes in
    // the total.
    if (auto old = m_held.find(streamNumber); old != m_held.end()) {
        m_bytes -= old->second.entry->Bytes();
        m_uses.erase(old->second.use);
        m_held.erase(old);
    }
    auto held = std::make_shared<const Entry>(std::move(entry));
    m_uses.push_front(streamNumber);
    m_held[streamNumber] = Held{held, m_uses.begin()};
    m_bytes += held->Bytes();
    DropPastBounds();
    return held;
}

void ObjectStreamCache::DropPastBounds()
{
    while (m_uses.size() > 1 && (m_uses.size() > m_maxStreams || m_bytes > kMaxBytes)) {
        auto last = m_held.find(m_uses.back());
        m_bytes -= last->second.entry->Bytes();
        m_held.erase(last);
        m_uses.pop_back();
    }
}

void ObjectStreamCache::KeepAnyNumber(bool any)
{
    m_maxStreams = any ? SIZE_MAX : kMaxStreams;
    DropPastBounds();
}

void ObjectStreamCache::Clear()
{
    m_held.clear();
    m_uses.clear();
    m_bytes = 0;
}

} // namespace Zelk
