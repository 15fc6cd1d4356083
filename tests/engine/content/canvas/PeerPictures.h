#pragma once

// Comparing a drawing with a peer's picture of the same page: every pixel of one picture must
// find its colour, within a tolerance per channel, among its neighbours in the other (aliased and
// antialiased edges fall on different pixels in different rasterisers). A failed comparison
// leaves both pictures and their difference as PNG files.
#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/content/canvas/CairoHandles.h"
#include "tests/engine/content/canvas/FakeDevice.h"
#include "tests/engine/content/images/CodecFixtures.h"

namespace ZelkTest {

// Whether the pixel of a has a pixel of b within one pixel whose channels differ by at most
// tolerance.
inline bool FoundNearby(const Picture& a, const Picture& b, int x, int y, int tolerance)
{
    const uint8_t* p = &a.bytes[(static_cast<size_t>(y) * a.width + x) * 3];
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= b.width || ny >= b.height)
                continue;
            const uint8_t* q = &b.bytes[(static_cast<size_t>(ny) * b.width + nx) * 3];
            if (std::abs(p[0] - q[0]) <= tolerance && std::abs(p[1] - q[1]) <= tolerance &&
                std::abs(p[2] - q[2]) <= tolerance)
                return true;
        }
    return false;
}

// The picture as a PNG; with marks, the marked pixels red over a faded picture.
inline void WritePng(const Picture& picture, const std::vector<bool>* marks,
                     const std::filesystem::path& path)
{
    Zelk::CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height));
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const size_t i = static_cast<size_t>(y) * picture.width + x;
            const uint8_t* p = &picture.bytes[i * 3];
            uint32_t value = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
            if (marks)
                value = (*marks)[i] ? 0xFF0000u : (value & 0xFEFEFEu) >> 1 | 0x808080u;
            Zelk::Test::SetPixelAt(surface.get(), x, y, 0xFF000000u | value);
        }
    cairo_surface_write_to_png(surface.get(), path.c_str());
}

// The number of pixels of either picture that find no match in the other; when there are any,
// the pictures and their difference are kept under the temporary folder as zelk-NAME-*.png and
// where names them.
inline int ComparePictures(const Picture& ours, const Picture& theirs, int tolerance, const std::string& name,
                           std::string& where)
{
    if (theirs.width != ours.width || theirs.height != ours.height ||
        theirs.bytes.size() != ours.bytes.size())
        return ours.width * ours.height;
    std::vector<bool> marks(ours.bytes.size() / 3, false);
    int unmatched = 0;
    for (int y = 0; y < ours.height; ++y)
        for (int x = 0; x < ours.width; ++x) {
            const bool bad =
                !FoundNearby(ours, theirs, x, y, tolerance) || !FoundNearby(theirs, ours, x, y, tolerance);
            marks[static_cast<size_t>(y) * ours.width + x] = bad;
            unmatched += bad;
        }
    if (unmatched > 0) {
        const auto keep = std::filesystem::temp_directory_path() / ("zelk-" + name);
        WritePng(ours, nullptr, keep.string() + "-ours.png");
        WritePng(theirs, nullptr, keep.string() + "-theirs.png");
        WritePng(ours, &marks, keep.string() + "-difference.png");
        where = keep.string() + "-difference.png";
    }
    return unmatched;
}

} // namespace ZelkTest
