#include "engine/content/canvas/GlyphMaskCache.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <mutex>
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
// not used last: on the pages of a manual a table of this size (1.5 MiB with what keeps its
// masks alive) serves about nine glyphs in ten, against five in six at half the size (R-exts,
// 236 pages, draws 7 % faster with it); of the rest most are new. (Pages of a long document use
// the same glyphs in all their subpixel places, more keys than slots: two ways keep the keys used
// often from pushing one another out.)
constexpr size_t kThreadSlots = 16384;
constexpr size_t kThreadSets = kThreadSlots / 2;
// Larger masks are not kept in a thread's table, so that the table holds little memory.
constexpr size_t kThreadMaskBytes = 2048;

GlyphMaskRef RefOf(const GlyphMask& mask)
{
    return {mask.bytes.empty() ? nullptr : mask.bytes.data(),
            mask.width,
            mask.height,
            mask.stride,
            mask.left,
            mask.top,
            mask.tooLarge};
}

} // namespace

struct GlyphMaskCache::ThreadTable
{
    // What a look-up reads: the key and the mask as drawn, one cache line. A slot is empty while
    // its key's outline is null (no such key is ever looked up).
    struct alignas(64) Slot
    {
        Key key;
        GlyphMaskRef mask;
    };
    static_assert(sizeof(Slot) == 64);
    // What keeps a slot's outline and mask alive, touched only when the slot changes.
    struct Owners
    {
        std::shared_ptr<const Path> outline; // keeps the key's address from being reused
        std::shared_ptr<const GlyphMask> mask;
    };
    // The set of the key of this hash (the shards take the hash's low bits).
    static size_t SetOf(size_t hash) { return (hash / kShardCount) % kThreadSets; }
    // The slot holding the key, or -1.
    std::ptrdiff_t SlotOf(const Key& key, size_t hash) const
    {
        const size_t set = SetOf(hash);
        for (size_t way = 0; way < 2; ++way) {
            const Slot& slot = slots[2 * set + way];
            if (slot.key.outline && slot.key == key)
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
        slots.fill({});
        for (Owners& owner : owners)
            owner = {};
        held.reset();
    }
    uint64_t generation = 0;
    std::array<Slot, kThreadSlots> slots; // set i is slots 2i and 2i + 1
    std::array<Owners, kThreadSlots> owners;
    std::array<uint8_t, kThreadSets> lastUsed{}; // the way of each set used last
    std::shared_ptr<const GlyphMask> held;       // the last mask found too large for a slot
    // What a shard's eviction hand takes while its lock is held, freed once it is left (kept
    // empty, with room for a few, so that a look-up adding a mask allocates nothing for it).
    struct Evicted
    {
        std::shared_ptr<const Path> outline;
        std::shared_ptr<const GlyphMask> mask;
    };
    std::vector<Evicted> evicted;

    ThreadTable() { evicted.reserve(8); }
};

namespace {

// Where the search for a key's bucket starts: the hash's high half (the shards and the threads'
// tables take low bits).
uint32_t ProbeOf(uint64_t hash)
{
    return static_cast<uint32_t>(hash >> 32);
}

// A shard's first table: room for 12 entries (64 shards of a cache share a page's letters).
constexpr uint32_t kFirstBucketCount = 16;

} // namespace

GlyphMaskCache::Table::Table(uint32_t bucketCount)
    : buckets(std::make_unique<Bucket[]>(bucketCount)),
      entries(std::make_unique<Entry[]>(bucketCount / 4 * 3)), bucketMask(bucketCount - 1),
      capacity(bucketCount / 4 * 3), firstFree(0)
{
    for (uint32_t i = 0; i < capacity; ++i)
        entries[i].next = i + 1 < capacity ? i + 1 : kNone;
}

uint32_t GlyphMaskCache::Table::GetBucketCount() const
{
    return buckets ? bucketMask + 1 : 0;
}

const GlyphMaskCache::Entry* GlyphMaskCache::Table::Find(const Key& key, uint64_t hash) const
{
    if (!buckets)
        return nullptr;
    // At most three quarters of the buckets are taken: the search meets an empty one.
    for (uint32_t i = ProbeOf(hash) & bucketMask;; i = (i + 1) & bucketMask) {
        const Bucket& bucket = buckets[i];
        if (!bucket.outline)
            return nullptr;
        if (bucket.Holds(key))
            return &entries[bucket.entry];
    }
}

void GlyphMaskCache::Table::Place(uint32_t probe, const Bucket& bucket)
{
    uint32_t i = probe & bucketMask;
    while (buckets[i].outline)
        i = (i + 1) & bucketMask;
    buckets[i] = bucket;
}

GlyphMaskCache::Entry& GlyphMaskCache::Table::Add(const Key& key, uint64_t hash)
{
    const uint32_t index = firstFree;
    Entry& entry = entries[index];
    firstFree = entry.next;
    entry.probe = ProbeOf(hash);
    Place(entry.probe, {key.outline, key.matrix, key.subX, key.subY, index});
    if (hand == kNone) {
        entry.prev = entry.next = hand = index;
    } else {
        const uint32_t back = entries[hand].prev;
        entry.prev = back;
        entry.next = hand;
        entries[back].next = index;
        entries[hand].prev = index;
    }
    ++count;
    return entry;
}

void GlyphMaskCache::Table::EvictHand(std::shared_ptr<const Path>& outline,
                                      std::shared_ptr<const GlyphMask>& mask)
{
    const uint32_t index = hand;
    Entry& entry = entries[index];
    uint32_t i = entry.probe & bucketMask;
    while (!buckets[i].outline || buckets[i].entry != index)
        i = (i + 1) & bucketMask;
    // The buckets after the emptied one, up to the next empty bucket, move back into it when
    // their search starts at or before it.
    for (uint32_t j = (i + 1) & bucketMask; buckets[j].outline; j = (j + 1) & bucketMask) {
        const uint32_t home = entries[buckets[j].entry].probe & bucketMask;
        if (((j - home) & bucketMask) >= ((j - i) & bucketMask)) {
            buckets[i] = buckets[j];
            i = j;
        }
    }
    buckets[i] = {};
    if (--count == 0) {
        hand = kNone;
    } else {
        entries[entry.prev].next = entry.next;
        entries[entry.next].prev = entry.prev;
        hand = entry.next;
    }
    outline = std::move(entry.outline);
    mask = std::move(entry.mask);
    entry.used.store(false, std::memory_order_relaxed);
    entry.next = firstFree;
    firstFree = index;
}

void GlyphMaskCache::Table::MoveInto(Table& larger)
{
    // Entries keep their places, so that the ring and the free chain stay as they are; the new
    // places are free, before the old free ones.
    for (uint32_t i = 0; i < capacity; ++i) {
        Entry& from = entries[i];
        Entry& to = larger.entries[i];
        to.outline = std::move(from.outline);
        to.mask = std::move(from.mask);
        to.bytes = from.bytes;
        to.probe = from.probe;
        to.prev = from.prev;
        to.next = from.next;
        to.used.store(from.used.load(std::memory_order_relaxed), std::memory_order_relaxed);
    }
    larger.entries[larger.capacity - 1].next = firstFree;
    larger.firstFree = capacity;
    for (uint32_t i = 0; i <= bucketMask && buckets; ++i)
        if (buckets[i].outline)
            larger.Place(entries[buckets[i].entry].probe, buckets[i]);
    larger.count = count;
    larger.hand = hand;
}

std::unique_ptr<GlyphMaskCache::ThreadTable>& GlyphMaskCache::ThreadTableOfThisThread()
{
    thread_local std::unique_ptr<ThreadTable> table;
    return table;
}

GlyphMaskCache::GlyphMaskCache(size_t byteBudget, BitmapLedger* ledger)
    : m_shardCount(std::clamp<size_t>(byteBudget / kMinShardBytes, 1, kShardCount)),
      m_shardBudget(byteBudget / m_shardCount), m_generation(g_nextGeneration++), m_ledger(ledger),
      m_link(std::make_shared<LedgerLink>())
{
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
    // Freed after the shard's lock is left, as evicted entries are.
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
        // Made empty: not emptied a second time (the table is 1.5 MiB, written through once).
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

std::shared_ptr<const GlyphMask> GlyphMaskCache::Get(const std::shared_ptr<const Path>& outline,
                                                     const Matrix2x2& matrix, int subX, int subY)
{
    if (!outline)
        return nullptr;
    const Key key = KeyOf(outline.get(), matrix, subX, subY);
    const size_t hash = HashOf(key.outline, MatrixHashOf(key.matrix), key.subX, key.subY);
    ThreadTable& table = TableOfThisThread();
    if (const std::ptrdiff_t slot = table.Use(key, hash); slot >= 0)
        return table.owners[static_cast<size_t>(slot)].mask;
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
    const size_t set = ThreadTable::SetOf(hash);
    __builtin_prefetch(&m_table.slots[2 * set]);
    __builtin_prefetch(&m_table.slots[2 * set + 1]);
}

void GlyphMaskCache::RunLookup::PrefetchBytes(const Path* outline, int subX, int subY, size_t hash) const
{
    if (!outline)
        return;
    const std::ptrdiff_t slot = m_table.SlotOf(KeyOf(outline, m_matrix, subX, subY), hash);
    if (slot < 0)
        return;
    const GlyphMaskRef& mask = m_table.slots[static_cast<size_t>(slot)].mask;
    if (!mask.bytes)
        return;
    // A table's masks are small (kThreadMaskBytes at most): every line of one.
    const size_t length = static_cast<size_t>(mask.stride) * static_cast<size_t>(mask.height);
    for (size_t offset = 0; offset < length; offset += 64)
        __builtin_prefetch(mask.bytes + offset);
}

GlyphMaskRef GlyphMaskCache::RunLookup::Find(const std::shared_ptr<const Path>& outline, int subX, int subY,
                                             size_t hash)
{
    if (!outline)
        return {};
    const Key key = KeyOf(outline.get(), m_matrix, subX, subY);
    if (const std::ptrdiff_t slot = m_table.Use(key, hash); slot >= 0)
        return m_table.slots[static_cast<size_t>(slot)].mask;
    return RefOf(*m_cache.FindShared(outline, key, hash, m_table));
}

const std::shared_ptr<const GlyphMask>& GlyphMaskCache::FindShared(const std::shared_ptr<const Path>& outline,
                                                                   const Key& key, size_t hash,
                                                                   ThreadTable& table)
{
    const size_t set = ThreadTable::SetOf(hash);
    // Kept in a slot of the set (the way not used last) or, when large, held until the next
    // look-up; what the slot held before is freed here, outside any lock.
    const auto remember =
        [&](std::shared_ptr<const GlyphMask> mask) -> const std::shared_ptr<const GlyphMask>& {
        if (mask->bytes.size() > kThreadMaskBytes) {
            table.held = std::move(mask);
            return table.held;
        }
        const size_t way = 1u - table.lastUsed[set];
        table.slots[2 * set + way] = {key, RefOf(*mask)};
        ThreadTable::Owners& owners = table.owners[2 * set + way];
        owners.outline = outline;
        owners.mask = std::move(mask);
        table.lastUsed[set] = static_cast<uint8_t>(way);
        return owners.mask;
    };
    Shard& shard = m_shards[hash % m_shardCount];
    std::shared_ptr<const GlyphMask> cached;
    bool full = false;
    uint32_t bucketCount = 0; // of the shard's table, when it is full
    {
        const std::shared_lock lock(shard.mutex);
        if (const Entry* entry = shard.table.Find(key, hash)) {
            // Written only when it changes: a flag every thread writes at each look-up would
            // bounce its cache line between them.
            if (!entry->used.load(std::memory_order_relaxed))
                entry->used.store(true, std::memory_order_relaxed);
            cached = entry->mask;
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
    std::shared_ptr<const GlyphMask> mask = Rasterise(*outline, key.matrix, key.subX, key.subY);
    const size_t bytes = CountedBytes(*mask);
    if (bytes > m_shardBudget) {
        table.held = std::move(mask);
        return table.held;
    }
    // A larger table is made before the lock is taken, and the entries evicted and the table
    // left are freed after it is left: the allocator may itself wait for a lock (another
    // thread's arena, when freeing what that thread allocated), which is not to be waited for
    // while the shard is held.
    Table larger;
    // The owners the ledger picks to make room are called once the shard's lock is left.
    BitmapLedger::Evictions evictions;
    std::vector<ThreadTable::Evicted>& evicted = table.evicted;
    for (;;) {
        if (full)
            larger = Table(std::max(kFirstBucketCount, 2 * bucketCount));
        const std::unique_lock lock(shard.mutex);
        if (const Entry* entry = shard.table.Find(key, hash)) {
            cached = entry->mask;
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
        Entry& entry = shard.table.Add(key, hash);
        entry.outline = outline;
        entry.mask = mask;
        entry.bytes = static_cast<uint32_t>(bytes);
        shard.bytes += bytes;
        // The hand sweeps the ring: a used entry is passed over once (its mark cleared), an
        // unused one evicted. Nothing marks entries while the lock is held exclusively, so a
        // whole round ends on an unused entry at the latest.
        while (shard.bytes > m_shardBudget && shard.table.count > 0) {
            const Entry& front = shard.table.entries[shard.table.hand];
            if (front.used.load(std::memory_order_relaxed)) {
                shard.table.PassHand();
                continue;
            }
            shard.bytes -= front.bytes;
            ThreadTable::Evicted& gone = evicted.emplace_back();
            shard.table.EvictHand(gone.outline, gone.mask);
        }
        CountShardLocked(hash % m_shardCount, evictions);
        break;
    }
    evicted.clear();
    return remember(cached ? std::move(cached) : std::move(mask));
}

size_t GlyphMaskCache::CountedBytes(const GlyphMask& mask)
{
    // A mask's record is made with its control block (two counts and a table pointer).
    constexpr size_t kRecordBytes = AllocatedBytes(sizeof(GlyphMask) + 16);
    // The entry's share of its shard's arrays: its entry and four thirds of a bucket, the entries
    // being between half and wholly taken (three quarters on the mean) from one growth to the
    // next.
    constexpr size_t kTableShare = (sizeof(Entry) + sizeof(Bucket) * 4 / 3) * 4 / 3;
    return AllocatedBytes(mask.bytes.capacity()) + kRecordBytes + kTableShare;
}

std::shared_ptr<const GlyphMask> GlyphMaskCache::Rasterise(const Path& outline, const Matrix2x2& matrix,
                                                           int subX, int subY)
{
    auto mask = std::make_shared<GlyphMask>();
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
        return mask; // no points (or no finite ones): nothing to cover
    const double limit = std::sqrt(static_cast<double>(kMaxMaskPixels));
    if (maxX - minX > limit || maxY - minY > limit) {
        mask->tooLarge = true;
        return mask;
    }
    // Whole pixels around the box; antialiasing colours only pixels the outline touches.
    const int left = static_cast<int>(std::floor(minX));
    const int top = static_cast<int>(std::floor(minY));
    const int width = static_cast<int>(std::ceil(maxX)) - left + 1;
    const int height = static_cast<int>(std::ceil(maxY)) - top + 1;
    if (static_cast<int64_t>(width) * height > kMaxMaskPixels) {
        mask->tooLarge = true;
        return mask;
    }
    const double determinant = a * d - b * c;
    if (!std::isfinite(determinant) || determinant == 0.0)
        return mask;
    const int stride = (width + 3) & ~3; // cairo's A8 stride: rows of whole 32-bit words
    mask->bytes.assign(static_cast<size_t>(stride) * static_cast<size_t>(height), 0);
    const std::array<double, 6> toMask{a, b, c, d, offsetX - left, offsetY - top};
    switch (RasteriseOutline(outline, toMask, mask->bytes.data(), width, height, stride)) {
    case OutlineRaster::Done:
        break;
    case OutlineRaster::TooComplex:
        mask->bytes.clear();
        mask->tooLarge = true;
        return mask;
    case OutlineRaster::Failed:
        mask->bytes.clear();
        return mask;
    }
    mask->width = width;
    mask->height = height;
    mask->stride = stride;
    mask->left = left;
    mask->top = top;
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
        // Freed after the shard's lock is left, as evicted entries are.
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
