#pragma once

// A device for the canvas tests: an ARGB32 surface of its own and metrics chosen by the test,
// with readers of its pixels (straight ARGB) for the checks.
#include <cairo.h>

#include <cstdint>

#include "engine/content/canvas/CairoHandles.h"
#include "engine/content/canvas/DeviceContext.h"

namespace Zelk::Test {

class FakeDevice final : public IDeviceContext
{
public:
    FakeDevice(int width, int height, int dpi = 96)
        : m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)), m_width(width),
          m_height(height), m_dpi(dpi)
    {
    }

    int32_t GetDeviceCaps(DeviceCap cap) const override
    {
        switch (cap) {
        case DeviceCap::HorzRes:
            return m_width;
        case DeviceCap::VertRes:
            return m_height;
        case DeviceCap::HorzSize:
            return m_width * 254 / (m_dpi * 10);
        case DeviceCap::VertSize:
            return m_height * 254 / (m_dpi * 10);
        case DeviceCap::LogPixelsX:
        case DeviceCap::LogPixelsY:
            return m_dpi;
        }
        return 0;
    }
    cairo_surface_t* GetSurface() const override { return m_surface.get(); }

    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    CairoSurface m_surface;
    int m_width;
    int m_height;
    int m_dpi;
};

// The pixel of an ARGB32 or RGB24 surface as stored (premultiplied ARGB).
inline uint32_t PixelAt(cairo_surface_t* surface, int x, int y)
{
    cairo_surface_flush(surface);
    const unsigned char* row =
        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    return reinterpret_cast<const uint32_t*>(row)[x];
}

inline void SetPixelAt(cairo_surface_t* surface, int x, int y, uint32_t premultiplied)
{
    cairo_surface_flush(surface);
    unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    reinterpret_cast<uint32_t*>(row)[x] = premultiplied;
    cairo_surface_mark_dirty(surface);
}

} // namespace Zelk::Test
