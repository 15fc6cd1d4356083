#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/content/images/Image.h"
#include "engine/objects/filters/DecodeLimit.h"

using namespace Zelk;

namespace {

uint32_t PixelAt(const LockedBits& bits, int x, int y)
{
    uint32_t pixel;
    std::memcpy(&pixel, bits.scan0 + y * bits.stride + x * 4, 4);
    return pixel;
}

void SetPixel(const LockedBits& bits, int x, int y, uint32_t pixel)
{
    std::memcpy(bits.scan0 + y * bits.stride + x * 4, &pixel, 4);
}

// The surface's pixel as cairo keeps it (premultiplied).
uint32_t SurfacePixel(cairo_surface_t* surface, int x, int y)
{
    cairo_surface_flush(surface);
    const unsigned char* row =
        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    return reinterpret_cast<const uint32_t*>(row)[x];
}

int LargestChannelDifference(uint32_t a, uint32_t b)
{
    int largest = 0;
    for (int shift : {24, 16, 8, 0})
        largest = std::max(
            largest, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return largest;
}

// A picture of straight ARGB pixels written through a write lock.
std::shared_ptr<Image> Filled(int width, int height, const std::vector<uint32_t>& pixels,
                              PixelFormat format = PixelFormat::Argb32)
{
    auto image = Image::Create(width, height, format);
    const LockedBits bits = image->LockBits(true, PixelFormat::Argb32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetPixel(bits, x, y, pixels[y * width + x]);
    image->UnlockBits();
    return image;
}

} // namespace

TEST(Image, NewImagesHaveTheirFormatSizeAndResolution)
{
    struct Case
    {
        PixelFormat format;
        int32_t kind;
        int32_t stride; // of a 33-pixel row
        size_t palette;
    };
    for (const Case& c : {Case{PixelFormat::Argb32, 0, 132, 0}, Case{PixelFormat::Rgb32, 0, 132, 0},
                          Case{PixelFormat::Indexed8, 2, 36, 256}, Case{PixelFormat::Indexed1, 1, 8, 2}}) {
        SCOPED_TRACE(static_cast<int>(c.format));
        auto image = Image::Create(33, 7, c.format);
        ASSERT_TRUE(image->HasBitmap());
        EXPECT_EQ(image->GetWidth(), 33u);
        EXPECT_EQ(image->GetHeight(), 7u);
        EXPECT_EQ(image->GetPixelFormat(), c.format);
        EXPECT_EQ(image->GetKind(), c.kind);
        EXPECT_EQ(image->GetHorizontalResolution(), 96.0f);
        EXPECT_EQ(image->GetVerticalResolution(), 96.0f);
        EXPECT_EQ(image->GetPalette().size(), c.palette);
        const LockedBits bits = image->LockBits(false);
        ASSERT_TRUE(bits);
        EXPECT_EQ(bits.stride, c.stride);
        EXPECT_EQ(bits.format, c.format);
        // A new picture is transparent (ARGB), black (RGB) or index 0.
        for (int y = 0; y < 7; ++y)
            for (int i = 0; i < c.stride; ++i) {
                const bool unused = c.format == PixelFormat::Rgb32 && i % 4 == 3; // the A byte of RGB
                if (!unused) {
                    ASSERT_EQ(bits.scan0[y * bits.stride + i], 0) << y << ", " << i;
                }
            }
        image->UnlockBits();
    }

    auto blank = Image::CreateBlank(4, 3, 1);
    EXPECT_EQ(blank->GetPixelFormat(), PixelFormat::Argb32);
    EXPECT_EQ(blank->GetKind(), 1);
    EXPECT_TRUE(HasAlphaChannel(blank->GetPixelFormat()));
    EXPECT_FALSE(IsIndexedFormat(blank->GetPixelFormat()));
    EXPECT_TRUE(IsIndexedFormat(PixelFormat::Indexed1));
    EXPECT_FALSE(HasAlphaChannel(PixelFormat::Rgb32));
}

TEST(Image, SizesThatCannotBeHeldGiveAnImageWithoutBitmap)
{
    SetMaxDecodedSize(1 << 20);
    struct Case
    {
        int32_t width, height;
    };
    for (const Case& c : {Case{0, 5}, Case{5, -1}, Case{40000, 1}, Case{1, 40000}, Case{INT32_MAX, INT32_MAX},
                          Case{1024, 257}}) { // the last: 1 MiB + 4 KiB of pixels
        for (PixelFormat format : {PixelFormat::Argb32, PixelFormat::Indexed1}) {
            SCOPED_TRACE(testing::Message()
                         << c.width << " x " << c.height << " format " << static_cast<int>(format));
            auto image = Image::Create(c.width, c.height, format);
            EXPECT_FALSE(image->HasBitmap());
            EXPECT_EQ(image->GetWidth(), 0u);
            EXPECT_EQ(image->GetHeight(), 0u);
            EXPECT_FALSE(image->LockBits(true));
            EXPECT_EQ(image->GetSurface(), nullptr);
            EXPECT_FALSE(image->Clone()->HasBitmap());
        }
    }
    EXPECT_TRUE(Image::Create(1024, 256, PixelFormat::Argb32)->HasBitmap());
    SetMaxDecodedSize(0);
}

// Straight alpha in the locks, premultiplied in the surface: opaque and transparent pixels come
// back exactly, the others within one level; and a surface locked and unlocked for writing keeps
// every premultiplied value it had.
TEST(Image, AlphaIsPremultipliedInTheSurfaceAndStraightInLocks)
{
    const std::vector<uint32_t> straight = {0xFF123456, 0xFFFFFFFF, 0x00000000, 0x00FF8040,
                                            0x80FF8040, 0x01FFFFFF, 0xFE010203, 0x40C0C0C0};
    auto image = Filled(4, 2, straight);
    CairoSurface surface = image->GetSurface();
    EXPECT_EQ(SurfacePixel(surface.get(), 0, 0), 0xFF123456u);
    EXPECT_EQ(SurfacePixel(surface.get(), 3, 0), 0u);          // transparent: the colour is gone
    EXPECT_EQ(SurfacePixel(surface.get(), 0, 1), 0x80804020u); // 255, 128, 64 at half alpha
    const LockedBits bits = image->LockBits(false);
    ASSERT_TRUE(bits);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const uint32_t expected = straight[i];
        const uint32_t read = PixelAt(bits, i % 4, i / 4);
        if (expected >> 24 == 255)
            EXPECT_EQ(read, expected);
        else if (expected >> 24 == 0)
            EXPECT_EQ(read, 0u);
        else if (expected >> 24 >= 0x40) // below, few levels survive premultiplying
            EXPECT_LE(LargestChannelDifference(read, expected), 1);
        else
            EXPECT_EQ(read >> 24, expected >> 24);
    }
    image->UnlockBits();

    // Every valid premultiplied value (colour at most alpha) survives a write lock unchanged.
    auto every = Image::Create(256, 256, PixelFormat::Argb32);
    {
        CairoSurface target = every->GetSurface();
        cairo_surface_flush(target.get());
        unsigned char* data = cairo_image_surface_get_data(target.get());
        for (uint32_t a = 0; a < 256; ++a)
            for (uint32_t c = 0; c < 256; ++c) {
                const uint32_t p = std::min(c, a);
                reinterpret_cast<uint32_t*>(data + a * cairo_image_surface_get_stride(target.get()))[c] =
                    a << 24 | p << 16 | (a - p) << 8 | p / 2;
            }
        cairo_surface_mark_dirty(target.get());
    }
    std::vector<uint8_t> before(256 * 256 * 4);
    CairoSurface target = every->GetSurface();
    cairo_surface_flush(target.get());
    std::memcpy(before.data(), cairo_image_surface_get_data(target.get()), before.size());
    ASSERT_TRUE(every->LockBits(true));
    every->UnlockBits();
    cairo_surface_flush(target.get());
    EXPECT_EQ(std::memcmp(before.data(), cairo_image_surface_get_data(target.get()), before.size()), 0);
}

TEST(Image, LocksConvertToTheFormatAskedFor)
{
    // Opaque red, half-transparent white, dark grey, light grey.
    auto image = Filled(4, 1, {0xFFFF0000, 0x80FFFFFF, 0xFF404040, 0xFFC0C0C0});

    LockedBits rgb = image->LockBits(false, PixelFormat::Rgb32);
    ASSERT_TRUE(rgb);
    EXPECT_EQ(rgb.format, PixelFormat::Rgb32);
    EXPECT_EQ(PixelAt(rgb, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(rgb, 1, 0), 0xFFFFFFFFu);
    // One lock at a time.
    EXPECT_FALSE(image->LockBits(false));
    image->UnlockBits();

    LockedBits bilevel = image->LockBits(true, PixelFormat::Indexed1);
    ASSERT_TRUE(bilevel);
    EXPECT_EQ(bilevel.stride, 4);
    EXPECT_EQ(bilevel.scan0[0], 0x50); // red and dark grey are nearer black
    bilevel.scan0[0] = 0x80;           // written back: white, then black
    image->UnlockBits();
    LockedBits argb = image->LockBits(false);
    EXPECT_EQ(PixelAt(argb, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(PixelAt(argb, 1, 0), 0xFF000000u);
    EXPECT_EQ(PixelAt(argb, 3, 0), 0xFF000000u);
    image->UnlockBits();

    // There is no palette to convert into.
    EXPECT_FALSE(image->LockBits(false, PixelFormat::Indexed8));
    image->UnlockBits(); // harmless without a lock
    EXPECT_TRUE(image->LockBits(false));
    image->UnlockBits();

    // Writing through an RGB image's own rows, which are the surface's.
    auto opaque = Image::Create(2, 1, PixelFormat::Rgb32);
    LockedBits own = opaque->LockBits(true);
    SetPixel(own, 1, 0, 0x00336699);
    opaque->UnlockBits();
    own = opaque->LockBits(false, PixelFormat::Argb32);
    EXPECT_EQ(PixelAt(own, 0, 0), 0xFF000000u);
    EXPECT_EQ(PixelAt(own, 1, 0), 0xFF336699u);
    opaque->UnlockBits();
}

TEST(Image, IndexedImagesExpandOnceAndAgainAfterAChange)
{
    auto image = Image::Create(3, 2, PixelFormat::Indexed8, {0xFF0000FF, 0x80FF0000, 0xFF00FF00});
    LockedBits bits = image->LockBits(true);
    const uint8_t indices[2][3] = {{0, 1, 2}, {2, 7, 0}}; // 7 lies beyond the palette
    for (int y = 0; y < 2; ++y)
        std::memcpy(bits.scan0 + y * bits.stride, indices[y], 3);
    image->UnlockBits();

    CairoSurface first = image->GetSurface();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(image->GetSurface().get(), first.get()); // shared, not made again
    EXPECT_EQ(SurfacePixel(first.get(), 0, 0), 0xFF0000FFu);
    EXPECT_EQ(SurfacePixel(first.get(), 1, 0), 0x80800000u); // premultiplied
    EXPECT_EQ(SurfacePixel(first.get(), 1, 1), 0xFF00FF00u); // the last entry

    // Converted lock of the indices.
    bits = image->LockBits(false, PixelFormat::Argb32);
    EXPECT_EQ(PixelAt(bits, 1, 0), 0x80FF0000u);
    EXPECT_EQ(PixelAt(bits, 1, 1), 0xFF00FF00u);
    image->UnlockBits();

    // A write makes a new expansion; the one handed out before stays as it was.
    bits = image->LockBits(true);
    bits.scan0[0] = 2;
    image->UnlockBits();
    CairoSurface second = image->GetSurface();
    EXPECT_EQ(SurfacePixel(second.get(), 0, 0), 0xFF00FF00u);
    EXPECT_EQ(SurfacePixel(first.get(), 0, 0), 0xFF0000FFu);
    EXPECT_TRUE(image->SetPalette({0xFFFFFFFF}));
    EXPECT_EQ(SurfacePixel(image->GetSurface().get(), 2, 0), 0xFFFFFFFFu);

    // Several threads drawing a fresh image get one expansion.
    auto shared = Image::Create(64, 64, PixelFormat::Indexed1, {0xFF000000, 0xFFFF0000});
    std::vector<cairo_surface_t*> seen(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = shared->GetSurface().get(); });
    for (auto& thread : threads)
        thread.join();
    for (cairo_surface_t* surface : seen)
        EXPECT_EQ(surface, seen[0]);
}

// Decoded bytes become an indexed bitmap without a copy when their buffer fits it; a buffer with
// much more room (grown by doubling while decoding) is copied, so that the bitmap, which may live
// as long as the document, does not hold the spare room. The pixels are the same either way.
TEST(Image, IndexedImagesTakeOverBytesOnlyWhenTheirBufferFits)
{
    constexpr int kWidth = 1024, kHeight = 512; // rows need no padding
    constexpr size_t kSize = size_t{kWidth} * kHeight;
    const struct
    {
        const char* name;
        size_t room;
        bool takenOver;
    } cases[] = {
        {"exactly the bitmap", kSize, true},
        {"a little more", kSize + kSize / 16, true},
        {"twice the bitmap", 2 * kSize, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        bytes.reserve(c.room);
        for (size_t i = 0; i < kSize; ++i)
            bytes.push_back(static_cast<char>((i * 7) & 0xFF));
        const char* const buffer = bytes.data();
        auto image = Image::CreateIndexed8(kWidth, kHeight, std::move(bytes), {});
        ASSERT_TRUE(image->HasBitmap());
        EXPECT_EQ(reinterpret_cast<const char*>(image->GetIndexRows()) == buffer, c.takenOver);
        const uint8_t* rows = image->GetIndexRows();
        EXPECT_EQ(rows[0], 0);
        EXPECT_EQ(rows[kSize - 1], static_cast<uint8_t>(((kSize - 1) * 7) & 0xFF));
        EXPECT_EQ(rows[kWidth + 3], static_cast<uint8_t>(((kWidth + 3) * 7) & 0xFF));
    }
}

TEST(Image, OneBitImagesKeepABitPerPixel)
{
    auto image = Image::Create(10, 2, PixelFormat::Indexed1, {0xFFFFFFFF, 0xFF000000}); // 1 is black
    LockedBits bits = image->LockBits(true);
    ASSERT_EQ(bits.stride, 4);
    bits.scan0[0] = 0xA0;
    bits.scan0[1] = 0x40; // pixel 9
    bits.scan0[4] = 0xFF;
    image->UnlockBits();
    CairoSurface surface = image->GetSurface();
    EXPECT_EQ(SurfacePixel(surface.get(), 0, 0), 0xFF000000u);
    EXPECT_EQ(SurfacePixel(surface.get(), 1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(SurfacePixel(surface.get(), 2, 0), 0xFF000000u);
    EXPECT_EQ(SurfacePixel(surface.get(), 9, 0), 0xFF000000u);
    EXPECT_EQ(SurfacePixel(surface.get(), 8, 1), 0xFFFFFFFFu);

    // A clone as 32-bit pixels, and back to one bit: the nearer of black and white.
    auto argb = image->Clone(PixelFormat::Argb32);
    ASSERT_TRUE(argb->HasBitmap());
    EXPECT_EQ(argb->GetKind(), 0);
    bits = argb->LockBits(false);
    EXPECT_EQ(PixelAt(bits, 2, 0), 0xFF000000u);
    EXPECT_EQ(PixelAt(bits, 3, 0), 0xFFFFFFFFu);
    argb->UnlockBits();
    auto bilevel = argb->Clone(PixelFormat::Indexed1);
    bits = bilevel->LockBits(false);
    EXPECT_EQ(bits.scan0[0], 0x5F); // black is 0 in the new palette
    bilevel->UnlockBits();
    EXPECT_FALSE(argb->Clone(PixelFormat::Indexed8)->HasBitmap());
}

TEST(Image, ClonesAreCopiesOfTheirOwn)
{
    auto image = Filled(2, 2, {0xFF102030, 0x80FF0000, 0x00000000, 0xFFFFFFFF});
    image->SetResolution(300, 150);
    auto copy = image->Clone();
    EXPECT_EQ(copy->GetHorizontalResolution(), 300.0f);
    EXPECT_EQ(copy->GetVerticalResolution(), 150.0f);
    LockedBits bits = copy->LockBits(true);
    EXPECT_EQ(PixelAt(bits, 0, 0), 0xFF102030u);
    EXPECT_EQ(PixelAt(bits, 1, 0), 0x80FF0000u);
    SetPixel(bits, 0, 0, 0xFF000000);
    copy->UnlockBits();
    bits = image->LockBits(false);
    EXPECT_EQ(PixelAt(bits, 0, 0), 0xFF102030u);
    image->UnlockBits();

    auto indexed = Image::Create(2, 1, PixelFormat::Indexed8, {0xFF000000, 0xFFFFFFFF});
    auto indexedCopy = indexed->Clone();
    bits = indexedCopy->LockBits(true);
    bits.scan0[1] = 1;
    indexedCopy->UnlockBits();
    EXPECT_EQ(indexedCopy->GetPalette(), indexed->GetPalette());
    bits = indexed->LockBits(false);
    EXPECT_EQ(bits.scan0[1], 0);
    indexed->UnlockBits();
}

TEST(Image, ScaledDownCopiesAverageTheirBlocks)
{
    // A 1-bit picture four times the target's size: a checkerboard on the left half, white on the
    // right. Each target pixel is its block's average, at every phase of the pattern alike.
    auto source = Image::Create(16, 8, PixelFormat::Indexed1);
    {
        LockedBits bits = source->LockBits(true);
        ASSERT_TRUE(bits);
        for (int y = 0; y < 8; ++y) {
            bits.scan0[y * bits.stride] = static_cast<uint8_t>(y % 2 ? 0x55 : 0xAA);
            bits.scan0[y * bits.stride + 1] = 0xFF;
        }
        source->UnlockBits();
    }
    for (const PixelFormat format : {PixelFormat::Rgb32, PixelFormat::Argb32}) {
        auto target = Image::Create(4, 2, format);
        ASSERT_TRUE(source->DrawScaledInto(*target));
        LockedBits bits = target->LockBits(false);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 4; ++x) {
                const uint32_t grey = PixelAt(bits, x, y) & 0xFF;
                EXPECT_EQ(grey, x < 2 ? 128u : 255u) << x << ", " << y;
            }
        }
        target->UnlockBits();
    }
}

TEST(Image, ScaledCopiesFilterSmoothlyAndKeepTheirEdges)
{
    // Black and white columns, four times larger.
    auto source = Filled(2, 2, {0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF});
    auto target = Image::Create(8, 8, PixelFormat::Rgb32);
    ASSERT_TRUE(source->DrawScaledInto(*target));
    LockedBits bits = target->LockBits(false);
    for (int y = 0; y < 8; ++y) {
        EXPECT_EQ(PixelAt(bits, 0, y), 0xFF000000u) << y; // the edges do not fade
        EXPECT_EQ(PixelAt(bits, 7, y), 0xFFFFFFFFu) << y;
        int previous = -1;
        for (int x = 0; x < 8; ++x) {
            const int grey = static_cast<int>(PixelAt(bits, x, y) & 0xFF);
            EXPECT_GE(grey, previous) << x << ", " << y; // rising from black to white
            previous = grey;
        }
    }
    // Between the two columns, greys between.
    const int middle = static_cast<int>(PixelAt(bits, 3, 3) & 0xFF);
    EXPECT_GT(middle, 0);
    EXPECT_LT(middle, 255);
    target->UnlockBits();

    // The same size: the same pixels; an indexed target or none cannot be drawn into.
    auto same = Image::Create(2, 2, PixelFormat::Argb32);
    ASSERT_TRUE(source->DrawScaledInto(*same));
    bits = same->LockBits(false);
    EXPECT_EQ(PixelAt(bits, 0, 1), 0xFF000000u);
    EXPECT_EQ(PixelAt(bits, 1, 1), 0xFFFFFFFFu);
    same->UnlockBits();
    auto indexed = Image::Create(4, 4, PixelFormat::Indexed8);
    EXPECT_FALSE(source->DrawScaledInto(*indexed));
    EXPECT_FALSE(source->DrawScaledInto(*Image::Create(0, 0, PixelFormat::Argb32)));
    EXPECT_TRUE(indexed->DrawScaledInto(*same));
}
