#pragma once

// What the picture readers share: the image they write their pixels into, row by row as
// straight ARGB, made once the size is known and checked (positive, within the decode bound and
// the image's side limit), and the readers themselves, one per format. Each reader answers the
// picture or why it cannot; none raises.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/content/images/Image.h"
#include "engine/content/images/pictures/PictureFile.h"

namespace Zelk {

class PicturePixels
{
public:
    PicturePixels() = default;
    ~PicturePixels();
    PicturePixels(const PicturePixels&) = delete;
    PicturePixels& operator=(const PicturePixels&) = delete;

    // Makes the image, transparent black (alpha) or black; false with the reason in error when the
    // size is not positive or the picture is too large. Called once.
    bool Begin(int64_t width, int64_t height, bool alpha, std::string& error);
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    // Row y (0 the top) of straight ARGB words; only between Begin and Finish.
    uint32_t* Row(int32_t y) const;
    // The resolution the file names, in dots per inch; values that are not positive and finite
    // leave the image's default. Only between Begin and Finish.
    void SetResolution(double dpiX, double dpiY);
    // Ends the writing and hands the picture over.
    PictureLoad Finish();

private:
    std::shared_ptr<Image> m_image;
    std::unique_ptr<ImageBitsLock> m_lock;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

// The error of a picture that cannot be decoded, naming the format: "The PNG picture cannot be
// decoded: " and the reason.
PictureLoad PictureFailure(const char* format, const std::string& reason);

PictureLoad DecodePng(std::span<const uint8_t> bytes);
PictureLoad DecodeJpegPicture(std::span<const uint8_t> bytes);
PictureLoad DecodeGif(std::span<const uint8_t> bytes);
PictureLoad DecodeTiff(std::span<const uint8_t> bytes);
PictureLoad DecodeBmp(std::span<const uint8_t> bytes);
PictureLoad DecodeIco(std::span<const uint8_t> bytes);

// A device-independent bitmap as BMP files and icons hold it: the info header at the start of the
// bytes, then the palette, then (at pixelOffset from the start, or right after the palette when
// pixelOffset is 0) the pixels. An icon's bitmap has twice its height in the header and its AND
// mask after the pixels; icon is then set and the mask makes transparent what it marks.
PictureLoad DecodeDib(std::span<const uint8_t> bytes, size_t pixelOffset, bool icon);

} // namespace Zelk
