/*
 * Finds button pictures in the module's resource table and decodes them from PNG in memory with
 * libpng's simplified API. LoadButtonPicture picks the entry, DecodePng turns its bytes into
 * pixels, and a failure at either stage gives an empty result.
 */
#include "office/addin/Pictures.h"

#include <png.h>

namespace Zelk::Addin {

std::optional<Office::Image> DecodePng(std::span<const uint8_t> bytes, bool grey)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return std::nullopt;
    image.format = grey ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
    Office::Image result;
    result.width = static_cast<int32_t>(image.width);
    result.height = static_cast<int32_t>(image.height);
    result.channels = grey ? 1 : 3;
    // Button pictures are small; anything beyond a few hundred pixels a side is no picture of ours.
    if (image.width == 0 || image.height == 0 || image.width > 256 || image.height > 256) {
        png_image_free(&image);
        return std::nullopt;
    }
    // The format must be set by now, as the size depends on it: 16 x 16 pixels take 768 bytes as
    // RGB and 256 as grey.
    result.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, result.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return result;
}

Com::ComPtr<Office::IPictureDisp> LoadButtonPicture(App::ResourceModule resources, uint16_t id, bool mask,
                                                    std::string_view type)
{
    for (const App::ResourceEntry& entry : resources) {
        if (entry.type == type && entry.name.empty() && entry.id == id) {
            // The first matching entry decides: if its bytes cannot be decoded, the search does
            // not go on.
            std::optional<Office::Image> image = DecodePng(entry.bytes, mask);
            return image ? Office::CreatePicture(std::move(*image)) : Com::ComPtr<Office::IPictureDisp>();
        }
    }
    return {};
}

} // namespace Zelk::Addin
