#pragma once

// The device the canvas benchmarks make their page canvases compatible with: a screen of the
// given pixels per inch.
#include <cairo.h>

#include "engine/content/canvas/CairoHandles.h"
#include "engine/content/canvas/DeviceContext.h"

namespace ZelkBench {

class ScreenDevice final : public Zelk::IDeviceContext
{
public:
    explicit ScreenDevice(int dpi) : m_dpi(dpi) {}
    int32_t GetDeviceCaps(Zelk::DeviceCap cap) const override
    {
        return cap == Zelk::DeviceCap::LogPixelsX || cap == Zelk::DeviceCap::LogPixelsY ? m_dpi : 0;
    }
    cairo_surface_t* GetSurface() const override { return m_surface.get(); }

private:
    int m_dpi;
    Zelk::CairoSurface m_surface{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1)};
};

} // namespace ZelkBench
