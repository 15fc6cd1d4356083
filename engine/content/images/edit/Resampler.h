#pragma once

// New bitmaps made from part or all of another: an area cut out, and the whole picture brought
// to another size by nearest-neighbour, bilinear or bicubic resampling of our own (separable
// filters, widened when the picture shrinks so that every source pixel counts, computed on
// premultiplied colours so that transparent pixels lend no colour). New bitmaps carry the
// default resolution (96 dots per inch). The source is only read.
#include <cstdint>
#include <memory>

namespace Zelk {

class Image;

// The interpolation modes, by the numbers the image edits pass.
enum class InterpolationMode : int32_t
{
    Bilinear = 3,
    Bicubic = 4,
    NearestNeighbor = 5,
    HighQualityBilinear = 6,
    HighQualityBicubic = 7,
};

// The area (x, y, width, height) of the source as a new 32-bit ARGB bitmap, or, with keepFormat
// and an indexed source, as an indexed bitmap of the same palette. Null when the area is empty
// or reaches outside the source.
std::shared_ptr<Image> CropBitmap(Image& source, int32_t x, int32_t y, int32_t width, int32_t height,
                                  bool keepFormat = false);

// The whole source drawn into a new 32-bit ARGB bitmap of the size with the mode (the two
// high-quality modes as their plain ones). Null when a size is not positive or above the
// bitmap bound, or the source cannot be read.
std::shared_ptr<Image> ResampleBitmap(Image& source, int32_t width, int32_t height, InterpolationMode mode);

} // namespace Zelk
