#include "engine/content/canvas/ImageReduction.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/content/canvas/StoredPixels.h"
#include "engine/content/images/Image.h"

namespace Zelk {

namespace {

// Smaller pictures cost cairo little to filter as they are.
constexpr uint64_t kReduceAbove = 65536;
// Sums of 255 over 256 × 256 samples fit 32 bits; a picture shrunk further is tiny anyway.
constexpr int32_t kMaxFactor = 256;

int32_t FactorFor(double scale, uint32_t samples)
{
    if (!std::isfinite(scale) || !(scale > 0.0) || scale >= 0.5)
        return 1;
    const double factor = std::ceil(1.0 / (2.0 * scale));
    return static_cast<int32_t>(
        std::clamp(factor, 1.0, static_cast<double>(std::min<uint32_t>(kMaxFactor, samples))));
}

// The set bits of a 1-bit row (leftmost pixel in the high bit) from begin up to end.
uint32_t CountOnes(const uint8_t* row, int32_t begin, int32_t end)
{
    uint32_t count = 0;
    int32_t x = begin;
    auto bit = [row](int32_t at) { return static_cast<uint32_t>(row[at >> 3] >> (7 - (at & 7))) & 1u; };
    for (; x < end && (x & 7) != 0; ++x)
        count += bit(x);
    for (; x + 8 <= end; x += 8)
        count += static_cast<uint32_t>(std::popcount(row[x >> 3]));
    for (; x < end; ++x)
        count += bit(x);
    return count;
}

// Channel sums of one reduced row, B G R A per reduced pixel.
inline void Add(uint32_t* sum, uint32_t pixel)
{
    sum[0] += pixel & 0xFF;
    sum[1] += (pixel >> 8) & 0xFF;
    sum[2] += (pixel >> 16) & 0xFF;
    sum[3] += pixel >> 24;
}

// Weights of a resampling tap, in units of 1 / 256: a weighted channel fits 16 bits.
constexpr uint32_t kWholeWeight = 256;

// For each device pixel along an axis, the samples it covers and the share of each, the shares of
// one pixel adding up to kWholeWeight (a pixel the picture covers only in part averages that part).
using AreaTaps = PixelResampler::Taps;

// The four channels of p in the low bytes of four 16-bit lanes, so that one multiplication by a
// weight scales them all, and weighted sums of them stay within their lanes.
inline uint64_t Lanes(uint32_t p)
{
    return (static_cast<uint64_t>(p & 0xFF00FF00u) << 24) | (p & 0x00FF00FFu);
}

// The four channels back from the lanes of their weighted sums, rounded.
inline uint32_t Packed(uint64_t sums)
{
    const uint64_t v = ((sums + 0x0080008000800080u) >> 8) & 0x00FF00FF00FF00FFu;
    return static_cast<uint32_t>(v | (v >> 24));
}

AreaTaps AreaTapsFor(int32_t samples, const ResampleAxis& axis)
{
    AreaTaps taps;
    const auto last = static_cast<double>(samples);
    for (int32_t j = 0; j < axis.count; ++j) {
        const double a = (j - axis.origin) / axis.scale, b = (j + 1 - axis.origin) / axis.scale;
        const double begin = std::clamp(std::min(a, b), 0.0, last),
                     end = std::clamp(std::max(a, b), 0.0, last);
        const auto i0 = std::min(static_cast<int32_t>(std::floor(begin)), samples - 1);
        const auto i1 = std::max(i0 + 1, std::min(static_cast<int32_t>(std::ceil(end)), samples));
        taps.first.push_back(i0);
        taps.offset.push_back(static_cast<int32_t>(taps.weights.size()));
        const auto start = static_cast<std::ptrdiff_t>(taps.weights.size());
        const double span = end - begin;
        uint32_t total = 0;
        for (int32_t i = i0; i < i1; ++i) {
            const double overlap = std::min(end, i + 1.0) - std::max(begin, static_cast<double>(i));
            const auto weight =
                span > 0.0 ? static_cast<uint32_t>(std::lround(std::max(overlap, 0.0) / span * kWholeWeight))
                           : 0u;
            taps.weights.push_back(weight);
            total += weight;
        }
        // Rounding is settled on the largest share, so that a flat area stays flat.
        *std::max_element(taps.weights.begin() + start, taps.weights.end()) += kWholeWeight - total;
    }
    taps.offset.push_back(static_cast<int32_t>(taps.weights.size()));
    return taps;
}

} // namespace

PixelResampler::PixelResampler(cairo_surface_t* pixels, const ResampleAxis& across, const ResampleAxis& down)
{
    cairo_surface_flush(pixels);
    const int32_t fromWidth = cairo_image_surface_get_width(pixels);
    const int32_t fromHeight = cairo_image_surface_get_height(pixels);
    const uint8_t* rows = cairo_image_surface_get_data(pixels);
    const auto usable = [](const ResampleAxis& axis) {
        return axis.count >= 1 && std::isfinite(axis.origin) && std::isfinite(axis.scale) &&
               axis.scale != 0.0;
    };
    if (!rows || fromWidth < 1 || fromHeight < 1 || !usable(across) || !usable(down))
        return;
    m_rows = rows;
    m_stride = cairo_image_surface_get_stride(pixels);
    m_fill = cairo_image_surface_get_format(pixels) == CAIRO_FORMAT_RGB24 ? 0xFF000000u : 0u;
    m_width = across.count;
    m_height = down.count;
    m_columns = AreaTapsFor(fromWidth, across);
    m_lines = AreaTapsFor(fromHeight, down);
    m_sums.resize(static_cast<size_t>(m_width));
}

void PixelResampler::Narrow(int32_t y, uint32_t* into) const
{
    const auto* source = reinterpret_cast<const uint32_t*>(m_rows + static_cast<size_t>(y) * m_stride);
    for (size_t x = 0; x < static_cast<size_t>(m_width); ++x) {
        uint64_t sum = 0;
        const uint32_t* weight = &m_columns.weights[static_cast<size_t>(m_columns.offset[x])];
        const int32_t taps = m_columns.offset[x + 1] - m_columns.offset[x];
        const uint32_t* first = source + m_columns.first[x];
        for (int32_t t = 0; t < taps; ++t)
            sum += Lanes(first[t] | m_fill) * weight[t];
        into[x] = Packed(sum);
    }
}

void PixelResampler::WriteRows(int32_t firstRow, int32_t count, uint8_t* out, int32_t outStride)
{
    // Each source row is narrowed once (the rows the current target row needs are kept), then
    // the narrowed rows are averaged down.
    const auto columnCount = static_cast<size_t>(m_width);
    for (int32_t y = firstRow; y < firstRow + count; ++y) {
        const int32_t first = m_lines.first[y], taps = m_lines.offset[y + 1] - m_lines.offset[y];
        // Rows narrowed for the previous target row and needed again are kept.
        if (first != m_narrowedFirst || taps != m_narrowedCount) {
            m_kept.resize(static_cast<size_t>(taps) * columnCount);
            for (int32_t t = 0; t < taps; ++t) {
                const int32_t r = first + t;
                uint32_t* into = &m_kept[static_cast<size_t>(t) * columnCount];
                if (r >= m_narrowedFirst && r < m_narrowedFirst + m_narrowedCount)
                    std::memcpy(into, &m_narrowed[static_cast<size_t>(r - m_narrowedFirst) * columnCount],
                                columnCount * 4);
                else
                    Narrow(r, into);
            }
            std::swap(m_narrowed, m_kept);
            m_narrowedFirst = first;
            m_narrowedCount = taps;
        }
        std::fill(m_sums.begin(), m_sums.end(), 0u);
        for (int32_t t = 0; t < taps; ++t) {
            const uint32_t weight = m_lines.weights[static_cast<size_t>(m_lines.offset[y] + t)];
            const uint32_t* row = &m_narrowed[static_cast<size_t>(t) * columnCount];
            for (size_t x = 0; x < columnCount; ++x)
                m_sums[x] += Lanes(row[x]) * weight;
        }
        auto* target = reinterpret_cast<uint32_t*>(out + static_cast<size_t>(y - firstRow) * outStride);
        for (size_t x = 0; x < columnCount; ++x)
            target[x] = Packed(m_sums[x]);
    }
}

ImageReduction ReductionFor(uint32_t width, uint32_t height, double scaleX, double scaleY)
{
    if (uint64_t{width} * height <= kReduceAbove)
        return {};
    return {FactorFor(scaleX, width), FactorFor(scaleY, height)};
}

CairoSurface ReduceImage(const Image& image, ImageReduction reduction, const SampleColours& colours,
                         const std::function<bool()>& stopped)
{
    if (!image.HasBitmap())
        return nullptr;
    const auto width = static_cast<int32_t>(image.GetWidth());
    const auto height = static_cast<int32_t>(image.GetHeight());
    const int32_t fx = std::clamp(reduction.x, 1, width), fy = std::clamp(reduction.y, 1, height);
    const int32_t reducedWidth = (width + fx - 1) / fx, reducedHeight = (height + fy - 1) / fy;

    // The samples: an indexed picture's rows of indices with its palette prepared once, or the
    // stored pixels of a 32-bit one.
    const PixelFormat format = image.GetPixelFormat();
    const bool indexed = IsIndexedFormat(format);
    std::array<uint32_t, 256> lookup{};
    const uint8_t* rows = nullptr;
    int32_t stride = 0;
    bool opaque = false;
    CairoSurface source;
    if (indexed) {
        const std::vector<uint32_t>& palette = image.GetPalette();
        rows = image.GetIndexRows();
        stride = image.GetIndexStride();
        if (!rows || palette.empty())
            return nullptr;
        for (size_t i = 0; i < lookup.size(); ++i) {
            // An index beyond the palette shows its last entry; a 1-bit picture's 1 is the last.
            const size_t entry = format == PixelFormat::Indexed1 && i == 1 ? palette.size() - 1
                                                                           : std::min(i, palette.size() - 1);
            lookup[i] = Premultiplied(colours ? colours(palette[entry]) : palette[entry]);
        }
    } else {
        source = image.GetSurface();
        if (!source)
            return nullptr;
        cairo_surface_flush(source.get());
        rows = cairo_image_surface_get_data(source.get());
        stride = cairo_image_surface_get_stride(source.get());
        opaque = cairo_image_surface_get_format(source.get()) == CAIRO_FORMAT_RGB24;
        if (!rows)
            return nullptr;
    }

    CairoSurface reduced(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, reducedWidth, reducedHeight));
    if (cairo_surface_status(reduced.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    unsigned char* out = cairo_image_surface_get_data(reduced.get());
    const int32_t outStride = cairo_image_surface_get_stride(reduced.get());
    std::vector<uint32_t> sums(static_cast<size_t>(reducedWidth) * 4);
    std::vector<uint32_t> ones(format == PixelFormat::Indexed1 ? static_cast<size_t>(reducedWidth) : 0);

    for (int32_t ry = 0; ry < reducedHeight; ++ry) {
        if (stopped && stopped())
            return nullptr;
        const int32_t y0 = ry * fy, y1 = std::min(y0 + fy, height);
        std::fill(sums.begin(), sums.end(), 0u);
        std::fill(ones.begin(), ones.end(), 0u);
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* row = rows + static_cast<size_t>(y) * static_cast<size_t>(stride);
            for (int32_t rx = 0, x0 = 0; rx < reducedWidth; ++rx, x0 += fx) {
                const int32_t x1 = std::min(x0 + fx, width);
                uint32_t* sum = &sums[static_cast<size_t>(rx) * 4];
                if (format == PixelFormat::Indexed1) {
                    ones[static_cast<size_t>(rx)] += CountOnes(row, x0, x1);
                } else if (indexed) {
                    for (int32_t x = x0; x < x1; ++x)
                        Add(sum, lookup[row[x]]);
                } else {
                    const auto* pixels = reinterpret_cast<const uint32_t*>(row);
                    for (int32_t x = x0; x < x1; ++x) {
                        const uint32_t stored = pixels[x];
                        Add(sum, colours ? Premultiplied(colours(Straight(stored, opaque)))
                                         : (opaque ? stored | 0xFF000000u : stored));
                    }
                }
            }
        }
        auto* target =
            reinterpret_cast<uint32_t*>(out + static_cast<size_t>(ry) * static_cast<size_t>(outStride));
        for (int32_t rx = 0, x0 = 0; rx < reducedWidth; ++rx, x0 += fx) {
            const auto count = static_cast<uint32_t>((std::min(x0 + fx, width) - x0) * (y1 - y0));
            uint32_t* sum = &sums[static_cast<size_t>(rx) * 4];
            if (format == PixelFormat::Indexed1) {
                // The block's set samples show entry 1, the others entry 0.
                const uint32_t set = ones[static_cast<size_t>(rx)];
                for (int c = 0; c < 4; ++c)
                    sum[c] = ((lookup[1] >> (8 * c)) & 0xFF) * set +
                             ((lookup[0] >> (8 * c)) & 0xFF) * (count - set);
            }
            uint32_t pixel = 0;
            for (int c = 0; c < 4; ++c)
                pixel |= ((sum[c] + count / 2) / count) << (8 * c);
            target[rx] = pixel;
        }
    }
    cairo_surface_mark_dirty(reduced.get());
    return reduced;
}

} // namespace Zelk
