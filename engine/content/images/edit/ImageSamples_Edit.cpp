// ImageSamples: the pixel side of a crop and of a resolution change, computed into the edit's
// record without touching the samples, and the downsampling of an optimised save.
#include "engine/content/images/edit/ImageSamples_Edit.h"

#include <algorithm>
#include <cmath>

#include "engine/content/images/Image.h"
#include "engine/content/images/edit/ImageEditParams.h"
#include "engine/content/images/edit/Resampler.h"
#include "engine/objects/filters/ImageSamples.h"
#include "engine/objects/geometry/Rectangle.h"
#include "engine/objects/geometry/RoundToInt.h"

namespace Zelk {

namespace {

// The new size of one side at the new resolution, truncated; 0 when it cannot be computed.
int32_t ResampledSide(uint32_t side, float resolution, uint32_t newResolution)
{
    // Written as a negation so that a NaN resolution, which fails every comparison, also ends here
    // and not in the division.
    if (!(resolution > 0.0f))
        return 0;
    // 1001 pixels at 300 dpi taken to 150 dpi give 500.5, so 500. The range is tested on the
    // double, before the cast, because converting an out-of-range double to int32_t is undefined.
    const double size = static_cast<double>(side) / resolution * newResolution;
    return size >= 1.0 && size <= Image::kMaxSide ? static_cast<int32_t>(size) : 0;
}

// The bitmap becomes the record's new one, the samples' the old one; the new picture counts as
// colour.
void RecordBitmaps(const ImageSamples& samples, std::shared_ptr<Image> bitmap, ImageEditValues& record)
{
    record.newBitmap = std::move(bitmap);
    record.oldBitmap = samples.GetImage();
    record.newColorKind = ImageColorKind::Color;
    record.oldColorKind = samples.GetColorKind();
}

} // namespace

// A bitmap of 200 x 100 with x1 = 0.25, x2 = 0.75, y1 = 0.8, y2 = 0.3 is cut at x = 50, y = 30,
// 100 wide and 50 high.
void CropInto(const ImageSamples& samples, const Rectangle& area, ImageEditValues& record)
{
    const std::shared_ptr<Image> bitmap = samples.GetImage();
    if (!bitmap || !bitmap->HasBitmap())
        return;
    const auto width = static_cast<float>(bitmap->GetWidth());
    const auto height = static_cast<float>(bitmap->GetHeight());
    const int32_t w = RoundToInt(std::fabs(area.x2 - area.x1) * width);
    const int32_t h = RoundToInt(std::fabs(area.y2 - area.y1) * height);
    // The size above ignores the order of the corners, but the origin does not: x1 has to be the
    // left edge and y2 the upper one.
    const int32_t x = RoundToInt(area.x1 * width);
    const int32_t y = RoundToInt(area.y2 * height);
    if (w == 0 || h == 0)
        return;
    std::shared_ptr<Image> cropped = CropBitmap(*bitmap, x, y, w, h);
    // The record is written only after the cut succeeded, so an empty newBitmap tells the caller
    // that nothing was done.
    if (!cropped)
        return;
    RecordBitmaps(samples, std::move(cropped), record);
}

void ResampleInto(const ImageSamples& samples, uint32_t resolutionX, uint32_t resolutionY,
                  ResolutionParams& record, InterpolationMode mode)
{
    const std::shared_ptr<Image> picture = samples.GetImage();
    if (!picture || !picture->HasBitmap())
        return;
    Image& bitmap = *picture;
    const float rx = bitmap.GetHorizontalResolution();
    const float ry = bitmap.GetVerticalResolution();
    const int32_t width = ResampledSide(bitmap.GetWidth(), rx, resolutionX);
    const int32_t height = ResampledSide(bitmap.GetHeight(), ry, resolutionY);
    // A side of 0 from ResampledSide means no usable size, and the picture is then not resampled
    // at all.
    std::shared_ptr<Image> resampled =
        width > 0 && height > 0 ? ResampleBitmap(bitmap, width, height, mode) : nullptr;
    if (!resampled)
        return;
    RecordBitmaps(samples, std::move(resampled), record);
    record.newResolutionX = resolutionX;
    record.newResolutionY = resolutionY;
    // Rounded for the record only; the new size was computed from the exact resolutions.
    record.oldResolutionX = static_cast<uint32_t>(std::max(0, RoundToInt(rx)));
    record.oldResolutionY = static_cast<uint32_t>(std::max(0, RoundToInt(ry)));
}

bool Downsample(ImageSamples& samples, int32_t method, int32_t target, int32_t threshold)
{
    const std::shared_ptr<Image> bitmap = samples.GetImage();
    if (!bitmap || !bitmap->HasBitmap() || target <= 0)
        return false;
    const float resolution = std::max(bitmap->GetHorizontalResolution(), bitmap->GetVerticalResolution());
    // At 300 dpi a threshold of 225 lets the picture through, while one of 300 leaves it as it is.
    if (static_cast<float>(threshold) >= resolution)
        return false;
    InterpolationMode mode;
    // An unknown method leaves before any pixel work is done.
    switch (method) {
    case 1:
        mode = InterpolationMode::NearestNeighbor;
        break;
    case 2:
        mode = InterpolationMode::Bilinear;
        break;
    case 3:
        mode = InterpolationMode::Bicubic;
        break;
    default:
        return false;
    }
    // A scratch record: only its newBitmap is used, and its being empty is how a failed resampling
    // shows.
    ResolutionParams record;
    const auto resolutionTarget = static_cast<uint32_t>(target);
    ResampleInto(samples, resolutionTarget, resolutionTarget, record, mode);
    if (!record.newBitmap)
        return false;
    // The samples change here and nowhere earlier, so each false return leaves them untouched.
    samples.SetBitmap(std::move(record.newBitmap));
    return true;
}

} // namespace Zelk
