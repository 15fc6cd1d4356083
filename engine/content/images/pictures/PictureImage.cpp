/*
 * Wraps a decoded bitmap as an image XObject, splitting any transparency off into a second XObject
 * that serves as its soft mask. Colour and mask samples are built first, then each is moved into
 * its XObject together with a colour space from the repository and a depth of 8 bits.
 */
#include "engine/content/images/pictures/PictureImage.h"

#include "engine/content/images/Image.h"
#include "engine/content/images/ImageSamples_Bitmap.h"
#include "engine/content/images/XObjectImage.h"
#include "engine/content/resources/Repository.h"

namespace Zelk {

std::shared_ptr<XObjectImage> MakePictureImage(std::shared_ptr<Image> bitmap, Repository& repository)
{
    if (!bitmap || !bitmap->HasBitmap())
        return nullptr;
    auto samples = std::make_unique<ImageSamples>(std::move(bitmap));
    samples->SetColorKind(ImageColorKind::Color);
    auto image = std::make_shared<XObjectImage>();
    // The mask is derived from samples, so this must come before samples is moved into the image
    // below.
    if (std::unique_ptr<ImageSamples> alpha = CreateSoftMask(*samples)) {
        // Grey levels, also once an edit gives the mask a bitmap of another format.
        alpha->SetColorKind(ImageColorKind::Gray);
        auto softMask = std::make_shared<XObjectImage>();
        softMask->SetSamples(std::move(alpha));
        softMask->SetColorSpace(repository.GetColorSpaces().GetDeviceGray());
        softMask->SetBitsPerComponent(8);
        image->SetSoftMask(std::move(softMask));
    }
    image->SetSamples(std::move(samples));
    image->SetColorSpace(repository.GetColorSpaces().GetDeviceRGB());
    image->SetBitsPerComponent(8);
    return image;
}

} // namespace Zelk
