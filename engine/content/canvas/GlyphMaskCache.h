#pragma once

// GlyphMaskCache: glyph outlines rasterised once as A8 coverage masks, so that text is painted by
// compositing the fill colour through a mask instead of filling the outline at every draw. A mask
// is made for one outline (a font's cached glyph path, which the mask keeps alive so that its
// address stays its identity), one 2×2 device matrix and a subpixel offset. The cache is
// shared by every thread and bounded in bytes; masks not used since the eviction hand last passed
// them go first (a clock, which look-ups only mark, so that they share a shard's lock). Masks
// never change once made, so a caller keeps using one after it has been evicted. Each thread also
// keeps the masks it used last in a small table of its own, read without a lock, so that threads
// drawing pages at once with the same fonts seldom meet at the shared shards. The shared cache
// counts each shard's bytes as one entry of the ledger of kept bitmaps, marked used when a mask
// is added to it (look-ups pass the ledger by); a shard the ledger picks to go is emptied.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <utility>
#include <vector>

#include "engine/content/canvas/BitmapLedger.h"

namespace Zelk {

class Path;

class GlyphMask;

// Shares one glyph mask, as a shared_ptr would, by a count held in the mask itself: a mask is one
// block of the heap, its record and its bytes together.
class GlyphMaskPtr
{
public:
    GlyphMaskPtr() = default;
    GlyphMaskPtr(std::nullptr_t) {}
    GlyphMaskPtr(const GlyphMaskPtr& other);
    GlyphMaskPtr(GlyphMaskPtr&& other) noexcept : m_mask(std::exchange(other.m_mask, nullptr)) {}
    GlyphMaskPtr& operator=(const GlyphMaskPtr& other);
    GlyphMaskPtr& operator=(GlyphMaskPtr&& other) noexcept;
    ~GlyphMaskPtr() { reset(); }

    const GlyphMask* get() const { return m_mask; }
    const GlyphMask& operator*() const { return *m_mask; }
    const GlyphMask* operator->() const { return m_mask; }
    explicit operator bool() const { return m_mask != nullptr; }
    bool operator==(const GlyphMaskPtr& other) const = default;
    void reset();
    void swap(GlyphMaskPtr& other) noexcept { std::swap(m_mask, other.m_mask); }

private:
    friend class GlyphMask;
    friend class GlyphMaskCache;
    // Takes over one count of the mask.
    explicit GlyphMaskPtr(GlyphMask* mask) : m_mask(mask) {}
    GlyphMask* Mutable() const { return m_mask; }
    GlyphMask* m_mask = nullptr;
};

// The coverage of one glyph: width × height bytes in rows of stride bytes (which is the width:
// no row is padded), whose top-left pixel lies at (left, top) from the device pixel the glyph's
// origin falls in. An empty mask covers nothing; tooLarge says the glyph is too big for a mask
// and is to be filled as an outline. A mask the cache made also holds the key it was made for
// (its outline kept alive, so that the outline's address stays the key's), which the cache's
// indexes compare instead of holding keys of their own.
class GlyphMask
{
public:
    GlyphMask(const GlyphMask&) = delete;
    GlyphMask& operator=(const GlyphMask&) = delete;

    // A mask of width × height coverage bytes, all zero (none when either is zero).
    static GlyphMaskPtr Make(int width, int height);

    // The coverage bytes, empty when the mask covers nothing.
    std::span<const uint8_t> Bytes() const { return {Data(), ByteCount()}; }
    size_t ByteCount() const { return static_cast<size_t>(stride) * height; }
    const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(this + 1); }
    uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
    // What the mask takes from the heap as requested (its record and bytes in one block).
    size_t BlockBytes() const { return sizeof(GlyphMask) + ByteCount(); }

    int32_t left = 0;
    int32_t top = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t stride = 0;
    bool tooLarge = false;

private:
    friend class GlyphMaskPtr;
    friend class GlyphMaskCache;
    GlyphMask() = default;
    ~GlyphMask() = default;
    // Ends the mask and frees its block (its last count gone).
    static void Free(GlyphMask* mask);

    mutable std::atomic<uint32_t> m_count{1};
    // The key of a mask the cache made (see GlyphMaskCache::Key).
    uint8_t m_subX = 0;
    uint8_t m_subY = 0;
    // Set by a shard's look-ups, which hold its lock shared; cleared by its eviction hand, which
    // holds it exclusively: a mask used since the hand last passed it stays a round more. (A mask
    // is kept by one shard's entry at most.)
    mutable std::atomic<bool> m_used{false};
    std::array<float, 4> m_matrix{};
    std::shared_ptr<const Path> m_outline;
};

inline GlyphMaskPtr::GlyphMaskPtr(const GlyphMaskPtr& other) : m_mask(other.m_mask)
{
    if (m_mask)
        m_mask->m_count.fetch_add(1, std::memory_order_relaxed);
}

inline GlyphMaskPtr& GlyphMaskPtr::operator=(const GlyphMaskPtr& other)
{
    GlyphMaskPtr(other).swap(*this);
    return *this;
}

inline GlyphMaskPtr& GlyphMaskPtr::operator=(GlyphMaskPtr&& other) noexcept
{
    GlyphMaskPtr(std::move(other)).swap(*this);
    return *this;
}

inline void GlyphMaskPtr::reset()
{
    if (GlyphMask* mask = std::exchange(m_mask, nullptr);
        mask && mask->m_count.fetch_sub(1, std::memory_order_acq_rel) == 1)
        GlyphMask::Free(mask);
}

// A mask as a look-up hands it to a drawing: its bytes (null when it covers nothing) stay valid
// until the calling thread's next look-up or Clear, in this cache or another (a thread's table
// serves one cache at a time).
struct GlyphMaskRef
{
    const uint8_t* bytes = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    int left = 0;
    int top = 0;
    bool tooLarge = false;
};

class GlyphMaskCache
{
public:
    // The unit of a mask's subpixel offset, in steps per pixel horizontally and vertically (the
    // canvas places a run's glyphs at some of them, by size: see GlyphPlaces.h).
    static constexpr int kSubpixelSteps = 8;
    // Glyphs whose box covers more device pixels than this are filled as outlines.
    static constexpr int kMaxMaskPixels = 256 * 256;

    // The outline's space to device pixels without the translation, its values rounded so that
    // matrices apart by rounding noise share masks (see Round).
    using Matrix2x2 = std::array<float, 4>;

    // A cache of at most byteBudget bytes of masks (a single mask larger than a shard's share is
    // still given to its caller, just not kept).
    // With a ledger, each shard's bytes are entered there as well (the ledger outlives the cache).
    explicit GlyphMaskCache(size_t byteBudget, BitmapLedger* ledger = nullptr);
    ~GlyphMaskCache();
    GlyphMaskCache(const GlyphMaskCache&) = delete;
    GlyphMaskCache& operator=(const GlyphMaskCache&) = delete;

    // The cache the canvases share, for the whole process (never destroyed).
    static GlyphMaskCache& Shared();

    // The 2×2 part (a, b, c, d) with every value kept to 16 significant bits.
    static Matrix2x2 Round(double a, double b, double c, double d);

    // The mask of the outline under the matrix at the subpixel offset (subX, subY), each in
    // steps of 1 / kSubpixelSteps pixel from 0 to kSubpixelSteps − 1, made now (outside the lock) when it is
    // not cached.
    GlyphMaskPtr Get(const std::shared_ptr<const Path>& outline, const Matrix2x2& matrix, int subX, int subY);

    class RunLookup;

    // As Get, for drawing one glyph after another: the mask is lent, not shared, so that a mask
    // found in the thread's table is read from that table alone (one look-up of a RunLookup).
    GlyphMaskRef Find(const std::shared_ptr<const Path>& outline, const Matrix2x2& matrix, int subX,
                      int subY);

    // Rasterises the outline (by its own fill rule, antialiased) with the device matrix
    // (a, b, c, d, subX / steps, subY / steps) into a mask just covering it.
    static GlyphMaskPtr Rasterise(const Path& outline, const Matrix2x2& matrix, int subX, int subY);

    // Bytes and masks held now in the shared shards (for tests and benchmarks).
    size_t GetByteCount() const;
    size_t GetCount() const;
    // Empties the shards and the calling thread's table; other threads' tables are emptied the
    // next time they use the cache.
    void Clear();

private:
    friend class RunLookup;
    struct Key
    {
        const Path* outline = nullptr;
        Matrix2x2 matrix{};
        uint8_t subX = 0;
        uint8_t subY = 0;
        bool operator==(const Key& other) const = default;
    };
    // The part of a key's hash the matrix makes, and the hash of a key from it: a text run's
    // glyphs share their matrix, so that it is mixed in once per run.
    static uint64_t MatrixHashOf(const Matrix2x2& matrix);
    static size_t HashOf(const Path* outline, uint64_t matrixHash, int subX, int subY);
    struct ThreadTable;
    static Key KeyOf(const Path* outline, const Matrix2x2& matrix, int subX, int subY);
    // The calling thread's table, emptied first when it last served another cache or this one
    // before a Clear.
    ThreadTable& TableOfThisThread();
    static std::unique_ptr<ThreadTable>& ThreadTableOfThisThread();
    // What a mask kept in a shard takes from the heap, as its shard counts it: its bytes, its
    // record, its share of the shard's arrays.
    static size_t CountedBytes(const GlyphMask& mask);
    // The mask of a key not in the thread's table, from the shards or made now, left in the
    // table (or held by it until the next look-up when too large for a slot).
    const GlyphMaskPtr& FindShared(const std::shared_ptr<const Path>& outline, const Key& key, size_t hash,
                                   ThreadTable& table);

    // Whether the mask was made for the key.
    static bool Holds(const GlyphMask& mask, const Key& key)
    {
        return mask.m_outline.get() == key.outline && mask.m_matrix == key.matrix &&
               mask.m_subX == key.subX && mask.m_subY == key.subY;
    }

    // A place of a shard's open-addressing index, which is also its mask's entry: the mask (which
    // holds the rest: the key, whose outline it keeps so that the address is not reused, and its
    // mark of use) and, in 64 bits, the low 16 bits of where its search starts (the hash's high
    // half) and its neighbours in the ring of places in use, in the order the eviction hand meets
    // them. Empty while mask is null; four to a cache line.
    struct Bucket
    {
        static constexpr uint32_t kIndexMask = 0xFFFFFF;
        GlyphMaskPtr mask;
        uint64_t links = 0; // tag (bits 48 to 63), prev (24 to 47), next (0 to 23)

        uint32_t Tag() const { return static_cast<uint32_t>(links >> 48); }
        uint32_t Prev() const { return static_cast<uint32_t>(links >> 24) & kIndexMask; }
        uint32_t Next() const { return static_cast<uint32_t>(links) & kIndexMask; }
        void SetPrev(uint32_t index)
        {
            links = (links & ~(uint64_t{kIndexMask} << 24)) | uint64_t{index} << 24;
        }
        void SetNext(uint32_t index) { links = (links & ~uint64_t{kIndexMask}) | index; }
    };
    // A shard's index, grown (doubled, made outside the lock) when three quarters of its places
    // are taken and never shrunk while the shard holds masks. The places are probed linearly; a
    // place emptied pulls back the ones after it that belong before it, so that no place is ever
    // marked deleted (their neighbours in the ring follow them).
    struct Table
    {
        static constexpr uint32_t kNone = Bucket::kIndexMask;
        // Places are numbered in 24 bits, kNone kept apart.
        static constexpr uint32_t kMaxBucketCount = uint32_t{1} << 23;
        std::unique_ptr<Bucket[]> buckets;
        uint32_t bucketMask = 0; // the bucket count less one (the count is a power of two)
        uint32_t capacity = 0;   // masks held at most
        uint32_t count = 0;      // masks in the ring
        uint32_t hand = kNone;   // the ring's place the eviction hand meets next

        Table() = default;
        // An empty table of this many buckets (a power of two, from 4 to kMaxBucketCount), room
        // for three quarters as many masks.
        explicit Table(uint32_t bucketCount);
        bool IsFull() const { return count == capacity; }
        uint32_t GetBucketCount() const;
        // The mask of the key, or null.
        const GlyphMaskPtr* Find(const Key& key, uint64_t hash) const;
        // Adds the mask, made for a key of this hash (none there yet, and the table not full), at
        // the back of the ring, just before the hand.
        void Add(GlyphMaskPtr mask, uint64_t hash);
        // The mask the eviction hand meets next (the table not empty).
        const GlyphMask& HandMask() const { return *buckets[hand].mask; }
        // Takes the hand's mask out of the ring and the index, to the caller.
        void EvictHand(GlyphMaskPtr& mask);
        // Passes the hand over its mask, which stays a round more (its mark is cleared).
        void PassHand()
        {
            buckets[hand].mask->m_used.store(false, std::memory_order_relaxed);
            hand = buckets[hand].Next();
        }
        // Moves the masks, in their order, into a larger empty table (which allocates nothing).
        void MoveInto(Table& larger);

    private:
        // Where the search for the bucket's mask starts.
        uint32_t HomeOf(const Bucket& bucket) const;
        // Puts the mask at the back of the ring, its search starting at the probe.
        void Place(GlyphMaskPtr mask, uint32_t probe);
        // Moves a bucket to an empty place, its ring neighbours (and the hand) following it.
        void MoveBucket(uint32_t from, uint32_t to);
    };
    // Threads draw different pages with the same fonts: the keys are spread over shards, each
    // with its own lock and share of the budget. A look-up holds its shard's lock shared, so
    // that threads finding masks made already never wait on one another; only adding a mask
    // (and evicting for it) holds it exclusively, and what that allocates or frees is done
    // outside it. Each shard has cache lines of its own, so that threads at different shards do
    // not write to one line.
    struct alignas(64) Shard
    {
        mutable std::shared_mutex mutex;
        Table table;
        size_t bytes = 0;
        // The shard's entry in the ledger, while it holds masks.
        BitmapLedger::Ticket ticket;
    };
    static constexpr size_t kShardCount = 64;

    // The shards in use: as many as the budget gives each room for a few of the largest masks
    // (a small cache has fewer), at most kShardCount.
    size_t m_shardCount;
    size_t m_shardBudget;
    // Tells the threads' tables apart: unique to this cache, and new after every Clear.
    std::atomic<uint64_t> m_generation;
    std::array<Shard, kShardCount> m_shards;

    // The shard's bytes are now as counted: entered in the ledger, or changed there (held
    // exclusively; the owners the ledger picks to make room go to evictions).
    void CountShardLocked(size_t shardIndex, BitmapLedger::Evictions& evictions);
    // The ledger picked the shard's entry to go: its masks are dropped if it still holds it.
    void DropShard(size_t shardIndex, uint64_t id);
    // What the ledger's drops reach the cache through; cleared (under its lock) when the cache
    // goes, so that a drop on its way then does nothing.
    struct LedgerLink
    {
        std::mutex mutex;
        GlyphMaskCache* cache = nullptr;
    };
    BitmapLedger* m_ledger;
    std::shared_ptr<LedgerLink> m_link;
};

// The look-ups of one text run, whose glyphs share one matrix: the matrix's part of every key's
// hash and the calling thread's table are worked out once, when the run starts, and each glyph's
// hash once for its prefetches and its look-up. A Clear made meanwhile by another thread reaches
// this thread's table at its next run. Used by one thread, while the cache lives.
class GlyphMaskCache::RunLookup
{
public:
    RunLookup(GlyphMaskCache& cache, const Matrix2x2& matrix);

    // The hash of the key of a glyph of the run, for the calls below.
    size_t HashOf(const Path* outline, int subX, int subY) const
    {
        return GlyphMaskCache::HashOf(outline, m_matrixHash, subX, subY);
    }
    // Asks the processor to load what Find will read for this key, so that a drawing looks up
    // the glyphs ahead while it paints this one: the thread's table entries the key may be in
    // (PrefetchEntry), and once those have come, the mask's bytes when the table holds it
    // (PrefetchBytes). Neither changes anything.
    void PrefetchEntry(size_t hash) const;
    void PrefetchBytes(const Path* outline, size_t hash) const;
    // As GlyphMaskCache::Find (null outlines find nothing); hash is HashOf the key.
    GlyphMaskRef Find(const std::shared_ptr<const Path>& outline, int subX, int subY, size_t hash);

private:
    GlyphMaskCache& m_cache;
    ThreadTable& m_table;
    Matrix2x2 m_matrix;
    uint64_t m_matrixHash;
};

} // namespace Zelk
