#pragma once

// GlyphMaskCache: glyph outlines rasterised once as A8 coverage masks, so that text is painted by
// compositing the fill colour through a mask instead of filling the outline at every draw. A mask
// is made for one outline (a font's cached glyph path, which the entry keeps alive so that its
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
#include <vector>

#include "engine/content/canvas/BitmapLedger.h"

namespace Zelk {

class Path;

// The coverage of one glyph: width × height bytes in rows of stride bytes (cairo's A8 layout),
// whose top-left pixel lies at (left, top) from the device pixel the glyph's origin falls in.
// An empty mask covers nothing; tooLarge says the glyph is too big for a mask and is to be filled
// as an outline.
struct GlyphMask
{
    std::vector<uint8_t> bytes;
    int width = 0;
    int height = 0;
    int stride = 0;
    int left = 0;
    int top = 0;
    bool tooLarge = false;
};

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
    std::shared_ptr<const GlyphMask> Get(const std::shared_ptr<const Path>& outline, const Matrix2x2& matrix,
                                         int subX, int subY);

    class RunLookup;

    // As Get, for drawing one glyph after another: the mask is lent, not shared, so that a mask
    // found in the thread's table is read from that table alone (one look-up of a RunLookup).
    GlyphMaskRef Find(const std::shared_ptr<const Path>& outline, const Matrix2x2& matrix, int subX,
                      int subY);

    // Rasterises the outline (by its own fill rule, antialiased) with the device matrix
    // (a, b, c, d, subX / steps, subY / steps) into a mask just covering it.
    static std::shared_ptr<const GlyphMask> Rasterise(const Path& outline, const Matrix2x2& matrix, int subX,
                                                      int subY);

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
    struct Entry;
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
    const std::shared_ptr<const GlyphMask>& FindShared(const std::shared_ptr<const Path>& outline,
                                                       const Key& key, size_t hash, ThreadTable& table);

    // A mask kept in a shard, at a fixed place in the shard's array of entries: entries in use
    // form a ring in the order the eviction hand meets them, free ones a chain.
    struct Entry
    {
        std::shared_ptr<const Path> outline; // keeps the key's address from being reused
        std::shared_ptr<const GlyphMask> mask;
        uint32_t bytes = 0; // as counted in the shard's bytes
        uint32_t probe = 0; // where the search for its key's bucket starts (from the hash's high half)
        uint32_t prev = 0;  // the ring's neighbours (unused while free)
        uint32_t next = 0;  // in the ring, or the next free entry
        // Set by look-ups, which hold the shard's lock shared; cleared by the eviction hand,
        // which holds it exclusively: a mask used since the hand last passed it stays a round more.
        mutable std::atomic<bool> used{false};
    };
    // A place of a shard's open-addressing index: a key and its entry, two to a cache line, so
    // that a look-up compares keys without leaving the index. Empty while outline is null.
    struct Bucket
    {
        const Path* outline = nullptr;
        Matrix2x2 matrix{};
        uint8_t subX = 0;
        uint8_t subY = 0;
        uint32_t entry = 0;
        bool Holds(const Key& key) const
        {
            return outline == key.outline && matrix == key.matrix && subX == key.subX && subY == key.subY;
        }
    };
    // A shard's entries and their index, grown (doubled, made outside the lock) when its entries
    // are all taken and never shrunk while the shard holds masks. The buckets are probed
    // linearly, at most three quarters of them taken; an entry's bucket is found again from its
    // probe, and a bucket emptied pulls back the ones after it that belong before it, so that
    // no bucket is ever marked deleted.
    struct Table
    {
        static constexpr uint32_t kNone = UINT32_MAX;
        std::unique_ptr<Bucket[]> buckets;
        std::unique_ptr<Entry[]> entries;
        uint32_t bucketMask = 0; // the bucket count less one (the count is a power of two)
        uint32_t capacity = 0;   // entries
        uint32_t count = 0;      // entries in the ring
        uint32_t hand = kNone;   // the ring's entry the eviction hand meets next
        uint32_t firstFree = kNone;

        Table() = default;
        // An empty table of this many buckets (a power of two, at least 4) and room for three
        // quarters as many entries.
        explicit Table(uint32_t bucketCount);
        bool IsFull() const { return count == capacity; }
        uint32_t GetBucketCount() const;
        // The entry of the key, or null.
        const Entry* Find(const Key& key, uint64_t hash) const;
        // Adds an entry for the key (none there yet, and the table not full) at the back of the
        // ring, just before the hand.
        Entry& Add(const Key& key, uint64_t hash);
        // Takes the hand's entry out of the ring and the index; its owners are moved to the caller.
        void EvictHand(std::shared_ptr<const Path>& outline, std::shared_ptr<const GlyphMask>& mask);
        // Passes the hand over its entry, which stays a round more (its mark is cleared).
        void PassHand()
        {
            entries[hand].used.store(false, std::memory_order_relaxed);
            hand = entries[hand].next;
        }
        // Moves the entries, in their order, into a larger empty table (which allocates nothing).
        void MoveInto(Table& larger);

    private:
        void Place(uint32_t probe, const Bucket& bucket);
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
    void PrefetchBytes(const Path* outline, int subX, int subY, size_t hash) const;
    // As GlyphMaskCache::Find (null outlines find nothing); hash is HashOf the key.
    GlyphMaskRef Find(const std::shared_ptr<const Path>& outline, int subX, int subY, size_t hash);

private:
    GlyphMaskCache& m_cache;
    ThreadTable& m_table;
    Matrix2x2 m_matrix;
    uint64_t m_matrixHash;
};

} // namespace Zelk
