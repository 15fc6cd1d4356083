// XObjectImage: crop and resolution change, computed into a record and applied from it, with the
// image's soft mask and stencil mask edited alike so that they stay aligned with the picture.
#include <algorithm>
#include <cmath>

#include "engine/content/colour/ColorSpace.h"
#include "engine/content/images/Image.h"
#include "engine/content/images/ImageSamples_Bitmap.h"
#include "engine/content/images/XObjectImage.h"
#include "engine/content/images/edit/ImageEditParams.h"
#include "engine/content/images/edit/ImageSamples_Edit.h"
#include "engine/content/images/edit/Resampler.h"
#include "engine/objects/geometry/Rectangle.h"
#include "engine/objects/geometry/RoundToInt.h"

namespace Zelk {
namespace {

// Whether the picture is held reduced (it was over the budget of held pixels): its samples are
// fewer than the file's, and an edit made from them would lose the file's resolution for good.
bool HeldReduced(const XObjectImage* image)
{
    // A null image gives null samples, so a picture that has no soft mask or stencil mask passes
    // this test as not reduced.
    const ImageSamples* samples = image ? image->GetSamples() : nullptr;
    return samples && (GetWidth(*samples) < image->GetWidth() || GetHeight(*samples) < image->GetHeight());
}

// One reduced member is enough to refuse the edit, because the picture and its masks are edited
// together and have to stay in step. The stencil mask is looked at only when the picture is not
// itself an image mask, the same condition under which Crop and Resample edit it.
bool AnyHeldReduced(const XObjectImage& image)
{
    return HeldReduced(&image) || HeldReduced(image.GetSoftMask().get()) ||
           (!image.IsImageMask() && HeldReduced(image.GetMaskImage().get()));
}

} // namespace

// Both bitmaps must already be in the record, since they are dereferenced without a test; Crop and
// Resample return beforehand when no new bitmap was made. The colour kinds that ApplyEdit also
// reads are not set here.
void XObjectImage::FillEditValues(ImageEditValues& record) const
{
    // The old size is taken from the bitmap, not from m_width and m_height, and is what ApplyEdit
    // writes back when it restores the old state.
    record.oldWidth = static_cast<int32_t>(record.oldBitmap->GetWidth());
    record.oldHeight = static_cast<int32_t>(record.oldBitmap->GetHeight());
    record.newWidth = static_cast<int32_t>(record.newBitmap->GetWidth());
    record.newHeight = static_cast<int32_t>(record.newBitmap->GetHeight());
    // The edited picture is recorded as 8-bit DeviceRGB whatever its colour space was; the old
    // space and depth are kept beside it so that the edit can be taken back.
    record.newColorSpace = std::make_shared<ColorSpaceDeviceRGB>();
    record.oldColorSpace = m_colorSpace;
    record.newBitsPerComponent = 8;
    record.oldBitsPerComponent = m_bitsPerComponent;
    record.newChanged = true;
    record.oldChanged = m_changed;
}

// Works out the edit of one mask without applying it: the mask's size, bitmap and changed flag
// stay as they are until ApplyMaskEdit. Without a mask or a bitmap, or when makeBitmap returns
// null, the edit is left untouched, and an edit whose image is null is passed over on applying.
void XObjectImage::EditMask(const std::shared_ptr<XObjectImage>& mask, MaskEdit& edit,
                            const std::function<std::shared_ptr<Image>(Image&)>& makeBitmap)
{
    if (mask)
        mask->KeepDecoded();
    if (!mask || !mask->m_samples || !mask->m_samples->GetImage() ||
        !mask->m_samples->GetImage()->HasBitmap())
        return;
    const std::shared_ptr<Image> current = mask->m_samples->GetImage();
    std::shared_ptr<Image> edited = makeBitmap(*current);
    if (!edited)
        return;
    // The image is set only once the new bitmap exists, so a failed cut or scaling cannot leave a
    // half-filled edit that ApplyMaskEdit would act on.
    edit.image = mask;
    edit.oldWidth = mask->m_width;
    edit.oldHeight = mask->m_height;
    edit.newWidth = static_cast<int32_t>(edited->GetWidth());
    edit.newHeight = static_cast<int32_t>(edited->GetHeight());
    edit.oldBitmap = current;
    edit.newBitmap = std::move(edited);
    edit.oldChanged = mask->m_changed;
    edit.newChanged = true;
}

// Fills the record and changes neither size nor bitmap; ApplyEdit does that. When the picture is
// held reduced or no new bitmap results, it returns early with no mask edits recorded, so
// newBitmap tells the caller whether there is anything to apply.
void XObjectImage::Crop(const Rectangle& area, CropParams& record)
{
    KeepDecoded();
    if (!m_samples || AnyHeldReduced(*this))
        return;
    CropInto(*m_samples, area, record);
    if (!record.newBitmap)
        return;
    FillEditValues(record);
    // The masks are cut to the same fractions of their own size (a mask may differ in size from
    // its picture), keeping their format: a soft mask stays grey.
    auto cut = [&area](Image& bitmap) {
        const auto width = static_cast<float>(bitmap.GetWidth());
        const auto height = static_cast<float>(bitmap.GetHeight());
        // The area is in fractions, with x1 as the left edge and y2 as the top. For a mask of 200
        // x 100 and x1 0.25, x2 0.75, y2 0.2, y1 0.7, the cut starts at (50, 20) and measures 100
        // x 50.
        return CropBitmap(bitmap, RoundToInt(area.x1 * width), RoundToInt(area.y2 * height),
                          RoundToInt(std::fabs(area.x2 - area.x1) * width),
                          RoundToInt(std::fabs(area.y2 - area.y1) * height), true);
    };
    EditMask(m_softMask, record.softMask, cut);
    if (!m_imageMask)
        EditMask(m_maskImage, record.stencilMask, cut);
}

// Takes the same course as Crop: compute the picture, fill the record, then derive the masks from
// it. Nothing is applied here.
void XObjectImage::Resample(uint32_t resolutionX, uint32_t resolutionY, ResolutionParams& record)
{
    KeepDecoded();
    if (!m_samples || AnyHeldReduced(*this))
        return;
    ResampleInto(*m_samples, resolutionX, resolutionY, record, InterpolationMode::HighQualityBicubic);
    if (!record.newBitmap)
        return;
    // This has to come before the scales below, which divide the new size by the old one it
    // records.
    FillEditValues(record);
    // The masks keep their proportion to the picture.
    const double scaleX = static_cast<double>(record.newWidth) / record.oldWidth;
    const double scaleY = static_cast<double>(record.newHeight) / record.oldHeight;
    auto scale = [&](Image& bitmap) {
        // A mask 101 wide at scale 0.5 gives 50.5, rounded to 51. One pixel at scale 0.25 would
        // round to 0, which ResampleBitmap refuses, so the size is held at 1 or more.
        const auto width = static_cast<int32_t>(std::max(1.0, std::round(bitmap.GetWidth() * scaleX)));
        const auto height = static_cast<int32_t>(std::max(1.0, std::round(bitmap.GetHeight() * scaleY)));
        return ResampleBitmap(bitmap, width, height, InterpolationMode::HighQualityBicubic);
    };
    EditMask(m_softMask, record.softMask, scale);
    if (!m_imageMask)
        EditMask(m_maskImage, record.stencilMask, scale);
}

void XObjectImage::ApplyMaskEdit(const MaskEdit& edit, bool toNew)
{
    XObjectImage* mask = edit.image.get();
    if (!mask)
        return;
    // The mask is locked by its own lock while size, flag and bitmap change, so that they change
    // together.
    const ResourceStateLock lock = mask->LockLoaded();
    mask->m_width = toNew ? edit.newWidth : edit.oldWidth;
    mask->m_height = toNew ? edit.newHeight : edit.oldHeight;
    mask->m_changed = toNew ? edit.newChanged : edit.oldChanged;
    if (mask->m_samples)
        mask->m_samples->SetBitmap(toNew ? edit.newBitmap : edit.oldBitmap);
}

// Writes one side of the record into the picture and its masks. The record is not altered, so the
// same one serves to apply the edit, take it back and apply it again.
void XObjectImage::ApplyEdit(const ImageEditValues& record, bool toNew)
{
    {
        // The inner block ends the picture's lock before the masks take theirs, so this method
        // does not hold two of these locks at once.
        const ResourceStateLock lock = LockLoaded();
        m_width = toNew ? record.newWidth : record.oldWidth;
        m_height = toNew ? record.newHeight : record.oldHeight;
        m_colorSpace = toNew ? record.newColorSpace : record.oldColorSpace;
        m_bitsPerComponent = toNew ? record.newBitsPerComponent : record.oldBitsPerComponent;
        m_changed = toNew ? record.newChanged : record.oldChanged;
        if (m_samples) {
            m_samples->SetColorKind(toNew ? record.newColorKind : record.oldColorKind);
            m_samples->SetBitmap(toNew ? record.newBitmap : record.oldBitmap);
        }
    }
    ApplyMaskEdit(record.softMask, toNew);
    ApplyMaskEdit(record.stencilMask, toNew);
}

} // namespace Zelk
