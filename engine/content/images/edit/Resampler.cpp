/*
 * Cuts a rectangle out of a bitmap or rescales a bitmap to a given size, each time into a newly
 * created bitmap, and returns null when the arguments do not fit or the pixels cannot be locked.
 * Filtered rescaling treats the two axes separately: the weights of each axis are worked out once,
 * then source rows are resampled across and the results are blended down, in premultiplied floats.
 * Nearest-neighbour rescaling skips the weights and copies pixels as they are. Nothing is kept
 * between calls.
 */
#include "engine/content/images/edit/Resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "engine/content/images/Image.h"

namespace Zelk {

namespace {

// The taps of one output pixel along one axis: the first source index and a weight per source
// pixel from there on (weights sum to 1).
struct Taps
{
    // Already clamped to the axis, as is the end of the weights, so first + k is a valid source
    // index for each weight k.
    int32_t first = 0;
    std::vector<float> weights;
};

// Linear interpolation: a point a quarter of the way between two pixels takes 0.75 of the nearer
// and 0.25 of the other.
float Triangle(float t)
{
    t = std::fabs(t);
    return t < 1.0f ? 1.0f - t : 0.0f;
}

// Keys' cubic with a = -0.5 (Catmull-Rom), the usual bicubic kernel.
float Cubic(float t)
{
    // Halfway between pixels the four neighbours, at distances 0.5 and 1.5, weigh 0.5625 and
    // -0.0625 each, which sums to 1. The negative weights can push a result outside the range of a
    // channel, which is why Straight clamps.
    constexpr float a = -0.5f;
    t = std::fabs(t);
    if (t < 1.0f)
        return ((a + 2.0f) * t - (a + 3.0f)) * t * t + 1.0f;
    if (t < 2.0f)
        return ((a * t - 5.0f * a) * t + 8.0f * a) * t - 4.0f * a;
    return 0.0f;
}

// The taps of every output pixel of an axis of source size n resampled to size m. A shrinking
// axis widens the kernel by the scale, so that every source pixel takes part.
std::vector<Taps> AxisTaps(int32_t n, int32_t m, bool cubic)
{
    // Source pixels per output pixel: 4 pixels resampled to 2 give a scale of 2, and a triangle
    // that reaches 2 pixels to each side instead of 1.
    const float scale = static_cast<float>(n) / static_cast<float>(m);
    const float stretch = std::max(1.0f, scale);
    const float radius = (cubic ? 2.0f : 1.0f) * stretch;
    std::vector<Taps> taps(static_cast<size_t>(m));
    for (int32_t i = 0; i < m; ++i) {
        // Pixel centres lie at half positions, so the output's centre is mapped and not its
        // corner. With 4 pixels to 2, output 0 is centred on 0.5, midway between source pixels 0
        // and 1.
        const float centre = (static_cast<float>(i) + 0.5f) * scale - 0.5f;
        const auto low = static_cast<int32_t>(std::floor(centre - radius)) + 1;
        const auto high = static_cast<int32_t>(std::floor(centre + radius));
        Taps& tap = taps[static_cast<size_t>(i)];
        tap.first = std::clamp(low, 0, n - 1);
        std::vector<float> weights(static_cast<size_t>(std::max(0, high - low + 1)));
        float sum = 0.0f;
        for (int32_t s = low; s <= high; ++s) {
            // For that output, sources -1 to 2 get 0.25, 0.75, 0.75 and 0.25. They add up to 2,
            // not 1, so the sum is needed to normalise them; otherwise a shrunk picture would come
            // out too bright.
            const float t = (static_cast<float>(s) - centre) / stretch;
            const float w = cubic ? Cubic(t) : Triangle(t);
            weights[static_cast<size_t>(s - low)] = w;
            sum += w;
        }
        // Source indices beyond the edges read the edge pixel: fold their weights onto it.
        const int32_t last = std::clamp(high, 0, n - 1);
        // In the same example source -1 falls on pixel 0, and the weights become 0.5, 0.375 and
        // 0.125 for pixels 0 to 2.
        tap.weights.assign(static_cast<size_t>(last - tap.first + 1), 0.0f);
        for (int32_t s = low; s <= high; ++s) {
            const int32_t at = std::clamp(s, 0, n - 1);
            tap.weights[static_cast<size_t>(at - tap.first)] +=
                sum != 0.0f ? weights[static_cast<size_t>(s - low)] / sum : 0.0f;
        }
        // Without any weight to normalise, the pixel nearest the centre takes it all, so that the
        // output is not left blank.
        if (sum == 0.0f)
            tap.weights[static_cast<size_t>(std::clamp(static_cast<int32_t>(std::lround(centre)), tap.first, last) -
                                            tap.first)] = 1.0f;
    }
    return taps;
}

// Straight ARGB as four premultiplied floats (B, G, R, A), and back.
void Premultiply(uint32_t argb, float* out)
{
    // Colours are weighted by their alpha so that the colour stored in a transparent pixel does
    // not bleed into its neighbours. Red 200 at alpha 51 becomes 40, and Straight turns it back
    // into 40 x 255 / 51 = 200. Alpha itself stays on the scale of 0 to 255.
    const float alpha = static_cast<float>(argb >> 24) / 255.0f;
    out[0] = static_cast<float>(argb & 0xFF) * alpha;
    out[1] = static_cast<float>((argb >> 8) & 0xFF) * alpha;
    out[2] = static_cast<float>((argb >> 16) & 0xFF) * alpha;
    out[3] = static_cast<float>(argb >> 24);
}

uint32_t Straight(const float* in)
{
    const float alpha = std::clamp(in[3], 0.0f, 255.0f);
    // Such an alpha would round to 0 anyway, and leaving here keeps the division below from a zero
    // or tiny divisor.
    if (alpha < 0.5f)
        return 0;
    const float unscale = 255.0f / alpha;
    auto channel = [&](float value) {
        return static_cast<uint32_t>(std::lround(std::clamp(value * unscale, 0.0f, 255.0f)));
    };
    return static_cast<uint32_t>(std::lround(alpha)) << 24 | channel(in[2]) << 16 | channel(in[1]) << 8 |
           channel(in[0]);
}

void ResampleNearest(const ImageBitsLock& in, const ImageBitsLock& out, int32_t sourceWidth,
                     int32_t sourceHeight, int32_t width, int32_t height)
{
    std::vector<int32_t> columns(static_cast<size_t>(width));
    // The source column under the centre of each output pixel, in integers: 5 columns to 2 pick 5
    // / 4 = 1 and 15 / 4 = 3. The product is taken in 64 bits so that wide bitmaps do not overflow
    // it. The columns are the same for every row, hence computed once.
    for (int32_t x = 0; x < width; ++x)
        columns[static_cast<size_t>(x)] =
            std::min(sourceWidth - 1, static_cast<int32_t>((int64_t{x} * 2 + 1) * sourceWidth / (2 * width)));
    for (int32_t y = 0; y < height; ++y) {
        const auto sy =
            std::min(sourceHeight - 1, static_cast<int32_t>((int64_t{y} * 2 + 1) * sourceHeight / (2 * height)));
        const uint32_t* from = in.Pixels(sy);
        uint32_t* to = out.Pixels(y);
        for (int32_t x = 0; x < width; ++x)
            to[x] = from[columns[static_cast<size_t>(x)]];
    }
}

void ResampleFiltered(const ImageBitsLock& in, const ImageBitsLock& out, int32_t sourceWidth,
                      int32_t sourceHeight, int32_t width, int32_t height, bool cubic)
{
    const std::vector<Taps> across = AxisTaps(sourceWidth, width, cubic);
    const std::vector<Taps> down = AxisTaps(sourceHeight, height, cubic);
    // Source rows are resampled across as the output rows down reach them, and kept only while
    // the taps still need them: the taps of successive output rows move down the source, so a
    // few rows (the kernel's height) are held at a time.
    std::map<int32_t, std::vector<float>> rows;
    std::vector<float> source(static_cast<size_t>(sourceWidth) * 4);
    // Returns a source row already resampled to the output width, from the map or computed now.
    // The reference stays valid while further rows are added, since a std::map does not move its
    // elements; only the erase below ends it.
    auto acrossRow = [&](int32_t y) -> const std::vector<float>& {
        auto found = rows.find(y);
        if (found != rows.end())
            return found->second;
        const uint32_t* pixels = in.Pixels(y);
        for (int32_t x = 0; x < sourceWidth; ++x)
            Premultiply(pixels[x], &source[static_cast<size_t>(x) * 4]);
        std::vector<float> row(static_cast<size_t>(width) * 4, 0.0f);
        for (int32_t x = 0; x < width; ++x) {
            const Taps& tap = across[static_cast<size_t>(x)];
            float* sum = &row[static_cast<size_t>(x) * 4];
            for (size_t k = 0; k < tap.weights.size(); ++k) {
                const float* s = &source[(static_cast<size_t>(tap.first) + k) * 4];
                for (int c = 0; c < 4; ++c)
                    sum[c] += s[c] * tap.weights[k];
            }
        }
        return rows.emplace(y, std::move(row)).first->second;
    };
    std::vector<float> sum(static_cast<size_t>(width) * 4);
    for (int32_t y = 0; y < height; ++y) {
        const Taps& tap = down[static_cast<size_t>(y)];
        // Rows above the first tap are done with. Shrinking 4 rows to 2 with the triangle, output
        // row 0 reads source rows 0 to 2 and output row 1 reads 1 to 3, so row 0 goes and only row
        // 3 is computed anew.
        rows.erase(rows.begin(), rows.lower_bound(tap.first));
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (size_t k = 0; k < tap.weights.size(); ++k) {
            const std::vector<float>& row = acrossRow(tap.first + static_cast<int32_t>(k));
            const float w = tap.weights[k];
            for (size_t i = 0; i < sum.size(); ++i)
                sum[i] += row[i] * w;
        }
        // Conversion back to whole numbers waits until both axes are summed, so rounding happens
        // once per pixel.
        uint32_t* to = out.Pixels(y);
        for (int32_t x = 0; x < width; ++x)
            to[x] = Straight(&sum[static_cast<size_t>(x) * 4]);
    }
}

} // namespace

std::shared_ptr<Image> CropBitmap(Image& source, int32_t x, int32_t y, int32_t width, int32_t height,
                                  bool keepFormat)
{
    // An area that overhangs is refused, not clipped: x = 90 with a width of 20 in a bitmap 100
    // wide gives null. The sums are taken in 64 bits so that a large offset cannot wrap around and
    // pass.
    if (!source.HasBitmap() || width <= 0 || height <= 0 || x < 0 || y < 0 ||
        int64_t{x} + width > int64_t{source.GetWidth()} || int64_t{y} + height > int64_t{source.GetHeight()})
        return nullptr;
    const PixelFormat format = source.GetPixelFormat();
    // Indices are copied unchanged and keep their meaning because the new bitmap gets the source's
    // palette. Other formats take the ARGB path below even with keepFormat.
    if (keepFormat && IsIndexedFormat(format)) {
        auto cropped = Image::Create(width, height, format, source.GetPalette());
        ImageBitsLock out(*cropped, true);
        ImageBitsLock in(source, false);
        if (!out || !in)
            return nullptr;
        const bool oneBit = format == PixelFormat::Indexed1;
        for (int32_t row = 0; row < height; ++row) {
            const uint8_t* from = in.Row(y + row);
            uint8_t* to = out.Row(row);
            if (!oneBit) {
                std::memcpy(to, from + x, static_cast<size_t>(width));
                continue;
            }
            // The loop below only sets 1 bits, so the row has to start as zeros; 10 pixels take 2
            // bytes.
            std::memset(to, 0, static_cast<size_t>((width + 7) / 8));
            for (int32_t i = 0; i < width; ++i) {
                // The cut need not start on a byte boundary, so bits are moved one by one, the
                // highest bit being the leftmost pixel. With x = 3, pixel i = 7 is source bit 10,
                // read from byte 1 with a shift of 5 and stored in byte 0 as 0x01.
                const int32_t s = x + i;
                if ((from[s / 8] >> (7 - s % 8)) & 1)
                    to[i / 8] = static_cast<uint8_t>(to[i / 8] | (0x80 >> (i % 8)));
            }
        }
        return cropped;
    }
    auto cropped = Image::Create(width, height, PixelFormat::Argb32);
    ImageBitsLock out(*cropped, true);
    ImageBitsLock in(source, false, PixelFormat::Argb32);
    if (!out || !in)
        return nullptr;
    // Copied row by row, since each bitmap's lock gives the start of its own rows; x counts whole
    // 32-bit pixels here.
    for (int32_t row = 0; row < height; ++row)
        std::memcpy(out.Row(row), in.Pixels(y + row) + x, static_cast<size_t>(width) * 4);
    return cropped;
}

std::shared_ptr<Image> ResampleBitmap(Image& source, int32_t width, int32_t height, InterpolationMode mode)
{
    if (!source.HasBitmap() || width <= 0 || height <= 0 || width > Image::kMaxSide || height > Image::kMaxSide)
        return nullptr;
    auto result = Image::Create(width, height, PixelFormat::Argb32);
    if (!result->HasBitmap())
        return nullptr;
    {
        // The inner scope ends both locks before the result is handed out.
        ImageBitsLock out(*result, true);
        ImageBitsLock in(source, false, PixelFormat::Argb32);
        if (!out || !in)
            return nullptr;
        const auto sourceWidth = static_cast<int32_t>(source.GetWidth());
        const auto sourceHeight = static_cast<int32_t>(source.GetHeight());
        // The high-quality modes give the same result as the plain ones, as AxisTaps already
        // widens the kernel for a shrinking axis.
        switch (mode) {
        case InterpolationMode::NearestNeighbor:
            ResampleNearest(in, out, sourceWidth, sourceHeight, width, height);
            break;
        case InterpolationMode::Bilinear:
        case InterpolationMode::HighQualityBilinear:
            ResampleFiltered(in, out, sourceWidth, sourceHeight, width, height, false);
            break;
        case InterpolationMode::Bicubic:
        case InterpolationMode::HighQualityBicubic:
            ResampleFiltered(in, out, sourceWidth, sourceHeight, width, height, true);
            break;
        }
    }
    return result;
}

} // namespace Zelk
