#pragma once

// The records of a crop and of a resolution change of an image XObject: the image's values
// before and after the edit, computed without touching the image, so that an undoable action
// can swap either set in (XObjectImage::ApplyEdit). The image's soft mask and stencil mask are
// edited with it, in the same record, so that they stay aligned with the picture. Copying a
// record shares its bitmaps, colour spaces and images; the element is borrowed from its page.
#include <cstdint>
#include <memory>

#include "engine/objects/filters/ImageSamples.h"
#include "engine/objects/geometry/Matrix.h"

namespace Zelk {

class ColorSpace;
class Image;
class RasterImage;
class XObjectImage;

// A mask image edited with its picture: its size, bitmap and changed flag before and after. No
// image: no mask to edit.
struct MaskEdit
{
    std::shared_ptr<XObjectImage> image;
    int32_t oldWidth = 0;
    int32_t newWidth = 0;
    int32_t oldHeight = 0;
    int32_t newHeight = 0;
    std::shared_ptr<Image> oldBitmap;
    std::shared_ptr<Image> newBitmap;
    bool oldChanged = false;
    bool newChanged = false;
};

// What both edits change: the dictionary's values, the picture and its masks.
struct ImageEditValues
{
    int32_t oldWidth = 0;
    int32_t newWidth = 0;
    int32_t oldHeight = 0;
    int32_t newHeight = 0;
    std::shared_ptr<ColorSpace> oldColorSpace;
    std::shared_ptr<ColorSpace> newColorSpace;
    int32_t oldBitsPerComponent = 0;
    int32_t newBitsPerComponent = 0;
    bool oldChanged = false;
    bool newChanged = false;
    std::shared_ptr<Image> oldBitmap;
    std::shared_ptr<Image> newBitmap;
    ImageColorKind oldColorKind = ImageColorKind::Color;
    ImageColorKind newColorKind = ImageColorKind::Color;
    MaskEdit softMask;
    MaskEdit stencilMask;
};

// A resolution change: the old bitmap's resolution (rounded) and the one asked for, in dots per
// inch.
struct ResolutionParams : ImageEditValues
{
    uint32_t oldResolutionX = 0;
    uint32_t oldResolutionY = 0;
    uint32_t newResolutionX = 0;
    uint32_t newResolutionY = 0;
    RasterImage* element = nullptr;
};

// A crop: the element's CTM before and after (the new one maps the unit square onto the kept
// area), filled by the view.
struct CropParams : ImageEditValues
{
    Matrix oldMatrix;
    Matrix newMatrix;
    RasterImage* element = nullptr;
};

} // namespace Zelk
