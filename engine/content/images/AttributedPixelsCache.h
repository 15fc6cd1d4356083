#pragma once

// AttributedPixelsCache: an image's pixels as the canvas prepared them for one set of image
// attributes (colour keys, remap table, colour matrix), whole or reduced for drawing much smaller
// (ImageReduction), kept so that an image redrawn, or placed many times, is not prepared again; a
// reduction belongs to one range of scales, so zooming keeps a few of them at most. Each Image
// owns one, so that it goes with the image. Bounded: a few sets of attributes per image, and a
// budget of bytes shared by every image of the process. Its own lock guards it: threads drawing
// one image share it safely.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/content/canvas/CairoHandles.h"
#include "engine/content/canvas/ImageReduction.h"
#include "engine/objects/base/CacheBudgets.h"

namespace Zelk {

class ImageAttributes;

class AttributedPixelsCache
{
public:
    // Sets of attributes kept per image, and the bytes kept by all images together.
    static constexpr size_t kEntriesPerImage = kBudgetAttributedPixelSets;
    static constexpr size_t kBudgetBytes = kBudgetAttributedPixelBytes;

    AttributedPixelsCache() = default;
    AttributedPixelsCache(const AttributedPixelsCache&) = delete;
    AttributedPixelsCache& operator=(const AttributedPixelsCache&) = delete;
    ~AttributedPixelsCache();

    // The number of the image's pixels as they are now; read it before preparing pixels and give
    // it to Store.
    uint64_t GetVersion() const;
    // The pixels prepared for attributes equal to these and the reduction, a new reference; null
    // when none are kept.
    CairoSurface Find(const ImageAttributes& attributes, ImageReduction reduction = {});
    // Keeps pixels prepared for the attributes and the reduction from the image's pixels of that
    // version; nothing is kept when the pixels have changed since, or when the budget is spent.
    void Store(const ImageAttributes& attributes, uint64_t version, CairoSurface pixels,
               ImageReduction reduction = {});
    // The image's pixels have changed: every prepared picture is dropped. Without a lock while
    // none is kept (a canvas drawing on the image says so for every run of text).
    void Invalidate();

    size_t GetCount() const;
    // The bytes kept by every image's cache.
    static size_t GetTotalBytes();

private:
    // A copy of the attributes' values.
    struct Key
    {
        bool hasColorKeys = false;
        uint32_t keyLow = 0, keyHigh = 0;
        bool hasMatrix = false;
        std::array<std::array<float, 5>, 5> matrix{};
        std::vector<std::pair<uint32_t, uint32_t>> remap;
        ImageReduction reduction;

        static Key Of(const ImageAttributes& attributes, ImageReduction reduction);
        bool operator==(const Key&) const = default;
    };
    struct Entry
    {
        Key key;
        CairoSurface pixels;
        size_t bytes = 0;
        uint64_t lastUse = 0;
    };

    void DropLocked(size_t index);

    mutable std::mutex m_lock;
    // Raised by Invalidate before it looks at m_mayHold, and read by Store after it sets that:
    // of a Store and an Invalidate at once, either the Store sees the new version and keeps
    // nothing, or the Invalidate sees m_mayHold and drops what the Store kept.
    std::atomic<uint64_t> m_version{0};
    // Whether m_entries may hold pictures: set by Store, cleared (under the lock) by Invalidate.
    std::atomic<bool> m_mayHold{false};
    uint64_t m_uses = 0;
    std::vector<Entry> m_entries;
};

} // namespace Zelk
