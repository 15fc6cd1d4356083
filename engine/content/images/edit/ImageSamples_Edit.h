#pragma once

// The pixel side of a picture's edits (crop, resolution change) and the downsampling of an
// optimised save, as functions over an image's samples (engine/objects/filters/ImageSamples.h).
#include <cstdint>

namespace Zelk {

class ImageSamples;
class Rectangle;
struct ImageEditValues;
struct ResolutionParams;
enum class InterpolationMode : int32_t;

// The pixel part of a crop: the area of the rectangle, in fractions of the bitmap's width and
// height with y counted down from the top row (x1, y1 one corner, x2, y2 the other; y2 the upper
// edge), cut out as a new 32-bit ARGB bitmap into record.newBitmap, the samples' bitmap into
// oldBitmap, colour kinds colour (new) and the samples' (old). Nothing when the area is empty or
// reaches outside the bitmap. The samples are not changed.
void CropInto(const ImageSamples& samples, const Rectangle& area, ImageEditValues& record);

// The pixel part of a resolution change: the bitmap resampled with the mode to width / its
// horizontal resolution x resolutionX by height / its vertical resolution x resolutionY pixels
// (truncated) into record.newBitmap, with the old bitmap, the colour kinds as CropInto and the
// old (rounded) and new resolutions. Nothing when no new bitmap can be made. The samples are not
// changed.
void ResampleInto(const ImageSamples& samples, uint32_t resolutionX, uint32_t resolutionY,
                  ResolutionParams& record, InterpolationMode mode);

// Brings the bitmap to the target resolution when the larger of its resolutions is above the
// threshold: method 1 nearest-neighbour, 2 bilinear, 3 bicubic; the new bitmap replaces the
// samples'. False, nothing changed, at or below the threshold, for another method or when
// resampling fails.
bool Downsample(ImageSamples& samples, int32_t method, int32_t target, int32_t threshold);

} // namespace Zelk
