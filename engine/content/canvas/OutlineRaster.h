#pragma once

// Rasterising a path's fill into an A8 coverage buffer of the caller's with FreeType's
// antialiasing rasteriser, which computes the exact area each pixel's square has inside the
// outline. It is what glyph masks are made with: a glyph of body text takes a few microseconds
// this way, several times less than a fill through a cairo surface and context made for it.
#include <array>
#include <cstdint>

namespace Zelk {

class Path;

enum class OutlineRaster
{
    Done,
    TooComplex, // more points or figures than the rasteriser takes: fill the path instead
    Failed,     // the rasteriser gave up (coordinates out of its range); nothing was covered
};

// Writes the coverage of the path, filled by its own fill rule, under the matrix (a, b, c, d, e, f
// as cairo orders them, mapping the path's points to pixels of the buffer, y downwards) to the
// width × height buffer in rows of stride bytes, which the caller has zeroed. Coverage outside
// the buffer is cut away. Each thread rasterises with a FreeType library of its own.
OutlineRaster RasteriseOutline(const Path& path, const std::array<double, 6>& matrix, uint8_t* buffer, int width,
                               int height, int stride);

} // namespace Zelk
