#pragma once

// Image: the engine's bitmap, what the canvas draws into and from, and what image samples decode
// into. Its 32-bit pixels live in a cairo image surface (ARGB32, premultiplied, for 32-bit ARGB;
// RGB24 for 32-bit RGB), so a canvas draws into and from it directly; indexed images keep one
// index per pixel and a palette, and are expanded to a surface the first time they are drawn.
// Locks hand out straight (not premultiplied) ARGB: this class is the one place that converts
// between the two. Held by shared pointer: samples, brushes and edits share one image.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "engine/content/canvas/CairoHandles.h"
#include "engine/content/images/AttributedPixelsCache.h"

namespace Zelk {

// Pixel formats, by their numbers in the bitmap formats this design grew up with: bit 0x10000
// marks an indexed format and bit 0x40000 one with alpha.
enum class PixelFormat : int32_t
{
    Indexed1 = 0x30101,
    Indexed8 = 0x30803,
    Rgb32 = 0x22009,
    Argb32 = 0x26200A,
};

constexpr bool IsIndexedFormat(PixelFormat format)
{
    return (static_cast<int32_t>(format) & 0x10000) != 0;
}
constexpr bool HasAlphaChannel(PixelFormat format)
{
    return (static_cast<int32_t>(format) & 0x40000) != 0;
}

// The rows of a locked image: scan0 is the first (top) row, stride the bytes from one row to the
// next. 32-bit rows hold pixels as 32-bit words 0xAARRGGBB (bytes B, G, R, A), straight alpha
// (32-bit RGB: the A byte is 0xFF when the lock converted, unused otherwise); 8-bit indexed rows
// one index per byte; 1-bit indexed rows eight pixels per byte, the leftmost in the high bit.
struct LockedBits
{
    int32_t stride = 0;
    uint8_t* scan0 = nullptr;
    PixelFormat format = PixelFormat::Argb32;

    explicit operator bool() const { return scan0 != nullptr; }
};

// The rows of a lock that converts: bytes left as they were, at least capacity of them.
struct LockBuffer
{
    std::unique_ptr<uint8_t[]> bytes;
    size_t capacity = 0;
};

class Image
{
public:
    static constexpr float kDefaultResolution = 96.0f;
    // cairo's bound on either side of an image surface.
    static constexpr int32_t kMaxSide = 32767;

    // A new image of the format: 32-bit ones fully transparent (ARGB) or black (RGB), indexed ones
    // all index 0. An indexed image takes the palette (straight ARGB; at most 2 or 256 entries,
    // the rest dropped); without one it gets black and white (1-bit) or a ramp of 256 greys
    // (8-bit). A side that is not positive or above kMaxSide, or a picture whose 32-bit pixels
    // would not fit in the bound on one stream's decoded size, gives an image without a bitmap:
    // its size is 0, it cannot be locked and it draws nothing.
    static std::shared_ptr<Image> Create(int32_t width, int32_t height, PixelFormat format,
                                         std::vector<uint32_t> palette = {});
    // A 1-bit indexed image over rows of (width + 7) / 8 bytes, from the top, most significant bit
    // first, taken over without a copy when the bytes' capacity holds the image's padded rows
    // and not much more (otherwise copied, so that the image keeps no spare room). Rows the bytes lack are
    // index 0; the palette as Create takes it. Without a bitmap under the conditions of Create.
    static std::shared_ptr<Image> CreateIndexed1(int32_t width, int32_t height, std::string rows,
                                                 std::vector<uint32_t> palette);
    // The same for an 8-bit indexed image over rows of width bytes.
    static std::shared_ptr<Image> CreateIndexed8(int32_t width, int32_t height, std::string rows,
                                                 std::vector<uint32_t> palette);
    // A new transparent 32-bit ARGB image to draw on (a page, a bitmap of a form or a mask); a
    // large one gets pixels of its own that fault in quickly (CreateImageSurface). kind is the
    // caller's note of what it stands for (1 a 1-bit picture, 2 an 8-bit indexed one, 0 anything
    // else).
    static std::shared_ptr<Image> CreateBlank(int32_t width, int32_t height, int32_t kind = 0);

    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image();

    // Whether the image has a bitmap (creation succeeded).
    bool HasBitmap() const { return m_width > 0; }
    uint32_t GetWidth() const { return static_cast<uint32_t>(m_width); }
    uint32_t GetHeight() const { return static_cast<uint32_t>(m_height); }
    PixelFormat GetPixelFormat() const { return m_format; }
    // 1 for a 1-bit indexed image, 2 for an 8-bit indexed one, 0 otherwise, unless given at
    // CreateBlank.
    int32_t GetKind() const { return m_kind; }

    float GetHorizontalResolution() const { return m_dpiX; }
    float GetVerticalResolution() const { return m_dpiY; }
    void SetResolution(float dpiX, float dpiY);

    // The palette of an indexed image (straight ARGB), empty for the others. An index beyond the
    // palette shows its last entry.
    const std::vector<uint32_t>& GetPalette() const { return m_palette; }
    // Replaces the palette of an indexed image (entries beyond 2 or 256 dropped); false for a
    // 32-bit image or while the image is locked.
    bool SetPalette(std::vector<uint32_t> palette);

    // Locks the whole image in its own format (LockBits(write)) or converted to 32-bit ARGB,
    // 32-bit RGB or 1-bit indexed (black 0 and white 1, each pixel the nearer of the two). With
    // write set, what the caller leaves in the rows becomes the image's pixels when the lock
    // ends. Empty without a bitmap, while another lock is held, or for a conversion to 8-bit
    // indexed. Every lock is ended by UnlockBits.
    LockedBits LockBits(bool write);
    LockedBits LockBits(bool write, PixelFormat format);
    void UnlockBits();

    // Row by row, without a lock: for going through a large picture once, where a lock would
    // hold a converted copy of all of it. CopyRow gives row y as straight ARGB, as a lock in
    // Argb32 would; SetRow sets row y from straight ARGB as the end of a writing lock would
    // (indexed images take the nearest palette entry), and EndRowWrites, once the rows are
    // written, says the pixels changed. Not while the image is locked; y within the image and
    // the row as long as the image is wide (other calls do nothing).
    void CopyRow(int32_t y, std::span<uint32_t> argb) const;
    void SetRow(int32_t y, std::span<const uint32_t> argb);
    void EndRowWrites();

    // Makes a 32-bit RGB image a 32-bit ARGB one over the same pixels, all opaque, without a
    // second copy of them (for a picture about to take a mask as its alpha). False, and nothing
    // changed, for another format, while locked, or while anyone else holds its surface.
    bool TakeAlphaChannel();

    // A copy of its own (pixels, palette, resolution and kind), in its own format or converted
    // as a lock converts (to 8-bit indexed only from 8-bit indexed); without a bitmap when the
    // conversion is not offered.
    std::shared_ptr<Image> Clone() const;
    std::shared_ptr<Image> Clone(PixelFormat format) const;

    // Draws the whole image over the whole of the target, a 32-bit image of any size, scaled with
    // high-quality filtering (the edge pixels continue outward, so the borders do not fade); a
    // target of half the image's size or less takes block averages of the image first.
    // False when either has no bitmap or the target is indexed.
    bool DrawScaledInto(Image& target) const;

    // The rows of an indexed image's indices (laid out as a lock in its own format gives them),
    // read without a lock, as several drawing threads may at once; null for a 32-bit image or
    // without a bitmap. Valid while the image lives and nobody writes its pixels.
    const uint8_t* GetIndexRows() const { return m_indices.empty() ? nullptr : Indices(); }
    int32_t GetIndexStride() const { return m_indexStride; }

    // The surface to draw the image with: the image's own surface for 32-bit images, for indexed
    // ones a premultiplied ARGB32 expansion, made the first time it is asked for and shared by
    // every caller and thread until the pixels or the palette change. A new reference; null
    // without a bitmap. Drawing into it changes a 32-bit image, never an indexed one.
    CairoSurface GetSurface() const;
    // Whoever draws into that surface, other than through a canvas on the image or a lock, says
    // so here afterwards: what was prepared from the old pixels is dropped.
    void NotePixelsChanged() const { m_attributed.Invalidate(); }
    // The image's pixels as the canvas prepared them for image attributes.
    AttributedPixelsCache& GetAttributedPixels() const { return m_attributed; }

    // Made only by the factories.
    class Key
    {
        friend class Image;
        Key() = default;
    };
    Image(Key, int32_t width, int32_t height, PixelFormat format);

private:
    // Create; a canvas's pixels come from CreateImageSurface.
    static std::shared_ptr<Image> Make(int32_t width, int32_t height, PixelFormat format,
                                       std::vector<uint32_t> palette, bool canvas);
    // CreateIndexed1 and CreateIndexed8.
    static std::shared_ptr<Image> MakeIndexed(int32_t width, int32_t height, PixelFormat format,
                                              std::string rows, std::vector<uint32_t> palette);
    // A row of the image as straight ARGB, and back (indexed images take the nearest palette
    // entry).
    void ReadRow(int32_t y, uint32_t* argb) const;
    void WriteRow(int32_t y, const uint32_t* argb);
    uint8_t NearestIndex(uint32_t argb) const;
    void DropExpansion();
    CairoSurface Expand() const;

    int32_t m_width = 0;
    int32_t m_height = 0;
    PixelFormat m_format;
    int32_t m_kind = 0;
    float m_dpiX = kDefaultResolution;
    float m_dpiY = kDefaultResolution;

    // 32-bit images: the pixels, and whether they are still the new image's (nobody has had
    // the surface or its rows yet).
    CairoSurface m_surface;
    mutable std::atomic<bool> m_untouched{true};
    // Indexed images: the indices, rows m_indexStride bytes apart, and the palette.
    std::string m_indices;
    uint8_t* Indices() { return reinterpret_cast<uint8_t*>(m_indices.data()); }
    const uint8_t* Indices() const { return reinterpret_cast<const uint8_t*>(m_indices.data()); }
    int32_t m_indexStride = 0;
    std::vector<uint32_t> m_palette;

    // The drawing surface of an indexed image, made once under the lock.
    mutable std::mutex m_expansionLock;
    mutable CairoSurface m_expansion;
    mutable AttributedPixelsCache m_attributed;

    // The current lock: its rows when they are a buffer of their own (a conversion, or straight
    // alpha over a premultiplied surface read only), whether they are the surface's rows made
    // straight in place, and whether they are written back at the end.
    bool m_locked = false;
    bool m_lockWrites = false;
    bool m_lockInPlace = false;
    LockedBits m_lock;
    LockBuffer m_lockBuffer;
};

// A lock of an image held for a scope: the image is unlocked when it ends.
class ImageBitsLock
{
public:
    ImageBitsLock(Image& image, bool write) : m_image(image), m_bits(image.LockBits(write)) {}
    ImageBitsLock(Image& image, bool write, PixelFormat format)
        : m_image(image), m_bits(image.LockBits(write, format))
    {
    }
    ~ImageBitsLock()
    {
        if (m_bits)
            m_image.UnlockBits();
    }
    ImageBitsLock(const ImageBitsLock&) = delete;
    ImageBitsLock& operator=(const ImageBitsLock&) = delete;

    explicit operator bool() const { return static_cast<bool>(m_bits); }
    const LockedBits& Bits() const { return m_bits; }
    // The first byte of row y.
    uint8_t* Row(int32_t y) const
    {
        return m_bits.scan0 + static_cast<size_t>(y) * static_cast<size_t>(m_bits.stride);
    }
    uint32_t* Pixels(int32_t y) const { return reinterpret_cast<uint32_t*>(Row(y)); }

private:
    Image& m_image;
    LockedBits m_bits;
};

} // namespace Zelk
