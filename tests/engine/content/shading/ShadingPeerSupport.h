#pragma once

// For the shading tests that compare with mutool: pictures of the canvas's pixels and a
// comparison that leaves out edges (antialiased differently by every rasteriser).
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/engine/content/canvas/FakeDevice.h"
#include "tests/engine/content/images/CodecFixtures.h"

namespace ZelkTest {

inline int Channel(const Picture& picture, int x, int y, int c)
{
    return picture.bytes[(static_cast<size_t>(y) * picture.width + x) * 3 + c];
}

// The device's pixels as an RGB picture.
inline Picture PictureOf(const Zelk::Test::FakeDevice& device)
{
    Picture picture{device.Width(), device.Height(), 3, 255, {}};
    for (int y = 0; y < device.Height(); ++y)
        for (int x = 0; x < device.Width(); ++x) {
            const uint32_t p = Zelk::Test::PixelAt(device.GetSurface(), x, y);
            picture.bytes.insert(
                picture.bytes.end(),
                {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)});
        }
    return picture;
}

// Whether the picture changes sharply within reach of the pixel: an edge of a shape or of a band
// of colours.
inline bool NearEdge(const Picture& picture, int x, int y, int reach)
{
    for (int c = 0; c < 3; ++c) {
        int low = 255, high = 0;
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                const int nx = std::clamp(x + dx, 0, picture.width - 1);
                const int ny = std::clamp(y + dy, 0, picture.height - 1);
                low = std::min(low, Channel(picture, nx, ny, c));
                high = std::max(high, Channel(picture, nx, ny, c));
            }
        if (high - low > 40)
            return true;
    }
    return false;
}

struct Comparison
{
    int compared = 0;
    int bad = 0;
    int worst = 0;
    std::string first; // where the first pixel beyond the tolerance is
};

// Compares the pixels of the areas (x1, y1, x2, y2 in pixels) away from the peer's edges.
inline Comparison Compare(const Picture& ours, const Picture& theirs,
                          const std::vector<std::array<int, 4>>& areas, int tolerance, int edgeReach)
{
    Comparison result;
    for (const auto& [x1, y1, x2, y2] : areas)
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x) {
                if (NearEdge(theirs, x, y, edgeReach))
                    continue;
                ++result.compared;
                int difference = 0;
                for (int k = 0; k < 3; ++k)
                    difference =
                        std::max(difference, std::abs(Channel(ours, x, y, k) - Channel(theirs, x, y, k)));
                result.worst = std::max(result.worst, difference);
                if (difference > tolerance && result.bad++ == 0)
                    result.first = std::to_string(x) + "," + std::to_string(y) + " differs by " +
                                   std::to_string(difference);
            }
    return result;
}

} // namespace ZelkTest
