#include "engine/content/canvas/MaskCompositing.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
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

#if defined(__SSE2__)
// Four pixels at a time in 16-bit lanes, as pixman's SSE2 code does: the same products, roundings
// and saturation as the scalar code above, so that both write the same bytes.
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

    // The colour through the four coverage bytes (the first in the lowest byte) over the pixels.
    void Composite(uint32_t coverage, uint32_t* pixels) const
    {
        __m128i m = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(coverage)), m_zero);
        m = _mm_unpacklo_epi16(m, m);
        const __m128i mLow = _mm_unpacklo_epi32(m, m), mHigh = _mm_unpackhi_epi32(m, m);
        const __m128i sLow = Multiply(m_colour, mLow), sHigh = Multiply(m_colour, mHigh);
        const __m128i destination = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
        const __m128i dLow = Multiply(_mm_unpacklo_epi8(destination, m_zero), Inverse(AlphaOf(sLow)));
        const __m128i dHigh = Multiply(_mm_unpackhi_epi8(destination, m_zero), Inverse(AlphaOf(sHigh)));
        const __m128i result = _mm_packus_epi16(_mm_adds_epu8(sLow, dLow), _mm_adds_epu8(sHigh, dHigh));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), result);
    }
    void Fill(uint32_t* pixels) const { _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), m_colours); }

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

void CompositeSolidThroughMask(uint32_t colour, const uint8_t* mask, int maskStride, int width, int height,
                               int left, int top, uint8_t* pixels, int pixelStride, const PixelBox& clip)
{
    // A transparent colour paints nothing whatever the coverage.
    if (colour == 0)
        return;
    const PixelBox box = PixelBox{left, top, left + width, top + height}.Intersect(clip);
    if (box.IsEmpty())
        return;
    const bool opaque = (colour >> 24) == 0xFF;
    const int count = box.x1 - box.x0;
#if defined(__SSE2__)
    const FourPixels four(colour);
#endif
    for (int y = box.y0; y < box.y1; ++y) {
        const uint8_t* coverage = mask + static_cast<std::ptrdiff_t>(y - top) * maskStride + (box.x0 - left);
        auto* row = reinterpret_cast<uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * pixelStride) + box.x0;
        int x = 0;
        for (; x + 4 <= count; x += 4) {
            // Much of a glyph's box is bare, and much of the rest fully covered.
            uint32_t m;
            std::memcpy(&m, coverage + x, sizeof m);
            if (m == 0)
                continue;
#if defined(__SSE2__)
            if (opaque && m == 0xFFFFFFFFu)
                four.Fill(row + x);
            else
                four.Composite(m, row + x);
#else
            for (int i = 0; i < 4; ++i) {
                const uint32_t c = coverage[x + i];
                if (c == 0xFF)
                    row[x + i] = opaque ? colour : Over(colour, row[x + i]);
                else if (c != 0)
                    row[x + i] = Over(Multiply(colour, c), row[x + i]);
            }
#endif
        }
        for (; x < count; ++x) {
            const uint32_t m = coverage[x];
            if (m == 0xFF)
                row[x] = opaque ? colour : Over(colour, row[x]);
            else if (m != 0)
                row[x] = Over(Multiply(colour, m), row[x]);
        }
    }
}

} // namespace Zelk
