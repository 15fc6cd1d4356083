/*
 * Turns a PNG file into packed RGB and measures how far two such pictures lie apart. ReadPng
 * decodes and flattens a file, CropPicture can cut a region out of the result, and ComparePages
 * takes the figures over the area both pictures share. The functions keep no state between calls;
 * pictures and figures pass through arguments and return values.
 */
#include "tests/support/PageCompare.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace ZelkTest {

bool IsUniform(const RgbPicture& picture)
{
    const size_t pixels = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
    // A buffer too short for its stated size also counts as uniform, which keeps the loop below
    // inside the data.
    if (pixels == 0 || picture.rgb.size() < pixels * 3)
        return true;
    const uint8_t* first = picture.rgb.data();
    for (size_t i = 1; i < pixels; ++i)
        if (std::memcmp(first, first + i * 3, 3) != 0)
            return false;
    return true;
}

RgbPicture CropPicture(const RgbPicture& source, int32_t left, int32_t top, int32_t width, int32_t height)
{
    RgbPicture picture;
    // Only the right and bottom edges are clamped, so left and top must be 0 or more. With a
    // source 100 wide, left 80 and width 50 give 20 columns; left 120 gives none.
    picture.width = std::max(0, std::min(width, source.width - left));
    picture.height = std::max(0, std::min(height, source.height - top));
    picture.rgb.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 3);
    for (int32_t y = 0; y < picture.height; ++y) {
        const uint8_t* from = source.Pixel(left, top + y);
        std::copy(from, from + static_cast<size_t>(picture.width) * 3,
                  picture.rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(picture.width) * 3);
    }
    return picture;
}

PageFigures ComparePages(const RgbPicture& ours, const RgbPicture& peer)
{
    PageFigures figures;
    figures.sizesAgree = std::abs(ours.width - peer.width) <= 1 && std::abs(ours.height - peer.height) <= 1;
    figures.width = std::max(0, std::min(ours.width, peer.width));
    figures.height = std::max(0, std::min(ours.height, peer.height));
    // Blankness is judged on each whole picture, not on the overlap.
    figures.oursBlank = IsUniform(ours);
    figures.peerBlank = IsUniform(peer);
    const uint64_t pixels = static_cast<uint64_t>(figures.width) * static_cast<uint64_t>(figures.height);
    if (pixels == 0) {
        // Nothing overlaps: nothing agrees.
        figures.differingShare = 1.0;
        return figures;
    }
    uint64_t differing = 0;
    uint64_t squares = 0;
    for (int32_t y = 0; y < figures.height; ++y) {
        // Row starts are looked up per picture because the widths, and so the strides, may differ.
        const uint8_t* a = ours.Pixel(0, y);
        const uint8_t* b = peer.Pixel(0, y);
        for (int32_t x = 0; x < figures.width; ++x, a += 3, b += 3) {
            bool differs = false;
            for (int c = 0; c < 3; ++c) {
                const int delta = int(a[c]) - int(b[c]);
                squares += static_cast<uint64_t>(delta * delta);
                // One channel is enough, and a difference of exactly 16 does not count.
                differs |= std::abs(delta) > kDifferingLevels;
            }
            differing += differs ? 1 : 0;
        }
    }
    figures.differingShare = static_cast<double>(differing) / static_cast<double>(pixels);
    // Equal pixels would make the mean zero and the division below invalid.
    if (squares == 0) {
        figures.psnr = std::numeric_limits<double>::infinity();
    } else {
        // The mean is per channel sample. If every channel is off by 16, it is 256 and the PSNR
        // about 24.05 dB, while differingShare stays 0.
        const double meanSquare = static_cast<double>(squares) / static_cast<double>(pixels * 3);
        figures.psnr = 10.0 * std::log10(255.0 * 255.0 / meanSquare);
    }
    return figures;
}

bool ReadPng(const std::string& path, RgbPicture& picture, std::string& error)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = path + ": " + image.message;
        return false;
    }
    // Read with its alpha and laid over white here: libpng would blend in linear light, where a
    // half-covered black pixel comes out much lighter than any renderer draws it.
    image.format = PNG_FORMAT_RGBA;
    // A page is at most 32767 pixels a side; anything larger is not one of ours or a peer's.
    if (image.width == 0 || image.height == 0 || image.width > 32767 || image.height > 32767) {
        // The opened image holds libpng's read state, which must be released when the read is not
        // finished.
        png_image_free(&image);
        error = path + ": not a page picture (" + std::to_string(image.width) + " x " +
                std::to_string(image.height) + ")";
        return false;
    }
    // The size is set before decoding, so after a failure below the picture no longer matches its
    // pixels and must not be used.
    picture.width = static_cast<int32_t>(image.width);
    picture.height = static_cast<int32_t>(image.height);
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        error = path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    const size_t pixels = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
    picture.rgb.resize(pixels * 3);
    for (size_t i = 0; i < pixels; ++i) {
        // Adding 127 rounds to the nearest level: black at alpha 128 gives (0 + 32385 + 127) / 255
        // = 127. Alpha 255 keeps the colour and alpha 0 gives 255.
        const unsigned alpha = rgba[i * 4 + 3];
        for (size_t c = 0; c < 3; ++c)
            picture.rgb[i * 3 + c] =
                static_cast<uint8_t>((rgba[i * 4 + c] * alpha + 255 * (255 - alpha) + 127) / 255);
    }
    return true;
}

} // namespace ZelkTest
