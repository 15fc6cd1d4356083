#pragma once

// BitmapLedger: the one account of the bitmaps drawing keeps for reuse (forms rendered at a
// scale, the soft masks made from them, pattern cells, glyph masks), so that together they stay
// within one budget of bytes (kBudgetKeptBitmapBytes) and the ones used least recently go first,
// whichever cache keeps them. A cache enters the bytes of what it keeps and gets a ticket; it
// touches the ticket when it uses the bitmap again and gives the ticket up when it drops the
// bitmap. When an entry would pass the budget the ledger picks the least recent others and hands
// back their owners' drop calls in an Evictions, which runs them once the caller has left every
// lock of its own: an owner's drop takes its own lock and drops the entry if it still holds that
// ticket (it may have dropped it already). A bitmap a drawing still uses lives on through its
// shared_ptr. The ledger's lock is a leaf: nothing is called while it is held.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Zelk {

class BitmapLedger
{
public:
    // What the owner of an entry does when the ledger has picked it to go: drop the entry whose
    // ticket has this id, if it still holds it. Called with no lock of the ledger held.
    using Drop = std::function<void(uint64_t id)>;

    // The drop calls a change to the ledger picked, run at Run or at destruction. Declare it
    // before taking the lock the cache asks the ledger under, so that the calls come after that
    // lock is left.
    class Evictions
    {
    public:
        Evictions() = default;
        Evictions(const Evictions&) = delete;
        Evictions& operator=(const Evictions&) = delete;
        ~Evictions() { Run(); }
        // Calls the owners, least recent first.
        void Run();
        bool IsEmpty() const { return m_drops.empty(); }

    private:
        friend class BitmapLedger;
        std::vector<std::pair<Drop, uint64_t>> m_drops;
    };

    // An entry's place in the ledger; the entry leaves it when the ticket ends (movable, not
    // copyable). Empty when the ledger refused the bytes.
    class Ticket
    {
    public:
        Ticket() = default;
        Ticket(Ticket&& other) noexcept
            : m_ledger(std::exchange(other.m_ledger, nullptr)), m_id(std::exchange(other.m_id, 0))
        {
        }
        Ticket& operator=(Ticket&& other) noexcept
        {
            if (this != &other) {
                Release();
                m_ledger = std::exchange(other.m_ledger, nullptr);
                m_id = std::exchange(other.m_id, 0);
            }
            return *this;
        }
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;
        ~Ticket() { Release(); }

        bool Holds() const { return m_id != 0; }
        uint64_t GetId() const { return m_id; }

    private:
        friend class BitmapLedger;
        void Release();

        BitmapLedger* m_ledger = nullptr;
        uint64_t m_id = 0;
    };

    explicit BitmapLedger(size_t budget);
    BitmapLedger(const BitmapLedger&) = delete;
    BitmapLedger& operator=(const BitmapLedger&) = delete;
    // Every ticket of this ledger has ended before it goes.
    ~BitmapLedger();

    // The ledger of the process, of kBudgetKeptBitmapBytes, never destroyed.
    static BitmapLedger& Shared();

    // Enters bytes kept by an owner as the most recently used, the least recent other entries
    // leaving until the ledger is within its budget (their drops added to evictions). An empty
    // ticket, with nothing entered and nothing evicted, for more bytes than the whole budget:
    // the bitmap is then used once and not kept.
    Ticket Enter(size_t bytes, Drop drop, Evictions& evictions);
    // Sets the bytes of an entry that grows and shrinks (a cache counted as one entry) and marks
    // it used, making room as Enter does; when it alone is over the budget it leaves as well, its
    // own drop added last. Nothing for an entry that has left already.
    void Resize(const Ticket& ticket, size_t bytes, Evictions& evictions);
    // Marks the entry as the most recently used.
    void Touch(const Ticket& ticket);

    size_t GetBudget() const { return m_budget; }
    // The bytes and entries held now.
    size_t GetHeld() const;
    size_t GetCount() const;

private:
    struct Node
    {
        uint64_t id = 0;
        size_t bytes = 0;
        Drop drop;
    };
    using Order = std::list<Node>;

    void Leave(uint64_t id);
    // Moves the least recent nodes to evictions until the bytes held fit the budget (the front
    // node last of all).
    void MakeRoomLocked(Evictions& evictions);

    const size_t m_budget;
    mutable std::mutex m_mutex;
    Order m_order; // most recently used first
    std::unordered_map<uint64_t, Order::iterator> m_index;
    size_t m_held = 0;
    uint64_t m_nextId = 1;
};

} // namespace Zelk
