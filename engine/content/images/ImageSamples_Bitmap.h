#pragma once

// The bitmap side of ImageSamples (engine/objects/filters/ImageSamples.h): the picture's size,
// the bitmap built from sample bytes through the image's colour space, masks and soft masks, and
// sample bytes made again from the bitmap for the encoders. The samples themselves only hold the
// bitmap; these functions need the bitmap and the colour spaces, so they live with the images.
#include <cstdint>
#include <memory>
#include <span>

#include "engine/objects/filters/ImageSamples.h"

namespace Zelk {

class ColorSpace;

// The picture's size: the bitmap's; without a bitmap the size the decoder gave, else 0.
int32_t GetWidth(const ImageSamples& samples);
int32_t GetHeight(const ImageSamples& samples);

// Turns the sample bytes of a width x height picture of b bits per component in the colour
// space, mapped by the decode ranges (two per component; empty for the defaults), into the
// samples' bitmap, and frees the bytes. Nothing without sample bytes. Bytes that came from the
// JPEG or JPEG 2000 decoder are 8 bits per component whatever b says; so are the rows of a
// reader, which is used up (a row it cannot give leaves no bitmap). Rows the bytes lack read as
// 0; without a colour space the bitmap stays transparent. The picture of a mask (asMask), which
// is read only for its levels, keeps one byte a pixel when it has one component of up to 8 bits:
// an 8-bit indexed bitmap whose palette holds the colour of each sample code, the same colours
// the 32-bit pixels would have.
void BuildBitmap(ImageSamples& samples, int32_t width, int32_t height, int32_t bitsPerComponent,
                 std::span<const float> decode, const std::shared_ptr<ColorSpace>& colorSpace,
                 bool asMask = false);

// The mask's bitmap (scaled to the picture's size first when it differs) becomes the picture's
// alpha: the average of each mask pixel's red, green and blue, inverted when asked (a stencil
// mask, whose painted samples are black). Nothing when either has no bitmap.
void ApplyMask(ImageSamples& samples, const ImageSamples& mask, bool invert);

// New samples over an 8-bit grey picture of the bitmap's alpha; null when the bitmap's format has
// no alpha.
std::unique_ptr<ImageSamples> CreateSoftMask(const ImageSamples& samples);

// Makes the sample bytes again from the bitmap, by the colour kind: 8-bit DeviceRGB (colour),
// 8-bit DeviceGray (grey) or 1 bit per pixel (bilevel); the samples keep them, and they are
// returned. Empty when there is no bitmap or it cannot be read.
std::span<const uint8_t> GetSamples(ImageSamples& samples);

// Makes the sample bytes of the bitmap in the colour space at b bits per component, mapped by
// the decode ranges; false, and no bytes, when the space cannot express a pixel's colour.
bool EncodeSamples(ImageSamples& samples, int32_t bitsPerComponent, std::span<const float> decode,
                   const std::shared_ptr<ColorSpace>& colorSpace);

} // namespace Zelk
