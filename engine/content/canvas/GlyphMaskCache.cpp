#include "engine/content/canvas/GlyphMaskCache.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>
#include <utility>

#include "engine/content/canvas/OutlineRaster.h"
#include "engine/objects/base/CacheBudgets.h"
#include "engine/objects/geometry/Path.h"

namespace Zelk {

namespace {

// Its reason is given with the other caches' budgets.
constexpr size_t kSharedBudget = kBudgetGlyphMaskBytes;

// The least budget of a shard: room for the largest mask and as much again, so that any mask is
// kept and does not push out all the others.
constexpr size_t kMinShardBytes = 2 * static_cast<size_t>(GlyphMaskCache::kMaxMaskPixels);

// What the allocator takes for a block of this many bytes: a header of 8 bytes, rounded up to 16
// bytes, at least 32 (the C library's allocator on 64-bit systems).
constexpr size_t AllocatedBytes(size_t size)
{
    return size == 0 ? 0 : std::max<size_t>(32, (size + 8 + 15) & ~size_t{15});
}

float RoundToSixteenBits(double value)
{
    // Keeps 16 of the 24 significant bits, rounding to nearest: matrices computed along different
    // routes differ in their last bits, and a glyph of a few hundred pixels moves far less than
    // a hundredth of a pixel.
    const auto bits = std::bit_cast<uint32_t>(static_cast<float>(value));
    return std::bit_cast<float>((bits + 0x80u) & ~0xFFu);
}

// The generations of all caches: a table filled for one cache is never taken for another's.
std::atomic<uint64_t> g_nextGeneration{1};

// Slots of a thread's table, in sets of two, a newer key taking the slot of its set that was
// not used last (a slot is a tag, a length and the mask, which holds its key). At this size
// (132 KiB a thread) the table serves 99.3 % of the glyphs drawn on the pages of a text
// manual (R-exts, 236 pages) and 91 % on a book of maps and mixed fonts (GeoTopo); twice the size
// served 99.35 % and 92.2 % and kept 128 KiB more resident on every drawing thread. (Pages of a
// long document use the same glyphs in all their subpixel places, more keys than slots: two ways
// keep the keys used often from pushing one another out.)
constexpr size_t kThreadSlots = 8192;
constexpr size_t kThreadSets = kThreadSlots / 2;
// Larger masks are not kept in a thread's table, so that the table holds little memory.
constexpr size_t kThreadMaskBytes = 2048;

GlyphMaskRef RefOf(const GlyphMask& mask)
{
    return {mask.ByteCount() == 0 ? nullptr : mask.Data(),
            mask.width,
            mask.height,
            mask.stride,
            mask.left,
            mask.top,
            mask.tooLarge};
}

} // namespace

// A mask's record: its bytes follow it in the same block.
static_assert(sizeof(GlyphMask) == 56);

GlyphMaskPtr GlyphMask::Make(int width, int height)
{
    if (width <= 0 || height <= 0)
        width = height = 0;
    // Within a mask's largest size, so that the sizes fit their fields.
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (count > static_cast<size_t>(GlyphMaskCache::kMaxMaskPixels) || width > UINT16_MAX ||
        height > UINT16_MAX)
        throw std::length_error("glyph mask too large");
    void* block = ::operator new(sizeof(GlyphMask) + count);
    auto* mask = new (block) GlyphMask;
    mask->width = static_cast<uint16_t>(width);
    mask->height = static_cast<uint16_t>(height);
    mask->stride = static_cast<uint16_t>(width);
    std::memset(mask->Data(), 0, count);
    return GlyphMaskPtr(mask);
}

void GlyphMask::Free(GlyphMask* mask)
{
    mask->~GlyphMask();
    ::operator delete(static_cast<void*>(mask));
}

struct GlyphMaskCache::ThreadTable
{
    // What a look-up reads first: the high half of its key's hash, the length of its mask's bytes
    // (for prefetching them) and the mask, which holds the key itself; the two slots of a set
    // share a cache line. A slot is empty while its mask is null.
    struct Slot
    {
        uint32_t tag = 0;
        uint32_t length = 0;
        GlyphMaskPtr mask;
    };
    static_assert(sizeof(Slot) == 16);
    static uint32_t TagOf(size_t hash) { return static_cast<uint32_t>(static_cast<uint64_t>(hash) >> 32); }
    // The set of the key of this hash (the shards take the hash's low bits, the tag its high half).
    static size_t SetOf(size_t hash) { return (hash / kShardCount) % kThreadSets; }
    // The slot holding the key, or -1.
    std::ptrdiff_t SlotOf(const Key& key, size_t hash) const
    {
        const size_t set = SetOf(hash);
        const uint32_t tag = TagOf(hash);
        for (size_t way = 0; way < 2; ++way) {
            const Slot& slot = slots[2 * set + way];
            if (slot.tag == tag && slot.mask && Holds(*slot.mask, key))
                return static_cast<std::ptrdiff_t>(2 * set + way);
        }
        return -1;
    }
    // As SlotOf, marking the way found as its set's used last.
    std::ptrdiff_t Use(const Key& key, size_t hash)
    {
        const std::ptrdiff_t slot = SlotOf(key, hash);
        if (slot >= 0)
            lastUsed[static_cast<size_t>(slot) / 2] = static_cast<uint8_t>(slot % 2);
        return slot;
    }
    void Empty()
    {
        for (Slot& slot : slots)
            slot = {};
        held.reset();
    }
    uint64_t generation = 0;
    alignas(64) std::array<Slot, kThreadSlots> slots; // set i is slots 2i and 2i + 1
    std::array<uint8_t, kThreadSets> lastUsed{};      // the way of each set used last
    GlyphMaskPtr held;                                // the last mask found too large for a slot
    // What a shard's eviction hand takes while its lock is held, freed once it is left (kept
    // empty, with room for a few, so that a look-up adding a mask allocates nothing for it).
    std::vector<GlyphMaskPtr> evicted;

    ThreadTable() { evicted.reserve(8); }
};

namespace {

// Where the search for a key's bucket starts: the hash's high half (the shards and the threads'
// tables take low bits).
uint32_t ProbeOf(uint64_t hash)
{
    return static_cast<uint32_t>(hash >> 32);
}

// A shard's first table: room for 12 masks (64 shards of a cache share a page's letters).
constexpr uint32_t kFirstBucketCount = 16;

// The most a shard holds: fewer masks than its largest table has room for, each counted with at
// least the heap's block of an empty mask.
constexpr size_t kMaxShardBytes = size_t{256} << 20;

} // namespace

GlyphMaskCache::Table::Table(uint32_t bucketCount)
    : buckets(std::make_unique<Bucket[]>(bucketCount)), bucketMask(bucketCount - 1),
      capacity(bucketCount / 4 * 3)
{
}

uint32_t GlyphMaskCache::Table::GetBucketCount() const
{
    return buckets ? bucketMask + 1 : 0;
}

uint32_t GlyphMaskCache::Table::HomeOf(const Bucket& bucket) const
{
    if (bucketMask <= 0xFFFF)
        return bucket.Tag() & bucketMask;
    const GlyphMask& mask = *bucket.mask;
    return ProbeOf(HashOf(mask.m_outline.get(), MatrixHashOf(mask.m_matrix), mask.m_subX, mask.m_subY)) &
           bucketMask;
}

const GlyphMaskPtr* GlyphMaskCache::Table::Find(const Key& key, uint64_t hash) const
{
    if (!buckets)
        return nullptr;
    // At most three quarters of the buckets are taken: the search meets an empty one.
    const uint32_t probe = ProbeOf(hash);
    const uint32_t tag = probe & 0xFFFF;
    for (uint32_t i = probe & bucketMask;; i = (i + 1) & bucketMask) {
        const Bucket& bucket = buckets[i];
        if (!bucket.mask)
            return nullptr;
        if (bucket.Tag() == tag && Holds(*bucket.mask, key))
            return &bucket.mask;
    }
}

void GlyphMaskCache::Table::Place(GlyphMaskPtr mask, uint32_t probe)
{
    uint32_t i = probe & bucketMask;
    while (buckets[i].mask)
        i = (i + 1) & bucketMask;
    Bucket& bucket = buckets[i];
    bucket.mask = std::move(mask);
    bucket.links = uint64_t{probe & 0xFFFF} << 48;
    if (hand == kNone) {
        bucket.SetPrev(i);
        bucket.SetNext(i);
        hand = i;
    } else {
        const uint32_t back = buckets[hand].Prev();
        bucket.SetPrev(back);
        bucket.SetNext(hand);
        buckets[back].SetNext(i);
        buckets[hand].SetPrev(i);
    }
    ++count;
}

void GlyphMaskCache::Table::Add(GlyphMaskPtr mask, uint64_t hash)
{
    Place(std::move(mask), ProbeOf(hash));
}

void GlyphMaskCache::Table::MoveBucket(uint32_t from, uint32_t to)
{
    Bucket& moved = buckets[to];
    moved.mask = std::move(buckets[from].mask);
    moved.links = std::exchange(buckets[from].links, 0);
    const uint32_t prev = moved.Prev(), next = moved.Next();
    if (prev == from) {
        // Alone in the ring.
        moved.SetPrev(to);
        moved.SetNext(to);
    } else {
        buckets[prev].SetNext(to);
        buckets[next].SetPrev(to);
    }
    if (hand == from)
        hand = to;
}

void GlyphMaskCache::Table::EvictHand(GlyphMaskPtr& mask)
{
    uint32_t i = hand;
    Bucket& gone = buckets[i];
    if (--count == 0) {
        hand = kNone;
    } else {
        buckets[gone.Prev()].SetNext(gone.Next());
        buckets[gone.Next()].SetPrev(gone.Prev());
        hand = gone.Next();
    }
    mask = std::move(gone.mask);
    gone.links = 0;
    // The buckets after the emptied one, up to the next empty bucket, move back into it when
    // their search starts at or before it.
    for (uint32_t j = (i + 1) & bucketMask; buckets[j].mask; j = (j + 1) & bucketMask) {
        const uint32_t home = HomeOf(buckets[j]);
        if (((j - home) & bucketMask) >= ((j - i) & bucketMask)) {
            MoveBucket(j, i);
            i = j;
        }
    }
}

void GlyphMaskCache::Table::MoveInto(Table& larger)
{
    // From the hand round the ring, each added at the back: the order stays.
    uint32_t i = hand;
    for (uint32_t left = count; left > 0; --left) {
        Bucket& bucket = buckets[i];
        const uint32_t next = bucket.Next();
        // The larger table's search starts at more bits of the probe than the tag holds only
        // when it has more than 65536 buckets.
        const GlyphMask& mask = *bucket.mask;
        const uint32_t probe = larger.bucketMask <= 0xFFFF
                                   ? bucket.Tag()
                                   : ProbeOf(HashOf(mask.m_outline.get(), MatrixHashOf(mask.m_matrix),
                                                    mask.m_subX, mask.m_subY));
        larger.Place(std::move(bucket.mask), probe);
        bucket.links = 0;
        i = next;
    }
    count = 0;
    hand = kNone;
}

std::unique_ptr<GlyphMaskCache::ThreadTable>& GlyphMaskCache::ThreadTableOfThisThread()
{
    thread_local std::unique_ptr<ThreadTable> table;
    return table;
}

GlyphMaskCache::GlyphMaskCache(size_t byteBudget, BitmapLedger* ledger)
    : m_shardCount(std::clamp<size_t>(byteBudget / kMinShardBytes, 1, kShardCount)),
      m_shardBudget(std::min(byteBudget / m_shardCount, kMaxShardBytes)), m_generation(g_nextGeneration++),
      m_ledger(ledger), m_link(std::make_shared<LedgerLink>())
{
    static_assert(kMaxShardBytes / AllocatedBytes(sizeof(GlyphMask)) < Table::kMaxBucketCount / 4 * 3);
    m_link->cache = this;
}

GlyphMaskCache::~GlyphMaskCache()
{
    // A drop the ledger handed out before now waits here until it is done; later ones find no
    // cache. The shards' tickets then end with them.
    std::lock_guard lock(m_link->mutex);
    m_link->cache = nullptr;
}

GlyphMaskCache& GlyphMaskCache::Shared()
{
    // Never destroyed, like the ledger it counts in: freeing a book's masks one by one when the
    // process ends costs about half a page of text drawing and gives nothing back. While the
    // process runs, masks go as before (the budget, the ledger, Clear).
    static GlyphMaskCache* const cache =
        std::make_unique<GlyphMaskCache>(kSharedBudget, &BitmapLedger::Shared()).release();
    return *cache;
}

void GlyphMaskCache::CountShardLocked(size_t shardIndex, BitmapLedger::Evictions& evictions)
{
    if (!m_ledger)
        return;
    Shard& shard = m_shards[shardIndex];
    if (shard.ticket.Holds()) {
        m_ledger->Resize(shard.ticket, shard.bytes, evictions);
        return;
    }
    shard.ticket = m_ledger->Enter(
        shard.bytes,
        [link = std::weak_ptr<LedgerLink>(m_link), shardIndex](uint64_t id) {
            const std::shared_ptr<LedgerLink> held = link.lock();
            if (!held)
                return;
            std::lock_guard lock(held->mutex);
            if (held->cache)
                held->cache->DropShard(shardIndex, id);
        },
        evictions);
}

void GlyphMaskCache::DropShard(size_t shardIndex, uint64_t id)
{
    Shard& shard = m_shards[shardIndex];
    // Freed after the shard's lock is left, as evicted masks are.
    Table table;
    BitmapLedger::Ticket ticket;
    const std::unique_lock lock(shard.mutex);
    if (shard.ticket.GetId() != id)
        return; // emptied already, and perhaps entered again since
    std::swap(table, shard.table);
    shard.bytes = 0;
    ticket = std::move(shard.ticket);
}

GlyphMaskCache::Matrix2x2 GlyphMaskCache::Round(double a, double b, double c, double d)
{
    return {RoundToSixteenBits(a), RoundToSixteenBits(b), RoundToSixteenBits(c), RoundToSixteenBits(d)};
}

uint64_t GlyphMaskCache::MatrixHashOf(const Matrix2x2& matrix)
{
    uint64_t h = 0xCBF29CE484222325ull;
    for (float value : matrix)
        h = (h ^ std::bit_cast<uint32_t>(value)) * 0x100000001B3ull;
    return h;
}

size_t GlyphMaskCache::HashOf(const Path* outline, uint64_t matrixHash, int subX, int subY)
{
    uint64_t h = reinterpret_cast<uintptr_t>(outline) * 0x9E3779B97F4A7C15ull ^ matrixHash;
    h ^= static_cast<uint64_t>(subX) << 8 | static_cast<uint64_t>(subY);
    // The shard and the thread's slot are taken from the low bits, where the multiplications
    // above have mixed in only the low bits of each part (and the offsets not at all): the
    // finalizer of MurmurHash3 spreads every bit over all of them.
    h = (h ^ (h >> 33)) * 0xFF51AFD7ED558CCDull;
    h = (h ^ (h >> 33)) * 0xC4CEB9FE1A85EC53ull;
    return static_cast<size_t>(h ^ (h >> 33));
}

GlyphMaskCache::ThreadTable& GlyphMaskCache::TableOfThisThread()
{
    std::unique_ptr<ThreadTable>& table = ThreadTableOfThisThread();
    const uint64_t generation = m_generation.load(std::memory_order_acquire);
    if (!table) {
        // Made empty: not emptied a second time (the table is 264 KiB, written through once).
        table = std::make_unique<ThreadTable>();
        table->generation = generation;
    } else if (table->generation != generation) {
        table->Empty();
        table->generation = generation;
    }
    return *table;
}

GlyphMaskCache::Key GlyphMaskCache::KeyOf(const Path* outline, const Matrix2x2& matrix, int subX, int subY)
{
    return {outline, matrix, static_cast<uint8_t>(subX), static_cast<uint8_t>(subY)};
}

GlyphMaskPtr GlyphMaskCache::Get(const std::shared_ptr<const Path>& outline, const Matrix2x2& matrix,
                                 int subX, int subY)
{
    if (!outline)
        return nullptr;
    const Key key = KeyOf(outline.get(), matrix, subX, subY);
    const size_t hash = HashOf(key.outline, MatrixHashOf(key.matrix), key.subX, key.subY);
    ThreadTable& table = TableOfThisThread();
    if (const std::ptrdiff_t slot = table.Use(key, hash); slot >= 0)
        return table.slots[static_cast<size_t>(slot)].mask;
    return FindShared(outline, key, hash, table);
}

GlyphMaskRef GlyphMaskCache::Find(const std::shared_ptr<const Path>& outline, const Matrix2x2& matrix,
                                  int subX, int subY)
{
    RunLookup run(*this, matrix);
    return run.Find(outline, subX, subY, run.HashOf(outline.get(), subX, subY));
}

GlyphMaskCache::RunLookup::RunLookup(GlyphMaskCache& cache, const Matrix2x2& matrix)
    : m_cache(cache), m_table(cache.TableOfThisThread()), m_matrix(matrix), m_matrixHash(MatrixHashOf(matrix))
{
}

void GlyphMaskCache::RunLookup::PrefetchEntry(size_t hash) const
{
    __builtin_prefetch(&m_table.slots[2 * ThreadTable::SetOf(hash)]);
}

void GlyphMaskCache::RunLookup::PrefetchBytes(const Path* outline, size_t hash) const
{
    if (!outline)
        return;
    // The slot whose tag is the key's, most likely the key's own (the key itself is in the mask,
    // which is what is to be loaded).
    const size_t set = ThreadTable::SetOf(hash);
    const uint32_t tag = ThreadTable::TagOf(hash);
    for (size_t way = 0; way < 2; ++way) {
        const ThreadTable::Slot& slot = m_table.slots[2 * set + way];
        if (slot.tag != tag || !slot.mask)
            continue;
        // A table's masks are small (kThreadMaskBytes at most): every line of one, its record first.
        const auto* block = reinterpret_cast<const char*>(slot.mask.get());
        const size_t length = sizeof(GlyphMask) + slot.length;
        for (size_t offset = 0; offset < length; offset += 64)
            __builtin_prefetch(block + offset);
        __builtin_prefetch(block + length - 1);
        return;
    }
}

GlyphMaskRef GlyphMaskCache::RunLookup::Find(const std::shared_ptr<const Path>& outline, int subX, int subY,
                                             size_t hash)
{
    if (!outline)
        return {};
    const Key key = KeyOf(outline.get(), m_matrix, subX, subY);
    if (const std::ptrdiff_t slot = m_table.Use(key, hash); slot >= 0)
        return RefOf(*m_table.slots[static_cast<size_t>(slot)].mask);
    return RefOf(*m_cache.FindShared(outline, key, hash, m_table));
}

const GlyphMaskPtr& GlyphMaskCache::FindShared(const std::shared_ptr<const Path>& outline, const Key& key,
                                               size_t hash, ThreadTable& table)
{
    const size_t set = ThreadTable::SetOf(hash);
    // Kept in a slot of the set (the way not used last) or, when large, held until the next
    // look-up; what the slot held before is freed here, outside any lock.
    const auto remember = [&](GlyphMaskPtr mask) -> const GlyphMaskPtr& {
        const size_t length = mask->ByteCount();
        if (length > kThreadMaskBytes) {
            table.held = std::move(mask);
            return table.held;
        }
        const size_t way = 1u - table.lastUsed[set];
        ThreadTable::Slot& slot = table.slots[2 * set + way];
        slot.tag = ThreadTable::TagOf(hash);
        slot.length = static_cast<uint32_t>(length);
        slot.mask = std::move(mask);
        table.lastUsed[set] = static_cast<uint8_t>(way);
        return slot.mask;
    };
    Shard& shard = m_shards[hash % m_shardCount];
    GlyphMaskPtr cached;
    bool full = false;
    uint32_t bucketCount = 0; // of the shard's table, when it is full
    {
        const std::shared_lock lock(shard.mutex);
        if (const GlyphMaskPtr* found = shard.table.Find(key, hash)) {
            // Written only when it changes: a flag every thread writes at each look-up would
            // bounce its cache line between them.
            if (!(*found)->m_used.load(std::memory_order_relaxed))
                (*found)->m_used.store(true, std::memory_order_relaxed);
            cached = *found;
        } else if (shard.table.IsFull()) {
            full = true;
            bucketCount = shard.table.GetBucketCount();
        }
    }
    // The slot is replaced outside the lock: what it held may be freed with it.
    if (cached)
        return remember(std::move(cached));
    // Made outside the lock; two threads missing the same glyph at once both make it and the
    // second finds the first's entry below.
    GlyphMaskPtr mask = Rasterise(*outline, key.matrix, key.subX, key.subY);
    {
        // Not shared yet: the key is written before any other thread can see the mask.
        GlyphMask& made = *mask.Mutable();
        made.m_outline = outline;
        made.m_matrix = key.matrix;
        made.m_subX = key.subX;
        made.m_subY = key.subY;
    }
    const size_t bytes = CountedBytes(*mask);
    if (bytes > m_shardBudget) {
        table.held = std::move(mask);
        return table.held;
    }
    // A larger table is made before the lock is taken, and the masks evicted and the table
    // left are freed after it is left: the allocator may itself wait for a lock (another
    // thread's arena, when freeing what that thread allocated), which is not to be waited for
    // while the shard is held.
    Table larger;
    // The owners the ledger picks to make room are called once the shard's lock is left.
    BitmapLedger::Evictions evictions;
    std::vector<GlyphMaskPtr>& evicted = table.evicted;
    for (;;) {
        if (full)
            larger = Table(std::max(kFirstBucketCount, 2 * bucketCount));
        const std::unique_lock lock(shard.mutex);
        if (const GlyphMaskPtr* found = shard.table.Find(key, hash)) {
            cached = *found;
            break;
        }
        if (shard.table.IsFull()) {
            if (larger.capacity <= shard.table.capacity) {
                // Filled meanwhile by other threads: a larger table again, outside the lock.
                full = true;
                bucketCount = shard.table.GetBucketCount();
                continue;
            }
            shard.table.MoveInto(larger);
            std::swap(shard.table, larger);
        }
        shard.table.Add(mask, hash);
        shard.bytes += bytes;
        // The hand sweeps the ring: a used mask is passed over once (its mark cleared), an
        // unused one evicted. Nothing marks masks while the lock is held exclusively, so a
        // whole round ends on an unused mask at the latest.
        while (shard.bytes > m_shardBudget && shard.table.count > 0) {
            const GlyphMask& front = shard.table.HandMask();
            if (front.m_used.load(std::memory_order_relaxed)) {
                shard.table.PassHand();
                continue;
            }
            shard.bytes -= CountedBytes(front);
            shard.table.EvictHand(evicted.emplace_back());
        }
        CountShardLocked(hash % m_shardCount, evictions);
        break;
    }
    evicted.clear();
    return remember(cached ? std::move(cached) : std::move(mask));
}

size_t GlyphMaskCache::CountedBytes(const GlyphMask& mask)
{
    // The mask's share of its shard's index: between three eighths and three quarters of the
    // buckets are taken from one growth to the next, 9/16 on the mean.
    constexpr size_t kTableShare = sizeof(Bucket) * 16 / 9;
    return AllocatedBytes(mask.BlockBytes()) + kTableShare;
}

GlyphMaskPtr GlyphMaskCache::Rasterise(const Path& outline, const Matrix2x2& matrix, int subX, int subY)
{
    const auto nothing = [](bool tooLarge) {
        GlyphMaskPtr mask = GlyphMask::Make(0, 0);
        mask.Mutable()->tooLarge = tooLarge;
        return mask;
    };
    const double a = matrix[0], b = matrix[1], c = matrix[2], d = matrix[3];
    const double offsetX = static_cast<double>(subX) / kSubpixelSteps;
    const double offsetY = static_cast<double>(subY) / kSubpixelSteps;
    // The box of every point, control points included, bounds the outline.
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    for (const PathPoint& element : outline.GetElements()) {
        const double x = a * element.point.x + c * element.point.y + offsetX;
        const double y = b * element.point.x + d * element.point.y + offsetY;
        // As std::fmin and std::fmax (a point not a number is passed over), without their calls.
        minX = x < minX ? x : minX, maxX = x > maxX ? x : maxX;
        minY = y < minY ? y : minY, maxY = y > maxY ? y : maxY;
    }
    if (!(minX <= maxX && minY <= maxY))
        return nothing(false); // no points (or no finite ones): nothing to cover
    const double limit = std::sqrt(static_cast<double>(kMaxMaskPixels));
    if (maxX - minX > limit || maxY - minY > limit)
        return nothing(true);
    // The whole pixels the box touches: the rasteriser gives each pixel the area of it inside the
    // outline, so that no pixel beyond the box is coloured (a pixel starting at the box's right
    // or bottom edge has none of it).
    const int left = static_cast<int>(std::floor(minX));
    const int top = static_cast<int>(std::floor(minY));
    const int width = static_cast<int>(std::ceil(maxX)) - left;
    const int height = static_cast<int>(std::ceil(maxY)) - top;
    // Measured with a column and a row more, as masks were once made, so that the same glyphs
    // are masks and the same ones outlines.
    if (static_cast<int64_t>(width + 1) * (height + 1) > kMaxMaskPixels)
        return nothing(true);
    if (width == 0 || height == 0)
        return nothing(false); // a box without area: no pixel has any of the outline
    const double determinant = a * d - b * c;
    if (!std::isfinite(determinant) || determinant == 0.0)
        return nothing(false);
    // Rows as wide as the mask: the compositing reads no further, and a drawing left to cairo
    // copies the mask into rows of whole 32-bit words first.
    GlyphMaskPtr mask = GlyphMask::Make(width, height);
    GlyphMask& made = *mask.Mutable();
    const std::array<double, 6> toMask{a, b, c, d, offsetX - left, offsetY - top};
    switch (RasteriseOutline(outline, toMask, made.Data(), width, height, width)) {
    case OutlineRaster::Done:
        break;
    case OutlineRaster::TooComplex:
        return nothing(true);
    case OutlineRaster::Failed:
        return nothing(false);
    }
    made.left = left;
    made.top = top;
    return mask;
}

size_t GlyphMaskCache::GetByteCount() const
{
    size_t total = 0;
    for (const Shard& shard : m_shards) {
        const std::shared_lock lock(shard.mutex);
        total += shard.bytes;
    }
    return total;
}

size_t GlyphMaskCache::GetCount() const
{
    size_t total = 0;
    for (const Shard& shard : m_shards) {
        const std::shared_lock lock(shard.mutex);
        total += shard.table.count;
    }
    return total;
}

void GlyphMaskCache::Clear()
{
    const uint64_t old = m_generation.exchange(g_nextGeneration++, std::memory_order_acq_rel);
    if (const std::unique_ptr<ThreadTable>& table = ThreadTableOfThisThread();
        table && table->generation == old)
        table->Empty();
    for (Shard& shard : m_shards) {
        // Freed after the shard's lock is left, as evicted masks are.
        Table table;
        BitmapLedger::Ticket ticket;
        {
            const std::unique_lock lock(shard.mutex);
            std::swap(table, shard.table);
            shard.bytes = 0;
            ticket = std::move(shard.ticket);
        }
    }
}

} // namespace Zelk
