// The bitmap side of ImageSamples: its size, masks and soft masks. The bitmap built from sample
// bytes, and sample bytes made again from it, are in ImageSamples_Build.cpp.
#include "engine/content/images/ImageSamples_Bitmap.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/content/images/Image.h"

namespace Zelk {

int32_t GetWidth(const ImageSamples& samples)
{
    const std::shared_ptr<Image> bitmap = samples.GetImage();
    return bitmap ? static_cast<int32_t>(bitmap->GetWidth()) : samples.GetDataWidth();
}

int32_t GetHeight(const ImageSamples& samples)
{
    const std::shared_ptr<Image> bitmap = samples.GetImage();
    return bitmap ? static_cast<int32_t>(bitmap->GetHeight()) : samples.GetDataHeight();
}

void ApplyMask(ImageSamples& samples, const ImageSamples& mask, bool invert)
{
    // Borrowed, not shared: whether the picture may take its alpha in place depends on who else
    // holds it. The samples keep both alive.
    Image* const picture = samples.GetImage().get();
    Image* const maskPicture = mask.GetImage().get();
    if (!picture || !maskPicture || !picture->HasBitmap() || !maskPicture->HasBitmap())
        return;
    const auto width = static_cast<int32_t>(picture->GetWidth());
    const auto height = static_cast<int32_t>(picture->GetHeight());

    // The mask at the picture's size, as opaque RGB.
    Image* scaled = maskPicture;
    std::shared_ptr<Image> scaledCopy;
    if (maskPicture->GetWidth() != picture->GetWidth() || maskPicture->GetHeight() != picture->GetHeight()) {
        scaledCopy = Image::Create(width, height, PixelFormat::Rgb32);
        if (!maskPicture->DrawScaledInto(*scaledCopy))
            return;
        scaled = scaledCopy.get();
    }

    // Row by row: a masked picture is often large, and locks would each hold a copy of it all.
    // A 32-bit RGB picture that nobody else holds (its own mask counts as another holder) takes its
    // alpha in place.
    std::shared_ptr<Image> made;
    Image* result = picture;
    if (scaled == picture || samples.IsBitmapShared() || !picture->TakeAlphaChannel()) {
        made = Image::Create(width, height, PixelFormat::Argb32);
        if (!made->HasBitmap())
            return;
        made->SetResolution(picture->GetHorizontalResolution(), picture->GetVerticalResolution());
        result = made.get();
    }
    std::vector<uint32_t> row(static_cast<size_t>(width));
    // The mask may be the picture itself (a picture masked by its own samples): its row serves
    // both.
    std::vector<uint32_t> levels(scaled == picture ? 0 : static_cast<size_t>(width));
    for (int32_t y = 0; y < height; ++y) {
        picture->CopyRow(y, row);
        if (!levels.empty())
            scaled->CopyRow(y, levels);
        const uint32_t* level = levels.empty() ? row.data() : levels.data();
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t m = level[x];
            uint32_t alpha = (((m >> 16) & 0xFF) + ((m >> 8) & 0xFF) + (m & 0xFF)) / 3;
            if (invert)
                alpha = 255 - alpha;
            row[x] = alpha << 24 | (row[x] & 0x00FFFFFF);
        }
        result->SetRow(y, row);
    }
    result->EndRowWrites();
    if (made)
        samples.SetBitmap(std::move(made));
}

std::unique_ptr<ImageSamples> CreateSoftMask(const ImageSamples& samples)
{
    const std::shared_ptr<Image> bitmap = samples.GetImage();
    if (!bitmap || !bitmap->HasBitmap() || !HasAlphaChannel(bitmap->GetPixelFormat()))
        return nullptr;
    const auto width = static_cast<int32_t>(bitmap->GetWidth());
    const auto height = static_cast<int32_t>(bitmap->GetHeight());
    std::vector<uint32_t> greys(256);
    for (uint32_t i = 0; i < 256; ++i)
        greys[i] = 0xFF000000u + i * 0x010101u;
    auto alpha = Image::Create(width, height, PixelFormat::Indexed8, std::move(greys));
    {
        ImageBitsLock out(*alpha, true);
        ImageBitsLock in(*bitmap, false, PixelFormat::Argb32);
        if (!out || !in)
            return nullptr;
        for (int32_t y = 0; y < height; ++y) {
            const uint32_t* pixels = in.Pixels(y);
            uint8_t* row = out.Row(y);
            for (int32_t x = 0; x < width; ++x)
                row[x] = static_cast<uint8_t>(pixels[x] >> 24);
        }
    }
    return std::make_unique<ImageSamples>(std::move(alpha));
}

} // namespace Zelk
