#pragma once

// IDeviceContext: what a canvas needs of a device it draws on (a window, a printer): the
// device's metrics and a cairo image surface to paint on. The GUI implements it for its windows
// and printers; the canvas borrows it, so the device outlives every canvas made on it.
// DeviceMetrics is the canvas's own copy of those metrics, kept by canvases that outlive the
// device they were made compatible with.
#include <cstdint>

typedef struct _cairo_surface cairo_surface_t;

namespace Zelk {

// The metrics a canvas reads, by the names of the device capabilities they stand for.
enum class DeviceCap
{
    HorzRes,    // width in pixels
    VertRes,    // height in pixels
    HorzSize,   // width in millimetres
    VertSize,   // height in millimetres
    LogPixelsX, // logical pixels per inch across
    LogPixelsY, // logical pixels per inch down
};

class IDeviceContext
{
public:
    virtual ~IDeviceContext() = default;
    virtual int32_t GetDeviceCaps(DeviceCap cap) const = 0;
    // The surface to paint on, borrowed: an ARGB32 or RGB24 image surface; null when the device
    // offers none, and a canvas made on it then draws nothing.
    virtual cairo_surface_t* GetSurface() const = 0;
};

struct DeviceMetrics
{
    float horzRes = 0.0f;
    float vertRes = 0.0f;
    float horzSize = 0.0f;
    float vertSize = 0.0f;
    float logPixelsX = 0.0f;
    float logPixelsY = 0.0f;

    static DeviceMetrics Of(const IDeviceContext& device)
    {
        auto cap = [&](DeviceCap which) { return static_cast<float>(device.GetDeviceCaps(which)); };
        return {cap(DeviceCap::HorzRes),  cap(DeviceCap::VertRes),    cap(DeviceCap::HorzSize),
                cap(DeviceCap::VertSize), cap(DeviceCap::LogPixelsX), cap(DeviceCap::LogPixelsY)};
    }
};

} // namespace Zelk
