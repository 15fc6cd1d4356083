#include "engine/content/canvas/MaskCompositing.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// The eight-pixel route is built for x86-64 whatever the build's baseline, and taken only on a
// processor that has AVX2.
#define ZELK_MASK_AVX2 1
#define ZELK_TARGET_AVX2 __attribute__((target("avx2")))
#endif

namespace Zelk {

namespace {

constexpr uint32_t kRedBlue = 0x00FF00FFu;

// Each channel of x times a / 255, rounded as pixman rounds: t = c·a + 128, (t + t / 256) / 256.
inline uint32_t Multiply(uint32_t x, uint32_t a)
{
    uint32_t rb = (x & kRedBlue) * a + 0x00800080u;
    rb = ((rb + ((rb >> 8) & kRedBlue)) >> 8) & kRedBlue;
    uint32_t ag = ((x >> 8) & kRedBlue) * a + 0x00800080u;
    ag = (ag + ((ag >> 8) & kRedBlue)) & ~kRedBlue;
    return rb | ag;
}

// Each channel of x plus y, saturating at 255.
inline uint32_t AddSaturated(uint32_t x, uint32_t y)
{
    uint32_t rb = (x & kRedBlue) + (y & kRedBlue);
    rb |= 0x01000100u - ((rb >> 8) & kRedBlue);
    uint32_t ag = ((x >> 8) & kRedBlue) + ((y >> 8) & kRedBlue);
    ag |= 0x01000100u - ((ag >> 8) & kRedBlue);
    return (rb & kRedBlue) | ((ag & kRedBlue) << 8);
}

// source OVER destination, both premultiplied.
inline uint32_t Over(uint32_t source, uint32_t destination)
{
    return AddSaturated(Multiply(destination, 255u - (source >> 24)), source);
}

// cairo keeps a colour's channels, premultiplied, as 16-bit values and hands their high bytes to
// pixman.
inline uint32_t ChannelByte(double value)
{
    const double clamped = std::clamp(value, 0.0, 1.0);
    return static_cast<uint32_t>(static_cast<uint16_t>(clamped * 65535.0 + 0.5)) >> 8;
}

// The coverage bytes of a row and its pixels from the box's left edge, count of each, for every
// row of the box.
template <class Span>
inline void ForEachRow(const uint8_t* mask, int maskStride, int left, int top, uint8_t* pixels,
                       int pixelStride, const PixelBox& box, Span&& span)
{
    const int count = box.x1 - box.x0;
    const uint8_t* coverage = mask + static_cast<std::ptrdiff_t>(box.y0 - top) * maskStride + (box.x0 - left);
    uint8_t* row =
        pixels + static_cast<std::ptrdiff_t>(box.y0) * pixelStride + static_cast<std::ptrdiff_t>(box.x0) * 4;
    for (int y = box.y0; y < box.y1; ++y, coverage += maskStride, row += pixelStride)
        span(coverage, reinterpret_cast<uint32_t*>(row), count);
}

void CompositePortable(uint32_t colour, const uint8_t* mask, int maskStride, int left, int top,
                       uint8_t* pixels, int pixelStride, const PixelBox& box)
{
    const bool opaque = (colour >> 24) == 0xFF;
    ForEachRow(mask, maskStride, left, top, pixels, pixelStride, box,
               [&](const uint8_t* coverage, uint32_t* row, int count) {
                   for (int x = 0; x < count; ++x) {
                       const uint32_t m = coverage[x];
                       if (m == 0xFF)
                           row[x] = opaque ? colour : Over(colour, row[x]);
                       else if (m != 0)
                           row[x] = Over(Multiply(colour, m), row[x]);
                   }
               });
}

#if defined(__SSE2__)
// Four pixels at a time in 16-bit lanes, as pixman's SSE2 code does: the same products, roundings
// and saturation as the portable code, so that both write the same bytes. An opaque colour
// through coverage m has alpha m exactly, so the destination's factor is 255 − m, taken from
// the coverage instead of the product's alpha.
class FourPixels
{
public:
    explicit FourPixels(uint32_t colour)
        : m_zero(_mm_setzero_si128()), m_0080(_mm_set1_epi16(0x0080)), m_0101(_mm_set1_epi16(0x0101)),
          m_00ff(_mm_set1_epi16(0x00FF)),
          m_colour(_mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour)), _mm_setzero_si128())),
          m_colours(_mm_set1_epi32(static_cast<int>(colour)))
    {
    }

    // The colour through four coverage bytes (the first in the lowest byte) over four pixels.
    template <bool kOpaque> __m128i Blend(uint32_t coverage, __m128i destination) const
    {
        __m128i m = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(coverage)), m_zero);
        m = _mm_unpacklo_epi16(m, m);
        const __m128i mLow = _mm_unpacklo_epi32(m, m), mHigh = _mm_unpackhi_epi32(m, m);
        const __m128i sLow = Multiply(m_colour, mLow), sHigh = Multiply(m_colour, mHigh);
        const __m128i keepLow = Inverse(kOpaque ? mLow : AlphaOf(sLow));
        const __m128i keepHigh = Inverse(kOpaque ? mHigh : AlphaOf(sHigh));
        const __m128i dLow = Multiply(_mm_unpacklo_epi8(destination, m_zero), keepLow);
        const __m128i dHigh = Multiply(_mm_unpackhi_epi8(destination, m_zero), keepHigh);
        return _mm_packus_epi16(_mm_adds_epu8(sLow, dLow), _mm_adds_epu8(sHigh, dHigh));
    }
    // Four coverage bytes from the row on: bare ones leave the pixels as they are, full ones of an
    // opaque colour set them.
    template <bool kOpaque> void Composite(const uint8_t* coverage, uint32_t* pixels) const
    {
        uint32_t m;
        std::memcpy(&m, coverage, sizeof m);
        if (m == 0)
            return;
        if (kOpaque && m == 0xFFFFFFFFu) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), m_colours);
            return;
        }
        const __m128i destination = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), Blend<kOpaque>(m, destination));
    }
    // The last one to three pixels of a row, read and written alone.
    template <bool kOpaque> void CompositeEnd(const uint8_t* coverage, uint32_t* pixels, int count) const
    {
        uint32_t m = coverage[0];
        if (count > 1)
            m |= uint32_t{coverage[1]} << 8;
        if (count > 2)
            m |= uint32_t{coverage[2]} << 16;
        if (m == 0)
            return;
        __m128i destination = _mm_cvtsi32_si128(static_cast<int>(pixels[0]));
        if (count > 1)
            destination = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels));
        if (count > 2)
            destination = _mm_unpacklo_epi64(destination, _mm_cvtsi32_si128(static_cast<int>(pixels[2])));
        const __m128i result = Blend<kOpaque>(m, destination);
        if (count == 1) {
            pixels[0] = static_cast<uint32_t>(_mm_cvtsi128_si32(result));
            return;
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pixels), result);
        if (count > 2)
            pixels[2] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(result, 8)));
    }
    // A row's pixels from x to count, four at a time and then the last few.
    template <bool kOpaque> void CompositeFrom(int x, const uint8_t* coverage, uint32_t* row, int count) const
    {
        for (; x + 4 <= count; x += 4)
            Composite<kOpaque>(coverage + x, row + x);
        if (x < count)
            CompositeEnd<kOpaque>(coverage + x, row + x, count - x);
    }

private:
    __m128i Multiply(__m128i data, __m128i factor) const
    {
        return _mm_mulhi_epu16(_mm_adds_epu16(_mm_mullo_epi16(data, factor), m_0080), m_0101);
    }
    static __m128i AlphaOf(__m128i pixels)
    {
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels, 0xFF), 0xFF);
    }
    __m128i Inverse(__m128i alpha) const { return _mm_xor_si128(alpha, m_00ff); }

    __m128i m_zero, m_0080, m_0101, m_00ff;
    __m128i m_colour;  // the colour in 16-bit lanes, twice
    __m128i m_colours; // the colour in four pixels
};

template <bool kOpaque>
void CompositeSse2(uint32_t colour, const uint8_t* mask, int maskStride, int left, int top, uint8_t* pixels,
                   int pixelStride, const PixelBox& box)
{
    const FourPixels four(colour);
    ForEachRow(mask, maskStride, left, top, pixels, pixelStride, box,
               [&](const uint8_t* coverage, uint32_t* row, int count) {
                   four.CompositeFrom<kOpaque>(0, coverage, row, count);
               });
}
#endif

#if defined(ZELK_MASK_AVX2)
// Eight pixels at a time: the same lanes as FourPixels in the two halves of a 256-bit register
// (pixels 0, 1, 4, 5 in the low unpacking, 2, 3, 6, 7 in the high one).
struct EightPixels
{
    __m256i zero, k0080, k0101, k00ff;
    __m256i colour;     // the colour in 16-bit lanes, four times
    __m256i colours;    // the colour in eight pixels
    __m256i spreadLow;  // coverage bytes 0, 1, 4, 5 to the lanes of their pixels' channels
    __m256i spreadHigh; // coverage bytes 2, 3, 6, 7 likewise
};

ZELK_TARGET_AVX2 inline EightPixels MakeEightPixels(uint32_t colour)
{
    EightPixels eight;
    eight.zero = _mm256_setzero_si256();
    eight.k0080 = _mm256_set1_epi16(0x0080);
    eight.k0101 = _mm256_set1_epi16(0x0101);
    eight.k00ff = _mm256_set1_epi16(0x00FF);
    eight.colours = _mm256_set1_epi32(static_cast<int>(colour));
    eight.colour = _mm256_unpacklo_epi8(eight.colours, eight.zero);
    // A byte index with its top bit set gives zero: each coverage byte fills the low bytes of the
    // four 16-bit lanes of its pixel.
    constexpr char z = -1;
    eight.spreadLow = _mm256_setr_epi8(0, z, 0, z, 0, z, 0, z, 1, z, 1, z, 1, z, 1, z, //
                                       4, z, 4, z, 4, z, 4, z, 5, z, 5, z, 5, z, 5, z);
    eight.spreadHigh = _mm256_setr_epi8(2, z, 2, z, 2, z, 2, z, 3, z, 3, z, 3, z, 3, z, //
                                        6, z, 6, z, 6, z, 6, z, 7, z, 7, z, 7, z, 7, z);
    return eight;
}

ZELK_TARGET_AVX2 inline __m256i Multiply8(const EightPixels& eight, __m256i data, __m256i factor)
{
    return _mm256_mulhi_epu16(_mm256_adds_epu16(_mm256_mullo_epi16(data, factor), eight.k0080), eight.k0101);
}

ZELK_TARGET_AVX2 inline __m256i AlphaOf8(__m256i pixels)
{
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(pixels, 0xFF), 0xFF);
}

template <bool kOpaque>
ZELK_TARGET_AVX2 inline void Composite8(const EightPixels& eight, const uint8_t* coverage, uint32_t* pixels)
{
    uint64_t m;
    std::memcpy(&m, coverage, sizeof m);
    if (m == 0)
        return;
    auto* at = reinterpret_cast<__m256i*>(pixels);
    if (kOpaque && m == ~uint64_t{0}) {
        _mm256_storeu_si256(at, eight.colours);
        return;
    }
    const __m256i spread = _mm256_set1_epi64x(static_cast<long long>(m));
    const __m256i mLow = _mm256_shuffle_epi8(spread, eight.spreadLow);
    const __m256i mHigh = _mm256_shuffle_epi8(spread, eight.spreadHigh);
    const __m256i sLow = Multiply8(eight, eight.colour, mLow), sHigh = Multiply8(eight, eight.colour, mHigh);
    const __m256i keepLow = _mm256_xor_si256(kOpaque ? mLow : AlphaOf8(sLow), eight.k00ff);
    const __m256i keepHigh = _mm256_xor_si256(kOpaque ? mHigh : AlphaOf8(sHigh), eight.k00ff);
    const __m256i destination = _mm256_loadu_si256(at);
    const __m256i dLow = Multiply8(eight, _mm256_unpacklo_epi8(destination, eight.zero), keepLow);
    const __m256i dHigh = Multiply8(eight, _mm256_unpackhi_epi8(destination, eight.zero), keepHigh);
    _mm256_storeu_si256(at,
                        _mm256_packus_epi16(_mm256_adds_epu8(sLow, dLow), _mm256_adds_epu8(sHigh, dHigh)));
}

template <bool kOpaque>
ZELK_TARGET_AVX2 void CompositeAvx2(uint32_t colour, const uint8_t* mask, int maskStride, int left, int top,
                                    uint8_t* pixels, int pixelStride, const PixelBox& box)
{
    const EightPixels eight = MakeEightPixels(colour);
    const FourPixels four(colour);
    const int count = box.x1 - box.x0;
    const uint8_t* coverage = mask + static_cast<std::ptrdiff_t>(box.y0 - top) * maskStride + (box.x0 - left);
    uint8_t* row =
        pixels + static_cast<std::ptrdiff_t>(box.y0) * pixelStride + static_cast<std::ptrdiff_t>(box.x0) * 4;
    for (int y = box.y0; y < box.y1; ++y, coverage += maskStride, row += pixelStride) {
        auto* rowPixels = reinterpret_cast<uint32_t*>(row);
        int x = 0;
        for (; x + 8 <= count; x += 8)
            Composite8<kOpaque>(eight, coverage + x, rowPixels + x);
        four.CompositeFrom<kOpaque>(x, coverage, rowPixels, count);
    }
}
#endif

} // namespace

PixelBox PixelBox::Intersect(const PixelBox& other) const
{
    return {std::max(x0, other.x0), std::max(y0, other.y0), std::min(x1, other.x1), std::min(y1, other.y1)};
}

uint32_t PremultipliedPixel(double red, double green, double blue, double alpha)
{
    // Each value is kept to 0..1 first, as cairo keeps a source colour's.
    const auto unit = [](double value) { return std::clamp(value, 0.0, 1.0); };
    alpha = unit(alpha);
    return ChannelByte(alpha) << 24 | ChannelByte(unit(red) * alpha) << 16 |
           ChannelByte(unit(green) * alpha) << 8 | ChannelByte(unit(blue) * alpha);
}

bool IsMaskCompositorAvailable(MaskCompositor route)
{
    switch (route) {
    case MaskCompositor::Portable:
        return true;
    case MaskCompositor::Sse2:
#if defined(__SSE2__)
        return true;
#else
        return false;
#endif
    case MaskCompositor::Avx2:
#if defined(ZELK_MASK_AVX2) && defined(__SSE2__)
        return __builtin_cpu_supports("avx2");
#else
        return false;
#endif
    }
    return false;
}

void CompositeSolidThroughMaskBy(MaskCompositor route, uint32_t colour, const uint8_t* mask, int maskStride,
                                 int width, int height, int left, int top, uint8_t* pixels, int pixelStride,
                                 const PixelBox& clip)
{
    // A transparent colour paints nothing whatever the coverage.
    if (colour == 0)
        return;
    const PixelBox box = PixelBox{left, top, left + width, top + height}.Intersect(clip);
    if (box.IsEmpty())
        return;
    const bool opaque = (colour >> 24) == 0xFF;
    switch (route) {
    case MaskCompositor::Portable:
        break;
    case MaskCompositor::Sse2:
#if defined(__SSE2__)
        if (opaque)
            CompositeSse2<true>(colour, mask, maskStride, left, top, pixels, pixelStride, box);
        else
            CompositeSse2<false>(colour, mask, maskStride, left, top, pixels, pixelStride, box);
        return;
#else
        break;
#endif
    case MaskCompositor::Avx2:
#if defined(ZELK_MASK_AVX2) && defined(__SSE2__)
        if (opaque)
            CompositeAvx2<true>(colour, mask, maskStride, left, top, pixels, pixelStride, box);
        else
            CompositeAvx2<false>(colour, mask, maskStride, left, top, pixels, pixelStride, box);
        return;
#else
        break;
#endif
    }
    CompositePortable(colour, mask, maskStride, left, top, pixels, pixelStride, box);
}

void CompositeSolidThroughMask(uint32_t colour, const uint8_t* mask, int maskStride, int width, int height,
                               int left, int top, uint8_t* pixels, int pixelStride, const PixelBox& clip)
{
    static const MaskCompositor best = IsMaskCompositorAvailable(MaskCompositor::Avx2) ? MaskCompositor::Avx2
                                       : IsMaskCompositorAvailable(MaskCompositor::Sse2)
                                           ? MaskCompositor::Sse2
                                           : MaskCompositor::Portable;
    CompositeSolidThroughMaskBy(best, colour, mask, maskStride, width, height, left, top, pixels, pixelStride,
                                clip);
}

} // namespace Zelk
