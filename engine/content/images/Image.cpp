#include "engine/content/images/Image.h"

#include <algorithm>
#include <cstring>

#include "engine/content/canvas/ImageReduction.h"
#include "engine/content/canvas/ImageSurface.h"
#include "engine/objects/filters/DecodeLimit.h"

namespace Zelk {

namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
// Room beyond an eighth of a bitmap that it may keep in the buffer it takes over.
constexpr size_t kKeptSpareBytes = 64 * 1024;

size_t PaletteLimit(PixelFormat format)
{
    return format == PixelFormat::Indexed1 ? 2 : 256;
}

std::vector<uint32_t> DefaultPalette(PixelFormat format)
{
    if (format == PixelFormat::Indexed1)
        return {kOpaqueBlack, kOpaqueWhite};
    std::vector<uint32_t> greys(256);
    for (uint32_t i = 0; i < 256; ++i)
        greys[i] = kOpaqueBlack | i * 0x010101u;
    return greys;
}

// Rows of the lock and index buffers are padded to whole 32-bit words.
int32_t RowBytes(int32_t width, PixelFormat format)
{
    switch (format) {
    case PixelFormat::Indexed1:
        return (width + 31) / 32 * 4;
    case PixelFormat::Indexed8:
        return (width + 3) / 4 * 4;
    case PixelFormat::Rgb32:
    case PixelFormat::Argb32:
        break;
    }
    return width * 4;
}

// c × a / 255, rounded.
inline uint32_t Multiply(uint32_t c, uint32_t a)
{
    const uint32_t t = c * a + 128;
    return (t + (t >> 8)) >> 8;
}

inline uint32_t Premultiply(uint32_t argb)
{
    const uint32_t a = argb >> 24;
    if (a == 255)
        return argb;
    if (a == 0)
        return 0;
    return a << 24 | Multiply((argb >> 16) & 0xFF, a) << 16 | Multiply((argb >> 8) & 0xFF, a) << 8 |
           Multiply(argb & 0xFF, a);
}

// A transparent pixel has lost its colour: it reads as 0.
inline uint32_t Unpremultiply(uint32_t pixel)
{
    const uint32_t a = pixel >> 24;
    if (a == 255)
        return pixel;
    if (a == 0)
        return 0;
    auto channel = [&](int shift) {
        return std::min<uint32_t>(255, (((pixel >> shift) & 0xFF) * 255 + a / 2) / a);
    };
    return a << 24 | channel(16) << 16 | channel(8) << 8 | channel(0);
}

// The nearer of black and white, by the squared distance of the colour (alpha is the same for
// both).
inline bool NearerWhite(uint32_t argb)
{
    const uint32_t sum = ((argb >> 16) & 0xFF) + ((argb >> 8) & 0xFF) + (argb & 0xFF);
    return sum * 2 > 765;
}

// One row of a lock in the format asked for, made from and turned back into straight ARGB.
void EncodeLockRow(PixelFormat format, const uint32_t* argb, int32_t width, uint8_t* row)
{
    switch (format) {
    case PixelFormat::Argb32:
        std::memcpy(row, argb, static_cast<size_t>(width) * 4);
        break;
    case PixelFormat::Rgb32: {
        auto* out = reinterpret_cast<uint32_t*>(row);
        for (int32_t x = 0; x < width; ++x)
            out[x] = argb[x] | kOpaqueBlack;
        break;
    }
    case PixelFormat::Indexed1:
        std::fill(row, row + RowBytes(width, format), uint8_t{0});
        for (int32_t x = 0; x < width; ++x)
            if (NearerWhite(argb[x]))
                row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
        break;
    case PixelFormat::Indexed8:
        break; // not offered
    }
}

void DecodeLockRow(PixelFormat format, const uint8_t* row, int32_t width, uint32_t* argb)
{
    switch (format) {
    case PixelFormat::Argb32:
        std::memcpy(argb, row, static_cast<size_t>(width) * 4);
        break;
    case PixelFormat::Rgb32: {
        const auto* in = reinterpret_cast<const uint32_t*>(row);
        for (int32_t x = 0; x < width; ++x)
            argb[x] = in[x] | kOpaqueBlack;
        break;
    }
    case PixelFormat::Indexed1:
        for (int32_t x = 0; x < width; ++x)
            argb[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? kOpaqueWhite : kOpaqueBlack;
        break;
    case PixelFormat::Indexed8:
        break; // not offered
    }
}

// Lock buffers are kept for the next lock: a picture's worth of fresh memory is slow to fault in,
// and images are locked one after another as they are built, masked and encoded. Their bytes are
// not cleared: every byte of a lock's rows is written before the caller sees them.
class LockBufferPool
{
public:
    LockBuffer Take(size_t size)
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            if (!m_free.empty()) {
                // The smallest that is large enough, else none (a larger one is made).
                auto chosen = m_free.end();
                for (auto it = m_free.begin(); it != m_free.end(); ++it)
                    if (it->capacity >= size && (chosen == m_free.end() || it->capacity < chosen->capacity))
                        chosen = it;
                if (chosen != m_free.end()) {
                    LockBuffer buffer = std::move(*chosen);
                    m_free.erase(chosen);
                    return buffer;
                }
            }
        }
        LockBuffer buffer;
        buffer.bytes = std::make_unique_for_overwrite<uint8_t[]>(size);
        buffer.capacity = size;
        return buffer;
    }

    void Give(LockBuffer buffer)
    {
        if (!buffer.bytes || buffer.capacity > kLargestKept)
            return;
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_free.size() == kBuffersKept) {
            // The smallest makes way: larger buffers serve more pictures.
            auto smallest = std::min_element(m_free.begin(), m_free.end(), [](const auto& a, const auto& b) {
                return a.capacity < b.capacity;
            });
            if (smallest->capacity >= buffer.capacity)
                return;
            m_free.erase(smallest);
        }
        m_free.push_back(std::move(buffer));
    }

private:
    // A 2000 x 1000 picture's pixels: pictures are built and masked row by row without locks,
    // so what is kept serves the smaller locks of drawing and encoding, and stays small beside
    // the page being drawn. Larger buffers are made each time.
    static constexpr size_t kLargestKept = size_t{8} << 20;
    static constexpr size_t kBuffersKept = 2;

    std::mutex m_lock;
    std::vector<LockBuffer> m_free;
};

LockBufferPool& LockBuffers()
{
    static LockBufferPool pool;
    return pool;
}

} // namespace

Image::Image(Key, int32_t width, int32_t height, PixelFormat format)
    : m_width(width), m_height(height), m_format(format)
{
    m_lock.format = format;
}

Image::~Image() = default;

std::shared_ptr<Image> Image::Create(int32_t width, int32_t height, PixelFormat format,
                                     std::vector<uint32_t> palette)
{
    return Make(width, height, format, std::move(palette), false);
}

std::shared_ptr<Image> Image::Make(int32_t width, int32_t height, PixelFormat format,
                                   std::vector<uint32_t> palette, bool canvas)
{
    const bool fits =
        width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
        uint64_t{static_cast<uint32_t>(width)} * static_cast<uint32_t>(height) * 4 <= GetMaxDecodedSize();
    if (!fits)
        return std::make_shared<Image>(Key(), 0, 0, format);
    auto image = std::make_shared<Image>(Key(), width, height, format);
    switch (format) {
    case PixelFormat::Indexed1:
    case PixelFormat::Indexed8:
        image->m_kind = format == PixelFormat::Indexed1 ? 1 : 2;
        image->m_indexStride = RowBytes(width, format);
        image->m_indices.assign(static_cast<size_t>(image->m_indexStride) * static_cast<size_t>(height), '\0');
        image->SetPalette(std::move(palette));
        break;
    case PixelFormat::Rgb32:
    case PixelFormat::Argb32: {
        const cairo_format_t surfaceFormat = format == PixelFormat::Argb32 ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24;
        // Pixels written once as they are made (a decoded picture) take memory where the heap
        // has it; a surface to draw on, where it faults in quickly.
        image->m_surface = canvas ? CreateImageSurface(surfaceFormat, width, height)
                                  : CairoSurface(cairo_image_surface_create(surfaceFormat, width, height));
        if (cairo_surface_status(image->m_surface.get()) != CAIRO_STATUS_SUCCESS)
            return std::make_shared<Image>(Key(), 0, 0, format); // out of memory
        break;
    }
    }
    return image;
}

std::shared_ptr<Image> Image::CreateIndexed1(int32_t width, int32_t height, std::string rows,
                                             std::vector<uint32_t> palette)
{
    return MakeIndexed(width, height, PixelFormat::Indexed1, std::move(rows), std::move(palette));
}

std::shared_ptr<Image> Image::CreateIndexed8(int32_t width, int32_t height, std::string rows,
                                             std::vector<uint32_t> palette)
{
    return MakeIndexed(width, height, PixelFormat::Indexed8, std::move(rows), std::move(palette));
}

std::shared_ptr<Image> Image::MakeIndexed(int32_t width, int32_t height, PixelFormat format, std::string rows,
                                          std::vector<uint32_t> palette)
{
    const bool fits =
        width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
        uint64_t{static_cast<uint32_t>(width)} * static_cast<uint32_t>(height) * 4 <= GetMaxDecodedSize();
    if (!fits)
        return std::make_shared<Image>(Key(), 0, 0, format);
    const int32_t stride = RowBytes(width, format);
    const size_t size = static_cast<size_t>(stride) * static_cast<size_t>(height);
    const size_t rowBytes =
        format == PixelFormat::Indexed1 ? (static_cast<size_t>(width) + 7) / 8 : static_cast<size_t>(width);
    // Bytes decoded into a buffer grown by doubling may have room for up to twice the bitmap, which
    // the bitmap would hold for as long as it lives (a soft mask, as long as its picture).
    const bool roomy = rows.capacity() - std::min(rows.capacity(), size) > size / 8 + kKeptSpareBytes;
    if (rows.capacity() < size || roomy) {
        // Too small to widen the rows in place, or too large to keep: copied into a new image.
        auto image = Create(width, height, format, std::move(palette));
        if (!image->HasBitmap())
            return image;
        for (int32_t y = 0; y < height; ++y) {
            const size_t start = static_cast<size_t>(y) * rowBytes;
            if (start >= rows.size())
                break;
            std::memcpy(image->Indices() + static_cast<size_t>(y) * stride, rows.data() + start,
                        std::min(rowBytes, rows.size() - start));
        }
        return image;
    }
    auto image = std::make_shared<Image>(Key(), width, height, format);
    image->m_kind = format == PixelFormat::Indexed1 ? 1 : 2;
    image->m_indexStride = stride;
    // Rows the bytes lack are zeros; then each row moves to its place, the last first (a row
    // only ever moves down), and its padding is cleared.
    const size_t given = std::min(rows.size(), rowBytes * static_cast<size_t>(height));
    rows.resize(size, '\0'); // within the capacity: no new buffer
    if (static_cast<size_t>(stride) != rowBytes) {
        for (int32_t y = height - 1; y >= 0; --y) {
            const size_t from = static_cast<size_t>(y) * rowBytes;
            char* to = rows.data() + static_cast<size_t>(y) * stride;
            const size_t kept = from < given ? std::min(rowBytes, given - from) : 0;
            std::memmove(to, rows.data() + from, kept);
            std::memset(to + kept, 0, static_cast<size_t>(stride) - kept);
        }
    } else if (given < size) {
        std::memset(rows.data() + given, 0, size - given);
    }
    image->m_indices = std::move(rows);
    image->SetPalette(std::move(palette));
    return image;
}

std::shared_ptr<Image> Image::CreateBlank(int32_t width, int32_t height, int32_t kind)
{
    auto image = Make(width, height, PixelFormat::Argb32, {}, true);
    image->m_kind = kind;
    return image;
}

void Image::SetResolution(float dpiX, float dpiY)
{
    if (dpiX > 0 && dpiY > 0) {
        m_dpiX = dpiX;
        m_dpiY = dpiY;
    }
}

bool Image::SetPalette(std::vector<uint32_t> palette)
{
    if (!IsIndexedFormat(m_format) || m_locked)
        return false;
    if (palette.empty())
        palette = DefaultPalette(m_format);
    if (palette.size() > PaletteLimit(m_format))
        palette.resize(PaletteLimit(m_format));
    m_palette = std::move(palette);
    DropExpansion();
    NotePixelsChanged();
    return true;
}

void Image::ReadRow(int32_t y, uint32_t* argb) const
{
    switch (m_format) {
    case PixelFormat::Argb32:
    case PixelFormat::Rgb32: {
        const auto* row =
            reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(m_surface.get()) +
                                              y * cairo_image_surface_get_stride(m_surface.get()));
        if (m_format == PixelFormat::Rgb32) {
            for (int32_t x = 0; x < m_width; ++x)
                argb[x] = row[x] | kOpaqueBlack;
        } else {
            for (int32_t x = 0; x < m_width; ++x)
                argb[x] = Unpremultiply(row[x]);
        }
        break;
    }
    case PixelFormat::Indexed1: {
        const uint8_t* row = Indices() + static_cast<size_t>(y) * m_indexStride;
        const uint32_t colours[2] = {m_palette.front(), m_palette.back()};
        for (int32_t x = 0; x < m_width; ++x)
            argb[x] = colours[(row[x >> 3] >> (7 - (x & 7))) & 1];
        break;
    }
    case PixelFormat::Indexed8: {
        const uint8_t* row = Indices() + static_cast<size_t>(y) * m_indexStride;
        const size_t last = m_palette.size() - 1;
        for (int32_t x = 0; x < m_width; ++x)
            argb[x] = m_palette[std::min<size_t>(row[x], last)];
        break;
    }
    }
}

uint8_t Image::NearestIndex(uint32_t argb) const
{
    size_t best = 0;
    uint32_t bestDistance = UINT32_MAX;
    for (size_t i = 0; i < m_palette.size(); ++i) {
        uint32_t distance = 0;
        for (int shift : {24, 16, 8, 0}) {
            const int d =
                static_cast<int>((argb >> shift) & 0xFF) - static_cast<int>((m_palette[i] >> shift) & 0xFF);
            distance += static_cast<uint32_t>(d * d);
        }
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
            if (distance == 0)
                break;
        }
    }
    return static_cast<uint8_t>(best);
}

void Image::WriteRow(int32_t y, const uint32_t* argb)
{
    switch (m_format) {
    case PixelFormat::Argb32:
    case PixelFormat::Rgb32: {
        auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(m_surface.get()) +
                                                y * cairo_image_surface_get_stride(m_surface.get()));
        if (m_format == PixelFormat::Rgb32) {
            for (int32_t x = 0; x < m_width; ++x)
                row[x] = argb[x] | kOpaqueBlack;
        } else {
            for (int32_t x = 0; x < m_width; ++x)
                row[x] = Premultiply(argb[x]);
        }
        break;
    }
    case PixelFormat::Indexed1:
    case PixelFormat::Indexed8: {
        uint8_t* row = Indices() + static_cast<size_t>(y) * m_indexStride;
        // Runs of one colour are common: the last match is kept.
        uint32_t lastColour = 0;
        uint8_t lastIndex = 0;
        bool have = false;
        for (int32_t x = 0; x < m_width; ++x) {
            if (!have || argb[x] != lastColour) {
                lastColour = argb[x];
                lastIndex = NearestIndex(lastColour);
                have = true;
            }
            if (m_format == PixelFormat::Indexed8) {
                row[x] = lastIndex;
            } else {
                const auto bit = static_cast<uint8_t>(0x80 >> (x & 7));
                row[x >> 3] = lastIndex ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
            }
        }
        break;
    }
    }
}

void Image::CopyRow(int32_t y, std::span<uint32_t> argb) const
{
    if (!HasBitmap() || m_locked || y < 0 || y >= m_height || argb.size() != static_cast<size_t>(m_width))
        return;
    if (m_surface)
        cairo_surface_flush(m_surface.get());
    ReadRow(y, argb.data());
}

void Image::SetRow(int32_t y, std::span<const uint32_t> argb)
{
    if (!HasBitmap() || m_locked || y < 0 || y >= m_height || argb.size() != static_cast<size_t>(m_width))
        return;
    m_untouched = false;
    WriteRow(y, argb.data());
}

void Image::EndRowWrites()
{
    if (!HasBitmap() || m_locked)
        return;
    if (m_surface)
        cairo_surface_mark_dirty(m_surface.get());
    else
        DropExpansion();
    NotePixelsChanged();
}

bool Image::TakeAlphaChannel()
{
    if (m_format != PixelFormat::Rgb32 || !m_surface || m_locked ||
        cairo_surface_get_reference_count(m_surface.get()) != 1)
        return false;
    cairo_surface_flush(m_surface.get());
    unsigned char* data = cairo_image_surface_get_data(m_surface.get());
    const int32_t stride = cairo_image_surface_get_stride(m_surface.get());
    // Both formats take four bytes a pixel and the same stride: the new surface reads the old
    // one's pixels and keeps it, their owner, alive for as long as it lives.
    if (stride != cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, m_width))
        return false;
    CairoSurface argb(cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, m_width, m_height, stride));
    if (cairo_surface_status(argb.get()) != CAIRO_STATUS_SUCCESS)
        return false;
    static cairo_user_data_key_t pixelsOwner;
    if (cairo_surface_set_user_data(argb.get(), &pixelsOwner, m_surface.get(), [](void* owner) {
            cairo_surface_destroy(static_cast<cairo_surface_t*>(owner));
        }) != CAIRO_STATUS_SUCCESS)
        return false;
    static_cast<void>(m_surface.release()); // now owned by the new surface
    // The unused byte of 32-bit RGB pixels becomes an opaque alpha.
    for (int32_t y = 0; y < m_height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * static_cast<size_t>(stride));
        for (int32_t x = 0; x < m_width; ++x)
            row[x] |= kOpaqueBlack;
    }
    cairo_surface_mark_dirty(argb.get());
    m_surface = std::move(argb);
    m_format = PixelFormat::Argb32;
    m_lock.format = m_format;
    m_untouched = false;
    NotePixelsChanged();
    return true;
}

LockedBits Image::LockBits(bool write)
{
    return LockBits(write, m_format);
}

LockedBits Image::LockBits(bool write, PixelFormat format)
{
    if (!HasBitmap() || m_locked)
        return {};
    if (format == PixelFormat::Indexed8 && m_format != PixelFormat::Indexed8)
        return {};
    LockedBits lock;
    lock.format = format;
    if (m_surface)
        cairo_surface_flush(m_surface.get());
    if (format == m_format && format != PixelFormat::Argb32) {
        // The rows themselves: RGB surfaces and indices need no conversion.
        if (m_surface) {
            lock.stride = cairo_image_surface_get_stride(m_surface.get());
            lock.scan0 = cairo_image_surface_get_data(m_surface.get());
        } else {
            lock.stride = m_indexStride;
            lock.scan0 = Indices();
        }
    } else if (write && format == PixelFormat::Argb32 && m_format == PixelFormat::Argb32) {
        // A lock that writes 32-bit ARGB has the surface's own rows, straight while it lasts and
        // premultiplied again when it ends: the same pixels a buffer of their own would give,
        // without a picture's worth of memory to fill and copy back.
        lock.stride = cairo_image_surface_get_stride(m_surface.get());
        lock.scan0 = cairo_image_surface_get_data(m_surface.get());
        // A new image is transparent black, straight as well: its memory is left untouched.
        for (int32_t y = 0; y < (m_untouched ? 0 : m_height); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(lock.scan0 + static_cast<size_t>(y) * lock.stride);
            for (int32_t x = 0; x < m_width; ++x)
                row[x] = Unpremultiply(row[x]);
        }
        m_lockInPlace = true;
    } else {
        lock.stride = RowBytes(m_width, format);
        // Every byte of every row is written below.
        m_lockBuffer = LockBuffers().Take(static_cast<size_t>(lock.stride) * static_cast<size_t>(m_height));
        lock.scan0 = m_lockBuffer.bytes.get();
        std::vector<uint32_t> argb(static_cast<size_t>(m_width));
        for (int32_t y = 0; y < m_height; ++y) {
            uint8_t* row = lock.scan0 + static_cast<size_t>(y) * lock.stride;
            if (format == PixelFormat::Argb32) {
                ReadRow(y, reinterpret_cast<uint32_t*>(row));
            } else {
                ReadRow(y, argb.data());
                EncodeLockRow(format, argb.data(), m_width, row);
            }
        }
    }
    m_untouched = false;
    m_locked = true;
    m_lockWrites = write;
    m_lock = lock;
    return lock;
}

void Image::UnlockBits()
{
    if (!m_locked)
        return;
    if (m_lockWrites) {
        if (m_lockInPlace) {
            for (int32_t y = 0; y < m_height; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(m_lock.scan0 + static_cast<size_t>(y) * m_lock.stride);
                for (int32_t x = 0; x < m_width; ++x)
                    row[x] = Premultiply(row[x]);
            }
        } else if (m_lockBuffer.bytes) {
            std::vector<uint32_t> argb(m_lock.format == PixelFormat::Argb32 ? 0
                                                                            : static_cast<size_t>(m_width));
            for (int32_t y = 0; y < m_height; ++y) {
                const uint8_t* row = m_lock.scan0 + static_cast<size_t>(y) * m_lock.stride;
                if (m_lock.format == PixelFormat::Argb32) {
                    WriteRow(y, reinterpret_cast<const uint32_t*>(row));
                } else {
                    DecodeLockRow(m_lock.format, row, m_width, argb.data());
                    WriteRow(y, argb.data());
                }
            }
        }
        if (m_surface)
            cairo_surface_mark_dirty(m_surface.get());
        else
            DropExpansion();
        NotePixelsChanged();
    }
    LockBuffers().Give(std::move(m_lockBuffer));
    m_lockBuffer = {};
    m_lockInPlace = false;
    m_lock = {};
    m_locked = false;
    m_lockWrites = false;
}

std::shared_ptr<Image> Image::Clone() const
{
    return Clone(m_format);
}

std::shared_ptr<Image> Image::Clone(PixelFormat format) const
{
    if (!HasBitmap() || (format == PixelFormat::Indexed8 && m_format != PixelFormat::Indexed8))
        return std::make_shared<Image>(Key(), 0, 0, format);
    auto copy = Create(m_width, m_height, format, format == m_format ? m_palette : std::vector<uint32_t>{});
    if (!copy->HasBitmap())
        return copy;
    copy->m_dpiX = m_dpiX;
    copy->m_dpiY = m_dpiY;
    copy->m_untouched = false;
    if (format == m_format) {
        copy->m_kind = m_kind;
        if (m_surface) {
            cairo_surface_flush(m_surface.get());
            const int32_t stride = cairo_image_surface_get_stride(m_surface.get());
            std::memcpy(cairo_image_surface_get_data(copy->m_surface.get()),
                        cairo_image_surface_get_data(m_surface.get()),
                        static_cast<size_t>(stride) * static_cast<size_t>(m_height));
            cairo_surface_mark_dirty(copy->m_surface.get());
        } else {
            copy->m_indices = m_indices;
        }
        return copy;
    }
    if (m_surface)
        cairo_surface_flush(m_surface.get());
    std::vector<uint32_t> argb(static_cast<size_t>(m_width));
    for (int32_t y = 0; y < m_height; ++y) {
        ReadRow(y, argb.data());
        if (format == PixelFormat::Indexed1) {
            // As a lock converts: the nearer of black and white.
            for (uint32_t& pixel : argb)
                pixel = NearerWhite(pixel) ? kOpaqueWhite : kOpaqueBlack;
        }
        copy->WriteRow(y, argb.data());
    }
    if (copy->m_surface)
        cairo_surface_mark_dirty(copy->m_surface.get());
    return copy;
}

bool Image::DrawScaledInto(Image& target) const
{
    if (!HasBitmap() || !target.HasBitmap() || !target.m_surface || &target == this)
        return false;
    // A target of half the size or less in a direction takes the image averaged down by the whole
    // factor that keeps it at least the target's size first: filtering the full picture with a
    // kernel as wide as the reduction costs a multiple of the samples per pixel (a scanned page's
    // 1-bit mask would be expanded to 32-bit pixels for it), and a block average of an exact
    // factor is the target itself.
    const ImageReduction reduction{std::max(m_width / target.m_width, 1), std::max(m_height / target.m_height, 1)};
    CairoSurface source;
    if (reduction.Reduces()) {
        source = ReduceImage(*this, reduction, nullptr, nullptr);
    } else if (m_surface) {
        source = ShareSurface(m_surface.get());
    } else {
        // An indexed image not drawn yet is expanded for this alone: what scales it (a mask
        // brought to its picture's size) seldom draws it again, and the expansion is four bytes
        // a pixel.
        {
            std::lock_guard<std::mutex> hold(m_expansionLock);
            if (m_expansion)
                source = ShareSurface(m_expansion.get());
        }
        if (!source)
            source = Expand();
    }
    if (!source)
        return false;
    const int32_t sourceWidth = cairo_image_surface_get_width(source.get());
    const int32_t sourceHeight = cairo_image_surface_get_height(source.get());
    target.m_untouched = false;
    CairoContext context(cairo_create(target.m_surface.get()));
    cairo_scale(context.get(), static_cast<double>(target.m_width) / sourceWidth,
                static_cast<double>(target.m_height) / sourceHeight);
    CairoPattern pattern(cairo_pattern_create_for_surface(source.get()));
    cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_BEST);
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
    cairo_set_source(context.get(), pattern.get());
    cairo_set_operator(context.get(), CAIRO_OPERATOR_SOURCE);
    cairo_paint(context.get());
    cairo_surface_flush(target.m_surface.get());
    target.NotePixelsChanged();
    return cairo_status(context.get()) == CAIRO_STATUS_SUCCESS;
}

CairoSurface Image::GetSurface() const
{
    if (!HasBitmap())
        return nullptr;
    if (m_surface) {
        m_untouched = false; // whoever has the surface may draw into it
        return ShareSurface(m_surface.get());
    }
    std::lock_guard<std::mutex> hold(m_expansionLock);
    if (!m_expansion)
        m_expansion = Expand();
    return ShareSurface(m_expansion.get());
}

void Image::DropExpansion()
{
    std::lock_guard<std::mutex> hold(m_expansionLock);
    m_expansion.reset();
}

CairoSurface Image::Expand() const
{
    CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, m_width, m_height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    // The palette premultiplied once; an index beyond it shows the last entry.
    uint32_t lookup[256];
    for (size_t i = 0; i < 256; ++i)
        lookup[i] = Premultiply(m_palette[std::min(i, m_palette.size() - 1)]);
    if (m_format == PixelFormat::Indexed1)
        lookup[1] = Premultiply(m_palette.back());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int32_t stride = cairo_image_surface_get_stride(surface.get());
    for (int32_t y = 0; y < m_height; ++y) {
        const uint8_t* in = Indices() + static_cast<size_t>(y) * m_indexStride;
        auto* out = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        if (m_format == PixelFormat::Indexed8) {
            for (int32_t x = 0; x < m_width; ++x)
                out[x] = lookup[in[x]];
        } else {
            for (int32_t x = 0; x < m_width; ++x)
                out[x] = lookup[(in[x >> 3] >> (7 - (x & 7))) & 1];
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

} // namespace Zelk
