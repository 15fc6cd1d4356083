/*
 * Finds and keeps prepared pictures under a key copied from the attributes and reduction, in a
 * short list searched in order. A caller tries Find first; on a miss it reads GetVersion, prepares
 * the pixels and hands both to Store. Store reserves the picture's bytes in one process-wide total
 * before adding the entry, and DropLocked gives them back, so the total matches what all the lists
 * hold.
 */
#include "engine/content/images/AttributedPixelsCache.h"

#include <algorithm>
#include <atomic>

#include "engine/content/images/ImageAttributes.h"

namespace Zelk {

namespace {

// Relaxed order is enough for this total: it is only a count, and no other data is published
// through it.
std::atomic<size_t>& TotalBytes()
{
    static std::atomic<size_t> total{0};
    return total;
}

// Takes bytes from the shared budget; false, taking nothing, when they do not fit.
bool Reserve(size_t bytes)
{
    size_t used = TotalBytes().load(std::memory_order_relaxed);
    do {
        // The min keeps the subtraction from wrapping below zero. With a budget of 100 and 90
        // used, 20 bytes fail against the 10 left. A failed exchange reloads used, so the test
        // runs again on the new total.
        if (bytes > AttributedPixelsCache::kBudgetBytes - std::min(used, AttributedPixelsCache::kBudgetBytes))
            return false;
    } while (!TotalBytes().compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
    return true;
}

} // namespace

AttributedPixelsCache::Key AttributedPixelsCache::Key::Of(const ImageAttributes& attributes,
                                                         ImageReduction reduction)
{
    Key key;
    key.reduction = reduction;
    key.hasColorKeys = attributes.HasColorKeys();
    // Values that are switched off keep their defaults, so they cannot make two equal keys differ.
    if (key.hasColorKeys) {
        key.keyLow = attributes.GetColorKeyLow();
        key.keyHigh = attributes.GetColorKeyHigh();
    }
    key.hasMatrix = attributes.HasColorMatrix();
    if (key.hasMatrix)
        key.matrix = attributes.GetColorMatrix();
    key.remap = attributes.GetRemapTable();
    return key;
}

AttributedPixelsCache::~AttributedPixelsCache()
{
    Invalidate();
}

uint64_t AttributedPixelsCache::GetVersion() const
{
    return m_version.load();
}

CairoSurface AttributedPixelsCache::Find(const ImageAttributes& attributes, ImageReduction reduction)
{
    const Key key = Key::Of(attributes, reduction);
    std::lock_guard<std::mutex> hold(m_lock);
    for (Entry& entry : m_entries)
        if (entry.key == key) {
            entry.lastUse = ++m_uses;
            return ShareSurface(entry.pixels.get());
        }
    return nullptr;
}

void AttributedPixelsCache::Store(const ImageAttributes& attributes, uint64_t version, CairoSurface pixels,
                                  ImageReduction reduction)
{
    if (!pixels || cairo_surface_get_type(pixels.get()) != CAIRO_SURFACE_TYPE_IMAGE)
        return;
    // Counts whole rows with their padding: a stride of 400 and 50 rows take 20000 bytes.
    const size_t bytes = static_cast<size_t>(cairo_image_surface_get_stride(pixels.get())) *
                         static_cast<size_t>(cairo_image_surface_get_height(pixels.get()));
    Key key = Key::Of(attributes, reduction);
    std::lock_guard<std::mutex> hold(m_lock);
    // Must precede the version check: the other way round, an Invalidate between the two could see
    // false, return early and leave an outdated picture kept.
    m_mayHold.store(true);
    if (version != m_version.load())
        return; // prepared from pixels that have changed since
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].key == key) {
            // Another thread prepared the same meanwhile: its picture stays.
            m_entries[i].lastUse = ++m_uses;
            return;
        }
    // Room among this image's entries (the least recently used goes), then in the budget, where
    // this image's own older entries give way first.
    auto leastUsed = [this] {
        return static_cast<size_t>(
            std::min_element(m_entries.begin(), m_entries.end(),
                             [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; }) -
            m_entries.begin());
    };
    if (m_entries.size() >= kEntriesPerImage)
        DropLocked(leastUsed());
    // Only this image's entries are dropped, never another image's; if the picture still does not
    // fit, the list ends up empty and nothing is kept.
    while (!Reserve(bytes)) {
        if (m_entries.empty())
            return;
        DropLocked(leastUsed());
    }
    m_entries.push_back({std::move(key), std::move(pixels), bytes, ++m_uses});
}

void AttributedPixelsCache::Invalidate()
{
    m_version.fetch_add(1);
    if (!m_mayHold.load())
        return;
    std::lock_guard<std::mutex> hold(m_lock);
    while (!m_entries.empty())
        DropLocked(m_entries.size() - 1);
    // Cleared while the lock is held, as Store sets it, so it cannot hide an entry just added.
    m_mayHold.store(false);
}

// The caller holds m_lock and passes a valid index.
void AttributedPixelsCache::DropLocked(size_t index)
{
    TotalBytes().fetch_sub(m_entries[index].bytes, std::memory_order_relaxed);
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
}

size_t AttributedPixelsCache::GetCount() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_entries.size();
}

size_t AttributedPixelsCache::GetTotalBytes()
{
    return TotalBytes().load(std::memory_order_relaxed);
}

} // namespace Zelk
