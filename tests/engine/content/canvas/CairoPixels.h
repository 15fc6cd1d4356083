#pragma once

// A small ARGB32 cairo image surface to draw on in the canvas tests, with its context and
// readers of its pixels as straight ARGB and of coverage.
#include <cairo.h>

#include <cstdint>

#include "engine/content/canvas/CairoHandles.h"

namespace Zelk::Test {

class CairoPixels
{
public:
    CairoPixels(int width, int height)
        : m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
          m_context(cairo_create(m_surface.get())), m_width(width), m_height(height)
    {
    }

    cairo_t* Context() const { return m_context.get(); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // The pixel as cairo stores it: premultiplied ARGB.
    uint32_t Premultiplied(int x, int y) const
    {
        cairo_surface_flush(m_surface.get());
        const unsigned char* row = cairo_image_surface_get_data(m_surface.get()) +
                                   y * cairo_image_surface_get_stride(m_surface.get());
        return reinterpret_cast<const uint32_t*>(row)[x];
    }
    int Alpha(int x, int y) const { return static_cast<int>(Premultiplied(x, y) >> 24); }
    // The pixel with its colour divided by its alpha again (0 when transparent).
    uint32_t Straight(int x, int y) const
    {
        const uint32_t p = Premultiplied(x, y);
        const uint32_t a = p >> 24;
        if (a == 0)
            return 0;
        auto channel = [&](int shift) { return (((p >> shift) & 0xFF) * 255 + a / 2) / a; };
        return a << 24 | channel(16) << 16 | channel(8) << 8 | channel(0);
    }
    // The sum of the alpha of a column or a row, in pixels (255 is one whole pixel).
    double ColumnCoverage(int x) const
    {
        double sum = 0;
        for (int y = 0; y < m_height; ++y)
            sum += Alpha(x, y);
        return sum / 255.0;
    }
    double RowCoverage(int y) const
    {
        double sum = 0;
        for (int x = 0; x < m_width; ++x)
            sum += Alpha(x, y);
        return sum / 255.0;
    }

private:
    CairoSurface m_surface;
    CairoContext m_context;
    int m_width;
    int m_height;
};

// Whether two ARGB pixels differ by at most tolerance in every channel.
inline bool NearPixel(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift : {24, 16, 8, 0}) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance)
            return false;
    }
    return true;
}

} // namespace Zelk::Test
