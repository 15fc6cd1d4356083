#pragma once

// A picture drawn much smaller than its samples is averaged down block by block before cairo
// filters it, instead of being expanded to full-size 32-bit pixels first: a scanned page's 1-bit
// mask of a hundred million samples becomes a few megabytes of coverage. The factors follow the
// device scale, so that the reduced picture keeps one to two pixels per device pixel in each
// direction. The image is only read (by several drawing threads at once if need be); the surface
// made is the caller's.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/content/canvas/CairoHandles.h"

namespace Zelk {

class Image;

struct ImageReduction
{
    int32_t x = 1; // samples per reduced pixel along a row
    int32_t y = 1; // and down a column
    bool Reduces() const { return x > 1 || y > 1; }
    bool operator==(const ImageReduction&) const = default;
};

// The reduction of a picture of width × height samples drawn at scaleX and scaleY device pixels
// per sample along its rows and its columns: none for pictures of up to 65,536 samples, and none
// in a direction drawn at half its size or more.
ImageReduction ReductionFor(uint32_t width, uint32_t height, double scaleX, double scaleY);

// What a sample's colour becomes before it is averaged (straight ARGB in and out).
using SampleColours = std::function<uint32_t(uint32_t)>;

// The picture reduced: premultiplied ARGB32 of ceil(width / x) × ceil(height / y) pixels, each the
// average of its block (the last row and column over the samples there are). colours, when given,
// applies to every sample first, for an indexed picture once to each palette entry. Null without a
// bitmap, without memory, or when stopped (asked between rows) says so.
CairoSurface ReduceImage(const Image& image, ImageReduction reduction, const SampleColours& colours,
                         const std::function<bool()>& stopped);

// One axis of a resampling onto device pixels: count device pixels, sample u of the picture at
// device position origin + scale × u (scale may be negative, a mirrored picture).
struct ResampleAxis
{
    int32_t count = 0;
    double origin = 0.0;
    double scale = 1.0;
};

// Premultiplied ARGB32 or RGB24 pixels resampled onto device pixels, a band of rows at a time: each
// device pixel the average of the area of pixels it covers (of the part it covers, at the picture's
// edges; the nearest pixel where it covers none). For pictures drawn smaller than their pixels, so
// that they can be drawn one to one without a device-sized copy. The pixels are borrowed and must
// outlive the resampler; they are read, never written.
class PixelResampler
{
public:
    PixelResampler(cairo_surface_t* pixels, const ResampleAxis& across, const ResampleAxis& down);

    // False when an axis is unusable or the pixels cannot be read.
    explicit operator bool() const { return m_rows != nullptr; }
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }

    // Device rows first .. first + count - 1 (within Height()) as premultiplied ARGB32 into rows of
    // stride bytes, each at least Width() pixels. Source rows narrowed for the last row written
    // are reused, so bands asked for in order narrow each source row once.
    void WriteRows(int32_t first, int32_t count, uint8_t* out, int32_t stride);

    // For each device pixel along an axis, the samples it covers and the share of each (see the
    // source).
    struct Taps
    {
        std::vector<int32_t> first;  // first sample of each device pixel
        std::vector<int32_t> offset; // index of its first weight; one more at the end
        std::vector<uint32_t> weights;
    };

private:
    void Narrow(int32_t y, uint32_t* into) const;

    const uint8_t* m_rows = nullptr;
    int32_t m_stride = 0;
    uint32_t m_fill = 0; // opaque pixels take alpha 255
    int32_t m_width = 0, m_height = 0;
    Taps m_columns, m_lines;
    // The narrowed source rows the last device row needed.
    std::vector<uint32_t> m_narrowed, m_kept;
    int32_t m_narrowedFirst = 0, m_narrowedCount = 0;
    std::vector<uint64_t> m_sums;
};

} // namespace Zelk
