#pragma once

// KeptBitmaps: the few bitmaps (or what is made from them) one owner keeps for reuse, a form's
// renderings at a few scales, a pattern's cells, a soft mask's masks: most recently used first,
// at most a count of them, each with its bytes entered in a BitmapLedger, so that what all owners
// keep stays within one budget and the least recent go first. Values are shared: one a drawing
// still holds lives on after it has been dropped here. Its own lock guards it; the ledger's drops
// reach it through a weak handle, so that one arriving after the owner is gone does nothing.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <utility>

#include "engine/content/canvas/BitmapLedger.h"

namespace Zelk {

template <class T> class KeptBitmaps
{
public:
    explicit KeptBitmaps(size_t maxCount, BitmapLedger& ledger = BitmapLedger::Shared())
        : m_maxCount(maxCount), m_ledger(ledger), m_state(std::make_shared<State>())
    {
    }
    KeptBitmaps(const KeptBitmaps&) = delete;
    KeptBitmaps& operator=(const KeptBitmaps&) = delete;
    ~KeptBitmaps() { Clear(); }

    // The most recent value the match accepts, marked as used here and in the ledger; null when
    // none is kept.
    template <class Match> std::shared_ptr<T> Find(Match&& match)
    {
        std::lock_guard lock(m_state->mutex);
        auto& items = m_state->items;
        for (auto it = items.begin(); it != items.end(); ++it)
            if (match(static_cast<const T&>(*it->value))) {
                items.splice(items.begin(), items, it);
                m_ledger.Touch(it->ticket);
                return it->value;
            }
        return nullptr;
    }

    // Keeps the value, of the given bytes, as the most recent: past the count this owner's
    // oldest goes, and the ledger makes room among every owner's. False, keeping nothing, when
    // the bytes are more than the whole budget.
    bool Keep(std::shared_ptr<T> value, size_t bytes)
    {
        // Declared before the lock, so that the owners are called, and what goes is freed, after
        // it is left.
        BitmapLedger::Evictions evictions;
        std::list<Item> dropped;
        std::lock_guard lock(m_state->mutex);
        // Entered under the lock, so that a drop for the new ticket (another thread making room
        // at once) waits until the item is in the list to be dropped.
        BitmapLedger::Ticket ticket = m_ledger.Enter(
            bytes, [state = std::weak_ptr<State>(m_state)](uint64_t id) { DropEntered(state, id); },
            evictions);
        if (!ticket.Holds())
            return false;
        auto& items = m_state->items;
        items.push_front(Item{std::move(value), std::move(ticket)});
        while (items.size() > m_maxCount)
            dropped.splice(dropped.end(), items, std::prev(items.end()));
        return true;
    }

    // Drops every value the match accepts.
    template <class Match> void RemoveIf(Match&& match)
    {
        std::list<Item> dropped;
        std::lock_guard lock(m_state->mutex);
        auto& items = m_state->items;
        for (auto it = items.begin(); it != items.end();) {
            const auto next = std::next(it);
            if (match(static_cast<const T&>(*it->value)))
                dropped.splice(dropped.end(), items, it);
            it = next;
        }
    }

    void Clear()
    {
        std::list<Item> dropped;
        std::lock_guard lock(m_state->mutex);
        dropped.swap(m_state->items);
    }

    size_t GetCount() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->items.size();
    }

private:
    struct Item
    {
        std::shared_ptr<T> value;
        BitmapLedger::Ticket ticket;
    };
    struct State
    {
        mutable std::mutex mutex;
        std::list<Item> items;
    };

    static void DropEntered(const std::weak_ptr<State>& weak, uint64_t id)
    {
        const std::shared_ptr<State> state = weak.lock();
        if (!state)
            return;
        std::list<Item> dropped;
        std::lock_guard lock(state->mutex);
        for (auto it = state->items.begin(); it != state->items.end(); ++it)
            if (it->ticket.GetId() == id) {
                dropped.splice(dropped.end(), state->items, it);
                break;
            }
    }

    const size_t m_maxCount;
    BitmapLedger& m_ledger;
    std::shared_ptr<State> m_state;
};

} // namespace Zelk
