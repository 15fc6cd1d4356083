// The bitmap side of ImageSamples: its size, masks and soft masks. The bitmap built from sample
// bytes, and sample bytes made again from it, are in ImageSamples_Build.cpp.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/content/images/Image.h"
#include "engine/objects/filters/ImageSamples.h"

namespace Zelk {

int32_t ImageSamples::GetWidth() const
{
    return m_bitmap ? static_cast<int32_t>(m_bitmap->GetWidth()) : m_width;
}

int32_t ImageSamples::GetHeight() const
{
    return m_bitmap ? static_cast<int32_t>(m_bitmap->GetHeight()) : m_height;
}

void ImageSamples::SetBitmap(std::shared_ptr<Image> bitmap)
{
    m_bitmap = std::move(bitmap);
}

void ImageSamples::ApplyMask(ImageSamples& samples, const ImageSamples& mask, bool invert)
{
    const std::shared_ptr<Image>& picture = samples.m_bitmap;
    const std::shared_ptr<Image>& maskPicture = mask.m_bitmap;
    if (!picture || !maskPicture || !picture->HasBitmap() || !maskPicture->HasBitmap())
        return;
    const auto width = static_cast<int32_t>(picture->GetWidth());
    const auto height = static_cast<int32_t>(picture->GetHeight());

    // The mask at the picture's size, as opaque RGB.
    std::shared_ptr<Image> scaled;
    if (maskPicture->GetWidth() == picture->GetWidth() && maskPicture->GetHeight() == picture->GetHeight()) {
        scaled = maskPicture;
    } else {
        scaled = Image::Create(width, height, PixelFormat::Rgb32);
        if (!maskPicture->DrawScaledInto(*scaled))
            return;
    }

    // Row by row: a masked picture is often large, and locks would each hold a copy of it all.
    // A 32-bit RGB picture that nobody else holds takes its alpha in place.
    std::shared_ptr<Image> result;
    if (picture.use_count() == 1 && picture->TakeAlphaChannel()) {
        result = picture;
    } else {
        result = Image::Create(width, height, PixelFormat::Argb32);
        if (!result->HasBitmap())
            return;
        result->SetResolution(picture->GetHorizontalResolution(), picture->GetVerticalResolution());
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
    samples.m_bitmap = std::move(result);
}

std::unique_ptr<ImageSamples> ImageSamples::CreateSoftMask() const
{
    if (!m_bitmap || !m_bitmap->HasBitmap() || !HasAlphaChannel(m_bitmap->GetPixelFormat()))
        return nullptr;
    const auto width = static_cast<int32_t>(m_bitmap->GetWidth());
    const auto height = static_cast<int32_t>(m_bitmap->GetHeight());
    std::vector<uint32_t> greys(256);
    for (uint32_t i = 0; i < 256; ++i)
        greys[i] = 0xFF000000u + i * 0x010101u;
    auto alpha = Image::Create(width, height, PixelFormat::Indexed8, std::move(greys));
    {
        ImageBitsLock out(*alpha, true);
        ImageBitsLock in(*m_bitmap, false, PixelFormat::Argb32);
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
