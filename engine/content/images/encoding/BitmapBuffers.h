#pragma once

// A picture's bitmap as plain bytes: an in-memory BMP file (24-bit rows, top-down), which also
// serves the byte-wise comparison of two pictures, and one grey byte per pixel. Both read the
// bitmap through a lock; the caller owns the bytes.
#include <cstdint>
#include <vector>

namespace Zelk {

class ImageSamples;

// A BMP file of the samples' bitmap: the 14-byte file header ("BM", file size 54 + stride x
// height, pixel offset 54), the 40-byte information header (height negated, so that rows run
// top-down; 24 bits per pixel, no compression, image size stride x height, resolutions and
// colour counts 0), then the rows as blue, green, red, each padded to a multiple of four bytes.
// False, with out empty, without a bitmap or when it cannot be locked.
bool GdiplusBitmapToBmpBuffer(ImageSamples& samples, std::vector<uint8_t>& out);

// One byte per pixel, (red + green + blue) / 3 in integers, rows of width bytes; empty without a
// bitmap or when it cannot be locked.
std::vector<uint8_t> BitmapToGray8(ImageSamples& samples);

// Whether every entry of a palette is a grey (red, green and blue equal); true for none.
bool IsGreyPalette(const std::vector<uint32_t>& palette);

} // namespace Zelk
