#pragma once

// Painting one colour through an A8 coverage mask onto premultiplied ARGB32 pixels, written out
// for text: cairo's own mask operation costs a few microseconds of set-up per call, longer than a
// glyph of body text takes to paint. The arithmetic is the one cairo's image backend (pixman)
// uses for the OVER operator with a solid source and an A8 mask, so that the bytes written are
// the bytes cairo would write.
#include <algorithm>
#include <cstdint>

namespace Zelk {

// A box of whole device pixels: x0 <= x < x1, y0 <= y < y1.
struct PixelBox
{
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;

    bool IsEmpty() const { return x1 <= x0 || y1 <= y0; }
    PixelBox Intersect(const PixelBox& other) const;
    // The least box holding both (an empty one adds nothing). Inline: glyph drawing grows a box
    // by every glyph.
    PixelBox Union(const PixelBox& other) const
    {
        if (other.IsEmpty())
            return *this;
        if (IsEmpty())
            return other;
        return {std::min(x0, other.x0), std::min(y0, other.y0), std::max(x1, other.x1),
                std::max(y1, other.y1)};
    }
    bool operator==(const PixelBox& other) const = default;
};

// The premultiplied ARGB32 pixel cairo makes of a colour given as straight red, green, blue and
// alpha from 0 to 1 (as cairo_set_source_rgba takes them).
uint32_t PremultipliedPixel(double red, double green, double blue, double alpha);

// Paints the premultiplied colour with OVER through the mask (width × height coverage bytes in
// rows of maskStride) placed with its top-left pixel at (left, top) of the pixels (rows of
// pixelStride bytes), touching only the pixels inside clip. Takes the fastest of the routes below
// that the processor has.
void CompositeSolidThroughMask(uint32_t colour, const uint8_t* mask, int maskStride, int width, int height,
                               int left, int top, uint8_t* pixels, int pixelStride, const PixelBox& clip);

// The ways the compositing is done, all writing the same bytes: plain integer arithmetic on any
// processor, four pixels at a time with SSE2, eight at a time with AVX2 (x86-64 only).
enum class MaskCompositor
{
    Portable,
    Sse2,
    Avx2,
};

// Whether this build and this processor can take the route.
bool IsMaskCompositorAvailable(MaskCompositor route);

// As CompositeSolidThroughMask, by the route given, which must be available (so that tests hold
// the routes to one another).
void CompositeSolidThroughMaskBy(MaskCompositor route, uint32_t colour, const uint8_t* mask, int maskStride,
                                 int width, int height, int left, int top, uint8_t* pixels, int pixelStride,
                                 const PixelBox& clip);

} // namespace Zelk
