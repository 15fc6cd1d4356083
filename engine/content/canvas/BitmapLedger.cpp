#include "engine/content/canvas/BitmapLedger.h"

#include <memory>

#include "engine/objects/base/CacheBudgets.h"

namespace Zelk {

void BitmapLedger::Evictions::Run()
{
    // Taken out first: a drop may end tickets, and those may add nothing here, but the owner's
    // call must not find the list half walked.
    std::vector<std::pair<Drop, uint64_t>> drops;
    drops.swap(m_drops);
    for (auto& [drop, id] : drops)
        if (drop)
            drop(id);
}

void BitmapLedger::Ticket::Release()
{
    if (m_ledger && m_id != 0)
        m_ledger->Leave(m_id);
    m_ledger = nullptr;
    m_id = 0;
}

BitmapLedger::BitmapLedger(size_t budget) : m_budget(budget) {}

BitmapLedger::~BitmapLedger() = default;

BitmapLedger& BitmapLedger::Shared()
{
    // Never destroyed: whatever keeps a bitmap until the process ends (a font's glyph procedures
    // placing forms, held by a static) gives its ticket back after the statics of this file are
    // gone.
    static BitmapLedger* const ledger = std::make_unique<BitmapLedger>(kBudgetKeptBitmapBytes).release();
    return *ledger;
}

BitmapLedger::Ticket BitmapLedger::Enter(size_t bytes, Drop drop, Evictions& evictions)
{
    Ticket ticket;
    if (bytes > m_budget)
        return ticket;
    std::lock_guard lock(m_mutex);
    const uint64_t id = m_nextId++;
    m_order.push_front(Node{id, bytes, std::move(drop)});
    m_index.emplace(id, m_order.begin());
    m_held += bytes;
    MakeRoomLocked(evictions);
    ticket.m_ledger = this;
    ticket.m_id = id;
    return ticket;
}

void BitmapLedger::Resize(const Ticket& ticket, size_t bytes, Evictions& evictions)
{
    if (!ticket.Holds())
        return;
    std::lock_guard lock(m_mutex);
    const auto found = m_index.find(ticket.GetId());
    if (found == m_index.end())
        return;
    Node& node = *found->second;
    m_held = m_held - node.bytes + bytes;
    node.bytes = bytes;
    m_order.splice(m_order.begin(), m_order, found->second);
    MakeRoomLocked(evictions);
}

void BitmapLedger::Touch(const Ticket& ticket)
{
    if (!ticket.Holds())
        return;
    std::lock_guard lock(m_mutex);
    if (const auto found = m_index.find(ticket.GetId()); found != m_index.end())
        m_order.splice(m_order.begin(), m_order, found->second);
}

size_t BitmapLedger::GetHeld() const
{
    std::lock_guard lock(m_mutex);
    return m_held;
}

size_t BitmapLedger::GetCount() const
{
    std::lock_guard lock(m_mutex);
    return m_order.size();
}

void BitmapLedger::Leave(uint64_t id)
{
    // The node (and the owner's call it holds) is freed once the lock is left.
    Order gone;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_index.find(id);
        if (found == m_index.end())
            return; // picked to go already: its owner's drop is on its way
        m_held -= found->second->bytes;
        gone.splice(gone.end(), m_order, found->second);
        m_index.erase(found);
    }
}

void BitmapLedger::MakeRoomLocked(Evictions& evictions)
{
    while (m_held > m_budget && !m_order.empty()) {
        Node& oldest = m_order.back();
        m_held -= oldest.bytes;
        m_index.erase(oldest.id);
        evictions.m_drops.emplace_back(std::move(oldest.drop), oldest.id);
        m_order.pop_back();
    }
}

} // namespace Zelk
